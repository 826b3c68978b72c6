/*
 * Holds the shared steps of an API call, from filling and signing the fields to reading the reply
 * and choosing who hears it. A caller adds the common parameters, gets a signing encoder from
 * formEncoder and passes both to formPost, which returns an operation ready to be queued. When the
 * answer arrives, readReply sorts it into a result, an error or a renewed sign-in, and dispatch
 * acts on that kind.
 */
#include "KCCommon/KCRequestSupport.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/KLTelemetry.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/KCConfig.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"

std::string KCRequestSupport::defaultSecret() {
    // A copy already: handed on rather than copied again.
    auto userSecret = KCMainUser::sharedInstance()->userSecretKey();
    // An empty user key counts as none, so the application's key signs the call instead.
    if (userSecret && !userSecret->empty()) {
        return std::move(*userSecret);
    }
    return KCConfig::globalConfig()->appSecretKey();
}

// Must run before the fields are encoded, since formEncoder signs what it is given. A key not
// known here is skipped without notice.
void KCRequestSupport::addCommonParameters(base::Dictionary& fields, std::initializer_list<std::string_view> keys) {
    const auto config = KCConfig::globalConfig();
    for (std::string_view key : keys) {
        if (fields.contains(key)) {
            continue; // the caller's value wins
        }
        base::Value value;
        if (key == "api_key") {
            value = config->apiKey();
        } else if (key == "v") {
            value = config->v();
        } else if (key == "uniq_id") {
            value = config->udid();
        } else if (key == "format") {
            value = "json";
        } else if (key == "client_info") {
            value = config->clientInfo();
        } else if (key == "call_id") {
            value = base::Clock::currentNow();
        } else if (key == "gz") {
            value = "compression";
        } else if (key == "misc") {
            auto misc = KLTelemetry::misc();
            if (!misc) {
                // Leaves the field out altogether, where falling through would set it to null.
                continue;
            }
            value = std::move(*misc);
        } else {
            continue;
        }
        fields.set(std::string(key), std::move(value));
    }
}

std::string KCRequestSupport::methodURL(std::string_view method) {
    // The slash is added here, so a method is passed without a leading one, as in "status/set".
    return KCConfig::globalConfig()->apiURL() + "/" + std::string(method);
}

NetvaneOperation::EncodingHandler KCRequestSupport::formEncoder(std::string secret) {
    // The secret is bound to this call, so that a body built again (a retry, a copy) is signed the same way.
    return [secret = std::move(secret)](const base::Dictionary& fields) {
        // If no signed query can be made, the body becomes an empty string.
        return KLUtility::queryStringWithSignature(fields, secret, kSignatureValueLimit).value_or(std::string());
    };
}

std::optional<std::string> KCRequestSupport::takeParameter(base::Dictionary& fields, std::string_view key) {
    if (!fields.contains(key)) {
        return std::nullopt;
    }
    // The text has to be taken before the erase, which removes the value it is read from.
    std::string text = NSObjectKNAdditions::description(fields.find(key));
    fields.erase(key);
    return text;
}

// Only prepares the operation; queuing it is left to the caller, and without an identifier the
// operation keeps its own.
std::shared_ptr<NetvaneOperation> KCRequestSupport::formPost(const std::string& url, const base::Dictionary& fields,
                                                             NetvaneOperation::EncodingHandler encoder,
                                                             NetvaneOperation::CompletionHandler completion,
                                                             NetvaneOperation::ErrorHandler error,
                                                             std::optional<std::string> identifier) {
    auto operation = NetvaneOperation::create(url, fields, "POST");
    operation->setCustomPostDataEncodingHandler(std::move(encoder), kFormContentType);
    if (identifier) {
        operation->setRequestIdentifier(std::move(identifier));
    }
    operation->onCompletion(std::move(completion), std::move(error));
    return operation;
}

void KCRequestSupport::cancelCall(std::weak_ptr<NetvaneOperation>& call) {
    // A call that no longer exists fails to lock and is only forgotten; the reset makes a second
    // cancel do nothing.
    if (auto operation = call.lock()) {
        operation->cancel();
    }
    call.reset();
}

KCRequestSupport::Reply KCRequestSupport::readReply(const std::optional<base::Bytes>& body,
                                                    KCReplyParser::Arrays arrays, bool signInAgainApplies) {
    static const base::Bytes kNoBody;
    KCReplyParser::Result parsed = KCReplyParser::parse(body ? *body : kNoBody, arrays);
    Reply reply;
    if (!parsed) {
        if (parsed.error().is(KCReplyParser::Failure::TooLarge)) {
            // Shifting by 20 turns bytes into MiB: 1048576 >> 20 is 1.
            base::log(base::LogLevel::Warning, "API reply refused: it inflates past " +
                                                   std::to_string(NSDataExtension::kMaxInflatedSize >> 20) + " MiB");
        }
        reply.kind = Reply::Kind::Error;
        reply.error = KCError::brokenReplyError();
        return reply;
    }
    // Only a dictionary is searched for "error_code". With Arrays::Whole an array passes as a
    // result, so errors inside its elements are for the caller to find.
    if (parsed->isDictionary() && parsed->contains("error_code")) {
        reply.error = KCError::errorWithRestInfo(*parsed);
        // With signInAgainApplies false, even a code that asks for a new sign-in is returned as an
        // ordinary error.
        reply.kind = signInAgainApplies && KCError::isNeedLoginAgainError(reply.error.code()) ? Reply::Kind::SignInAgain
                                                                                              : Reply::Kind::Error;
        return reply;
    }
    reply.result = std::move(*parsed);
    return reply;
}

void KCRequestSupport::postSignInAgain(int64_t code) {
    base::NotificationCenter::defaultCenter().post(kNotificationShowAlertLogin,
                                                   base::Value(base::Dictionary{{"error_code", base::Value(code)}}));
}

// At most one callback runs, and a renewed sign-in calls neither: it only posts the notification,
// so a caller must not count on hearing back. Both callbacks must be set, because calling an empty
// std::function throws.
void KCRequestSupport::dispatch(Reply reply, const std::function<void(base::Value result)>& onResult,
                                const std::function<void(const KCError& error)>& onError) {
    switch (reply.kind) {
    case Reply::Kind::SignInAgain:
        postSignInAgain(reply.error.code());
        return;
    case Reply::Kind::Error:
        onError(reply.error);
        return;
    case Reply::Kind::Result:
        onResult(std::move(reply.result));
        return;
    }
}
