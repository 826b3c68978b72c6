#include "server/chat/ChatApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <atomic>

namespace server {

namespace {

std::atomic<bool>& shortResourceIds() {
    static base::NoDestructor<std::atomic<bool>> value{false};
    static const base::ResetRegistry::Registration reset("ChatApi", [] { value->store(false); });
    return *value;
}

std::atomic<bool>& uploadsWithoutAddresses() {
    static base::NoDestructor<std::atomic<bool>> value{false};
    static const base::ResetRegistry::Registration reset("ChatApi uploads", [] { value->store(false); });
    return *value;
}

uint64_t newId(ApiCall& call) {
    return call.state.posts().nextId(PostStore::IdRange::Uploads);
}

// A chat photo: every size of it is served as the bytes that came, so the receiver sees the photo sent.
base::Value uploadOnly(ApiCall& call) {
    const auto photo = call.part("data");
    if (!photo) {
        return errorReply(ApiError::MissingParameter, "缺少参数 data");
    }
    const std::string path = "/chat/" + std::to_string(call.viewer()) + "/" + std::to_string(newId(call));
    base::Value reply;
    reply.set("result", int64_t{1});
    if (uploadsWithoutAddresses()) {
        return reply;
    }
    for (const char* size : {"tiny", "head", "main", "large"}) {
        const std::string sized = path + "_" + size + ".jpg";
        call.state.uploads().keep(sized, *photo);
        reply.set(std::string("img_") + size, "{img}" + sized);
    }
    return reply;
}

base::Value voiceUpload(ApiCall& call) {
    if (!call.part("data")) {
        return errorReply(ApiError::MissingParameter, "缺少参数 data");
    }
    if (!call.id("toid")) {
        return errorReply(ApiError::MissingParameter, "缺少参数 toid");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    reply.set("url", "{img}/voice/" + std::to_string(call.viewer()) + "/" + std::to_string(newId(call)) + ".spx");
    return reply;
}

base::Value storeSecret(ApiCall& call) {
    const auto content = base::Json::read(call.params.value("content"));
    if (!content || !(*content)["originalsrc"].asString()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 content");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    reply.set("resource_id", shortResourceIds() ? std::string("7") : "res" + std::to_string(newId(call)));
    return reply;
}

base::Value defaultGroupMember(ApiCall& call) {
    base::Array members;
    for (uint64_t friendId : call.state.world().friendsOf(call.viewer())) {
        const auto* member = call.state.world().member(friendId);
        if (!member) {
            continue;
        }
        const std::string name((*member)["user_name"].asString().value_or(""));
        members.push_back(base::Dictionary{{"user_id", base::Value(std::to_string(friendId))},
                                           {"user_name", base::Value(name)},
                                           {"content", base::Value("你好，我是" + name)}});
        if (members.size() == 2) {
            break;
        }
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    reply.set("count", static_cast<int64_t>(members.size()));
    reply.set("member_list", base::Value(std::move(members)));
    return reply;
}

base::Value publicAccounts(ApiCall&) {
    auto account = [](int64_t uid, std::string name, std::string desc, std::string command) {
        return base::Value(
            base::Dictionary{{"id", base::Value(uid)},
                             {"name", base::Value(std::move(name))},
                             {"head_url", base::Value("{img}/head/" + std::to_string(uid) + "_head.jpg")},
                             {"main_url", base::Value("{web}/page/" + std::to_string(uid))},
                             {"desc", base::Value(std::move(desc))},
                             {"type", base::Value(1)},
                             {"followcounts", base::Value(1024)},
                             {"command", base::Value(std::move(command))}});
    };
    base::Value reply;
    reply.set("result", int64_t{1});
    reply.set("account_list",
              base::Value(base::Array{
                  account(630000003, "凯沃墙", "同学们的心里话都在这里", "[{\"activation\":\"\"}]"),
                  account(630000010, "凯沃校园", "校园活动与新闻",
                          "[{\"enterdialog\":\"net,ver,os\"},{\"activation\":\"\"},{\"news\":\"today\"}]")}));
    return reply;
}

// The member's last change of the conversation's switch, as the log holds it; nothing while never changed.
std::optional<bool> ChatApiPushFlag(const ApiCall& call) {
    const std::string target = call.params.value("shield_id");
    const std::string muc = call.params.value("muc_flag");
    std::optional<bool> flag;
    for (const ReceivedRequest& set : call.state.log().forMethod("push/set")) {
        // A change the server refused or never answered changed nothing.
        const bool accepted = !set.fault && set.errorCode == 0;
        if (accepted && set.uid == call.viewer() && set.params.value("shield_id") == target &&
            set.params.value("muc_flag") == muc) {
            flag = set.params.value("flag") == "1";
        }
    }
    return flag;
}

// 1 while the server pushes the conversation (the default), 2 once it was turned off.
base::Value pushGet(ApiCall& call) {
    base::Value reply;
    reply.set("result", int64_t{ChatApiPushFlag(call).value_or(true) ? 1 : 2});
    return reply;
}

// The log keeps the change; the reply accepts it.
base::Value pushSet(ApiCall& call) {
    const std::string flag = call.params.value("flag");
    // Tag 1 is the member's master switch of the special focus reminders, which names no conversation.
    const bool master = call.params.value("tag") == "1";
    if ((!master && call.params.value("shield_id").empty()) || (flag != "0" && flag != "1"))
        return errorReply(ApiError::MissingParameter, "参数错误");
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

void ChatApi::registerIn(ApiRouter& router) {
    router.add("photos/uploadOnly", ApiRouter::Access::Session, uploadOnly);
    router.add("talk/voiceUploadBin2", ApiRouter::Access::Session, voiceUpload);
    router.add("secretstatus/store", ApiRouter::Access::Session, storeSecret);
    router.add("talk/getDefaultGroupMember", ApiRouter::Access::Session, defaultGroupMember);
    router.add("user/getPublicAccounts", ApiRouter::Access::Session, publicAccounts);
    router.add("push/get", ApiRouter::Access::Session, pushGet);
    router.add("push/set", ApiRouter::Access::Session, pushSet);
}

void ChatApi::setShortResourceIds(bool shortIds) {
    shortResourceIds() = shortIds;
}

} // namespace server

namespace server {

void ChatApi::setUploadsWithoutAddresses(bool without) {
    uploadsWithoutAddresses() = without;
}

} // namespace server
