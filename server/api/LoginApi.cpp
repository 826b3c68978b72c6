#include "server/api/LoginApi.h"

#include "server/ApiError.h"
#include "server/ApiSignature.h"
#include "server/ServerState.h"

#include <chrono>
#include <strings.h>

namespace server {

namespace {

// A member whose sessions the server ends at the first refresh, as after a password change on the web or an
// account closed by the staff: client/login works, client/getLoginInfo answers 102. Kept here rather than in
// the world files because no other method knows the member.
struct SignedOutMember {
    static constexpr uint64_t kUid = 200000006;
    static constexpr std::string_view kLogin = "wangfang@kelvor.test";
    static constexpr std::string_view kPassword = "wangfang66";
    static constexpr std::string_view kName = "王芳";
};

base::Value loginReply(const ApiCall& call, const Session& session) {
    const World& world = call.state.world();
    const base::Value* member = world.member(session.uid);
    const WorldAccount* account = world.accountOf(session.uid);
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());

    base::Value reply;
    reply.set("uid", session.uid);
    reply.set("session_key", session.sessionKey);
    reply.set("secret_key", session.secretKey);
    reply.set("ticket", session.ticket);
    reply.set("web_ticket", session.webTicket);
    if (member)
        reply.set("user_name", (*member)["user_name"]);
    else
        reply.set("user_name", session.uid == SignedOutMember::kUid ? SignedOutMember::kName : "");
    reply.set("head_url", member ? (*member)["head_url"] : base::Value(""));
    reply.set("now", static_cast<int64_t>(now.count()));
    reply.set("login_count", session.loginCount);
    reply.set("fill_stage", account ? account->fillStage : 0);
    reply.set("is_guide", account ? account->isGuide : 0);
    if (account && !account->vipUrl.empty())
        reply.set("vip_url", account->vipUrl);
    return reply;
}

// Another application's session for a signed-in member (single sign-on): the member's session_key, the call
// signed with that session's secret, and the calling application's api_key; the account and password digest
// must be the member's.
base::Value loginForApp(ApiCall& call, const std::string& user, const std::string& password) {
    const WorldAccount* account = call.state.world().accountByLogin(user);
    if (!account || account->uid != call.session->uid)
        return errorReply(ApiError::UnknownAccount, "账号不存在");
    if (ApiSignature::md5Hex(account->password) != password)
        return errorReply(ApiError::WrongPassword, "密码错误");
    return loginReply(call, call.state.sessions().open(account->uid));
}

base::Value login(ApiCall& call) {
    std::string user = call.params.value("user");
    std::string password = call.params.value("password");
    if (user.empty() || password.empty())
        return errorReply(ApiError::MissingParameter, "请输入账号和密码");
    if (call.session)
        return loginForApp(call, user, password);
    if (user == SignedOutMember::kLogin) {
        if (ApiSignature::md5Hex(std::string(SignedOutMember::kPassword)) != password)
            return errorReply(ApiError::WrongPassword, "密码错误");
        return loginReply(call, call.state.sessions().open(SignedOutMember::kUid));
    }
    const WorldAccount* account = call.state.world().accountByLogin(user);
    if (!account)
        return errorReply(ApiError::UnknownAccount, "账号不存在");
    if (ApiSignature::md5Hex(account->password) != password)
        return errorReply(ApiError::WrongPassword, "密码错误");
    if (account->frozen) {
        base::Value reply = errorReply(ApiError::AccountFrozen, "账号已被冻结");
        reply.set("click_url", account->clickUrl);
        return reply;
    }
    if (!account->verifyCode.empty()) {
        std::string code = call.params.value("verifycode");
        bool verified = call.params.value("isverify") == "1" && code.size() == account->verifyCode.size() &&
                        strncasecmp(code.c_str(), account->verifyCode.c_str(), code.size()) == 0;
        if (!verified)
            return errorReply(ApiError::VerifyCodeNeeded, "{img}/captcha/" + std::to_string(account->uid) + ".jpg");
    }
    return loginReply(call, call.state.sessions().open(account->uid));
}

base::Value getLoginInfo(ApiCall& call) {
    if (call.session->uid == SignedOutMember::kUid) {
        call.state.sessions().close(call.session->sessionKey);
        return errorReply(ApiError::SessionInvalid, "登录已失效，请重新登录");
    }
    auto session = call.state.sessions().touch(call.session->sessionKey);
    if (!session)
        return errorReply(ApiError::SessionInvalid, "登录已失效，请重新登录");
    return loginReply(call, *session);
}

// Who a calling application is, for the authorise screen of single sign-on: the application whose api_key the
// call names, with its page, name, icon and the three lines of what it may do.
base::Value appInfo(ApiCall& call) {
    const WorldApp* app = call.state.world().appByKey(call.params.value("api_key"));
    if (!app)
        return errorReply(ApiError::InvalidApiKey, "api_key 无效");
    base::Value reply;
    reply.set("page_id", 0);
    // An application registered without a name answers without name and icon.
    if (!app->name.empty()) {
        reply.set("app_name", app->name);
        reply.set("app_icon_url_small", "{img}/app/" + app->apiKey + "_small.png");
    }
    reply.set("auth_desc", "获取您的个人信息\n分享内容至凯沃网\n成为该应用的关注者");
    return reply;
}

// Ends the session; the client ignores the answer.
base::Value logout(ApiCall& call) {
    call.state.sessions().close(call.session->sessionKey);
    base::Value reply;
    reply.set("result", 1);
    return reply;
}

// The first profile details of a new member: name, gender ("男生" or "女生"), birthday and stage (10, 20, 30
// or 90). The log keeps what was sent.
base::Value fillInfo(ApiCall& call) {
    for (std::string_view key : {"name", "gender", "year", "month", "day", "stage"}) {
        if (call.params.value(key).empty())
            return errorReply(ApiError::MissingParameter, "缺少参数 " + std::string(key));
    }
    const std::string gender = call.params.value("gender");
    if (gender != "男生" && gender != "女生")
        return errorReply(ApiError::MissingParameter, "性别无效");
    base::Value reply;
    reply.set("result", 1);
    return reply;
}

// Quiet hours for pushes ("HH00" in the server's zone, both empty: off). Sent at an account's first login.
base::Value setUndisturbed(ApiCall& call) {
    const std::string start = call.params.value("start_time");
    const std::string end = call.params.value("end_time");
    if (start.empty() != end.empty())
        return errorReply(ApiError::MissingParameter, "请同时设置开始和结束时间");
    base::Value reply;
    reply.set("result", 1);
    return reply;
}

} // namespace

void LoginApi::registerIn(ApiRouter& router) {
    router.add("client/login", ApiRouter::Access::AppSecretOrSession, login);
    router.add("client/getLoginInfo", ApiRouter::Access::Session, getLoginInfo);
    router.add("client/logout", ApiRouter::Access::Session, logout);
    router.add("app/getInfo", ApiRouter::Access::Open, appInfo);
    router.add("user/fillInfo", ApiRouter::Access::Session, fillInfo);
    router.add("push/setUndisturbed", ApiRouter::Access::Session, setUndisturbed);
}

} // namespace server
