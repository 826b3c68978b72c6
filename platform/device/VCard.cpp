/*
 * Turns vCard text into address book people and such people back into vCard text. On reading,
 * physical lines are first joined into logical ones, each logical line is split into group, name,
 * parameters and raw value, and a reader gathers the lines of one card between its BEGIN and END.
 * Values are decoded only when the card ends, because a label line may come after the entry it
 * names. Writing escapes each value, picks a type or a grouped label for it, and folds the
 * finished line. The type tables serve both directions, so a change to one alters what is read as
 * well as what is written.
 */
#include "platform/device/VCard.h"

#include "platform/base/Base64.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

namespace device {

namespace {

namespace text = base::text;

// One content line: "[group.]NAME;PARAM=V,V;PARAM:value".
struct VCardLine {
    // Upper case like the name, so "item1" on an entry and "ITEM1" on its label line meet in the
    // same map key.
    std::string group;
    std::string name;                               // upper case
    std::multimap<std::string, std::string> params; // upper-case name -> value as written
    // Still escaped, and perhaps quoted-printable; CardReader::finish decodes it according to the
    // property.
    std::string value;

    // Looks through every TYPE parameter, so "TYPE=HOME,FAX" and "TYPE=HOME;TYPE=FAX" answer
    // alike. An empty key comes from a part such as "=HOME" and counts as a type too.
    bool hasType(std::string_view type) const {
        for (const auto& [key, value] : params) {
            if (key == "TYPE" || key.empty()) {
                for (const std::string& one : text::split(value, ",")) {
                    if (text::equalsIgnoringCase(text::trim(one), type)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
    // The key must be given in upper case, as parseLine stores it. Where a parameter is repeated
    // this yields just one of its values, so types are asked for through hasType.
    std::optional<std::string> param(std::string_view key) const {
        const auto found = params.find(std::string(key));
        return found == params.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // The encoding is either named by ENCODING or written bare, in which case parseLine has filed
    // it under TYPE.
    bool quotedPrintable() const {
        const auto encoding = param("ENCODING");
        return (encoding && text::equalsIgnoringCase(*encoding, "QUOTED-PRINTABLE")) || hasType("QUOTED-PRINTABLE");
    }
};

// Changes ASCII letters only and does not depend on the locale, so the bytes of UTF-8 characters
// pass through untouched.
std::string upper(std::string_view word) {
    std::string out(word);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Splits a logical line without decoding its value; a line with no colon outside quotes gives
// nothing. For example, item1.TEL;TYPE="HOME,FAX":123 gives group ITEM1, name TEL, a TYPE of
// HOME,FAX and value 123.
std::optional<VCardLine> parseLine(std::string_view line) {
    // The first colon outside a quoted parameter ends the name and parameters.
    bool quoted = false;
    size_t colon = std::string_view::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    VCardLine parsed;
    parsed.value = std::string(line.substr(colon + 1));
    std::vector<std::string> parts = text::split(line.substr(0, colon), ";");
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string name = parts.front();
    // Only the first dot separates the group; a name without a dot leaves the group empty.
    if (const size_t dot = name.find('.'); dot != std::string::npos) {
        parsed.group = upper(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    parsed.name = upper(text::trim(name));
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const size_t equals = part.find('=');
        std::string value = equals == std::string::npos ? part : part.substr(equals + 1);
        // The length test keeps a single quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // A bare parameter ("CELL", "QUOTED-PRINTABLE") is a type of version 2.1.
        parsed.params.emplace(equals == std::string::npos ? std::string("TYPE")
                                                          : upper(text::trim(part.substr(0, equals))),
                              std::move(value));
    }
    return parsed;
}

// Gives 0 to 15, or -1 for any other character, which lets the caller keep malformed escapes as
// plain text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Replaces "=" and two hex digits by one byte: "=41" becomes 4 * 16 + 1 = 65, the letter A. An "="
// without two hex digits after it is copied as it stands. Soft line breaks are not handled here,
// since VCard::read has already joined those lines.
std::string fromQuotedPrintable(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size()) {
            const int high = hexDigit(value[i + 1]);
            const int low = hexDigit(value[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

// A service's name as a parameter value can carry it.
std::string serviceName(std::string_view name) {
    // Drops control characters and whatever could end or split the quoted parameter. The cast
    // matters where char is signed: bytes of non-ASCII characters would otherwise be negative,
    // compare below 0x20 and be lost.
    std::string out;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != ';' && c != ':' && c != '"' && c != ',' && c != '\\') {
            out.push_back(c);
        }
    }
    return out;
}

// The components of a structured value (N), split at unescaped semicolons, each unescaped.
std::vector<std::string> components(std::string_view value) {
    // Starts with one empty part, so even an empty value has a first component; CardReader::finish
    // reads parts[0] without a check.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Unescaping has to happen during the split: "a\;b;c" must give "a;b" and "c", and once
        // the backslash is gone the two semicolons look the same.
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            parts.back().push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else if (c == ';') {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

// A backslash before n or N means a line feed, and before another character it means that
// character. A backslash at the very end has nothing to escape and is kept.
std::string unescaped(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out.push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// The inverse of unescaped. Line feeds have to be written as a backslash and n, because a raw one
// would end the content line.
std::string escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == ';' || c == ',') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Days since 1970-01-01 of a Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, so that a leap day is the last day of its year; January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // An era is 400 years. Subtracting 399 first makes the division round down for negative years,
    // which keeps the year within the era between 0 and 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year from 1 March as 0. The term (153 * months + 2) / 5 sums the month lengths:
    // for April, one month on, it is 155 / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01. For
    // 1970-01-01 itself, 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Reverses daysFromCivil step by step and returns year, month and day in that order. Negative day
// counts work too, as the era is again rounded down.
std::array<int64_t, 3> civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out of the day count before dividing by 365. For day 135080 of an era
    // this is (135080 - 92 + 3 - 0) / 365 = 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, so 10 and 11 are January and February and the year returned
    // below is one higher for them.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// "1990-05-13", "19900513", with or without a time after it; a date without its year is no birthday here.
std::optional<double> birthdayOf(std::string_view value) {
    std::string digits;
    // Only the part before a "T" is examined, so a time of day after it can hold colons or a zone
    // without spoiling the date.
    for (const char c : value.substr(0, value.find('T'))) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (c != '-') {
            return std::nullopt;
        }
    }
    // Exactly eight digits are needed. "--0513" has no year and is turned away.
    if (digits.size() != 8 || value.starts_with("--")) {
        return std::nullopt;
    }
    const int64_t year = text::longLongValue(digits.substr(0, 4));
    const int64_t month = text::longLongValue(digits.substr(4, 2));
    const int64_t day = text::longLongValue(digits.substr(6, 2));
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    const int64_t days = daysFromCivil(year, month, day);
    // Converting back exposes days the month does not have: 31 April comes back as 1 May and no
    // longer matches.
    if (civilFromDays(days) != std::array<int64_t, 3>{year, month, day}) {
        return std::nullopt; // 31 April
    }
    // Seconds from 1970-01-01 to the start of that day, with no time zone applied. 1990-05-13 is
    // day 7437, which gives 642556800.
    return static_cast<double>(days) * 86400;
}

// Labels a type says and the types that say them, for each kind of entry.
struct TypeLabel {
    // When reading, an entry must carry all of these types to get the label; when writing, the
    // list goes out unchanged after "TYPE=".
    std::string_view types; // as written, comma separated
    std::string_view label;
};
// Order decides between rows of the same kind: a number typed both CELL and HOME is labelled
// "mobile", because CELL stands first.
constexpr TypeLabel kPhoneTypes[] = {{"CELL", "mobile"},       {"IPHONE", "iPhone"}, {"HOME", "home"},
                                     {"WORK", "work"},         {"MAIN", "main"},     {"HOME,FAX", "home fax"},
                                     {"WORK,FAX", "work fax"}, {"PAGER", "pager"},   {"OTHER", "other"}};
// Used for instant messaging entries as well as e-mails.
constexpr TypeLabel kMailTypes[] = {{"HOME", "home"}, {"WORK", "work"}, {"OTHER", "other"}};
constexpr TypeLabel kUrlTypes[] = {
    {"HOME", std::string_view(kAddressBookHomePageLabel)}, {"WORK", "work"}, {"OTHER", "other"}};

// The label of an entry: its group's X-ABLabel when it has one, else the most telling of its types.
template <size_t N>
std::string labelOf(const VCardLine& line, const std::map<std::string, std::string>& groupLabels,
                    const TypeLabel (&types)[N]) {
    // A group label wins over the types. Groups without a label line fall through to the types
    // below.
    if (!line.group.empty()) {
        if (const auto found = groupLabels.find(line.group); found != groupLabels.end()) {
            // The contact programs' own words for their standard labels.
            static const std::map<std::string, std::string, std::less<>> kStandard{
                {"_$!<HomePage>!$_", std::string(kAddressBookHomePageLabel)},
                {"_$!<Mobile>!$_", "mobile"},
                {"_$!<Home>!$_", "home"},
                {"_$!<Work>!$_", "work"},
                {"_$!<Other>!$_", "other"}};
            const auto standard = kStandard.find(found->second);
            // A label that is not one of the standard words is the person's own and is kept as
            // written.
            return standard == kStandard.end() ? found->second : standard->second;
        }
    }
    // Combined types first ("HOME,FAX" before "HOME").
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass takes only rows with several types, the second only rows with one.
        // Without this, a number typed HOME and FAX would match "HOME" and become "home" instead
        // of "home fax".
        for (const TypeLabel& type : types) {
            const auto wanted = text::split(type.types, ",");
            if ((wanted.size() > 1) != (pass == 0)) {
                continue;
            }
            if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& one) { return line.hasType(one); })) {
                return std::string(type.label);
            }
        }
    }
    // Reached when no row fits, for instance for a number typed only FAX.
    return "other";
}

// Holds one card while its lines arrive through take; finish then converts them all and gives up
// the person, so a reader serves a single card.
struct CardReader {
    AddressBookPerson person;
    // The FN value, used only when the card's N yields neither a last nor a first name.
    std::string formattedName;
    std::map<std::string, std::string> groupLabels;
    std::vector<VCardLine> entries;

    // Sets group labels apart from the entries so that finish knows all of them before it labels
    // anything. A second label for the same group replaces the first.
    void take(VCardLine line) {
        if (line.name == "X-ABLABEL" && !line.group.empty()) {
            groupLabels[line.group] = unescaped(line.value);
            return;
        }
        entries.push_back(std::move(line));
    }

    // Callable only on an expiring reader, since the person is moved out of it. Phones, e-mails,
    // pages and messaging names keep the order of their lines, while a repeated N or FN overwrites
    // the earlier one.
    AddressBookPerson finish() && {
        for (VCardLine& line : entries) {
            // Must come before the UTF-8 check: encoded text is plain ASCII, and its real bytes
            // appear only after decoding.
            if (line.quotedPrintable()) {
                line.value = fromQuotedPrintable(line.value);
            }
            if (line.name != "PHOTO" && !text::isValidUtf8(line.value)) {
                continue; // a character set this reader does not know
            }
            // Decoded line breaks arrive as CR LF; dropping the CR leaves the single line feed
            // that the address book's text uses here.
            std::erase(line.value, '\r');
            if (line.name == "N") {
                // Uses the raw value, as components does its own unescaping. Only the family and
                // given names are kept out of the structured name.
                const auto parts = components(line.value);
                person.lastName = parts[0];
                person.firstName = parts.size() > 1 ? parts[1] : "";
            } else if (line.name == "FN") {
                formattedName = unescaped(line.value);
            } else if (line.name == "TEL") {
                std::string number = unescaped(line.value);
                // Version 4.0 can write numbers as "tel:" URIs. The loop also removes a prefix
                // that was put on more than once.
                while (number.starts_with("tel:")) {
                    number = number.substr(4);
                }
                person.phones.push_back({labelOf(line, groupLabels, kPhoneTypes), number});
            } else if (line.name == "EMAIL") {
                person.emails.push_back({labelOf(line, groupLabels, kMailTypes), unescaped(line.value)});
            } else if (line.name == "URL") {
                // X- properties get here only when imService knows them, which is what allows
                // takeMessaging to use its result without a check.
                person.urls.push_back({labelOf(line, groupLabels, kUrlTypes), unescaped(line.value)});
            } else if (line.name == "IMPP" || (line.name.starts_with("X-") && imService(line.name))) {
                takeMessaging(line);
            } else if (line.name == "BDAY") {
                person.birthday = birthdayOf(text::trim(line.value));
            } else if (line.name == "PHOTO") {
                takePhoto(line);
            }
        }
        // Cards with nothing but a formatted name keep it whole as the last name. VCard::write
        // then produces the same FN again, as no first name is there to join.
        if (person.lastName.empty() && person.firstName.empty()) {
            person.lastName = formattedName;
        }
        return std::move(person);
    }

    // Maps the X- properties of contact programs to a service name, and gives nothing for others.
    // The property must be in upper case, as parseLine leaves it.
    static std::optional<std::string> imService(std::string_view property) {
        static const std::map<std::string, std::string, std::less<>> kServices{
            {"X-QQ", "QQ"},         {"X-AIM", "AIM"},     {"X-MSN", "MSN"},     {"X-ICQ", "ICQ"},
            {"X-JABBER", "Jabber"}, {"X-YAHOO", "Yahoo"}, {"X-SKYPE", "Skype"}, {"X-SKYPE-USERNAME", "Skype"}};
        const auto found = kServices.find(property);
        return found == kServices.end() ? std::nullopt : std::optional<std::string>(found->second);
    }

    // Takes the service from the property name, then from X-SERVICE-TYPE, then from the URI
    // scheme. "IMPP:xmpp:someone@host" ends as service Jabber and username "someone@host".
    void takeMessaging(const VCardLine& line) {
        std::string service;
        std::string username = unescaped(line.value);
        if (line.name != "IMPP") {
            service = *imService(line.name);
        } else {
            if (const auto type = line.param("X-SERVICE-TYPE")) {
                service = serviceName(*type);
            }
            // "xmpp:someone@host", "x-apple:someone": the scheme says the service when no parameter does.
            if (const size_t colon = username.find(':'); colon != std::string::npos) {
                const std::string scheme = text::toLower(username.substr(0, colon));
                static const std::map<std::string, std::string, std::less<>> kSchemes{
                    {"xmpp", "Jabber"}, {"aim", "AIM"}, {"msnim", "MSN"}, {"ymsgr", "Yahoo"},
                    {"skype", "Skype"}, {"qq", "QQ"},   {"icq", "ICQ"}};
                // A service named by the parameter stands, even if the scheme would say another
                // one.
                if (service.empty()) {
                    const auto known = kSchemes.find(scheme);
                    service = known == kSchemes.end() ? "" : known->second;
                }
                // The scheme goes even when it is unknown. This also removes the "im:" that
                // VCard::write puts before each username, so a written name reads back without it.
                username = username.substr(colon + 1);
            }
        }
        person.ims.push_back({labelOf(line, groupLabels, kMailTypes), service, username});
    }

    // Leaves the person's image as it was when the value is not base64, cannot be decoded or is
    // too large.
    void takePhoto(const VCardLine& line) {
        std::string_view value = line.value;
        // Version 4.0 puts the picture in a data URI; a picture on the web is not fetched.
        if (value.starts_with("data:")) {
            // A data URI has its media type and encoding before the comma and the picture after
            // it; one that does not say base64 is passed over.
            const size_t comma = value.find(',');
            if (comma == std::string_view::npos || value.substr(0, comma).find("base64") == std::string_view::npos) {
                return;
            }
            value = value.substr(comma + 1);
        } else {
            const auto encoding = line.param("ENCODING");
            // Accepts "ENCODING=b", "ENCODING=BASE64" and the bare BASE64 parameter, which
            // parseLine stores as a type.
            const bool base64 = (encoding && (text::equalsIgnoringCase(*encoding, "b") ||
                                              text::equalsIgnoringCase(*encoding, "BASE64"))) ||
                                line.hasType("BASE64");
            if (!base64) {
                return;
            }
        }
        // The limit applies to the decoded bytes, not to the longer base64 text.
        if (auto bytes = base::base64::decode(value); bytes && bytes->size() <= VCard::kMaxPhotoBytes) {
            person.image = std::move(*bytes);
        }
    }
};

// Folds a content line at 75 bytes, never inside a character.
void appendFolded(std::string line, std::string& out) {
    size_t start = 0;
    bool first = true;
    while (start < line.size()) {
        // Continuation lines take 74 bytes of content because the blank in front of them is the
        // 75th.
        size_t length = std::min<size_t>(first ? 75 : 74, line.size() - start);
        const size_t whole = length;
        // Bytes of the form 10xxxxxx lie inside a UTF-8 character, so the cut moves back until the
        // next piece starts with a whole one. After "N:" and a run of three-byte characters, a cut
        // at 75 moves to 74 = 2 + 24 * 3.
        while (start + length < line.size() && length > 0 &&
               (static_cast<unsigned char>(line[start + length]) & 0xC0) == 0x80) {
            --length;
        }
        // Taking the full length keeps the loop moving; with a length of 0 it would never end.
        if (length == 0) {
            length = whole; // no character boundary near: not text
        }
        if (!first) {
            out.push_back(' ');
        }
        out.append(line, start, length);
        out += "\r\n";
        start += length;
        first = false;
    }
    if (line.empty()) {
        out += "\r\n";
    }
}

// Writes a label found in the table as a TYPE, and another one as a pair of lines sharing a group:
// "item1.TEL:123" and "item1.X-ABLabel:gym". The value must arrive escaped, while the label is
// escaped here. The property may already carry parameters of its own.
template <size_t N>
void appendEntry(std::string_view property, const std::string& label, const std::string& value,
                 const TypeLabel (&types)[N], int& group, std::string& out) {
    for (const TypeLabel& type : types) {
        if (type.label == label) {
            appendFolded(std::string(property) + ";TYPE=" + std::string(type.types) + ":" + value, out);
            return;
        }
    }
    // Incremented before use, so numbering starts at item1 and each own label in a card gets a
    // separate group.
    const std::string name = "item" + std::to_string(++group);
    appendFolded(name + "." + std::string(property) + ":" + value, out);
    appendFolded(name + ".X-ABLabel:" + escaped(label), out);
}

} // namespace

// Ignores a byte order mark, leading blanks and letter case, then compares just the 11 characters
// of "BEGIN:VCARD". What follows them is not examined.
bool VCard::looksLike(std::string_view content) {
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);
    }
    const size_t start = content.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && text::equalsIgnoringCase(content.substr(start, 11), "BEGIN:VCARD");
}

base::Result<std::vector<AddressBookPerson>> VCard::read(std::string_view content) {
    if (content.size() > kMaxBytes) {
        return base::fail(base::kFormatDomain, 0,
                          "the vCard file is larger than " + std::to_string(kMaxBytes) + " bytes");
    }
    // Left in place, the mark would become part of the first property name, and the first BEGIN
    // would not be recognised.
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);
    }
    // Logical lines: a line that begins with a blank continues the one before; a quoted-printable value that
    // ends with "=" goes on in the next line.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        std::string_view line = content.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Only the one blank that marks the fold is removed; further blanks belong to the value.
        // An empty line is never a continuation, and testing for it first makes front() valid.
        if (!lines.empty() && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            lines.back().append(line.substr(1));
            continue;
        }
        // The "=" alone is not enough: base64 photos often end with one as padding, and joining
        // there would swallow the following property. The cheap test comes first, so few lines are
        // parsed here.
        if (!lines.empty() && lines.back().ends_with('=') && parseLine(lines.back()).has_value() &&
            parseLine(lines.back())->quotedPrintable()) {
            // The "=" was only the soft break and is not part of the value. If the joined line
            // ends with "=" again, the next line is added as well.
            lines.back().pop_back();
            lines.back().append(line);
            continue;
        }
        lines.emplace_back(line);
    }
    std::vector<AddressBookPerson> people;
    std::optional<CardReader> card;
    // Number of cards currently open. Only lines at depth 1 belong to the person being read.
    int depth = 0;
    for (const std::string& raw : lines) {
        auto line = parseLine(raw);
        if (!line) {
            continue;
        }
        if (line->name == "BEGIN" && text::equalsIgnoringCase(text::trim(line->value), "VCARD")) {
            // A card inside a card (an agent's) is left out with everything in it.
            if (depth++ == 0) {
                card.emplace();
            }
            continue;
        }
        if (line->name == "END" && text::equalsIgnoringCase(text::trim(line->value), "VCARD")) {
            // A stray END at depth 0 is ignored, so the count cannot go below zero.
            if (depth > 0 && --depth == 0 && card) {
                // Cards beyond the limit are still followed to their END but not converted, and
                // the call succeeds with the first kMaxCards people.
                if (people.size() < kMaxCards) {
                    AddressBookPerson person = std::move(*card).finish();
                    person.recordId = static_cast<uint32_t>(people.size() + 1);
                    people.push_back(std::move(person));
                }
                card.reset();
            }
            continue;
        }
        if (depth == 1 && card) {
            card->take(std::move(*line));
        }
    }
    // A card whose END never came is not included. Text without cards gives an empty list, not an
    // error.
    return people;
}

std::string VCard::write(const std::vector<AddressBookPerson>& people) {
    std::string out;
    for (const AddressBookPerson& person : people) {
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        // The separating semicolons stay unescaped, unlike those inside the names. The last three
        // delimit the empty additional names, prefixes and suffixes of the five-part N.
        appendFolded("N:" + escaped(person.lastName) + ";" + escaped(person.firstName) + ";;;", out);
        // Chinese names read family name first, without a space.
        const bool latin = std::all_of(person.lastName.begin(), person.lastName.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
                           std::all_of(person.firstName.begin(), person.firstName.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Only two non-empty ASCII names are joined as first name, space, last name. With one part
        // empty the other stands alone, without a stray space.
        const std::string full = latin && !person.firstName.empty() && !person.lastName.empty()
                                     ? person.firstName + " " + person.lastName
                                     : person.lastName + person.firstName;
        appendFolded("FN:" + escaped(full), out);
        // Group names need to be unique only within a card, so the count starts over for each
        // person.
        int group = 0;
        for (const auto& phone : person.phones) {
            appendEntry("TEL", phone.label, escaped(phone.value), kPhoneTypes, group, out);
        }
        for (const auto& mail : person.emails) {
            appendEntry("EMAIL", mail.label, escaped(mail.value), kMailTypes, group, out);
        }
        for (const auto& url : person.urls) {
            appendEntry("URL", url.label, escaped(url.value), kUrlTypes, group, out);
        }
        for (const auto& im : person.ims) {
            // The quotes let the service name contain blanks; serviceName removes any quote that
            // would close them early.
            appendEntry("IMPP;X-SERVICE-TYPE=\"" + serviceName(im.service) + "\"", im.label,
                        "im:" + escaped(im.username), kMailTypes, group, out);
        }
        // Days far outside the calendar of cards are left out.
        if (person.birthday && std::isfinite(*person.birthday) && std::fabs(*person.birthday) < 1e12) {
            // Rounding down matters before 1970: one second before the epoch is day -1,
            // 1969-12-31, where truncation would give day 0.
            const auto [y, m, d] = civilFromDays(static_cast<int64_t>(std::floor(*person.birthday / 86400)));
            // Keeps the year to the four digits that birthdayOf can read back.
            if (y >= 1 && y <= 9999) {
                char date[16];
                std::snprintf(date, sizeof date, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                              static_cast<long long>(m), static_cast<long long>(d));
                appendFolded(std::string("BDAY:") + date, out);
            }
        }
        if (!person.image.empty()) {
            appendFolded("PHOTO;ENCODING=b:" + base::base64::encode(person.image), out);
        }
        out += "END:VCARD\r\n";
    }
    return out;
}

} // namespace device
