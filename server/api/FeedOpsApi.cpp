#include "server/api/FeedOpsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

namespace {

// Who likes what, by gid, in the order the likes came.
class LikeStore {
public:
    // The number of members that like the gid after the change.
    size_t change(const std::string& gid, uint64_t uid, bool like) {
        std::lock_guard lock(mutex_);
        auto& likers = likes_[gid];
        const auto it = std::find(likers.begin(), likers.end(), uid);
        if (like && it == likers.end()) {
            likers.push_back(uid);
        } else if (!like && it != likers.end()) {
            likers.erase(it);
        }
        return likers.size();
    }
    std::vector<uint64_t> likers(const std::string& gid) const {
        std::lock_guard lock(mutex_);
        const auto it = likes_.find(gid);
        return it == likes_.end() ? std::vector<uint64_t>() : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<uint64_t>> likes_;
};

base::Value changeLike(LikeStore& store, ApiCall& call, bool like) {
    const std::string gid = call.params.value("gid_str");
    if (gid.empty() || !call.params.has("owner_id")) {
        return errorReply(ApiError::MissingParameter, "缺少参数 gid_str 或 owner_id");
    }
    const size_t count = store.change(gid, call.viewer(), like);
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})},
                                        {"like_count", base::Value(static_cast<int64_t>(count))}});
}

base::Value likeUsers(const LikeStore& store, ApiCall& call) {
    const std::string gid = call.params.value("gid_str");
    if (gid.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 gid_str");
    }
    const std::vector<uint64_t> likers = store.likers(gid);
    base::Array users;
    for (auto it = likers.rbegin(); it != likers.rend(); ++it) {
        base::Value user(base::Dictionary{{"uid", base::Value(static_cast<int64_t>(*it))}});
        if (const base::Value* member = call.state.world().member(*it)) {
            user.set("name", (*member)["user_name"]);
            user.set("head_url", call.state.expandHosts((*member)["head_url"]));
        }
        users.push_back(std::move(user));
    }
    return base::Value(base::Dictionary{{"like_count", base::Value(static_cast<int64_t>(likers.size()))},
                                        {"user_list", base::Value(std::move(users))}});
}

} // namespace

void FeedOpsApi::registerIn(ApiRouter& router) {
    auto likes = std::make_shared<LikeStore>();
    router.add("like/addUser", ApiRouter::Access::Session,
               [likes](ApiCall& call) { return changeLike(*likes, call, true); });
    router.add("like/removeUser", ApiRouter::Access::Session,
               [likes](ApiCall& call) { return changeLike(*likes, call, false); });
    router.add("like/getUsers", ApiRouter::Access::Session, [likes](ApiCall& call) { return likeUsers(*likes, call); });
}

} // namespace server
