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

} // namespace

void LoginApi::registerIn(ApiRouter& router) {
    router.add("client/login", ApiRouter::Access::AppSecret, login);
    router.add("client/getLoginInfo", ApiRouter::Access::Session, getLoginInfo);
}

} // namespace server
