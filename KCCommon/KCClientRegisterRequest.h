#pragma once
// Registration by mobile phone, before anybody is signed in: "register/getVerifyCode" has the server send an
// SMS code to the number, "register/noPassword" makes the account with that code and answers with a password
// the server generated, with which the client then signs in. Both calls are signed with the application secret
// and show no error by themselves; the caller installs the callbacks and reads the reply with the helpers below.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>

class KCClientRegisterRequest : public KCBaseRequest {
public:
    // The error of "register/getVerifyCode" for a number that has an account: the login screen takes over.
    static constexpr int64_t kNumberRegisteredCode = 10010;

    // What a "register/noPassword" reply asks of the code step, by its "status" and "msg".
    enum class RegisterResult {
        Registered,    // status 0, or no message: sign in with the reply's password
        SignInInstead, // -1: the number has an account
        WrongCode,     // -5: the code is cleared and typed again
        CodeNotValid,  // -1009: the code stays, to be corrected or sent again
        Refused,       // any other: the message, then back to the number
    };

    KCClientRegisterRequest();
    static std::shared_ptr<KCClientRegisterRequest> create() { return std::make_shared<KCClientRegisterRequest>(); }

    // Nothing without a number.
    void registerGetVerifyCode(const std::optional<std::string>& phoneNumber);
    // Nothing unless all three are given. The password is kept, never sent.
    void registerWithAccount(const std::optional<std::string>& account, const std::optional<std::string>& passwordNoMD5,
                             const std::optional<std::string>& verifyCode);

    // "result" of a "register/getVerifyCode" reply, read as a short integer, is 1.
    static bool isVerifyCodeSent(const base::Value& reply);
    static RegisterResult registerResult(const base::Value& reply);
    // The reply's "msg"; empty when missing or null.
    static std::string registerMessage(const base::Value& reply);
    // The generated password of a "register/noPassword" reply, as text; nothing when missing or null.
    static std::optional<std::string> initialPassword(const base::Value& reply);

    const std::optional<std::string>& account() const { return account_; }
    const std::optional<std::string>& passwordNoMD5() const { return passwordNoMD5_; }
    const std::optional<std::string>& verifyCode() const { return verifyCode_; }

private:
    void send(base::Dictionary params, std::string_view method);

    std::optional<std::string> account_;
    std::optional<std::string> passwordNoMD5_;
    std::optional<std::string> verifyCode_;
    base::SequenceChecker sequence_;
};
