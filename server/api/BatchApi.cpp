/*
 * Runs several API calls sent as one request. Each entry of method_feed is a query string that is
 * parsed, checked and dispatched by runInner on its own, so a failed entry puts its error in its
 * place and the rest still run. Results keep the order of the entries, and each inner call is also
 * recorded on the outer call.
 */
#include "server/api/BatchApi.h"

#include "server/ApiError.h"
#include "server/ApiSignature.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"

namespace server {

namespace {

base::Value runInner(ApiCall& outer, InnerCall& inner) {
    ServerState& state = outer.state;
    if (!state.world().appByKey(inner.params.value("api_key")))
        return errorReply(ApiError::InvalidApiKey, "api_key 无效");

    // An inner call uses the outer session unless it names its own; an unknown session key is an
    // error and does not fall back to the outer one.
    std::optional<Session> session = outer.session;
    std::string sessionKey = inner.params.value("session_key");
    if (!sessionKey.empty()) {
        session = state.sessions().find(sessionKey);
        if (!session)
            return errorReply(ApiError::SessionInvalid, "登录已失效，请重新登录");
    }
    // The secret key comes from the session chosen above, so that choice must precede this check.
    inner.signatureValid = session && ApiSignature::verifyQuery(inner.query, session->secretKey);
    if (!inner.signatureValid)
        return errorReply(ApiError::IncorrectSignature, "签名错误");

    if (auto fault = state.faults().take(inner.method, true))
        return errorReply(fault->errorCode, fault->errorMessage.empty() ? "stand-in error" : fault->errorMessage);

    std::string method = FaultSwitch::normalisedMethod(inner.method);
    const ApiRouter::Route* route = outer.router.find(method);
    // Refusing batch/run here keeps a batch from nesting inside itself.
    if (!route || method == "batch/run")
        return errorReply(ApiError::UnknownMethod, "未知的方法");
    ApiCall call{state, outer.router, method, inner.params, session, {}};
    return route->handler(call);
}

base::Value runBatch(ApiCall& call) {
    auto feed = base::Json::read(call.params.value("method_feed"));
    if (!feed || !feed->isArray())
        return errorReply(ApiError::MissingParameter, "method_feed 不是 JSON 数组");
    base::Array results;
    for (const auto& text : feed->asArray()) {
        InnerCall inner;
        inner.query = std::string(text.asString().value_or(""));
        inner.params = FormParams::parse(inner.query);
        inner.method = inner.params.value("method");
        base::Value result = withRequestArgs(runInner(call, inner), inner.method, inner.params);
        // Read before the result is moved into the list.
        inner.errorCode = errorCodeOf(result);
        results.push_back(std::move(result));
        call.innerCalls.push_back(std::move(inner));
    }
    return results;
}

} // namespace

void BatchApi::registerIn(ApiRouter& router) {
    router.add("batch/run", ApiRouter::Access::Session, runBatch);
}

} // namespace server
