/*
 * Signs the parameters of a request and builds the form body that carries the signature, and holds
 * small helpers for replies, versions, times, alerts, local keys, pictures and a trace file. A
 * signed body starts in queryStringWithSignature, which gets the signature from signature; that in
 * turn shortens long values with signingCut. Only the signing text is shortened, while the body
 * carries the full values. Reply repair walks nested dictionaries and arrays by mutual recursion
 * between repaired and the two convert functions. The functions keep no state between calls.
 */
#include "KLBaseLibs/KLUtility.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/PercentEscape.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KLMacRoman.h"
#include "KLBaseLibs/KLServerKVSource.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Text.h"
#include "platform/device/Device.h"

#include <algorithm>
#include <vector>

namespace text = base::text;

namespace {

// More than `limit` bytes, the first `limit` of them ASCII: there the cut needs no UTF-16 count, each byte being
// one unit. Most long values of a signed call (the client description) are so.
bool longWithAsciiHead(std::string_view value, size_t limit) {
    // The size test must come first: it keeps begin() + limit inside the value.
    return value.size() > limit && std::all_of(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(limit),
                                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Room enough for every "key=value" of `params` with each text byte taking up to `bytesPerByte`, so that the
// text is built in one allocation rather than grown several times for each call.
size_t roomForPairs(const base::Dictionary& params, size_t bytesPerByte) {
    constexpr size_t kOtherValue = 32; // a number's description, or what a longer one grows by
    size_t room = 0;
    for (const auto& [key, value] : params) {
        const auto textValue = value.asString();
        // The 2 is for "=" and a joining "&". The sum is only a reservation, so a longer
        // description costs another allocation and nothing else.
        room += key.size() + 2 + (textValue ? textValue->size() * bytesPerByte : kOtherValue);
    }
    return room;
}

} // namespace

// Tries the cheap cases first and ends with the cut that falls inside a surrogate pair. With limit
// 3, "ab😀" has 4 units and its third is half of the emoji, so the byte-limited prefix gives "ab".
// The result can exceed the limit: "😀" with limit 1 has no prefix that fits and comes back whole,
// as 2 units.
std::string KLUtility::signingCut(std::string_view value, size_t limit) {
    if (longWithAsciiHead(value, limit)) {
        return std::string(value.substr(0, limit));
    }
    // Many bytes need not mean many units: three Chinese characters are 9 bytes but 3 units, and
    // pass a limit of 3 uncut.
    if (text::utf16Length(value) <= limit) {
        return std::string(value);
    }
    const std::string units = text::substringUtf16(value, 0, limit);
    if (text::utf16Length(units) == limit) {
        return units; // the limit does not fall inside a surrogate pair
    }
    // Whole characters only, and then no more than `limit` bytes; at least the first character.
    std::string cut = text::prefixUtf8(value, limit);
    if (cut.empty()) {
        const text::Range first = text::composedCharacterRange(value, 0);
        cut = text::substringUtf16(value, first.location, first.length);
    }
    return cut;
}

std::optional<std::string> KLUtility::signature(const base::Dictionary& params, std::optional<std::string_view> secret,
                                                int limit) {
    if (!secret) {
        return std::nullopt;
    }
    // All parts live in one buffer and are sorted as views into it.
    std::string buffer;
    buffer.reserve(roomForPairs(params, 1));
    // Start and length of each part. Offsets stay right if the buffer has to grow while it is
    // filled, where views taken now would dangle; views are made only once it is complete.
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(params.size());
    for (const auto& [key, value] : params) {
        const size_t start = buffer.size();
        buffer.append(key).append("=");
        if (const auto textValue = value.asString()) {
            const auto most = static_cast<size_t>(limit);
            // The limit is tested for being positive before its unsigned form is used, as a
            // negative one would turn into a huge size. The byte count then settles most cases
            // cheaply, because UTF-8 text never has more UTF-16 units than bytes.
            const bool cut = limit > 0 && textValue->size() > most &&
                             (longWithAsciiHead(*textValue, most) || text::utf16Length(*textValue) > most);
            if (cut) {
                // The cut would mend bad bytes; the whole value must have a UTF-8 form (the rest is checked
                // once, on the signing text).
                if (!text::isValidUtf8(*textValue)) {
                    return std::nullopt;
                }
                buffer.append(signingCut(*textValue, static_cast<size_t>(limit)));
            } else {
                buffer.append(*textValue);
            }
        } else {
            // The same description is used for the body in queryStringWithSignature; the two must
            // stay alike, or the signature would not match what is sent.
            buffer.append(NSObjectKNAdditions::description(value));
        }
        spans.emplace_back(start, buffer.size() - start);
    }
    const std::string_view all = buffer;
    const auto part = [all](const std::pair<size_t, size_t>& span) { return all.substr(span.first, span.second); };
    // Whole parts are compared, "=" included, which is not the same as sorting by key: "a1=x"
    // comes before "a=x", since "1" (0x31) is lower than "=" (0x3D).
    std::sort(spans.begin(), spans.end(),
              [&part](const auto& a, const auto& b) { return text::compareLiteral(part(a), part(b)) < 0; });
    std::string signing;
    signing.reserve(buffer.size() + secret->size());
    for (const auto& span : spans) {
        signing += part(span);
    }
    signing += *secret;
    return NSStringEx::md5(signing);
}

std::optional<std::string> KLUtility::queryStringWithSignature(const base::Dictionary& params,
                                                               std::optional<std::string_view> secret, int limit) {
    if (!secret) {
        return NSStringEx::queryStringFromQueryDictionary(params, true);
    }
    // Signed before anything is escaped, so the signature covers the plain values. When there is
    // no signature there is no body either.
    const auto sig = signature(params, secret, limit);
    if (!sig) {
        return std::nullopt;
    }
    // Each value is escaped straight into the body, as urlEncode2 escapes it.
    std::string body;
    // An escaped byte takes at most three characters ("%" and two hex digits); the 5 is the length
    // of "&sig=".
    body.reserve(roomForPairs(params, 3) + sig->size() + 5);
    for (const auto& [key, value] : params) {
        body.append(body.empty() ? "" : "&").append(key).append("=");
        const auto textValue = value.asString();
        if (!PercentEscape::encodeInto(body, textValue ? *textValue : NSObjectKNAdditions::description(value),
                                       ".")) {
            // The body may already hold earlier pairs here; it is dropped rather than returned in
            // part.
            return std::nullopt;
        }
    }
    // With no parameters the body is just "sig=" and the signature, without a leading "&".
    body.append(body.empty() ? "sig=" : "&sig=").append(*sig);
    return body;
}

namespace {

// Undoes a wrong decoding by encoding the text as Mac Roman again and keeping the bytes if they
// form UTF-8. For example "é" was sent as C3 A9 and decoded as "√©"; encoding gives C3 A9 back,
// which reads as "é". Plain ASCII comes through unchanged. Containers go back to the convert
// functions, which call this for their elements.
base::Value repaired(const base::Value& value) {
    if (const auto textValue = value.asString()) {
        std::string bytes = KLMacRoman::encode(*textValue);
        // Bytes that are no UTF-8 were no UTF-8 text to begin with: keep what was decoded.
        return text::isValidUtf8(bytes) ? base::Value(bytes) : value;
    }
    if (value.isDictionary()) {
        return base::Value(KLUtility::convertAsacIItoUTF8(value.asDictionary()));
    }
    if (value.isArray()) {
        return base::Value(KLUtility::convertAsacIItoUTF8Array(value.asArray()));
    }
    return value;
}

// The parts as numbers, without trailing zeros: "6.0.1" gives {6, 0, 1}, "6.0" gives {6} and "0.0"
// gives an empty list. Zeros in the middle stay, as they hold the place of later parts.
std::vector<int64_t> versionNumbers(std::string_view version) {
    std::vector<int64_t> numbers;
    for (const std::string& part : text::split(version, ".")) {
        numbers.push_back(text::longLongValue(part));
    }
    while (!numbers.empty() && numbers.back() == 0) {
        numbers.pop_back(); // "6.0" equals "6"
    }
    return numbers;
}

KLHeadsUp simpleHeadsUp(std::string_view message, std::shared_ptr<void> view, double offsetY) {
    KLHeadsUp headsUp;
    headsUp.text = std::string(message);
    headsUp.containerView = std::move(view);
    headsUp.centerOffsetY = offsetY;
    headsUp.hideAfter = 1.3;
    return headsUp;
}

// Seconds between 1970 and the platform's reference date, 2001-01-01 00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

} // namespace

base::Dictionary KLUtility::convertAsacIItoUTF8(const base::Dictionary& dictionary) {
    base::Dictionary result;
    result.reserve(dictionary.size());
    for (const auto& [key, value] : dictionary) {
        // Only values are repaired; keys are carried over as they are.
        result.set(key, repaired(value));
    }
    return result;
}

base::Array KLUtility::convertAsacIItoUTF8Array(base::ArrayView array) {
    base::Array result;
    result.reserve(array.size());
    for (const base::Value& value : array) {
        result.push_back(repaired(value));
    }
    return result;
}

bool KLUtility::versionNotLower(std::string_view version, std::string_view minimum) {
    // Vectors compare element by element, and a longer one is greater when the shorter is its
    // beginning. So "6.10" passes against "6.9" (10 over 9), and "6.0.1" against "6.0" ({6, 0, 1}
    // over {6}).
    return versionNumbers(version) >= versionNumbers(minimum);
}

// Despite "higher" in the name, the release itself counts too: "5.0" gives true. The two checks
// below work alike.
bool KLUtility::isHigherIOS5() {
    return versionNotLower(device::Device::systemVersion(), "5.0");
}

bool KLUtility::isHigherIOS6() {
    return versionNotLower(device::Device::systemVersion(), "6.0");
}

bool KLUtility::isHigherIOS6P1() {
    return versionNotLower(device::Device::systemVersion(), "6.1");
}

std::string KLUtility::getDateFromSeconds(double secondsSince1970) {
    return base::Date(secondsSince1970).format("hh:mm");
}

std::string KLUtility::getCurrentYearMonthAndDayDate() {
    const auto today = base::Date::now().components();
    // Month and day are not padded here, unlike in getFormatTimeFromServerTime.
    return text::format("%d-%d-%d", today.year, today.month, today.day);
}

std::string KLUtility::getCurrentMonthAndDayDate() {
    const auto today = base::Date::now().components();
    return text::format("%d月%d日", today.month, today.day);
}

std::string KLUtility::getFormatTimeFromServerTime(const base::Value& milliseconds) {
    int64_t value = 0;
    if (const auto textValue = milliseconds.asString()) {
        value = text::longLongValue(*textValue);
    } else {
        // A value that gives no integer counts as 0 and so shows the start of 1970.
        value = milliseconds.asInt64().value_or(0);
    }
    // The division is done on integers, so the milliseconds are gone before the conversion:
    // 1400000000123 becomes 1400000000, which is "2014-05-13 16:53" in UTC.
    const auto time = base::Date(static_cast<double>(value / 1000)).components();
    return text::format("%d-%02d-%02d %02d:%02d", time.year, time.month, time.day, time.hour, time.minute);
}

void KLUtility::showSimpleAlertView(std::string_view message, std::shared_ptr<void> containView) {
    KLAlertPresenter::current()->showHeadsUp(simpleHeadsUp(message, std::move(containView), 150));
}

void KLUtility::showSimpleHudInCenter(std::string_view message, std::shared_ptr<void> containView) {
    KLAlertPresenter::current()->showHeadsUp(simpleHeadsUp(message, std::move(containView), 0));
}

void KLUtility::showOpenLocationAlertView() {
    KLAlert alert;
    // The display text of the client error 40010; without a key-value entry, the generic busy text.
    alert.title = KLServerKVSource::messageForKey("40010").value_or("系统服务繁忙，请稍后再试");
    KLAlertPresenter::current()->showAlert(alert);
}

std::string KLUtility::getLocalKeyString() {
    const auto seconds = static_cast<long long>(base::Clock::currentNow() - kReferenceDateOffset);
    return std::string(kLocalFileKeyPrefix) + std::to_string(seconds);
}

bool KLUtility::IsLocalUrl(std::string_view value) {
    return text::utf16Length(value) >= 4 && text::contains(value, kLocalFileKeyPrefix);
}

bool KLUtility::isHttpUrl(std::string_view value) {
    // Addresses with "https" pass as well, since they contain "http".
    return text::utf16Length(value) >= 4 && text::contains(value, "http");
}

int64_t KLUtility::getInstanceAddress(const void* object) {
    // The low 32 bits are read as a signed number and then widened, so the result can be negative:
    // 0x180000000 gives -2147483648. Code that compares or prints these values depends on the
    // sign.
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)));
}

