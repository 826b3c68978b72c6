/*
 * Sends the two steps of signing up by phone and interprets their replies. Both calls pass through
 * send, which adds the device identifier and the application's key. The reply helpers are static
 * and keep no state, so the caller hands them the reply from its own callback. It should ask
 * registerResult first, since initialPassword only reads its key and does not look at the status.
 */
#include "KCCommon/KCClientRegisterRequest.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"

KCClientRegisterRequest::KCClientRegisterRequest() {
    setAutoShowError(false);
}

void KCClientRegisterRequest::registerGetVerifyCode(const std::optional<std::string>& phoneNumber) {
    sequence_.check();
    if (!phoneNumber) {
        return;
    }
    account_ = phoneNumber;
    send(base::Dictionary{{"phone_num", base::Value(*phoneNumber)}}, "register/getVerifyCode");
}

void KCClientRegisterRequest::registerWithAccount(const std::optional<std::string>& account,
                                                  const std::optional<std::string>& passwordNoMD5,
                                                  const std::optional<std::string>& verifyCode) {
    sequence_.check();
    // Only absence is tested: an empty text counts as given and is sent. On return no callback
    // runs.
    if (!account || !passwordNoMD5 || !verifyCode) {
        return;
    }
    account_ = account;
    passwordNoMD5_ = passwordNoMD5;
    verifyCode_ = verifyCode;
    send(base::Dictionary{{"phone_num", base::Value(*account)}, {"verify_code", base::Value(*verifyCode)}},
         "register/noPassword");
}

void KCClientRegisterRequest::send(base::Dictionary params, std::string_view method) {
    sequence_.check();
    params.set("uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress()));
    // Nobody is signed in yet (or a stale member may be): the application signs.
    setSecretKey(KCConfig::globalConfig()->appSecretKey());
    sendQuery(params, method);
}

bool KCClientRegisterRequest::isVerifyCodeSent(const base::Value& reply) {
    // The cast keeps the low 16 bits, so 1 counts as sent and 65536, which becomes 0, does not.
    return static_cast<int16_t>(NSDictionaryKNAdditions::intForKey(reply, "result", 0)) == 1;
}

KCClientRegisterRequest::RegisterResult KCClientRegisterRequest::registerResult(const base::Value& reply) {
    const int32_t status = NSDictionaryKNAdditions::intForKey(reply, "status", 0);
    // A missing status reads as 0. A reply with status -5 but no "msg" also ends here, so the
    // switch below sees only non-zero statuses that come with a text to show.
    if (status == 0 || registerMessage(reply).empty()) {
        return RegisterResult::Registered;
    }
    switch (status) {
    case -1:
        return RegisterResult::SignInInstead;
    case -5:
        return RegisterResult::WrongCode;
    case -1009:
        return RegisterResult::CodeNotValid;
    default:
        return RegisterResult::Refused;
    }
}

std::string KCClientRegisterRequest::registerMessage(const base::Value& reply) {
    const base::Value& message = reply["msg"];
    // Values that are not text are converted, so a "msg" of the number 0 gives "0", which
    // registerResult treats as a message.
    return message.isNull() ? std::string() : NSObjectKNAdditions::description(message);
}

std::optional<std::string> KCClientRegisterRequest::initialPassword(const base::Value& reply) {
    const base::Value& password = reply["password"];
    // Nothing and an empty text stay distinct for the caller. A password that arrives as a number,
    // such as 482913, is returned as its digits.
    if (password.isNull()) {
        return std::nullopt;
    }
    return NSObjectKNAdditions::description(password);
}
