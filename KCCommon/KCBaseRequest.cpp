/*
 * Turns a method name and parameters into a signed form post, queues it, and routes its outcome to
 * the request's callbacks. Both sending calls fill fields_ and meet in post(), which settles the
 * secret, builds encoder and handlers, and hands the operation to the engine. The handlers own the
 * request while the request holds its operation only weakly, so a call keeps its request alive
 * without a reference cycle. Replies and transport failures both end in reportError or
 * reportCompletion.
 */
#include "KCCommon/KCBaseRequest.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCRequestSupport.h"

#include "platform/base/MainThread.h"

KCBaseRequest::KCBaseRequest() = default;

KCBaseRequest::~KCBaseRequest() = default;

std::shared_ptr<KCBaseRequest> KCBaseRequest::retainedSelf() {
    sequence_.check();
    return KCRequestSupport::retained(*this);
}

void KCBaseRequest::sendQuery(const std::optional<base::Dictionary>& params, std::string_view method) {
    sequence_.check();
    base::assertMainThread();
    fields_ = params.value_or(base::Dictionary{});
    // The identifier is removed before the common parameters are added, so it is neither signed
    // nor sent. It travels on the operation and is put back into the reply in handleReply.
    auto identifier = KCRequestSupport::takeParameter(fields_, kRequestIdentifierKey);
    KCRequestSupport::addCommonParameters(
        fields_, {"api_key", "v", "uniq_id", "format", "client_info", "call_id", "gz", "misc"});
    post(KCRequestSupport::methodURL(method), std::move(identifier));
}

void KCBaseRequest::getHostNameByMethod(std::string_view method, std::string_view host) {
    sequence_.check();
    base::assertMainThread();
    fields_ = base::Dictionary{};
    const std::string& sessionKey = KCMainUser::sharedInstance()->sessionKey();
    // Without a signed-in session the key is left out altogether rather than sent empty.
    if (!sessionKey.empty()) {
        fields_.set("session_key", base::Value(sessionKey));
    }
    KCRequestSupport::addCommonParameters(fields_,
                                          {"api_key", "v", "uniq_id", "format", "client_info", "call_id", "gz"});
    post(std::string(host) + "/" + std::string(method), std::nullopt);
}

void KCBaseRequest::post(std::string url, std::optional<std::string> identifier) {
    sequence_.check();
    base::assertMainThread();
    auto self = retainedSelf();
    // The default is stored in the member before the encoder is made, so an override of
    // postDataEncodingHandler() also finds the chosen secret in secretKey().
    if (!secretKey_) {
        secretKey_ = KCRequestSupport::defaultSecret();
    }
    requestURL_ = std::move(url);
    auto encoder = postDataEncodingHandler();
    // The next call chooses its secret afresh.
    secretKey_.reset();
    auto operation = KCRequestSupport::formPost(requestURL_, fields_, std::move(encoder), completionHandler(),
                                                errorHandler(), std::move(identifier));
    // Only the latest call is tracked. After two calls in a row, cancelRequest() reaches the
    // second and the first runs on.
    operation_ = operation;
    enqueueOperation(operation);
}

// The operation is not stored in operation_, so cancelRequest() does not reach it and a tracked
// call is left undisturbed.
void KCBaseRequest::sendCPCLogRequest(std::string_view url) {
    sequence_.check();
    auto operation = NetvaneOperation::create(url, std::nullopt, "GET");
    operation->onCompletion([](const std::shared_ptr<NetvaneOperation>&) {}, [](const net::Error&) {});
    enqueueOperation(operation);
}

void KCBaseRequest::cancelRequest() {
    sequence_.check();
    base::assertMainThread();
    // Cancelling drops the handlers, which may hold the last reference to this request.
    auto keepAlive = weak_from_this().lock();
    KCRequestSupport::cancelCall(operation_);
}

NetvaneOperation::CompletionHandler KCBaseRequest::completionHandler() {
    sequence_.check();
    return [self = retainedSelf()](const std::shared_ptr<NetvaneOperation>& finished) { self->handleReply(*finished); };
}

NetvaneOperation::ErrorHandler KCBaseRequest::errorHandler() {
    sequence_.check();
    return [self = retainedSelf()](const net::Error& error) { self->handleFailure(error); };
}

NetvaneOperation::EncodingHandler KCBaseRequest::postDataEncodingHandler() {
    sequence_.check();
    // Not value_or: it would look the default secret up (two copies of it) even when this call has its own.
    return KCRequestSupport::formEncoder(secretKey_ ? *secretKey_ : KCRequestSupport::defaultSecret());
}

void KCBaseRequest::forgetOperation() {
    sequence_.check();
    // A late handler of an earlier call finds the newer, unfinished operation here and leaves it
    // tracked, so that one can still be cancelled.
    if (auto operation = operation_.lock(); !operation || operation->isFinished()) {
        operation_.reset();
    }
}

void KCBaseRequest::handleReply(const NetvaneOperation& finished) {
    sequence_.check();
    base::assertMainThread();
    forgetOperation();
    KCRequestSupport::dispatch(
        KCRequestSupport::readReply(finished.responseData(), KCReplyParser::Arrays::FirstElement, true),
        [&](base::Value result) {
            // A copy of its own for the caller, with the identifier it gave.
            if (auto identifier = finished.requestIdentifier(); identifier && result.isDictionary()) {
                result.set(std::string(kRequestIdentifierKey), base::Value(*identifier));
            }
            reportCompletion(result);
        },
        [this](const KCError& error) { reportError(error); });
}

// The transport error becomes a KCError, so callers handle it in the same onError as an error sent
// by the server.
void KCBaseRequest::handleFailure(const net::Error& error) {
    sequence_.check();
    base::assertMainThread();
    forgetOperation();
    reportError(KCError::errorWithNSError(error));
}

void KCBaseRequest::reportError(const KCError& error, bool mayShow) {
    sequence_.check();
    if (mayShow && autoShowError_ && error.isCommonError()) {
        error.showHUD();
    }
    // Calling a copy lets the callback replace or clear onError_ while it is running.
    if (auto callback = onError_) {
        callback(error);
    }
}

void KCBaseRequest::reportCompletion(const base::Value& reply) {
    sequence_.check();
    if (auto callback = onCompletion_) {
        callback(reply);
    }
}
