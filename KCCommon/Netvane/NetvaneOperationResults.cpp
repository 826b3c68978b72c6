// What an operation tells about itself once made or run: its results, the request and response it saw, its
// identity for merging and caching, and the body it sends.
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "KCCommon/Netvane/NSStringNetvaneKitAdditions.h"

#include "platform/base/Date.h"
#include "platform/base/Json.h"
#include "platform/gfx/ImageDecoder.h"

// --- Results -------------------------------------------------------------------------------------------------

std::optional<base::Bytes> NetvaneOperation::responseData() const {
    // The text, JSON and image readers below all fetch the body through this virtual method, so a
    // subclass that overrides it changes what they see, and before the Finished state they all
    // come back empty.
    if (!isFinished()) {
        return std::nullopt; // no cached response is ever kept
    }
    return mutableData_;
}

std::optional<std::string> NetvaneOperation::responseString() const {
    return responseStringWithEncoding(stringEncoding());
}

std::optional<std::string> NetvaneOperation::responseStringWithEncoding(uint32_t encoding) const {
    const auto data = responseData();
    if (!data) {
        return std::nullopt;
    }
    // A body that does not decode is no text, as a missing body.
    return base::optionalOf(NetvaneRequestBody::decodeText(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), encoding));
}

// A null value stands for no body, an empty body and bytes that do not parse; a body that is the
// JSON literal null looks the same to the caller.
base::Value NetvaneOperation::responseJSON() const {
    const auto data = responseData();
    if (!data || data->empty()) {
        return base::Value();
    }
    return base::Json::read(std::span<const uint8_t>(*data)).value_or(base::Value());
}

gfx::ImagePtr NetvaneOperation::responseImage() const {
    const auto data = responseData();
    return data && !data->empty() ? gfx::ImageDecoder::decode(std::span<const uint8_t>(*data)) : nullptr;
}

std::optional<net::Error> NetvaneOperation::error() const {
    sequence_.check();
    return error_;
}

// --- Views ---------------------------------------------------------------------------------------------------

std::string NetvaneOperation::url() const {
    // An operation made with the plain initialiser has no request until initWithURLString, so its
    // URL and method read as empty strings.
    sequence_.check();
    return request_ ? request_->url : std::string();
}

NetvaneRequest NetvaneOperation::readonlyRequest() const {
    // The caller gets a copy; changing it does not touch the operation's request.
    sequence_.check();
    return request_.value_or(NetvaneRequest());
}

std::optional<NetvaneResponse> NetvaneOperation::readonlyResponse() const {
    sequence_.check();
    return response_;
}

std::string NetvaneOperation::HTTPMethod() const {
    sequence_.check();
    return request_ ? request_->httpMethod : std::string();
}

long NetvaneOperation::HTTPStatusCode() const {
    sequence_.check();
    return response_ ? response_->status : 0;
}

// --- Identity ------------------------------------------------------------------------------------------------

std::string NetvaneOperation::uniqueIdentifier() const {
    std::string text = HTTPMethod() + " " + url();
    // One credential is enough to add the brackets, and the missing one leaves its side blank:
    // user "ann" without a password gives " [ann:]". Requests for one URL under different
    // credentials therefore hash different text.
    if (username_ || password_) {
        text += " [" + username_.value_or("") + ":" + password_.value_or("") + "]";
    }
    if (freezable_) {
        text += uniqueId_.value_or("");
    }
    return NSStringNetvaneKitAdditions::md5(text).value_or("");
}

bool NetvaneOperation::isEqual(const NetvaneOperation& other) const {
    // Only this operation's method is tested. The other's needs no test, because the method is the
    // first word of the hashed text. A POST is not equal even to itself.
    if (const std::string method = HTTPMethod(); method != "GET" && method != "HEAD") {
        return false;
    }
    return uniqueIdentifier() == other.uniqueIdentifier();
}

