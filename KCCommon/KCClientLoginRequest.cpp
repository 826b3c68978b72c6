/*
 * Sends a login call, judges the raw reply itself and, on success, rebuilds the process-wide
 * member state from it. Both entry points put the account and digest into this request before
 * sending, because fillMainUser takes them from there and not from the reply. handleLoginReply
 * sorts the reply into result or error, and a result reaches loginSucceeded through the completion
 * callback set in the constructor. The later steps read KCMainUser again, so the member has to be
 * filled before they run. One request holds one account and digest, and a second call replaces
 * them.
 */
#include "KCCommon/KCClientLoginRequest.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCRequestSupport.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/net/CookieStore.h"

#include <algorithm>
#include <cctype>

namespace {

// The text of a reply value ("%@" of a number); nothing when the key is missing or null.
std::optional<std::string> textForKey(const base::Value& reply, std::string_view key) {
    const base::Value& value = reply[key];
    if (value.isNull()) {
        return std::nullopt;
    }
    return NSObjectKNAdditions::description(value);
}

// Stricter than textForKey: a key whose value is "" counts as missing here, while textForKey hands
// it on as an empty text.
bool hasText(const base::Value& reply, std::string_view key) {
    const auto text = textForKey(reply, key);
    return text && !text->empty();
}

// A reply that can start a session: who signed in, and the keys every later call needs.
bool isSessionReply(const base::Value& reply) {
    // The uid defaults to 0, so a reply without one fails the same test as a reply with a zero or
    // negative one.
    return reply.isDictionary() && hasText(reply, "session_key") && hasText(reply, "secret_key") &&
           NSDictionaryKNAdditions::longLongForKey(reply, "uid", 0) > 0;
}

// Captures nothing from the request, so a caller can replace it with setOnError without losing
// anything else.
void showLoginError(const KCError& error) {
    KLAlert alert;
    alert.title = error.titleForError();
    alert.cancelButtonTitle = "确定";
    KLAlertPresenter::current()->showAlert(alert);
}

} // namespace

KCClientLoginRequest::KCClientLoginRequest() {
    // showLoginError below presents the errors; with the automatic display left on, the same error
    // could appear twice.
    setAutoShowError(false);
    // The callbacks live in this request and run only while its call holds it.
    setOnCompletion([this](const base::Value& reply) { loginSucceeded(reply); });
    setOnError(showLoginError);
}

void KCClientLoginRequest::loginWithAccount(const std::optional<std::string>& account,
                                            const std::optional<std::string>& passwordMD5, bool isVerify,
                                            const std::optional<std::string>& verifyCode) {
    sequence_.check();
    // A silent return: no callback runs, so a caller that waits for one has to check its input
    // first.
    if (!account || !passwordMD5) {
        return;
    }
    // Kept until the reply arrives, when loginSucceeded writes both into the signed-in member.
    account_ = account;
    passwordMD5_ = passwordMD5;
    base::Dictionary params{{"user", base::Value(*account)},
                            {"password", base::Value(*passwordMD5)},
                            {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())},
                            {"isverify", base::Value(isVerify ? "1" : "0")}};
    if (verifyCode && !verifyCode->empty()) {
        params.set("verifycode", base::Value(*verifyCode));
    }
    // Even while another member's secret is stored, a login is signed as the application.
    setSecretKey(KCConfig::globalConfig()->appSecretKey());
    sendQuery(params, "client/login");
}

void KCClientLoginRequest::getClientInfo() {
    sequence_.check();
    const auto user = KCMainUser::sharedInstance();
    // A success writes these two back to the member, so they are copied from it first. Left empty,
    // a mere refresh would erase the stored account and digest.
    account_ = user->loginAccount();
    passwordMD5_ = user->md5Password();
    sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())}}, "client/getLoginInfo");
}

// The handler owns a strong reference to this request for as long as the operation keeps the
// handler. That is what allows the callbacks here and in the constructor to capture a plain this.
NetvaneOperation::CompletionHandler KCClientLoginRequest::completionHandler() {
    sequence_.check();
    return [self = std::static_pointer_cast<KCClientLoginRequest>(retainedSelf())](
               const std::shared_ptr<NetvaneOperation>& finished) { self->handleLoginReply(*finished); };
}

void KCClientLoginRequest::handleLoginReply(const NetvaneOperation& finished) {
    sequence_.check();
    forgetOperation();
    auto reply = KCRequestSupport::readReply(finished.responseData(), KCReplyParser::Arrays::FirstElement,
                                             /*signInAgain*/ false);
    // A reply can be well formed and still not start a session: {"uid": 7} without the two keys
    // ends here as error code 1, before loginSucceeded can overwrite the member. Only results are
    // tested, so a server error keeps its own code and goes on to dispatch.
    if (reply.kind == KCRequestSupport::Reply::Kind::Result && !isSessionReply(reply.result)) {
        reportError(KCError::brokenReplyError(), false);
        return;
    }
    KCRequestSupport::dispatch(
        std::move(reply), [this](const base::Value& result) { reportCompletion(result); },
        [this](const KCError& error) { reportError(error, false); });
}

