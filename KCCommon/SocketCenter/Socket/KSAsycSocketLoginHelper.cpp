/*
 * Runs the chat login as a step counter: 1 waits for the server's features, 2 for its challenge, 3
 * for the result, and 4 means accepted. The socket calls startLoginProcess once it has connected
 * and hands parsed answers to loginProcessDic, both on its delegate queue. An accepted answer is
 * kept in loginReturn_ under the mutex, the next request is sent and the step moves on. The timer
 * and stopped_ belong to the main thread, so the login steps reach them through onMainThread. When
 * an answer stays out, the timer has the socket's owner force a new session.
 */
#include "KCCommon/SocketCenter/Socket/KSAsycSocketLoginHelper.h"
#include "KCCommon/SocketCenter/Socket/KNNewProtocolDispatchCenterStanza.h"

#include "platform/base/Log.h"

#include <algorithm>
#include <cmath>

#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/KCConfig.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>

namespace {

// The server's list is searched for this name, while the auth request asks for the mechanism by
// the shorter one below; the two are not interchangeable.
constexpr std::string_view kOfferedMechanism = "MAS_SECRET_KEY";
constexpr std::string_view kMechanism = "SECRET_KEY";

// A text value, or the first text of a list.
std::optional<std::string> firstText(const base::Value& value) {
    if (auto s = value.asString()) {
        return std::string(*s);
    }
    // Later items are not tried: a list whose first item is not text gives nullopt, as an empty
    // list does.
    if (value.isArray() && value.size() > 0) {
        if (auto s = value[size_t{0}].asString()) {
            return std::string(*s);
        }
    }
    return std::nullopt;
}

} // namespace

KSAsycSocketLoginHelper::~KSAsycSocketLoginHelper() = default;

// Null once the socket is gone, since the helper holds it weakly; callers must check.
std::shared_ptr<KSAsycSocket> KSAsycSocketLoginHelper::socketObject() const {
    std::lock_guard lock(mutex_);
    return socketObject_.lock();
}

void KSAsycSocketLoginHelper::setSocketObject(std::weak_ptr<KSAsycSocket> socket) {
    std::lock_guard lock(mutex_);
    socketObject_ = std::move(socket);
}

KSLoginReturn KSAsycSocketLoginHelper::loginReturn() const {
    std::lock_guard lock(mutex_);
    return loginReturn_;
}

// The stream element is left open on purpose: the whole connection is one XML document, and the
// later requests are children of this root.
std::string KSAsycSocketLoginHelper::GetChatInitQuery() {
    const auto config = KCConfig::globalConfig();
    std::string q = "<?xml version='1.0'?>";
    q += "<stream:stream xmlns=\"jabber:client\"\r\n";
    q += "to=\"" + std::string(KSChatHosts::chatDomain) + "\"\r\n";
    q += "version=\"1.0\"\r\n";
    q += "online_deploy='" + config->pushSettingEnable() + "' ";
    q += "c_appid=\"" + config->appId() + "\"\r\n";
    q += "v=\"" + config->chatServerVersion() + "\"\r\n";
    q += "c_fromid=\"" + config->fromID() + "\"\r\n";
    q += "c_version=\"" + config->version() + "\"\r\n";
    q += "xmlns:stream=\"http://etherx.jabber.org/streams\"\r\n";
    q += "xml:lang=\"zh\" >";
    return q;
}

// The element's text is the decimal user id, so user 42 sends ">42</auth>"; without an id it sends
// 0.
std::string KSAsycSocketLoginHelper::GetChatAuthQuery() {
    const auto uid = KCMainUser::sharedInstance()->identity()->userId.value_or(0);
    return "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='" + std::string(kMechanism) + "'>" +
           std::to_string(uid) + "</auth>";
}

// Answers the challenge with the MD5 of challenge and secret joined in that order: "abc" and "xyz"
// are hashed as "abcxyz". It relies on parseAuthDic and startLoginProcess having stored the two; a
// missing one counts as empty text.
std::string KSAsycSocketLoginHelper::GetLoginResultQuery() const {
    std::string challenge;
    std::string secret;
    {
        std::lock_guard lock(mutex_);
        challenge = loginReturn_.auth.value_or("");
        secret = loginReturn_.mprivate_secretKey.value_or("");
    }
    const int type = isColdStart() ? kLoginTypeColdStart : kLoginTypeReconnect;
    return "<response login_type='" + std::to_string(type) + "'>" + NSStringEx::md5(challenge + secret).value_or("") +
           "</response>";
}

