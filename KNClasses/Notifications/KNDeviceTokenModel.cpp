/*
 * Registers the push token with the server and tries again at once after an error or an unexpected
 * answer. Each handler calls loadWithDeviceToken again, and the shared try counter ends the chain.
 */
#include "KNClasses/Notifications/KNDeviceTokenModel.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/Log.h"

void KNDeviceTokenModel::loadWithDeviceToken(const std::string& token) {
    sequence_.check();
    base::log(base::LogLevel::Debug, "push/addToken send tryCount = " + std::to_string(retryCount_));
    // The count is not reset here, so the limit covers all calls on this object, not each token.
    if (retryCount_ >= kMaxTries) {
        base::log(base::LogLevel::Warning, "push/addToken send Failed " + token);
        return;
    }
    const auto user = KCMainUser::sharedInstance();
    // Asked anew on each try, so a retry after signing in uses the other parameters and address.
    const bool signedIn = user->checkLoginInfo();
    base::Dictionary params{{"token", base::Value(token)}};
    if (signedIn) {
        params.set("session_key", base::Value(user->sessionKey()));
        params.set("pusher", base::Value(1));
    } else {
        params.set("pusherId", base::Value(1));
    }
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    const auto self = shared_from_this();
    request->setOnCompletion([self, token](const base::Value& reply) {
        const base::Value& result = reply.find("result");
        // Accepts the result as a number or as text.
        if (result.asInt64() == 1 || result.asString() == "1") {
            base::log(base::LogLevel::Debug, "push/addToken send Success " + token);
            return;
        }
        base::log(base::LogLevel::Warning, "push/addToken send Error " + token);
        self->loadWithDeviceToken(token);
    });
    request->setOnError([self, token](const KCError&) {
        base::log(base::LogLevel::Warning, "push/addToken send Error " + token);
        self->loadWithDeviceToken(token);
    });
    // Raised before sending, so that a retry started by a handler already sees this try counted.
    ++retryCount_;
    request->sendQuery(params, signedIn ? "push/addToken" : "push/addTokenNoReg");
}