gfx::ImagePtr KLUtility::getCentralSquareImage(const gfx::ImagePtr& image, int length) {
    if (!image) {
        return nullptr;
    }
    const int width = image->pixelWidth();
    const int height = image->pixelHeight();
    double x = 0;
    double y = 0;
    // Both sides must be strictly larger than the square. For a 100 by 60 picture, a side of 40
    // starts at (30, 10), while a side of 60 equals the height and starts at (0, 0).
    if (length < width && length < height) {
        x = (width - length) / 2.0;
        y = (height - length) / 2.0;
    }
    return image->cropped(gfx::Rect(x, y, length, length), image->scale());
}

void KLUtility::statisticFunction(const std::optional<std::string>& functionName, base::Date date, bool endl) {
    if (!functionName) {
        return;
    }
    const auto file = base::FileLocations::sharedInstance().documents() / "default.dat";
    std::string entry = text::format("%sAT:%f", functionName->c_str(), date.timeIntervalSince1970());
    // The file is read whole and written again with the new entry at its end. The separator goes
    // in front of the new entry, so the first one in the file has none, and endl decides how this
    // entry is parted from the one before it.
    if (const auto existing = base::AtomicFile::read(file)) {
        entry = std::string(existing->begin(), existing->end()) + (endl ? "\n" : " ") + entry;
    }
    (void)base::AtomicFile::write(file, entry);
}