// Accepts a single name or a list, skipping list items that are not text. The list is stored even
// when the result is a failure, so loginReturn_ still shows what the server offered.
base::Result<void> KSAsycSocketLoginHelper::parseLoginDic(const base::Value& d) {
    const base::Value& value = d["mechanism_value"];
    std::vector<std::string> list;
    if (auto s = value.asString()) {
        list.emplace_back(*s);
    } else if (value.isArray()) {
        for (const auto& item : value.asArray()) {
            if (auto s = item.asString()) {
                list.emplace_back(*s);
            }
        }
    } else {
        return base::fail(base::kFormatDomain, 0, "login features: no mechanism");
    }
    // Must be searched before the move below, which takes the list's contents away.
    const bool offered = std::find(list.begin(), list.end(), kOfferedMechanism) != list.end();
    std::lock_guard lock(mutex_);
    loginReturn_.mechanism_list = std::move(list);
    if (!offered) {
        return base::fail(base::kFormatDomain, 0, "login features: the secret key mechanism is not offered");
    }
    return {};
}

base::Result<void> KSAsycSocketLoginHelper::parseAuthDic(const base::Value& d) {
    auto challenge = firstText(d["auth_value"]);
    if (!challenge) {
        return base::fail(base::kFormatDomain, 0, "login challenge: no text");
    }
    std::lock_guard lock(mutex_);
    loginReturn_.auth = std::move(challenge);
    return {};
}

base::Result<void> KSAsycSocketLoginHelper::parseLoginResultDic(const base::Value& d) {
    const base::Value& success = d["success"];
    if (!success.isDictionary()) {
        return base::fail(base::kFormatDomain, 0, "login result: no success");
    }
    auto sid = success["sid"].asString();
    if (!sid) {
        return base::fail(base::kFormatDomain, 0, "login result: no session id");
    }
    {
        std::lock_guard lock(mutex_);
        loginReturn_.session_id = std::string(*sid);
    }
    // Called after the lock is released, so that mutex_ is not held while another object runs.
    KCMainUser::sharedInstance()->setSessionId(std::string(*sid));
    return {};
}

// Tells from its keys which step a dictionary belongs to; the first match wins, and 0 means none,
// which makes loginProcessDic start the login over.
int KSAsycSocketLoginHelper::judgeLoginStepWithDic(const base::Value& d) {
    if (d.contains("features")) {
        return 1;
    }
    if (d.contains("auth_value")) {
        return 2;
    }
    if (d.contains("success")) {
        return 3;
    }
    return 0;
}

// With the socket gone the text is dropped without notice to the caller, which moves to its next
// step all the same.
void KSAsycSocketLoginHelper::send(const std::string& text, long tag) const {
    if (auto socket = socketObject()) {
        socket->send(text, tag);
    }
}

void KSAsycSocketLoginHelper::onMainThread(std::function<void(KSAsycSocketLoginHelper&)> work) {
    base::mainQueue().async([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) {
            work(*self);
        }
    });
}

// The name is copied because the view may not outlive the queued task. The helper is not captured,
// so the notice goes out even if the helper is destroyed first.
void KSAsycSocketLoginHelper::updateLoginState(std::string_view notificationName) {
    base::mainQueue().async(
        [name = std::string(notificationName)] { base::NotificationCenter::defaultCenter().post(name); });
}

void KSAsycSocketLoginHelper::startLoginProcess() {
    auto secret = KCMainUser::sharedInstance()->userSecretKey();
    {
        std::lock_guard lock(mutex_);
        loginReturn_.mprivate_secretKey = secret;
    }
    // Without a secret nothing is sent, the step keeps its value and no timeout is armed.
    if (!secret) {
        return;
    }
    updateLoginState(kKSOfflineMessageBeginLoginNotication);
    auto socket = socketObject();
    if (socket) {
        socket->stopBeatHeart();
    }
    send(GetChatInitQuery(), 1);
    loginStep_ = 1;
    onMainThread([](KSAsycSocketLoginHelper& self) { self.reStartCheckTimeOutTimer(); });
}

