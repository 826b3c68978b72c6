// The notice list ("news/newsList") comes from the network and is filed into the member's stores. Whatever the
// reply holds, each list keeps at most 100 records, all dictionaries, the unread counters stay within what was
// filed, the newest id never goes back, and a reply without a list of entries leaves every store as it was.
// Each input is filed twice into stores that start empty: the second filing meets the first one's records.
#include "KNClasses/Notifications/KCMessageListRequest.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"

#include "tests/support/ClientReset.h"

#include <cstdlib>
#include <filesystem>
#include <span>
#include <unistd.h>

namespace {

using Store = KCDataPersistenceAssistant;
constexpr int64_t kMember = 200000001;

void signIn() {
    static const bool done = [] {
        const auto root = std::filesystem::temp_directory_path() / ("fuzz_notice_list_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        base::FileLocations::setShared(base::FileLocations(root));
        KCMainUser::sharedInstance()->setUserId(kMember);
        return true;
    }();
    (void)done;
}

void emptyStores() {
    testsupport::restart<Store>();
    std::error_code ignored;
    std::filesystem::remove_all(KCMainUser::sharedInstance()->userDocumentPath(), ignored);
    auto& defaults = base::UserDefaults::standardUserDefaults();
    for (const char* key : {"kUnreadReplyMessageNumber", "kUnreadTipsNumber", "kUnreadFriendRequestNumber"}) {
        defaults.removeObjectForKey(key + std::to_string(kMember));
    }
}

void file(const base::Value& reply) {
    KCMessageListRequest::filingQueue().sync([&] { KCMessageListRequest::processReply(reply, std::nullopt); });
    Store::drainBackgroundWorkForTesting();
    // Group notices hand their announcements to the main loop, which no one runs here.
    base::RunLoop::resetMain();
}

struct Lists {
    base::Value replies = Store::getReplyMessageList();
    base::Value tips = Store::getTipsList();
    base::Value requests = Store::getFriendRequestList();
    base::Value groups = Store::getLBSMessageList();
    int64_t unread = Store::getUnreadReplyMessageNumber() + Store::getUnreadTipsNumber() +
                     Store::getUnreadFriendRequestNumber();
    int64_t newestId = Store::lastMessageNID();

    bool operator==(const Lists&) const = default;
};

void checkList(const base::Value& list) {
    if (list.isNull()) {
        return;
    }
    if (!list.isArray() || list.size() > KCMessageListRequest::kMaxListCount) {
        std::abort();
    }
    for (const base::Value& record : list.asArray()) {
        if (!record.isDictionary()) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    signIn();
    emptyStores();
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    const Lists before;
    file(reply);
    const Lists first;
    const base::Value& entries = reply["news_list"];
    if (!entries.isArray() || entries.asArray().empty()) {
        if (!(first == before)) {
            std::abort();
        }
        return 0;
    }
    file(reply);
    const Lists second;
    for (const Lists* lists : {&first, &second}) {
        checkList(lists->replies);
        checkList(lists->tips);
        checkList(lists->requests);
        // Every entry is counted at most once per filing, and a stored friend request once more.
        if (lists->unread < 0 || lists->unread > 4 * static_cast<int64_t>(entries.size())) {
            std::abort();
        }
    }
    if (first.newestId < before.newestId || second.newestId < first.newestId) {
        std::abort();
    }
    return 0;
}
