#pragma once
// The login that opens every chat connection, as a five-step machine: 0 idle, 1 stream header written,
// 2 authentication written, 3 response written, 4 logged in. It writes the stream header, names the
// "SECRET_KEY" mechanism with the member's id once the server offers it, answers the challenge with the MD5 of
// the challenge followed by the member's secret key, and takes the chat session id from the server's success.
// Every step has a 10 s guard (main run loop, base::Clock) that restarts the session when no usable answer
// came.
//
// The server's answers arrive as dictionaries of the dictionary parser (loginProcessDic), on the socket's
// delegate queue. Owned by the control centre; writes through the chat socket.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Status.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSAsycSocket;

// What one login yields.
struct KSLoginReturn {
    std::optional<std::string> auth;
    std::optional<std::string> session_id;
    std::optional<std::string> mprivate_secretKey;
    std::vector<std::string> mechanism_list;
};

class KSAsycSocketLoginHelper : public std::enable_shared_from_this<KSAsycSocketLoginHelper> {
public:
    static constexpr double kStepTimeout = 10.0;
    // The longest wait after refused logins.
    static constexpr double kMaxAuthRetryPause = 600.0;
    static constexpr int kLoginTypeColdStart = 2;
    static constexpr int kLoginTypeReconnect = 1;

    KSAsycSocketLoginHelper() = default;
    ~KSAsycSocketLoginHelper();

    // Begins a login on a new connection; nothing without the member's secret key.
    void startLoginProcess();
    // Advances the machine with one answer of the server.
    void loginProcessDic(const base::Value& dictionary);

    bool isLogining() const { return loginStep_.load() != 4; }
    bool isLogined() const { return loginStep_.load() == 4; }
    int loginStep() const { return loginStep_.load(); }
    void setLoginStep(int step) { loginStep_ = step; }
    // YES for the first login after a manual sign-in (login type 2).
    bool isColdStart() const { return isColdStart_.load(); }
    void setIsColdStart(bool value) { isColdStart_ = value; }
    std::shared_ptr<KSAsycSocket> socketObject() const;
    void setSocketObject(std::weak_ptr<KSAsycSocket> socket);
    KSLoginReturn loginReturn() const;

    // The three texts the client writes.
    static std::string GetChatInitQuery();
    static std::string GetChatAuthQuery();
    std::string GetLoginResultQuery() const;

    // Each step's answer read into loginReturn(); fails with what the answer lacks (kFormatDomain), the first
    // also when the secret key mechanism is not offered.
    base::Result<void> parseLoginDic(const base::Value& dictionary);
    base::Result<void> parseAuthDic(const base::Value& dictionary);
    base::Result<void> parseLoginResultDic(const base::Value& dictionary);
    static int judgeLoginStepWithDic(const base::Value& dictionary);

    // Main thread. At sign-out: no step is guarded or tried again any more, so the helper may go on any thread.
    void stop();
    // Main thread.
    void reStartCheckTimeOutTimer();
    void loginProcessTimeOut();
    // Any thread: the connection is gone and the socket has scheduled its reconnection, which starts the next
    // login; the step's guard stops on the main thread, so that it does not connect again in between.
    void connectionFailed();
    bool isGuardRunning() const { return checkTimeOutTimer_.isValid(); }

private:
    void send(const std::string& text, long tag) const;
    void onMainThread(std::function<void(KSAsycSocketLoginHelper&)> work);
    void updateLoginState(std::string_view notificationName);

    std::atomic<int> loginStep_{0};
    std::atomic<bool> isColdStart_{false};
    // Refused logins in a row: each doubles the wait before the next attempt.
    std::atomic<int> authFailures_{0};
    bool stopped_ = false;     // main thread
    mutable std::mutex mutex_; // loginReturn_ and socketObject_
    KSLoginReturn loginReturn_;
    std::weak_ptr<KSAsycSocket> socketObject_;
    base::Timer checkTimeOutTimer_; // main thread
    base::SequenceChecker sequence_;
};
