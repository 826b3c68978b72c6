/*
 * Answers calls about public pages and mini-sites with replies built per request from the world's
 * member records and fixed data. Nothing here stores a follow: the follow and quit handlers only
 * check the id and answer, and follows() works out the current state by replaying the accepted
 * requests in the server's log. Page search and page header draw on the same two sources, the
 * world's pages and a constant table, and share one row builder for the table's pages. Picture
 * addresses are written with an {img} placeholder, so a reply holding them goes through
 * expandHosts before it leaves.
 */
#include "server/api/PageApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace server {

namespace {

// The id goes on as the text of the request, because follows() compares it with the logged
// parameter as text, not as a number.
bool isFan(ApiCall& call, const std::string& page) {
    return PageApi::follows(call.state, call.viewer(), "page", page);
}

constexpr std::string_view kSiteId = "1";

// Site "1" is the single one known, so an absent site_id gets the same NotFound as a wrong one. In
// the reply owners holds a number while superOwners holds a string; a client has to read both
// forms.
base::Value siteInfo(ApiCall& call) {
    if (call.params.value("site_id") != kSiteId) {
        return errorReply(ApiError::NotFound, "小站不存在");
    }
    return call.state.expandHosts(
        base::Value(base::Dictionary{{"site_id", base::Value(int64_t{1})},
                                     {"name", base::Value("<b>凯沃小站</b>")},
                                     {"head", base::Value("{img}/head/600100001_head.jpg")},
                                     {"lagerHead", base::Value("{img}/head/600100001_main.jpg")},
                                     {"owners", base::Value(base::Array{base::Value(int64_t{200000003})})},
                                     {"superOwners", base::Value(base::Array{base::Value("200000004")})}}));
}

// Any non-empty site_id gets the same cover; unlike siteInfo, the id is not compared with kSiteId.
base::Value siteCover(ApiCall& call) {
    if (call.params.value("site_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数site_id");
    }
    return call.state.expandHosts(
        base::Value(base::Dictionary{{"url", base::Value("{img}/photo/l_990001.jpg?w=640&h=480")}}));
}

// Serves both following and unfollowing. The two differ just in the method name under which the
// log keeps the request, and that is what follows() looks at.
base::Value siteFollow(ApiCall& call) {
    if (call.params.value("site_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数site_id");
    }
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
}

// Pages the search finds beside the world's own: ids from 600100101, fans and categories as the rows show them.
struct SearchPage {
    uint64_t id;
    const char* name;
    const char* classification; // "" for none
    int64_t fans;               // -1: not reported
    bool checked;
};

// Table order is result order: matches are listed in this sequence, after the world's pages. Ids
// must stay unique, since searchPage() returns the first hit.
constexpr SearchPage kSearchPages[] = {
    {600100101, "凯沃音乐", "音乐", 120345, true},
    {600100102, "凯沃读书", "文化", 80211, true},
    {600100103, "凯沃电影", "影视", 230110, true},
    {600100104, "凯沃旅行", "旅游", 51020, false},
    {600100105, "凯沃美食", "生活", 64302, false},
    {600100106, "凯沃体育", "体育", 99870, true},
    {600100107, "凯沃校园", "教育", 45012, false},
    {600100108, "凯沃科技", "科技", 77300, true},
    {600100109, "凯沃游戏", "游戏", 38800, false},
    {600100110, "凯沃摄影", "艺术", 27650, false},
    {600100111, "凯沃汽车", "汽车", 19870, false},
    {600100112, "凯沃时尚", "时尚", 55430, true},
    {600100113, "凯沃健康", "", 12040, false},
    {600100114, "凯沃财经", "财经", 88120, true},
    {600100115, "凯沃招聘", "职场", 0, false},
    {600100116, "凯沃公益", "公益", 9120, false},
    {600100117, "凯沃动漫", "动漫", 43300, false},
    {600100118, "凯沃星座", "娱乐", 61200, false},
    {600100119, "凯沃家居", "生活", -1, false},
    {600100120, "凯沃宠物", "生活", 15800, false},
    {600100121, "凯沃天气", "服务", 70210, true},
    {600100122, "凯沃笑话", "娱乐", 102300, false},
    {600100123, "凯沃留学", "教育", 22110, false},
    {600100124, "凯沃英语", "教育", 8800, false},
    {600100125, "北京美食地图", "生活", 33010, false},
    {600100126, "校园音乐节", "音乐", 4210, false},
};

// The pointer leads into the constant table, so it stays valid; null means the id is not in the
// table.
const SearchPage* searchPage(uint64_t id) {
    for (const SearchPage& page : kSearchPages) {
        if (page.id == id) {
            return &page;
        }
    }
    return nullptr;
}

// The row still carries {img} placeholders, so the caller has to run expandHosts on it or on the
// reply around it.
base::Value searchRow(uint64_t id, const std::string& name, const std::string& classification, int64_t fans,
                      bool checked) {
    const std::string folder = "{img}/page/" + std::to_string(id);
    base::Value row;
    row.set("id", static_cast<int64_t>(id));
    row.set("page_name", name);
    row.set("head_url", folder + "_head.jpg");
    row.set("user_urls", base::Value(base::Dictionary{{"tiny_url", base::Value(folder + "_tiny.jpg")},
                                                      {"head_url", base::Value(folder + "_head.jpg")}}));
    // Zero is a real count and is sent, as for 600100115; -1 leaves the key out, as for 600100119.
    if (fans >= 0) {
        row.set("fans_count", fans);
    }
    if (!classification.empty()) {
        row.set("classification", classification);
    }
    row.set("is_checked", int64_t{checked ? 1 : 0});
    return row;
}

// "page/search": pages whose name holds the keyword (all for none), `page_size` (or `pageSize`) a page.
base::Value searchPages(ApiCall& call) {
    const std::string keyword = call.params.value("keyword");
    const auto number = [&](std::string_view key, int64_t fallback) {
        const std::string text = call.params.value(key);
        const int64_t value = text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 10);
        return value > 0 ? value : fallback;
    };
    // The calls nest as fallbacks: page_size, then pageSize, then 10, where a missing,
    // non-numeric, zero or negative value counts as not given. So page_size=0 with pageSize=20
    // gives 20, and page_size=500 is cut to 100.
    const int64_t size = std::min<int64_t>(number("page_size", number("pageSize", 10)), 100);
    const int64_t page = number("page", 1);

