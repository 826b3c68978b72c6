// The person record: the public-page rule, the dirty flag, its archive and loading through the installed
// loader.

#include "KCCommon/KCUser.h"
#include "KCCommon/KCUserLoader.h"

#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Checks which ids count as public pages, when a record becomes dirty, what its archive keeps, and
// how a load runs through its two requests. For the loads a fixture installs a loader that only
// stores the callbacks; the test fires them by index and can look at the user between the two
// replies. The delegate and a notification observer write into one event list, so a single
// comparison covers both the kind and the order of the reports.
TEST(KCUserTest, PublicPagesLieFrom600000000AndAMemberAbove32BitsIsNone) {
    struct Case {
        base::Value id;
        bool page;
    };
    // The range includes 600000000 and excludes 700000000, whether the id comes as a number, a
    // double or text. 4894967296 cut to 32 bits would be 600000000 and pass for a page, so the
    // test must be made on the full width. Text without a number and an empty value are no page.
    const std::vector<Case> cases = {
        {base::Value(600000000), true},
        {base::Value(699999999), true},
        {base::Value(599999999), false},
        {base::Value(700000000), false},
        {base::Value("650000000"), true},
        {base::Value("abc"), false},
        {base::Value(), false},
        {base::Value(int64_t{4894967296}), false}, // 600000000 + 2^32: a member
        {base::Value("4894967296"), false},
        {base::Value(int64_t{200000001}), false},
        {base::Value(600100001.0), true},
        {base::Value("4294967397"), false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(KCUser::isPageUser(cases[i].id), cases[i].page);
    }
    // The integer and text overloads have to agree with the one taking a value; empty text is no
    // page.
    EXPECT_TRUE(KCUser::isPageUser(int64_t{600000000}));
    EXPECT_FALSE(KCUser::isPageUser(std::string_view("")));
}

TEST(KCUserTest, TheHeadUrlMarksTheRecordOnlyWhenItChanges) {
    // A new record starts out dirty, so the flag is cleared before each check below that expects
    // it to stay clear.
    auto user = std::make_shared<KCUser>(int64_t{42});
    EXPECT_TRUE(user->dirty());
    EXPECT_FALSE(user->lockName());
    EXPECT_FALSE(user->isChecked());
    EXPECT_FALSE(user->isMainUser());

    user->setHeadurl(std::optional<std::string>("http://img/a.jpg"));
    user->setDirty(false);
    user->setHeadurl(std::optional<std::string>("http://img/a.jpg"));
    EXPECT_FALSE(user->dirty());
    // An empty value removes the URL, and going from a URL to none is a change like any other.
    user->setHeadurl(base::Value());
    EXPECT_TRUE(user->dirty());
    EXPECT_FALSE(user->headurl());

    user->setDirty(false);
    // Set once as a value and once as optional text: both forms compare against the same stored
    // name, so the second one changes nothing.
    user->setNetworkName(base::Value("北京大学"));
    EXPECT_TRUE(user->dirty());
    user->setDirty(false);
    user->setNetworkName(std::optional<std::string>("北京大学"));
    EXPECT_FALSE(user->dirty());
}

TEST(KCUserTest, TheArchiveKeepsTheIdNamesAndThreeUrls) {
    // An id above 32 bits, so that an archive storing it in a narrower integer would show.
    auto user = std::make_shared<KCUser>(int64_t{4294967397});
    user->setUserName("赵敏");
    user->setPinyinName("zhaomin");
    user->setTinyurl("http://img/t.jpg");
    user->setHeadurl(std::optional<std::string>("http://img/h.jpg"));
    user->setMainurl("http://img/m.jpg");
    user->setNetworkName(std::optional<std::string>("杭州"));
    // These three get values other than their defaults; finding the defaults after the round trip
    // proves that they are not archived.
    user->setFlexurl("http://img/f.jpg");
    user->setFriendCount(12);
    user->setIsFriend(true);

    const base::Bytes data = base::KeyedArchiver::archivedData(*user);
    auto restored = base::KeyedUnarchiver::unarchiveObjectWithData<KCUser>(data);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->userId(), int64_t{4294967397});
    EXPECT_EQ(restored->userName(), "赵敏");
    EXPECT_EQ(restored->pinyinName(), "zhaomin");
    EXPECT_EQ(restored->tinyurl(), "http://img/t.jpg");
    EXPECT_EQ(restored->headurl(), "http://img/h.jpg");
    EXPECT_EQ(restored->mainurl(), "http://img/m.jpg");
    EXPECT_EQ(restored->networkName(), "杭州");
    EXPECT_TRUE(restored->dirty()); // reading the head URL and the network marks it
    EXPECT_FALSE(restored->flexurl());
    EXPECT_EQ(restored->friendCount(), 0);
    EXPECT_FALSE(restored->isFriend());
}

