/*
 * Turns a set of fields, and optionally file and data parts, into the bytes of a request body.
 * Without parts, build() encodes the fields to one text with encodedString() and converts it with
 * encodeText(). With parts it writes a multipart form in which text pieces go through encodeText()
 * while file and data contents are copied untouched. Files are read during build(), so a path only
 * has to be readable then. The charset named in a Content-Type comes from charsetName() and the
 * conversion from converterName(), two switches that must cover the same encodings.
 */
#include "KCCommon/Netvane/NetvaneRequestBody.h"

#include "KCCommon/Netvane/NSDictionaryRequestEncoding.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"

#include <unicode/ucnv.h>

#include <memory>

namespace {

constexpr std::string_view kPartLineEnd = "\r\n";

// ICU converter names of the text encodings the client uses.
const char* converterName(uint32_t encoding) {
    // Keep the cases in step with charsetName(): an encoding known to only one of them would be
    // announced under one charset and sent in another. Both treat an unknown number as UTF-8.
    switch (encoding) {
    case NetvaneRequestBody::kASCIIStringEncoding:
        return "US-ASCII";
    case NetvaneRequestBody::kISOLatin1StringEncoding:
        return "ISO-8859-1";
    case NetvaneRequestBody::kMacOSRomanStringEncoding:
        return "macintosh";
    default:
        return "UTF-8";
    }
}

struct ConverterCloser {
    // std::unique_ptr does not call its deleter for null, so a converter that failed to open is
    // not closed.
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Converts between encodings; nothing when a byte or character has no form in the target.
base::Result<std::string> convertText(std::string_view text, const char* from, const char* to) {
    // Besides saving the work, this keeps the null data pointer an empty view may have away from
    // ICU.
    if (text.empty()) {
        return std::string();
    }
    UErrorCode status = U_ZERO_ERROR;
    const Converter source(ucnv_open(from, &status));
    const Converter target(ucnv_open(to, &status));
    // One check covers both opens, since ICU functions return at once when status already holds a
    // failure.
    if (U_FAILURE(status)) {
        return base::fail(NetvaneRequestBody::kTextDomain, status, std::string("no converter: ") + u_errorName(status));
    }
    // By default ICU puts a substitute in place of what it cannot convert. The stop callbacks on
    // both sides turn that into a failure, which callers rely on to notice text that does not fit.
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Sized for the worst growth so that a single call is enough: 10 input bytes get 56. A Mac OS
    // Roman byte, for one, can need three bytes in UTF-8. The resize below cuts off what was not
    // used.
    std::string out(text.size() * 4 + 16, '\0');
    char* outCursor = out.data();
    const char* inCursor = text.data();
    UChar pivot[256];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    // The text passes through UTF-16 in the pivot buffer. The two true arguments reset the
    // converters and mark the input as complete, so a character cut off at the end counts as an
    // error.
    ucnv_convertEx(target.get(), source.get(), &outCursor, out.data() + out.size(), &inCursor,
                   text.data() + text.size(), pivot, &pivotSource, &pivotTarget, pivot + 256, true, true, &status);
    if (U_FAILURE(status)) {
        return base::fail(NetvaneRequestBody::kTextDomain, status,
                          std::string("does not convert: ") + u_errorName(status));
    }
    out.resize(static_cast<size_t>(outCursor - out.data()));
    return out;
}

void appendBytes(base::Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::string lastPathComponent(std::string_view path) {
    // Trailing slashes are dropped but a lone "/" stays: "/tmp/a.png/" gives "a.png", "/" gives
    // "/", and "a.png" is returned as it is.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

} // namespace

NetvaneRequestBody::Built NetvaneRequestBody::Built::described(base::Bytes bytes, std::string_view contentType) {
    Built built;
    // The length is taken here because the next statement moves the bytes away.
    built.headers = {{"Content-Type", std::string(contentType)}, {"Content-Length", std::to_string(bytes.size())}};
    built.bytes = std::move(bytes);
    return built;
}

void NetvaneRequestBody::addFile(std::string_view path, std::string_view name, std::string_view mimeType) {
    // No file name is stored; build() takes it from the last component of the path.
    base::Value part;
    part.set("filepath", base::Value(path));
    part.set("name", base::Value(name));
    part.set("mimetype", base::Value(mimeType));
    files_.push_back(std::move(part));
}

void NetvaneRequestBody::addData(base::Bytes data, std::string_view name, std::string_view mimeType,
                                 std::string_view fileName) {
    base::Value part;
    part.set("data", base::Value(std::move(data)));
    part.set("name", base::Value(name));
    part.set("mimetype", base::Value(mimeType));
    part.set("filename", base::Value(fileName));
    dataParts_.push_back(std::move(part));
}

void NetvaneRequestBody::setParts(base::Array files, base::Array dataParts) {
    files_ = std::move(files);
    dataParts_ = std::move(dataParts);
}

void NetvaneRequestBody::clearParts() {
    files_.clear();
    dataParts_.clear();
}

std::optional<std::string> NetvaneRequestBody::contentType() const {
    // Parts are not considered here. A multipart body gets its Content-Type, boundary included,
    // from build().
    const std::string charset = "; charset=" + charsetName(stringEncoding_);
    switch (encoding_) {
    case Encoding::URL:
        return "application/x-www-form-urlencoded" + charset;
    case Encoding::JSON:
        return "application/json" + charset;
    case Encoding::PList:
        return "application/x-plist" + charset;
    case Encoding::Custom:
        break;
    }
    return std::nullopt;
}

std::string NetvaneRequestBody::encodedString(const Encoder& encoder) const {
    // A given encoder wins whatever encoding_ says. Custom without one ends in an empty text, as
    // does a property list that cannot be encoded.
    if (encoder) {
        return encoder(fields_);
    }
    switch (encoding_) {
    case Encoding::URL:
        return NSDictionaryRequestEncoding::urlEncodedKeyValueString(fields_);
    case Encoding::JSON:
        return NSDictionaryRequestEncoding::jsonEncodedKeyValueString(fields_);
    case Encoding::PList:
        return NSDictionaryRequestEncoding::plistEncodedKeyValueString(fields_).value_or("");
    case Encoding::Custom:
        break;
    }
    return {};
}

NetvaneRequestBody::Built NetvaneRequestBody::build(const Encoder& encoder) const {
    Built built;
    base::Bytes body;
    if (!isMultipart()) {
        // The headers stay empty on this path, so the Content-Type has to come from the caller,
        // for example through contentType(). The encoder used is the argument; customEncoder_ is
        // not consulted.
        appendBytes(body, encodeText(encodedString(encoder), stringEncoding_));
        built.bytes = std::move(body);
        return built;
    }
    const std::string boundary(kMultipartBoundary);
    auto text = [&](std::string_view piece) { appendBytes(body, encodeText(piece, stringEncoding_)); };
    // In a multipart form each field becomes a part of its own, so neither the encoder nor
    // encoding_ has a say.
    for (const auto& [name, value] : fields_) {
        text("--" + boundary + std::string(kPartLineEnd));
        // The second line end is the blank line that separates a part's header from its content.
        text("Content-Disposition: form-data; name=\"" + name + "\"" + std::string(kPartLineEnd) +
             std::string(kPartLineEnd));
        text(fieldText(value));
        text(kPartLineEnd);
    }
    auto part = [&](const base::Value& entry, std::string_view fileName, const base::Bytes& bytes) {
        text("--" + boundary + std::string(kPartLineEnd));
        text("Content-Disposition: form-data; name=\"" + fieldText(entry["name"]) + "\"; filename=\"" +
             std::string(fileName) + "\"" + std::string(kPartLineEnd));
        text("Content-Type: " + fieldText(entry["mimetype"]) + std::string(kPartLineEnd));
        text("Content-Transfer-Encoding: binary" + std::string(kPartLineEnd) + std::string(kPartLineEnd));
        // Raw bytes, not passed through text(): a charset conversion would damage binary content.
        body.insert(body.end(), bytes.begin(), bytes.end());
        text(kPartLineEnd);
    };
    for (const auto& entry : files_) {
        const std::string path = fieldText(entry["filepath"]);
        const auto bytes = base::AtomicFile::read(path);
        if (!bytes) {
            base::log(base::LogLevel::Warning, "upload file cannot be read: " + bytes.error().toString());
            // One unreadable file gives up the whole form. built still has no bytes here, and that
            // is how the caller learns of it; what was gathered in body is discarded.
            return built;
        }
        part(entry, lastPathComponent(path), *bytes);
    }
    for (const auto& entry : dataParts_) {
        part(entry, fieldText(entry["filename"]), entry["data"].asBytes());
    }
    // The two dashes after the boundary mark the end of the form.
    text("--" + boundary + "--" + std::string(kPartLineEnd));
    return Built::described(std::move(body),
                            "multipart/form-data; charset=" + charsetName(stringEncoding_) + "; boundary=" + boundary);
}

std::string NetvaneRequestBody::fieldText(const base::Value& value) {
    if (auto text = value.asString()) {
        return std::string(*text);
    }
    return NSObjectKNAdditions::description(value);
}

std::string NetvaneRequestBody::charsetName(uint32_t encoding) {
    switch (encoding) {
    case kASCIIStringEncoding:
        return "us-ascii";
    case kISOLatin1StringEncoding:
        return "iso-8859-1";
    case kMacOSRomanStringEncoding:
        return "macintosh";
    default:
        return "utf-8";
    }
}

std::string NetvaneRequestBody::encodeText(std::string_view utf8, uint32_t encoding) {
    if (encoding == kUTF8StringEncoding) {
        return std::string(utf8);
    }
    // The fallback applies to the whole text, not to single characters: in ISO Latin 1 "é" becomes
    // one byte, but "é€" goes out entirely as UTF-8 because "€" has no place there.
    return convertText(utf8, "UTF-8", converterName(encoding)).value_or(std::string(utf8));
}

base::Result<std::string> NetvaneRequestBody::decodeText(std::string_view bytes, uint32_t encoding) {
    if (encoding == kUTF8StringEncoding) {
        // No converter runs for UTF-8, so the check that one would make is done here. The error
        // carries an ICU code, like those from convertText().
        if (!base::text::isValidUtf8(bytes)) {
            return base::fail(kTextDomain, U_INVALID_CHAR_FOUND, "not UTF-8");
        }
        return std::string(bytes);
    }
    return convertText(bytes, converterName(encoding), "UTF-8");
}