    base::Array found;
    const World& world = call.state.world();
    for (uint64_t uid : world.memberIds()) {
        const base::Value* member = world.member(uid);
        const std::string name(member ? (*member)["user_name"].asString().value_or("") : "");
        // An empty keyword is found at position 0 of every name, which is how a search without one
        // lists all pages.
        if (World::isPage(uid) && name.find(keyword) != std::string::npos) {
            // The classification is the value of the second base_info row, so the order of those
            // rows in the world's data matters. Without a text there, the row has no
            // classification.
            const std::string kind((*member)["page_profile"]["base_info"][1]["value"].asString().value_or(""));
            // A page without a visitor_count gets 0 and therefore still reports fans_count.
            found.push_back(searchRow(uid, name, kind, (*member)["counts"]["visitor_count"].asInt64().value_or(0),
                                      (*member)["is_star"].asString() == "1"));
        }
    }
    for (const SearchPage& entry : kSearchPages) {
        if (std::string_view(entry.name).find(keyword) != std::string_view::npos) {
            found.push_back(searchRow(entry.id, entry.name, entry.classification, entry.fans, entry.checked));
        }
    }
    base::Array list;
    // Clamping to the number of matches makes a page past the end an empty list. With 26 matches
    // and size 10, page 3 starts at 20 and holds six rows; page 4 would start at 30, is clamped to
    // 26 and holds none.
    const auto first = static_cast<size_t>(std::min<int64_t>((page - 1) * size, static_cast<int64_t>(found.size())));
    for (size_t i = first; i < found.size() && i < first + static_cast<size_t>(size); ++i) {
        list.push_back(found[i]);
    }
    base::Value reply;
    // The count is of all matches, not of the rows on this page, so a client can tell whether more
    // pages follow.
    reply.set("count", static_cast<int64_t>(found.size()));
    reply.set("page_list", std::move(list));
    return call.state.expandHosts(std::move(reply));
}

