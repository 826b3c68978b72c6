/*
 * Builds and reads the HTTP form of a queued post. A caller takes a call id, adds the common
 * fields, signs the whole dictionary and then turns it, with its files, into one multipart body.
 * The signature covers the fields present when it is made, so signing comes after every other
 * field is set. When the post ends, either the reply reader or the transport handler passes the
 * outcome to the caller's callbacks.
 */
#include "KCCommon/KCPostForm.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCRequestSupport.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/KCConfig.h"

#include "platform/base/Clock.h"
#include "platform/base/Text.h"

namespace {

constexpr std::string_view kCRLF = "\r\n";

void append(base::Bytes& body, std::string_view piece) {
    body.insert(body.end(), piece.begin(), piece.end());
}

} // namespace

std::string KCPostForm::callIdText() {
    // "%f" writes six decimals, so a time of 1300000000.25 becomes "1300000000.250000".
    return base::text::format("%f", base::Clock::currentNow());
}

void KCPostForm::addCommonFields(base::Dictionary& pair, const std::string& callId) {
    const auto config = KCConfig::globalConfig();
    pair.set("api_key", base::Value(config->apiKey()));
    pair.set("call_id", base::Value(callId));
    pair.set("client_info", base::Value(config->clientInfo()));
    pair.set("v", base::Value("1.0"));
    pair.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    pair.set("format", base::Value("json"));
}

void KCPostForm::addSignature(base::Dictionary& pair, std::string_view fallback) {
    // The signature reads the dictionary before "sig" is added to it. A missing signature and an
    // empty one both lead to the fallback text.
    auto sig = KLUtility::signature(pair, KCMainUser::sharedInstance()->userSecretKey(),
                                    KCRequestSupport::kSignatureValueLimit);
    pair.set("sig", base::Value(sig && !sig->empty() ? *sig : std::string(fallback)));
}

base::Bytes KCPostForm::multipartBody(const base::Dictionary& fields, const std::vector<FilePart>& parts) {
    const std::string opening = "--" + std::string(kBoundary) + std::string(kCRLF);
    base::Bytes body;
    for (const auto& [name, value] : fields) {
        append(body, opening);
        append(body, "Content-Disposition: form-data; name=\"" + name + "\"" + std::string(kCRLF) + std::string(kCRLF));
        append(body, NSObjectKNAdditions::description(value));
        append(body, kCRLF);
    }
    // File bytes are appended without a line end, unlike field values. The line end before the
    // next boundary is therefore written by the following part, or after the loop for the last
    // one.
    bool first = true;
    for (const FilePart& part : parts) {
        if (!first) {
            append(body, kCRLF);
        }
        first = false;
        append(body, opening);
        append(body, "Content-Disposition: form-data; name=\"" + std::string(part.name) + "\";filename=\"" +
                         std::string(part.fileName) + "\"" + std::string(kCRLF));
        append(body, "Content-Type: " + std::string(part.contentType) + std::string(kCRLF) + std::string(kCRLF));
        body.insert(body.end(), part.bytes.begin(), part.bytes.end());
    }
    append(body, kCRLF);
    append(body, "--" + std::string(kBoundary) + "--" + std::string(kCRLF));
    return body;
}

void KCPostForm::deliverReply(const std::optional<base::Bytes>& body, const ReplyCallback& onReply,
                              const ErrorCallback& onError) {
    // The sign-in-again notice was posted when the post read the reply; here the caller hears of the error.
    KCRequestSupport::Reply reply = KCRequestSupport::readReply(body, KCReplyParser::Arrays::FirstElement, false);
    // Every kind other than Result goes to onError, so at most one callback runs per reply.
    if (reply.kind == KCRequestSupport::Reply::Kind::Result) {
        if (onReply) {
            onReply(reply.result);
        }
    } else if (onError) {
        onError(reply.error);
    }
}

NetvaneOperation::ErrorHandler KCPostForm::transportErrorHandler(ErrorCallback onError) {
    // The handler owns the callback, because it runs after this function has returned.
    return [onError = std::move(onError)](const net::Error& error) {
        if (onError) {
            onError(KCError::errorWithNSError(error));
        }
    };
}
