#pragma once
// Signs a member in: "client/login" with the account and password digest (the login screen, registration,
// password changes), or "client/getLoginInfo" with the stored session (the automatic login at every start,
// and refreshes after the profile was filled in). A success turns the reply into the signed-in member and
// starts the member's session in this order:
//
//    1. the member's fields from the reply, then persist (archive and "kLastLoginUserId")
//    2. post kNotificationUserLoginSuccess (observers run here, before what follows)
//    3. the reply's ticket as "sid" in the hybrid pages' common query
//    4. registerCookie: the session cookies "sid" and "t"
//    5. the member's frozen send queue comes back (KCMainSendQueue::restoreFrozenQueueIfNeed)
//    6. the first-login defaults, then the account is remembered       } through KCLoginSuccessSteps,
//    7. the per-user services and database contexts                     } which the layers above install
//    8. the chat dispatcher and out-queue                               }
//    9. the friends' head-URL map is rebuilt for the member (KCDataPersistenceAssistant)
//
// then calls onLoginSuccess with the reply. With persistUser false only onLoginSuccess is called (the
// authorise screens sign in a second account without replacing the signed-in one).
//
// The login requests read their replies themselves: every "error_code", the sign-in-again codes included,
// reaches onError and nothing is broadcast; so does a reply that is empty, not UTF-8, no JSON, no dictionary,
// or lacks the uid, session_key or secret_key of a session (KCError code 1). The start-up chain's automatic
// login relies on this: error 102 means the server ended the session.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Posted after a successful login has stored the member; no object, no userInfo.
inline constexpr std::string_view kNotificationUserLoginSuccess = "notificationUserLoginSuccess";

// What a completed login asks of the layers above the accounts layer, called in this order. The application
// installs it at launch; without one these steps are skipped.
class KCLoginSuccessSteps : public KCHookSlot<KCLoginSuccessSteps> {
public:
    virtual ~KCLoginSuccessSteps() = default;
    // On the first login of the account on this device: the default switches (settings store).
    virtual void setFirstLoginDefaults() = 0;
    // For the login screen and the list of accounts used on the device.
    virtual void setLastLoginUserAccount(const std::optional<std::string>& account) = 0;
    // The member's per-user services and database contexts (application context).
    virtual void initialForUserLogin() = 0;
    // The pushed-notice dispatcher exists and the chat message out-queue is active.
    virtual void activateChat() {}
};

class KCClientLoginRequest : public KCBaseRequest {
public:
    using LoginSuccessCallback = std::function<void(const base::Value& reply)>;

    // The error that sends the automatic login back to the login guide.
    static constexpr int64_t kSessionInvalidCode = 102;

    // persistUser set, onCompletion the success handler, onError an alert with the error's text.
    KCClientLoginRequest();
    static std::shared_ptr<KCClientLoginRequest> create() { return std::make_shared<KCClientLoginRequest>(); }

    // "client/login", always signed with the application secret. Nothing without an account or a digest; the
    // verification code goes only when it is not empty.
    void loginWithAccount(const std::optional<std::string>& account, const std::optional<std::string>& passwordMD5,
                          bool isVerify, const std::optional<std::string>& verifyCode);
    // "client/getLoginInfo" with the signed-in member's session key; the account and digest are the member's.
    void getClientInfo();

    NetvaneOperation::CompletionHandler completionHandler() override;

    // The cookies "sid" (the member's ticket) and "t" (the web ticket) for every web host of the network.
    static void registerCookie();
    // The network's cookie domain: a leading dot before the web host's domain (".kelvor.com" for
    // "www.kelvor.com"); an address or a one-label host as it is.
    static std::string cookieDomain();

    const std::optional<std::string>& account() const { return account_; }
    void setAccount(std::optional<std::string> account) { account_ = std::move(account); }
    const std::optional<std::string>& passwordMD5() const { return passwordMD5_; }
    void setPasswordMD5(std::optional<std::string> digest) { passwordMD5_ = std::move(digest); }
    bool persistUser() const { return persistUser_; }
    void setPersistUser(bool persist) { persistUser_ = persist; }
    const LoginSuccessCallback& onLoginSuccess() const { return onLoginSuccess_; }
    void setOnLoginSuccess(LoginSuccessCallback callback) { onLoginSuccess_ = std::move(callback); }

private:
    void handleLoginReply(const NetvaneOperation& finished);
    // The success handler that the constructor installs as onCompletion.
    void loginSucceeded(const base::Value& reply);
    static void fillMainUser(const base::Value& reply, const std::optional<std::string>& account,
                             const std::optional<std::string>& passwordMD5);

    std::optional<std::string> account_;
    std::optional<std::string> passwordMD5_;
    bool persistUser_ = true;
    LoginSuccessCallback onLoginSuccess_;
    base::SequenceChecker sequence_;
};
