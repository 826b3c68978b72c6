/*
 * Builds the shake service's GET paths, sends one request at a time and turns the answer into a
 * call of one of two blocks. sendQuery makes the operation; its completion handler passes the body
 * through decode to deliver, while a transport error goes straight to fail. deliver sorts decoded
 * replies into completions and errors, and sends the errors through fail too. The blocks are taken
 * out of the object before one is called, so a request needs them set anew for another answer.
 */
#include "KNClasses/Places/KCShakePostRequest.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/KLMacRoman.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/KCConfig.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <cstdio>

namespace {

std::string format(const char* pattern, auto... values) {
    // snprintf returns the length the full text would have, so the result is capped at what the
    // buffer holds: a 600-character text comes back as its first 511. A formatting error gives an
    // empty string.
    char text[512];
    const int length = std::snprintf(text, sizeof text, pattern, values...);
    return length < 0 ? std::string() : std::string(text, std::min<size_t>(size_t(length), sizeof text - 1));
}

} // namespace

std::string KCShakePostRequest::shakePath(std::string_view ticket, int64_t userId, double milliseconds,
                                          double longitude, double latitude) {
    // The ticket is joined outside format, so its length does not count against the 512-byte
    // buffer. %g keeps six significant digits (1234567890123 becomes 1.23457e+12) and %f six
    // decimals (116.3 becomes 116.300000).
    return "shake/" + std::string(ticket) +
           format("/%lld/%g/poi/%f/%f", static_cast<long long>(userId), milliseconds, longitude, latitude);
}

std::string KCShakePostRequest::matchPath(int64_t userId) {
    return format("matchs/%lld", static_cast<long long>(userId));
}

std::string KCShakePostRequest::addFriendPath(int64_t userId, int64_t friendId) {
    return format("friends/add/%lld/%lld", static_cast<long long>(userId), static_cast<long long>(friendId));
}

std::string KCShakePostRequest::addResultPath(int64_t userId, int64_t friendId) {
    return format("friends/result/%lld/%lld", static_cast<long long>(userId), static_cast<long long>(friendId));
}

base::Result<base::Value> KCShakePostRequest::decode(std::span<const uint8_t> body) {
    if (body.empty()) {
        return base::fail(KCError::brokenReplyError());
    }
    const auto inflated = NSDataExtension::gzipInflate(body);
    // A body that does not inflate, or inflates to nothing, is read as it came.
    const std::span<const uint8_t> bytes = inflated && !inflated->empty() ? std::span<const uint8_t>(*inflated) : body;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    base::Value reply(base::Dictionary{});
    // Bad UTF-8 and bad JSON both become a null value here, which fails the dictionary test and
    // leads to the second reading. A valid array such as [1] fails it as well and ends as the
    // empty dictionary.
    const base::Value parsed =
        base::text::isValidUtf8(text) ? base::Json::read(text).value_or(base::Value()) : base::Value();
    if (parsed.isDictionary()) {
        reply = parsed;
    } else if (const auto roman = base::Json::read(KLMacRoman::decode(body)); roman && roman->isDictionary()) {
        // An older front end's single-byte text: its strings go back to the bytes the server sent.
        reply = base::Value(KLUtility::convertAsacIItoUTF8(roman->asDictionary()));
    }
    return reply;
}

void KCShakePostRequest::sendQuery(const std::optional<base::Dictionary>&, std::string_view path) {
    const auto config = KCConfig::globalConfig();
    const std::string url = (config ? config->shakeHostURL() : std::string()) + "/" + std::string(path);
    operation_ = NetvaneOperation::create(url, std::nullopt, "GET");
    // The handlers own this request and operation_ owns the handlers, a cycle that each handler
    // breaks by resetting operation_ first.
    auto self = std::static_pointer_cast<KCShakePostRequest>(shared_from_this());
    operation_->onCompletion(
        [self](const std::shared_ptr<NetvaneOperation>& done) {
            self->operation_.reset();
            const auto body = done->responseData();
            self->deliver(decode(body ? std::span<const uint8_t>(*body) : std::span<const uint8_t>()));
        },
        [self](const net::Error& error) {
            self->operation_.reset();
            self->fail(KCError::errorWithNSError(error));
        });
    enqueueOperation(operation_);
}

void KCShakePostRequest::cancelRequest() {
    // The field is emptied before the cancel, so a second call finds nothing to do.
    if (const auto operation = std::exchange(operation_, nullptr)) {
        operation->cancel();
    }
}

void KCShakePostRequest::deliver(const base::Result<base::Value>& read) {
    if (!read) {
        // decode's failures are the client's own errors of the API's domain: made again whole for onError.
        fail(KCError::errorWithCode(read.error().code(), read.error().message()));
        return;
    }
    if (read->contains("error_code")) {
        fail(KCError::errorWithRestInfo(*read));
        return;
    }
    // Either block may let the last owner go: keep them for the call.
    const Completion completion = std::exchange(onCompletion_, nullptr);
    // Both blocks leave the object before the call, so the completion may set new ones without
    // their being wiped afterwards.
    [[maybe_unused]] const ErrorBlock kept = std::exchange(onError_, nullptr);
    if (completion) {
        completion(*read);
    }
}

void KCShakePostRequest::fail(const KCError& error) {
    [[maybe_unused]] const Completion kept = std::exchange(onCompletion_, nullptr);
    const ErrorBlock block = std::exchange(onError_, nullptr);
    if (block) {
        block(error);
    }
}