void KCClientLoginRequest::fillMainUser(const base::Value& reply, const std::optional<std::string>& account,
                                        const std::optional<std::string>& passwordMD5) {
    // Each setter runs even when the reply lacks its key and then passes nothing, zero or false,
    // so a value from an earlier login is not silently kept.
    const auto user = KCMainUser::sharedInstance();
    user->setLoginAccount(account);
    user->setMd5Password(passwordMD5);
    user->setIdentity(NSDictionaryKNAdditions::longLongForKey(reply, "uid", 0), textForKey(reply, "user_name"),
                      textForKey(reply, "session_key"), textForKey(reply, "secret_key"));
    user->setTicket(textForKey(reply, "ticket"));
    user->setHeadurl(reply["head_url"]);
    user->setLastLoginDate(NSDictionaryKNAdditions::timeIntervalForKey(reply, "now", 0));
    // The flags arrive as numbers: missing or 0 gives false, any other value, such as 1 or 2,
    // gives true.
    user->setCheckIsNewUser(NSDictionaryKNAdditions::timeIntervalForKey(reply, "fill_stage", 0) != 0);
    user->setIsGuide(NSDictionaryKNAdditions::timeIntervalForKey(reply, "is_guide", 0) != 0);
    user->setLoginCount(static_cast<uint32_t>(NSDictionaryKNAdditions::intForKey(reply, "login_count", 0)));
    // The device's own clock, whereas setLastLoginDate above takes the server's "now" from the
    // reply.
    user->setCurrentLogDateTime(base::Date::now());
    user->setSocialGraphicFresh(false);
    user->setVip_click_url(textForKey(reply, "vip_url"));
    user->setWeb_ticket(textForKey(reply, "web_ticket").value_or(std::string()));
}

void KCClientLoginRequest::loginSucceeded(const base::Value& reply) {
    sequence_.check();
    if (persistUser_) {
        fillMainUser(reply, account_, passwordMD5_);
        const auto user = KCMainUser::sharedInstance();
        // Stored before the notification goes out, so observers that run inside the post already
        // find the new member in place.
        user->persist();
        base::NotificationCenter::defaultCenter().post(kNotificationUserLoginSuccess);
        if (const auto ticket = textForKey(reply, "ticket")) {
            TesselSettings::shareInstance().additionalQuery().set("sid", base::Value(*ticket));
        }
        // Takes both tickets from KCMainUser and not from the reply, so it depends on fillMainUser
        // having run.
        registerCookie();
        KCMainSendQueue::sharedMainQueue()->restoreFrozenQueueIfNeed();
        if (const auto steps = KCLoginSuccessSteps::current()) {
            steps->setFirstLoginDefaults();
            steps->setLastLoginUserAccount(user->loginAccount());
            steps->initialForUserLogin();
            steps->activateChat();
        }
        KCDataPersistenceAssistant::bulidfriendsHeadUrls(base::Value());
    }
    // Called through a copy: a callback that installs another onLoginSuccess would otherwise
    // destroy the function that is still running.
    if (auto callback = onLoginSuccess_) {
        callback(reply);
    }
}

void KCClientLoginRequest::registerCookie() {
    const auto user = KCMainUser::sharedInstance();
    const std::string domain = cookieDomain();
    auto& cookies = net::CookieStore::sharedInstance();
    // A missing ticket is written as an empty cookie and not skipped, so the value of an earlier
    // member under the same name is replaced.
    cookies.setCookie({"sid", user->ticket().value_or(std::string()), domain, "/"});
    cookies.setCookie({"t", user->web_ticket().value_or(std::string()), domain, "/"});
}

std::string KCClientLoginRequest::cookieDomain() {
    std::string host = base::text::toLower(KCConfig::host("web"));
    // A cookie domain carries no port: "a.b.c:8080" becomes "a.b.c".
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    const bool isAddress = !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isdigit(c) != 0 || c == '.';
    });
    // One label, such as "localhost", is returned whole. Two labels, "b.c", only get the dot:
    // ".b.c". With more, the first label is dropped: "a.b.c" gives ".b.c" and "x.a.b.c" gives
    // ".a.b.c".
    const auto labels = base::text::split(host, ".");
    if (isAddress || labels.size() < 2) {
        return host;
    }
    // The web host's parent domain ("www.kelvor.com" -> ".kelvor.com").
    return labels.size() == 2 ? "." + host : host.substr(host.find('.'));
}