// The world's record wins over the search table, which is consulted only when the world has no
// page of that id.
base::Value pageInfo(ApiCall& call) {
    const std::string page = call.params.value("page_id");
    if (page.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数page_id");
    }
    const uint64_t id = std::strtoull(page.c_str(), nullptr, 10);
    // The isPage test keeps an ordinary member's id from being answered as a page.
    const base::Value* record = World::isPage(id) ? call.state.world().member(id) : nullptr;
    if (!record) {
        // A page only the search knows has its header and nothing else.
        if (const SearchPage* found = searchPage(id)) {
            base::Value header = searchRow(found->id, found->name, found->classification, found->fans, found->checked);
            // The search row names its id "id"; the header adds it as page_id too, the key used
            // for the world's pages.
            header.set("page_id", static_cast<int64_t>(id));
            header.set("is_fan", int64_t{isFan(call, page) ? 1 : 0});
            return call.state.expandHosts(std::move(header));
        }
        return errorReply(ApiError::NotFound, "公共主页不存在");
    }
    base::Value reply;
    reply.set("page_id", static_cast<int64_t>(id));
    reply.set("page_name", (*record)["user_name"]);
    reply.set("head_url", (*record)["head_url"]);
    reply.set("is_fan", int64_t{isFan(call, page) ? 1 : 0});
    reply.set("user_urls", base::Value(base::Dictionary{{"main_url", (*record)["main_url"]},
                                                        {"head_url", (*record)["head_url"]},
                                                        {"tiny_url", (*record)["tiny_url"]}}));
    // The profile's lists the call names in its fields, each a list of {key, value}.
    const std::string fields = "," + call.params.value("fields") + ",";
    for (const char* list : {"base_info", "detail_info", "contact_info"}) {
        const base::Value& rows = (*record)["page_profile"][list];
        // The commas around both sides make this a whole-name match: "base_info,contact_info"
        // becomes ",base_info,contact_info,", which holds ",base_info,", while "my_base_info"
        // would not match. A space after a comma prevents the match.
        if (rows.isArray() && fields.find("," + std::string(list) + ",") != std::string::npos) {
            reply.set(list, rows);
        }
    }
    return call.state.expandHosts(std::move(reply));
}

// Leaving takes effect through the log entry of this request, which follows() weighs against the
// last becomeFan.
base::Value quitFans(ApiCall& call) {
    if (call.params.value("page_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数page_id");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

bool PageApi::follows(ServerState& state, std::optional<uint64_t> viewer, std::string_view kind,
                      const std::string& id) {
    // Any kind other than "site" is treated as a page.
    const bool site = kind == "site";
    const std::string idKey = site ? "site_id" : "page_id";
    // Requests that met a fault or were answered with an error change nothing. Without a viewer,
    // requests of all members count together, so one member's quit can undo another's follow.
    const auto accepted = [&](const ReceivedRequest& request) {
        return !request.fault && request.errorCode == 0 && (!viewer || request.uid == *viewer) &&
               request.params.value(idKey) == id;
    };
    uint64_t becameAt = 0;
    bool became = false;
    // The loop runs to the end so that becameAt keeps the last accepted follow in log order, not
    // the first.
    for (const ReceivedRequest& request : state.log().forMethod(site ? "site/follow" : "page/becomeFan")) {
        if (accepted(request)) {
            became = true;
            becameAt = request.sequence;
        }
    }
    if (!became) {
        return false;
    }
    for (const ReceivedRequest& request : state.log().forMethod(site ? "site/unfollow" : "page/quitFans")) {
        // Only a quit after the last follow counts. Follow at 5, quit at 8 and follow at 12 leave
        // becameAt at 12, so the quit at 8 is ignored and the result is true; a quit at 15 would
        // make it false.
        if (accepted(request) && request.sequence > becameAt) {
            return false;
        }
    }
    return true;
}

// The method names for following and leaving must match those follows() asks the log for, or a
// change would go unnoticed there. "page/becomeFan" is read from the log but not registered here.
void PageApi::registerIn(ApiRouter& router) {
    router.add("page/getInfo", ApiRouter::Access::Session, pageInfo);
    router.add("page/quitFans", ApiRouter::Access::Session, quitFans);
    router.add("page/search", ApiRouter::Access::Session, searchPages);
    router.add("site/getSite", ApiRouter::Access::Session, siteInfo);
    router.add("site/getCover", ApiRouter::Access::Session, siteCover);
    router.add("site/follow", ApiRouter::Access::Session, siteFollow);
    router.add("site/unfollow", ApiRouter::Access::Session, siteFollow);
}

} // namespace server
