/*
 * Fetches a member's head URL and shares the answer among callers. headUrlOfUser looks among the
 * remembered URLs first, then queues the callback under the member's id and sends a request unless
 * a recent one is under way. Reply and error both go through answer, which remembers a non-empty
 * URL and runs the queue. The two maps are shared by the whole program; the instance methods send
 * a query without touching them.
 */
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHeadUrlRequest.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A feed shows a few hundred members at most; past this many the answers start again from none.
constexpr size_t kMostRemembered = 2000;
// A call that asks for sign-in again ends in no callback: a member asked this long ago is asked again.
constexpr double kAskAgainAfter = 60;

// One entry per member being asked; `at` is when the latest request was sent, not when the latest
// caller came.
struct Asked {
    double at = 0; // monotonic
    std::vector<std::function<void(const std::string&)>> callers;
};

struct HeadUrls {
    std::unordered_map<int64_t, std::string> known;
    std::unordered_map<int64_t, Asked> waiting;
};

// The reset is registered once, on first use. It empties both maps, so callbacks still waiting are
// dropped without being called.
HeadUrls& headUrls() {
    static base::NoDestructor<HeadUrls> urls;
    static base::ResetRegistry::Registration reset("KNNUserHeadUrlRequest head URLs", [] { *urls = {}; });
    return *urls;
}

void answer(int64_t userId, const std::string& url) {
    auto& urls = headUrls();
    if (!url.empty()) {
        // The whole map is emptied before the new URL goes in, so the URL just received is kept.
        if (urls.known.size() >= kMostRemembered) {
            urls.known.clear();
        }
        urls.known[userId] = url;
    }
    // Taken out of the map before the callbacks run: one that asks for the same member again then
    // starts a new entry instead of growing the list being walked. A second reply for a member
    // finds no entry and ends here.
    auto node = urls.waiting.extract(userId);
    if (node.empty()) {
        return;
    }
    for (auto& done : node.mapped().callers) {
        done(url);
    }
}

} // namespace

void KNNUserHeadUrlRequest::getHeadUrlByUserId(int64_t userId) {
    sequence_.check();
    sendHeadUrlQuery(userId, std::nullopt);
}

void KNNUserHeadUrlRequest::getHeadUrlByUserId(int64_t userId, int32_t headUrlSwitch) {
    sequence_.check();
    sendHeadUrlQuery(userId, headUrlSwitch);
}

void KNNUserHeadUrlRequest::sendHeadUrlQuery(int64_t userId, std::optional<int32_t> headUrlSwitch) {
    sequence_.check();
    base::Dictionary params;
    params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    params.set("uid", userId);
    if (headUrlSwitch) {
        params.set("head_url_switch", *headUrlSwitch);
    }
    params.set("type", kHeadUrlInfoType);
    sendQuery(params, "user/getInfo");
}

void KNNUserHeadUrlRequest::headUrlOfUser(int64_t userId, std::function<void(const std::string& url)> done) {
    base::assertMainThread();
    auto& urls = headUrls();
    if (const auto found = urls.known.find(userId); found != urls.known.end()) {
        // A remembered URL is delivered before headUrlOfUser returns, so the caller must be ready
        // for its callback at once.
        done(found->second);
        return;
    }
    const double now = base::Clock::currentMonotonic();
    auto& asked = urls.waiting[userId];
    asked.callers.push_back(std::move(done));
    // The first caller at second 0 sends a request, one at 10 waits for it, and one at 70 sends
    // another because 70 - 0 is not below 60. Whichever answer comes first serves all three.
    if (asked.callers.size() > 1 && now - asked.at < kAskAgainAfter) {
        return;
    }
    asked.at = now;
    // The call keeps the request alive until it ends.
    auto request = create();
    // An answer without a text "head_url" becomes "", which is passed on but not remembered.
    request->setOnCompletion(
        [userId](const base::Value& reply) { answer(userId, std::string(reply["head_url"].asString().value_or(""))); });
    request->setOnError([userId](const KCError&) { answer(userId, {}); });
    request->getHeadUrlByUserId(userId);
}
