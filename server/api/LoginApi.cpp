#include "server/api/LoginApi.h"

#include "server/ApiError.h"
#include "server/ApiSignature.h"
#include "server/ServerState.h"

#include <chrono>
#include <strings.h>

namespace server {

namespace {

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
    reply.set("user_name", member ? (*member)["user_name"] : base::Value(""));
    reply.set("head_url", member ? (*member)["head_url"] : base::Value(""));
    reply.set("now", static_cast<int64_t>(now.count()));
    reply.set("login_count", session.loginCount);
    reply.set("fill_stage", account ? account->fillStage : 0);
    reply.set("is_guide", account ? account->isGuide : 0);
    if (account && !account->vipUrl.empty())
        reply.set("vip_url", account->vipUrl);
    return reply;
}

base::Value login(ApiCall& call) {
    std::string user = call.params.value("user");
    std::string password = call.params.value("password");
    if (user.empty() || password.empty())
        return errorReply(ApiError::MissingParameter, "请输入账号和密码");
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
    reply.set("app_name", app->name);
    reply.set("app_icon_url_small", "{img}/app/" + app->apiKey + "_small.png");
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

} // namespace

void LoginApi::registerIn(ApiRouter& router) {
    router.add("client/login", ApiRouter::Access::AppSecret, login);
    router.add("client/getLoginInfo", ApiRouter::Access::Session, getLoginInfo);
    router.add("client/logout", ApiRouter::Access::Session, logout);
    router.add("app/getInfo", ApiRouter::Access::Open, appInfo);
}

} // namespace server
