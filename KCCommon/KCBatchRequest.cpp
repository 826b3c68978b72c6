/*
 * Packs several API calls into one parameter of a single outer call and hands the combined answer
 * back undivided. Each inner call is completed and signed on its own, then the outer call goes
 * through the inherited sendQuery. The overridden completion handler is what keeps the answer
 * whole, where the base class would reduce an array to its first element.
 */
#include "KCCommon/KCBatchRequest.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCRequestSupport.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/KCConfig.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"

KCBatchRequest::KCBatchRequest() = default;

KCBatchRequest::~KCBatchRequest() = default;

std::string KCBatchRequest::methodFeed(const base::Array& calls) {
    const auto config = KCConfig::globalConfig();
    const std::string secret = KCMainUser::sharedInstance()->userSecretKey().value_or(std::string());
    std::string feed;
    for (const base::Value& call : calls) {
        // Works on a copy, so the caller's array stays unchanged and a later send gives each inner
        // call a fresh call_id.
        base::Dictionary completed = call.asDictionary();
        // The identity of the client always replaces what the call carried.
        completed.set("api_key", base::Value(config->apiKey()));
        completed.set("v", base::Value("1.0"));
        completed.set("call_id", base::Value(base::Clock::currentNow()));
        completed.set("format", base::Value("json"));
        completed.set("client_info", base::Value(config->clientInfo()));
        // Values are URL-encoded, so the texts hold no quote or backslash to escape.
        const std::string query = NSDictionaryKNAdditions::queryString(completed).value_or(std::string());
        feed.append(",\"").append(NSStringEx::queryAppendSignature(query, secret).value_or(query)).append("\"");
    }
    // Every entry was added with a leading comma, and the first one is cut off here: ,"a","b"
    // becomes ["a","b"]. No calls give [].
    return "[" + (feed.empty() ? feed : feed.substr(1)) + "]";
}

void KCBatchRequest::sendBatchQuery() {
    sequence_.check();
    base::assertMainThread();
    // The array is not emptied after sending, so another sendBatchQuery() repeats the same calls
    // unless the owner replaces them.
    if (requestAry_.empty()) {
        return;
    }
    sendQuery(base::Dictionary{{"method_feed", base::Value(methodFeed(requestAry_))},
                               {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
              kMethod);
}

// Only the completion handler is replaced; transport failures still arrive through the base
// class's errorHandler().
NetvaneOperation::CompletionHandler KCBatchRequest::completionHandler() {
    sequence_.check();
    auto self = std::static_pointer_cast<KCBatchRequest>(retainedSelf());
    return [self](const std::shared_ptr<NetvaneOperation>& finished) { self->handleBatchReply(*finished); };
}

void KCBatchRequest::handleBatchReply(const NetvaneOperation& finished) {
    sequence_.check();
    base::assertMainThread();
    forgetOperation();
    // Sign-in-again codes are errors like any other here, and nothing is shown.
    KCRequestSupport::dispatch(
        KCRequestSupport::readReply(finished.responseData(), KCReplyParser::Arrays::Whole, false),
        [this](const base::Value& result) { reportCompletion(result); },
        [this](const KCError& error) { reportError(error, false); });
}
