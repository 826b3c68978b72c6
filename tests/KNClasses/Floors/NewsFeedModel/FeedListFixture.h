#pragma once
// The feed list model against the stand-in server: the feed model fixture plus a started server the
// configuration points at, Wi-Fi, 王小明 signed in on both sides with his feed store, and an observer that
// records what the model told the screen. Each test leaves no member, store or defaults key behind.

#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "server/StandInServer.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The feed screen as the model sees it.
class RecordingFeedScreen : public KNModelDelegate, public KNNNewsFeedListObserver {
public:
    void modelDidStartLoad(KNModel&) override { ++started; }
    void modelDidFinishLoad(KNModel&) override { ++finished; }
    void modelDidFailLoadWithError(KNModel&, const KCError& error) override { errors.push_back(error.code()); }
    void setTableViewDelegate(bool attached) override { attachments.push_back(attached); }
    void finishGetNewsFeedFromCache() override { ++fromCache; }
    bool tableViewIsGettingCellHeight() const override { return measuring; }

    int started = 0;
    int finished = 0;
    int fromCache = 0;
    std::vector<int64_t> errors;
    std::vector<bool> attachments;
    bool measuring = false;
};

class FeedListTest : public FeedModelTest {
protected:
    static constexpr int64_t kXiaoming = 200000001;

    FeedListTest();
    ~FeedListTest() override;
    void SetUp() override;

    // A model of the list type with the recording screen as its observer.
    std::shared_ptr<KNNNewsFeedListModel> makeModel(int32_t listType);
    // Runs until the screen heard of the next finished or failed load (or cached rows).
    void waitForScreen();
    // Signs 王小明 in on the client side, with his session on the server.
    void signIn(int64_t uid);
    void signOut();
    std::shared_ptr<KNNNewsFeedPersistenceService> store();
    // The parameters of the last "feed/get".
    std::string sent(const std::string& key) const;
    static std::vector<int64_t> feedIds(const KNNNewsFeedListModel& model);

    TempDir dir;
    server::StandInServer server;
    std::shared_ptr<RecordingFeedScreen> screen = std::make_shared<RecordingFeedScreen>();
};

} // namespace testsupport
