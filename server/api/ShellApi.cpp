#include "server/api/ShellApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include <charconv>
#include <string>
#include <vector>

namespace server {

namespace {

base::Value app(ApiCall& call, std::string_view name, std::string_view icon, std::string_view packageName,
                std::string_view startUrl, int type, bool isNew) {
    base::Value entry;
    entry.set("name", name);
    entry.set("icon", call.state.expandHosts(icon));
    // A web application (type 2) always opens its download address: its own page.
    entry.set("download_url",
              call.state.expandHosts(type == 2 ? startUrl : std::string_view("{site}/apps/download")));
    entry.set("is_included", 1);
    entry.set("package_name", packageName);
    entry.set("start_url", call.state.expandHosts(startUrl));
    entry.set("type", type);
    entry.set("is_can_oauth", type == 2 ? 1 : 0);
    entry.set("is_new", isNew ? 1 : 0);
    return entry;
}

// The menu's app lists: web apps opened in the client (list type 1) and installed apps (list type 2, type 1
// entries are other applications found by their URL scheme).
base::Value multiList(ApiCall& call) {
    base::Array pages{
        app(call, "凯沃游戏", "{img}/apps/games.png", "", "{site}/apps/games", 2, true),
        app(call, "凯沃音乐", "{img}/apps/music.png", "", "{site}/apps/music", 2, false),
    };
    base::Array installed{
        app(call, "凯沃相机", "{img}/apps/camera.png", "kelvorcamera://", "kelvorcamera://open", 1, true),
        app(call, "凯沃阅读", "{img}/apps/reader.png", "kelvorreader://", "kelvorreader://open", 1, false),
        app(call, "凯沃游戏", "{img}/apps/games.png", "", "{site}/apps/games", 2, false),
    };
    base::Value first;
    first.set("list_name", "精品推荐");
    first.set("list_type", 1);
    first.set("list", std::move(pages));
    base::Value second;
    second.set("list_name", "我的应用");
    second.set("list_type", 2);
    second.set("list", std::move(installed));
    return base::Value(base::Array{std::move(first), std::move(second)});
}

base::Value getMultiList(ApiCall& call) {
    base::Value reply;
    reply.set("multi_list", multiList(call));
    return reply;
}

// The apps of the menu marked new.
base::Value getCount(ApiCall& call) {
    int64_t count = 0;
    for (const base::Value& list : multiList(call).asArray()) {
        for (const base::Value& entry : list["list"].asArray()) {
            count += entry["is_new"].asInt64().value_or(0) != 0 ? 1 : 0;
        }
    }
    base::Value reply;
    reply.set("count", count);
    return reply;
}

base::Value getErrorMsg(ApiCall& call) {
    const std::string since = call.params.value("modify_time");
    int64_t modifiedSince = 0;
    if (!since.empty()) {
        const auto [end, failure] = std::from_chars(since.data(), since.data() + since.size(), modifiedSince);
        if (failure != std::errc() || end != since.data() + since.size()) {
            return errorReply(ApiError::MissingParameter, "参数错误");
        }
    }
    base::Array texts;
    if (modifiedSince < ShellApi::kErrorTextsModified) {
        const std::pair<int, std::string_view> known[] = {
            {102, "登录已失效，请重新登录"},
            {10001, "账号不存在"},
            {10002, "密码错误"},
            {40002, "网络不给力，请稍后再试"},
        };
        for (const auto& [code, text] : known) {
            base::Value entry;
            entry.set("error_code", code);
            entry.set("msg_cn", text);
            entry.set("msg", text);
            texts.push_back(std::move(entry));
        }
    }
    base::Value reply;
    reply.set("modify_time", ShellApi::kErrorTextsModified);
    reply.set("error_list", std::move(texts));
    return reply;
}

// "4.2.1" as numbers; a part that is no number counts as 0, so does an empty version.
std::vector<int> versionParts(std::string_view version) {
    std::vector<int> parts;
    while (!version.empty()) {
        const size_t dot = version.find('.');
        const std::string_view part = version.substr(0, dot);
        int number = 0;
        std::from_chars(part.data(), part.data() + part.size(), number);
        parts.push_back(number);
        version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    }
    while (!parts.empty() && parts.back() == 0) {
        parts.pop_back();
    }
    return parts;
}

bool olderThan(std::string_view version, std::string_view other) {
    return versionParts(version) < versionParts(other);
}

base::Value offer(int type, std::string_view tag, std::string_view title, std::string_view info,
                  std::string_view leftKey, std::string_view rightKey, std::string url) {
    base::Value configInfo;
    configInfo.set("title", title);
    configInfo.set("leftKey", leftKey);
    if (!rightKey.empty()) {
        configInfo.set("rightKey", rightKey);
    }
    base::Value reply;
    reply.set("type", type);
    reply.set("info", info);
    reply.set("url", std::move(url));
    reply.set("lastTag", tag);
    reply.set("configInfo", std::move(configInfo));
    return reply;
}

// Without an offer asked for, the client's own version is the latest and nothing is shown. A newer release is
// offered once (type 2), or required (type 1, one button) of a client older than the oldest supported release
// or when the offer is forced; the review invitation (type 3) is asked once. The tag of an offer comes back as
// "lastTag", and an offer whose tag the client sends is not made again (type 0, nothing to show).
base::Value getUpdateInfo(ApiCall& call) {
    if (!call.params.has("version")) {
        return errorReply(ApiError::MissingParameter, "缺少参数version");
    }
    const std::string version = call.params.value("version");
    const std::string lastTag = call.params.value("lastTag");
    const std::string url = call.state.expandHosts(std::string_view("{web}/download/kelvor"));
    const std::string info = "凯沃网" + std::string(ShellApi::kLatestVersion) + "：聊天更快，动态更好看";
    const UpdateOffer asked = call.state.updateOffer();
    const bool older = olderThan(version, ShellApi::kLatestVersion);
    if (older && (asked == UpdateOffer::Forced ||
                  (asked == UpdateOffer::Newer && olderThan(version, ShellApi::kOldestSupportedVersion)))) {
        return offer(1, ShellApi::kReleaseTag, "发现新版本", info, "立即更新", "", url);
    }
    if (older && asked == UpdateOffer::Newer && lastTag != ShellApi::kReleaseTag) {
        return offer(2, ShellApi::kReleaseTag, "发现新版本", info, "立即更新", "以后再说", url);
    }
    if (asked == UpdateOffer::Review && lastTag != ShellApi::kReviewTag) {
        return offer(3, ShellApi::kReviewTag, "喜欢凯沃网吗？", "给我们打个分吧", "去评分", "不了，谢谢", "");
    }
    base::Value reply;
    reply.set("type", 0);
    return reply;
}

} // namespace

void ShellApi::registerIn(ApiRouter& router) {
    router.add("app/getCount", ApiRouter::Access::Session, getCount);
    router.add("uapp/getMultiList", ApiRouter::Access::Session, getMultiList);
    router.add("phoneclient/getErrorMsg", ApiRouter::Access::Open, getErrorMsg);
    router.add("phoneclient/getUpdateInfo", ApiRouter::Access::Open, getUpdateInfo);
}

} // namespace server