// A loader that answers when the test says so.
struct ScriptedLoader : KCUserLoader {
    struct Pending {
        std::string method;
        std::string uid;
        int32_t type;
        std::function<void()> succeed;
        std::function<void()> fail;
    };
    // Calls nothing back by itself. The stored closures hold copies of the callbacks, and with
    // them whatever those keep alive, until the entry is erased.
    void getUserInfo(const std::string& uid, int32_t type, Success<UserInfo> success, Failure failure) override {
        pending.push_back({"user/getInfo", uid, type,
                           [success] {
                               success(UserInfo{nullptr, std::string("http://img/new_head.jpg")});
                           },
                           [failure] { failure(KCError::errorWithCode(20000, std::nullopt)); }});
    }
    // Goes into the same list as the detail request, so an index gives the order of requests
    // across both methods.
    void getProfileInfo(const std::string& uid, int32_t type, Success<ProfileInfo> success, Failure failure) override {
        pending.push_back({"profile/getInfo", uid, type,
                           [success] {
                               success(ProfileInfo{nullptr, "http://img/t.jpg", "http://img/m.jpg", "李娜"});
                           },
                           [failure] { failure(KCError::errorWithCode(20000, std::nullopt)); }});
    }
    // Firing an entry does not remove it, so the indexes keep growing over several loads in one
    // test.
    std::vector<Pending> pending;
};

struct LoadListener : KCUserLoadDelegate {
    void userLoadSuccess(const std::shared_ptr<KCUser>&) override { events.push_back("success"); }
    void userLoadFailed(const std::shared_ptr<KCUser>&) override { events.push_back("failed"); }
    std::vector<std::string> events;
};

class KCUserLoadTest : public ::testing::Test {
protected:
    KCUserLoadTest() {
        KCUserLoader::install(loader);
        user->setUserLoadDelegate(listener);
        // The filter lets through only notices about the fixture's own user, so another record
        // loaded in a test adds no event.
        observer = base::NotificationCenter::defaultCenter().addObserver(kNotificationGetUserInfoSuccess,
                                                                         [this](const base::Notification& notice) {
                                                                             if (notice.objectAs<KCUser>() == user)
                                                                                 listener->events.push_back("notice");
                                                                         });
    }
    // The installed loader is shared by the whole process and would otherwise reach into the next
    // test.
    ~KCUserLoadTest() override { KCUserLoader::install(nullptr); }

    std::shared_ptr<ScriptedLoader> loader = std::make_shared<ScriptedLoader>();
    std::shared_ptr<LoadListener> listener = std::make_shared<LoadListener>();
    std::shared_ptr<KCUser> user = std::make_shared<KCUser>(int64_t{200000002});
    // Declared last and therefore destroyed first, before the user and the listener that its
    // callback uses.
    base::ObserverToken observer;
};

TEST_F(KCUserLoadTest, SuccessIsReportedOnlyAfterBothRequests) {
    user->loadInfo();
    ASSERT_EQ(loader->pending.size(), 1u);
    EXPECT_EQ(loader->pending[0].method, "user/getInfo");
    EXPECT_EQ(loader->pending[0].uid, "200000002");
    EXPECT_EQ(loader->pending[0].type, 16777215);
    loader->pending[0].succeed();
    EXPECT_EQ(user->headurl(), "http://img/new_head.jpg");
    // The notice already goes out after the first reply, while the delegate still waits for the
    // second.
    EXPECT_EQ(listener->events, std::vector<std::string>{"notice"});

    // The profile request is made from within the first reply; until then only one entry was
    // pending.
    ASSERT_EQ(loader->pending.size(), 2u);
    EXPECT_EQ(loader->pending[1].method, "profile/getInfo");
    EXPECT_EQ(loader->pending[1].type, 65535);
    loader->pending[1].succeed();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"notice", "success"}));
    EXPECT_EQ(user->userName(), "李娜");
    EXPECT_EQ(user->tinyurl(), "http://img/t.jpg");
    EXPECT_EQ(user->mainurl(), "http://img/m.jpg");
}

TEST_F(KCUserLoadTest, EitherFailureIsReportedOnce) {
    user->loadInfo();
    loader->pending[0].fail();
    EXPECT_EQ(listener->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(loader->pending.size(), 1u); // no profile after a failed detail load

    listener->events.clear();
    user->loadInfo();
    // Entry 0 is the load that failed above, so 1 is the new detail request, and its success
    // appends the profile request as 2.
    loader->pending[1].succeed();
    loader->pending[2].fail();
    // The notice is not taken back when the profile fails, so an observer cannot read it as a
    // completed load.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"notice", "failed"}));
}

TEST_F(KCUserLoadTest, AUserWithoutIdAsksWithoutUidAndWithoutLoaderFails) {
    auto anonymous = std::make_shared<KCUser>();
    anonymous->loadInfo();
    ASSERT_EQ(loader->pending.size(), 1u);
    // A missing id does not stop the request; the uid is just empty.
    EXPECT_EQ(loader->pending[0].uid, "");

    KCUserLoader::install(nullptr);
    user->loadInfo();
    // Without a loader the failure arrives before loadInfo returns. The anonymous user has no
    // delegate and its request is still unanswered, so this is the only event.
    EXPECT_EQ(listener->events, std::vector<std::string>{"failed"});
}

TEST_F(KCUserLoadTest, TheLoadKeepsTheUserAliveUntilItEnds) {
    std::weak_ptr<KCUser> weak = user;
    user->loadInfo();
    // Drops the fixture's own reference; from here only the callbacks in the pending list can keep
    // the user.
    user.reset();
    EXPECT_FALSE(weak.expired());
    loader->pending[0].fail();
    // The fired entry still holds its closures, so the list must be emptied before the user can
    // go.
    loader->pending.clear();
    EXPECT_TRUE(weak.expired());
}

} // namespace