bool NetvaneOperation::isCacheable() const {
    return HTTPMethod() == "GET";
}

std::string NetvaneOperation::description() const {
    std::string text =
        base::Date::now().format("yyyy-MM-dd HH:mm:ss Z") + "\nRequest\n-------\n" + curlCommandLineString();
    // Goes through responseData, so the response section appears only once the operation has
    // finished with a non-empty body that decodes as text.
    const auto response = responseString();
    if (response && !response->empty()) {
        text += "\n--------\nResponse\n--------\n" + *response + "\n";
    }
    return text;
}

std::string NetvaneOperation::curlCommandLineString() const {
    sequence_.check();
    if (!request_) {
        return "curl";
    }
    const NetvaneRequest& request = *request_;
    const base::Array& files = body_.files();
    std::string line = "curl -X " + request.httpMethod;
    // With -F, curl writes its own Content-Type and boundary, which a repeated header would
    // contradict; for a multipart body no request header is printed at all.
    if (!body_.isMultipart()) {
        for (const auto& [name, value] : request.headers) {
            line += " -H \"" + name + ": " + value + "\"";
        }
    }
    line += " \"" + request.url + "\"";
    if (request.httpMethod == "POST" || request.httpMethod == "PUT") {
        if (body_.encoding() != PostDataEncoding::URL) {
            line += " -d \"" + encodedPostDataString() + "\"";
        } else {
            // curl does not mix -d and -F in one request, so a file part turns the plain fields
            // into form parts too: field a=1 prints as -d "a=1" alone, but as -F "a=1" beside a
            // file.
            const std::string option = files.empty() ? " -d" : " -F";
            for (const auto& [key, value] : body_.fields()) {
                line += option + " \"" + key + "=" + NetvaneRequestBody::fieldText(value) + "\"";
            }
        }
        // The @ makes curl read the file from its path when the command is run, so the file must
        // still be there.
        for (const auto& part : files) {
            line += " -F \"" + NetvaneRequestBody::fieldText(part["name"]) + "=@" +
                    NetvaneRequestBody::fieldText(part["filepath"]) +
                    ";type=" + NetvaneRequestBody::fieldText(part["mimetype"]) + "\"";
        }
    }
    return line;
}

bool NetvaneOperation::isPhotoUrl(std::string_view url) {
    if (url.empty()) {
        return false;
    }
    // Cutting to the last path component first keeps dots in the host or a folder from counting:
    // "x/pics.png/list" leaves "list", which has no dot, while "x/photo.JPG" leaves "JPG" and
    // matches. A query is not stripped, so "photo.jpg?w=10" yields "jpg?w=10" and no match.
    std::string_view component = url;
    if (const size_t slash = component.rfind('/'); slash != std::string_view::npos) {
        component = component.substr(slash + 1);
    }
    const size_t dot = component.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = component.substr(dot + 1);
    for (std::string_view picture : {"jpg", "png", "gif", "jpeg", "bmp"}) {
        if (NetvaneRequest::equalsIgnoringCase(extension, picture)) {
            return true;
        }
    }
    return false;
}

// --- Body ----------------------------------------------------------------------------------------------------

NetvaneOperation::BodySource NetvaneOperation::bodySource() const {
    // The closure owns copies of the body and the encoder and does not capture this, because it
    // runs off the main run loop while the operation may still be changed there.
    return [body = body_, encoder = postDataEncodingHandler()] { return body.build(encoder); };
}

std::optional<base::Bytes> NetvaneOperation::bodyData() {
    sequence_.check();
    NetvaneRequestBody::Built built = bodySource()();
    // The headers are set even when no bytes were built; without a request they are dropped and
    // only the bytes are returned.
    if (request_) {
        for (const auto& [name, value] : built.headers) {
            request_->setHeader(name, value);
        }
    }
    // A member of a local is not moved implicitly on return, so without std::move the whole body
    // would be copied.
    return std::move(built.bytes);
}
