#pragma once
// What an HTTP operation's POST or PUT carries: its fields, encoded as a URL form, JSON, a property list or by
// the caller's encoder; or, once a file or data part is added, a multipart form of the fields, the file parts
// and the data parts. Text goes out in the body's string encoding, and the charset helpers below convert
// between that encoding and UTF-8 both ways.
//
// A plain value: the operation keeps one while it is set up, and its transfer builds the bytes from a copy on
// the global queue, where reading the file parts belongs.

#include "KCCommon/Netvane/NetvaneRequest.h"

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class NetvaneRequestBody {
public:
    enum class Encoding : int32_t { URL = 0, JSON = 1, PList = 2, Custom = 3 };

    // Text encodings, with the platform's numbers.
    static constexpr uint32_t kASCIIStringEncoding = 1;
    static constexpr uint32_t kUTF8StringEncoding = 4;
    static constexpr uint32_t kISOLatin1StringEncoding = 5;
    static constexpr uint32_t kMacOSRomanStringEncoding = 30;

    static constexpr std::string_view kMultipartBoundary = "0xKhTmLbOuNdArY";

    // The caller's encoder: the body text of the fields.
    using Encoder = std::function<std::string(const base::Dictionary& fields)>;

    // The bytes to send and the header fields that describe them.
    struct [[nodiscard]] Built {
        // Nothing when a file part cannot be read.
        std::optional<base::Bytes> bytes;
        NetvaneHeaders headers;

        // The bytes with their Content-Type and Content-Length.
        static Built described(base::Bytes bytes, std::string_view contentType);
    };

    base::Dictionary& fields() { return fields_; }
    const base::Dictionary& fields() const { return fields_; }
    // File parts: {"filepath", "name", "mimetype"}.
    const base::Array& files() const { return files_; }
    // Data parts: {"data", "name", "mimetype", "filename"}.
    const base::Array& dataParts() const { return dataParts_; }
    void addFile(std::string_view path, std::string_view name, std::string_view mimeType);
    void addData(base::Bytes data, std::string_view name, std::string_view mimeType, std::string_view fileName);
    // Archived parts as they were stored.
    void setParts(base::Array files, base::Array dataParts);
    void clearParts();
    bool isMultipart() const { return !files_.empty() || !dataParts_.empty(); }

    Encoding encoding() const { return encoding_; }
    void setEncoding(Encoding encoding) { encoding_ = encoding; }
    const Encoder& customEncoder() const { return customEncoder_; }
    void setCustomEncoder(Encoder encoder) { customEncoder_ = std::move(encoder); }
    uint32_t stringEncoding() const { return stringEncoding_; }
    void setStringEncoding(uint32_t encoding) { stringEncoding_ = encoding; }

    // The Content-Type of the fields' encoding, with its charset; nothing for Custom, whose setter names one.
    std::optional<std::string> contentType() const;
    // The body text of the fields: the encoder's when one is given, otherwise the encoding's.
    std::string encodedString(const Encoder& encoder) const;
    // The bytes to send: the encoded text, or the multipart form with the files read now.
    Built build(const Encoder& encoder) const;

    // A field's value as text: texts as they are, other values described.
    static std::string fieldText(const base::Value& value);
    // The IANA charset name that goes into Content-Type.
    static std::string charsetName(uint32_t encoding);
    // UTF-8 text in the encoding; a text the encoding cannot hold goes as UTF-8, better than nothing.
    static std::string encodeText(std::string_view utf8, uint32_t encoding);
    // Bytes in the encoding as UTF-8; fails (kTextDomain, the converter's code) when they do not decode.
    static base::Result<std::string> decodeText(std::string_view bytes, uint32_t encoding);
    static constexpr std::string_view kTextDomain = "text encoding";

private:
    base::Dictionary fields_;
    base::Array files_;
    base::Array dataParts_;
    Encoding encoding_ = Encoding::URL;
    Encoder customEncoder_;
    uint32_t stringEncoding_ = kUTF8StringEncoding;
};