void KSAsycSocketLoginHelper::loginProcessDic(const base::Value& d) {
    // Each pass either ends or changes the step; a step that stays the same ends in step 0, which starts over
    // and ends, so the loop is bounded.
    for (int pass = 0; pass < 8; ++pass) {
        // Example: at step 1 a dictionary with only "auth_value" fails parseLoginDic, is judged 2,
        // and the next pass handles it as the challenge.
        const int step = loginStep_.load();
        bool resync = false;
        base::Status why;
        switch (step) {
        case 0:
            startLoginProcess();
            return;
        case 1: {
            auto parsed = parseLoginDic(d);
            if (parsed) {
                send(GetChatAuthQuery(), 2);
                loginStep_ = 2;
                onMainThread([](KSAsycSocketLoginHelper& self) { self.reStartCheckTimeOutTimer(); });
                return;
            }
            why = parsed.error();
            resync = true;
            break;
        }
        case 2: {
            auto parsed = parseAuthDic(d);
            if (parsed) {
                send(GetLoginResultQuery(), 3);
                loginStep_ = 3;
                onMainThread([](KSAsycSocketLoginHelper& self) { self.reStartCheckTimeOutTimer(); });
                return;
            }
            why = parsed.error();
            resync = true;
            break;
        }
        case 3: {
            auto parsed = parseLoginResultDic(d);
            if (parsed) {
                // From here on the default case ignores further dictionaries.
                loginStep_ = 4;
                send(" ", 0);
                if (auto socket = socketObject()) {
                    // Clears the count of failed connections, so the next reconnection waits 0.002
                    // s again instead of a doubled pause.
                    socket->didLogIn();
                    socket->startBeatHeart();
                }
                // Later logins in this helper's life send the reconnect type in
                // GetLoginResultQuery.
                isColdStart_ = false;
                authFailures_ = 0;
                KNNewProtocolDispatchCenterStanza::sharedInstance().didLogin();
                // Last, so that observers find the heartbeat scheduled before them on the main queue.
                updateLoginState(kKSOfflineMessageBeginRecevieNotication);
                return;
            }
            // Tested before the resync below: a refusal without any of the three known keys would
            // be judged 0 and log in again at once, with no pause.
            if (auto text = d["text_value"].asString(); text && text->find("auth failure") != std::string_view::npos) {
                // Reported, and tried again later and later: 10 s after the first refusal, then twice as long
                // after each further one.
                const int failures = ++authFailures_;
                base::log(base::LogLevel::Warning, "chat login refused (" + std::to_string(failures) + " in a row)");
                // The third refusal in a row gives 10 * 2^2 = 40 s, unless the cap is lower. An
                // accepted login sets the count back to 0.
                const double pause = std::min(kStepTimeout * std::pow(2.0, failures - 1), kMaxAuthRetryPause);
                // One main-thread step: the retry is armed from the moment the refusal is reported, and an
                // observer of the report finds it armed.
                onMainThread([pause](KSAsycSocketLoginHelper& self) {
                    if (!self.stopped_) {
                        self.checkTimeOutTimer_.start(pause, false, [weak = self.weak_from_this()] {
                            if (auto s = weak.lock()) {
                                s->loginProcessTimeOut();
                            }
                        });
                    }
                    base::NotificationCenter::defaultCenter().post(std::string(kKSNetLoginFailNotication));
                });
                return;
            }
            why = parsed.error();
            resync = true;
            break;
        }
        default:
            return;
        }
        if (!resync) {
            return;
        }
        // An equal step means the right kind of answer with unusable content, so parsing it again
        // cannot help: the failure is reported and the login starts over. Otherwise the step jumps
        // to the one the answer belongs to.
        const int judged = judgeLoginStepWithDic(d);
        if (judged == step) {
            base::log(base::LogLevel::Warning,
                      "chat login failed at step " + std::to_string(step) + ": " + why.toString());
            updateLoginState(kKSNetLoginFailNotication);
            loginStep_ = 0;
        } else {
            loginStep_ = judged;
        }
    }
}

void KSAsycSocketLoginHelper::stop() {
    sequence_.check();
    // The flag matters beyond stopping the timer: tasks already queued for the main thread would
    // otherwise arm it again.
    stopped_ = true;
    checkTimeOutTimer_.stop();
}

void KSAsycSocketLoginHelper::reStartCheckTimeOutTimer() {
    sequence_.check();
    if (stopped_) {
        return;
    }
    // Fires once; a step that moves the login on calls this again and so gets the full timeout for
    // its own answer.
    checkTimeOutTimer_.start(kStepTimeout, false,
                             base::bindWeak(this, [](KSAsycSocketLoginHelper& self) { self.loginProcessTimeOut(); }));
}

// Called from the socket's delegate queue, hence the hop. Timer starts queued earlier by the login
// steps run before this stop, so it has the last word.
void KSAsycSocketLoginHelper::connectionFailed() {
    onMainThread([](KSAsycSocketLoginHelper& self) {
        self.sequence_.check();
        self.checkTimeOutTimer_.stop();
    });
}

void KSAsycSocketLoginHelper::loginProcessTimeOut() {
    sequence_.check();
    // A connection closed for good (sign-out) after the last step was written must stay closed.
    auto socket = socketObject();
    // An accepted login does not stop the timer itself, so the timeout armed at step 3 can still
    // fire and ends here. The fullDead test must come before the restart, because
    // forceRestartSession opens a session even after a final close.
    if (isLogined() || (socket && socket->fullDead())) {
        checkTimeOutTimer_.stop();
        return;
    }
    if (const auto owner = socket ? socket->manager() : nullptr) {
        owner->forceRestartSession();
    }
}
