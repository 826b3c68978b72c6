// Another member's friends and the friends shared with them, opened by a web page's address: which addresses
// make the screen and with what title, the whole list from the server in letter sections with surname bars and
// index, shared friends all shown as friends, an empty list and a failed one; and the shared friends of the
// friends list, asked for in one page.

#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"
#include "KNClasses/Friends/KNHomepageFriendsViewController.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Pinyin.h"

#include "platform/base/DispatchQueue.h"

#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace {

// Turns the path of a web address into a friends screen, loads it from the test server and checks
// what the table, title, overlay and request log then show. byAddress only builds the screen; open
// builds on it, puts the screen in a navigation controller and the window, and returns once
// loading has ended. A reply prepared with failNext therefore has to be queued before open is
// called. The page engine's URL map sits in a shared instance, so the fixture replaces it for the
// test and restores it afterwards.
class HomepageFriendsTest : public liststest::ListsTest {
protected:
    HomepageFriendsTest() {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        Pinyin::sharedInstance().waitForMap();
        // The page engine's map as the client ships it, whatever read the settings first.
        TesselSettings& settings = TesselSettings::shareInstance();
        // Copied before the map is overwritten below, because the destructor writes this value
        // back for whatever runs next.
        savedMap_ = settings.urlMapSettings();
        const auto shipped = settings.getBundlePlist("tessel");
        EXPECT_TRUE(shipped.has_value());
        // A constructor cannot use the ASSERT macros, so a missing plist is recorded as a failure
        // and execution goes on. The conditional keeps the empty optional from being dereferenced
        // and installs an empty value instead.
        settings.setUrlMapSettings(shipped ? (*shipped)["URLMap"] : base::Value());
    }
    ~HomepageFriendsTest() override {
        // The inherited window outlives this class's members, so it lets go of the screen here,
        // while the rest of the fixture still stands.
        window->setRootViewController(nullptr);
        TesselSettings::shareInstance().setUrlMapSettings(savedMap_);
    }

    // Null has two sources: the text gives no action, or the controller turns the action down.
    // Callers see no difference between them.
    static std::shared_ptr<KNHomepageFriendsViewController> byAddress(const std::string& path) {
        const auto action = TesselURLAction::actionByURLString("http://m.kelvor.com" + path);
        return action ? KNHomepageFriendsViewController::initWithURLAction(*action) : nullptr;
    }
    // It returns a value, so it can only use EXPECT and an early return. Callers have to assert on
    // the result before using it.
    std::shared_ptr<KNHomepageFriendsViewController> open(const std::string& path) {
        auto screen = byAddress(path);
        EXPECT_NE(screen, nullptr);
        if (!screen) {
            return nullptr;
        }
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // Tests dereference friendsModel() straight after open, so a finished request is not
        // enough and the model must exist too. A timeout is recorded as a failure, yet the screen
        // is still returned.
        EXPECT_TRUE(runUntil([&] { return !screen->haveFriendRequest() && screen->friendsModel(); }));
        settle();
        // The first layout ran before the reply was in; this one lays out the table with the
        // loaded content.
        window->layoutIfNeeded();
        return screen;
    }

    // Replaced by each open, so in a test that opens several screens the window shows the last
    // one.
    std::shared_ptr<KNNavigationController> navigation;

private:
    base::Value savedMap_;
};

TEST_F(HomepageFriendsTest, TheAddressDecidesTheFormAndTheTitle) {
    struct Case {
        const char* path;
        bool made;
        // At most one of owner and friendId is set in a case: a plain address fills the owner, a
        // share address the friend.
        std::optional<int64_t> owner;
        std::optional<int64_t> friendId;
        std::string title;
    };
    // 4294967397 is 2^32 + 101, so an id cut to 32 bits would come out as 101 and fail the
    // comparison. That case also has no user_name, which leaves the title empty.
    const Case cases[] = {
        {"/friend/200000002?user_name=%E5%BC%A0%E4%B8%89", true, 200000002, std::nullopt, "张三的好友"},
        {"/friend/4294967397", true, 4294967397, std::nullopt, ""},
        {"/friend/share/200000002", true, std::nullopt, 200000002, "共同好友"},
        {"/friend/abc", false, std::nullopt, std::nullopt, ""},
        {"/profile/200000002", false, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto screen = byAddress(c.path);
        ASSERT_EQ(screen != nullptr, c.made);
        // A refused address ends here; the other fields of its case are never compared.
        if (!screen) {
            continue;
        }
        EXPECT_EQ(screen->ownerId(), c.owner);
        EXPECT_EQ(screen->friendId(), c.friendId);
        EXPECT_EQ(screen->isMutualFriend(), c.friendId.has_value());
        EXPECT_EQ(screen->viewTitle(), c.title);
    }
}

TEST_F(HomepageFriendsTest, AMembersWholeListInLetterSectionsWithTheirRows) {
    const auto screen = open("/friend/200000002?user_name=%E6%9D%8E%E5%A8%9C");
    ASSERT_NE(screen, nullptr);
    const auto sent = lastParams("friends/getFriends");
    EXPECT_EQ(sent.value("userId"), "200000002");
    EXPECT_EQ(sent.value("page_size"), "10000");
    EXPECT_EQ(sent.value("hasIsFriend"), "1");
    EXPECT_EQ(screen->title(), "李娜的好友");
    auto& table = *screen->tableView();
    const auto& sections = screen->friendsModel()->chatSectionPersons();
    ASSERT_FALSE(sections.empty());
    std::vector<std::string> letters;
    for (const auto& section : sections) {
        letters.push_back(section.sectionInfo->letter);
    }
    // Equality of the whole list means the index holds the letters in section order and nothing
    // besides them.
    EXPECT_EQ(table.sectionIndexTitles(), letters);
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_NE(screen->viewForHeaderInSection(table, 0), nullptr) << "a letter section has its surname bar";
    EXPECT_GE(*screen->heightForHeaderInSection(table, 0), 32);
    writePicture(*window, "homepage_friends");

    // 李娜's friends are the member and 赵敏, the member's friend: neither row offers the request.
    for (int section = 0; section < table.numberOfSections(); ++section) {
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const auto cell = std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(
                screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, section)));
            ASSERT_NE(cell, nullptr);
            const auto& person = *cell->friendItem();
            // The second half is for the member's own row, uid 200000001, which need not be marked
            // as a friend.
            EXPECT_TRUE(person.isFriend || person.uid == 200000001) << person.userName;
        }
    }

    // A pull asks again.
    const size_t asked = server.log().forMethod("friends/getFriends").size();
    screen->kvRefreshTableHeaderDidTriggerRefresh(*screen->refreshTableHeaderView());
    // Checked right after the pull: with the flag already up, the wait below cannot end before the
    // new request has begun.
    EXPECT_TRUE(screen->haveFriendRequest());
    ASSERT_TRUE(runUntil([&] { return !screen->haveFriendRequest(); }));
    EXPECT_EQ(server.log().forMethod("friends/getFriends").size(), asked + 1);
}

TEST_F(HomepageFriendsTest, SharedFriendsAreAllFriendsAndEmptyOrFailedListsSaySo) {
    const auto shared = open("/friend/share/4294967397");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(lastParams("friends/getSharedFriends").value("userId"), "4294967397");
    EXPECT_EQ(shared->title(), "共同好友");
    auto& table = *shared->tableView();
    // Guards the lookup of row 0 in section 0 that follows.
    ASSERT_GT(table.numberOfSections(), 0);
    const auto cell = std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(
        shared->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->friendItem()->isFriend);

    // A well-formed reply with no friends must end in the empty state with its own text, while the
    // error reply further down must end in the error state with no sections.
    server.failNext("friends/getFriends", server::Fault::body(R"({"friend_list":[],"count":0})"));
    const auto empty = open("/friend/200000005");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(empty->overlayView()->emptyText(), "对方无任何好友");

    server.failNext("friends/getFriends", server::Fault::error(10202, "用户已被封禁"));
    const auto failed = open("/friend/200000003");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->overlayView()->status(), KNOverlayView::kStatusError);
    EXPECT_EQ(failed->numberOfSectionsInTableView(*failed->tableView()), 0);
}

TEST_F(HomepageFriendsTest, TheFriendsListAsksForAllSharedFriendsInOnePage) {
    auto screen = KNBaseViewController::make<KNFriendsViewController>();
    screen->initWithUid(4294967397, KNFriendsViewController::kSharedFriends);
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    // Waits for the request only, since the page size is settled once it has been sent; the reply
    // plays no part.
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("friends/getSharedFriends").has_value(); }));
    EXPECT_EQ(lastParams("friends/getSharedFriends").value("page_size"), "10000");
}

TEST_F(HomepageFriendsTest, TheSearchListsTheLoadedPeopleWithTheListsRowsAndHandsTheTextOn) {
    const auto screen = open("/friend/200000002?user_name=%E6%9D%8E%E5%A8%9C");
    ASSERT_NE(screen, nullptr);
    const auto& results = screen->searchScreen();
    ASSERT_NE(results, nullptr);
    auto& table = *screen->tableView();
    EXPECT_EQ(results->heightForHeaderInSection(table, 0), 32);
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    // 李娜's friends are the member and 赵敏: pinyin in any case, the network as well, nobody for a stranger.
    const Case cases[] = {{"ZHAOMIN", {"赵敏"}}, {"zhaomin", {"赵敏"}}, {"南京", {"赵敏"}}, {"nobody", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        results->searchModel().search(std::string(c.text));
        const int rows = results->numberOfRowsInSection(table, 0);
        // The extra row is the one that hands the text on: "zhaomin" gives 1 + 1 = 2 rows,
        // "nobody" gives 0 + 1 = 1.
        ASSERT_EQ(rows, static_cast<int>(c.found.size()) + 1);
        // Stops before the last row, which is no friend's row and would fail the cast.
        for (int row = 0; row + 1 < rows; ++row) {
            const auto cell = std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(
                results->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, 0)));
            ASSERT_NE(cell, nullptr) << "the list's own rows";
            EXPECT_EQ(cell->friendItem()->userName, c.found[static_cast<size_t>(row)]);
        }
        const auto last = results->createSearchCell();
        ASSERT_FALSE(last->subviews().empty());
        const auto label = std::dynamic_pointer_cast<ui::Label>(last->subviews()[0]);
        ASSERT_NE(label, nullptr);
        // The label repeats the text as typed, so "ZHAOMIN" keeps its capitals although the match
        // ignores case.
        EXPECT_EQ(label->text(), "去凯沃网找:" + std::string(c.text));
    }

    // Shared friends are friends on every row, whatever the reply says of them.
    const auto shared = open("/friend/share/4294967397");
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->searchScreen()->isMutualFriend());
    base::Array people{base::Value(base::Dictionary{{"user_id", base::Value(int64_t(200000009))},
                                                    {"user_name", base::Value("路人甲")},
                                                    {"is_friend", base::Value(int64_t(0))}})};
    // Puts in a person marked is_friend 0 in place of the loaded people; it has to come before the
    // search, which looks through this list. The row must still report a friend.
    shared->searchScreen()->searchModel().setChatPersons(people);
    shared->searchScreen()->searchModel().search(std::string("路人"));
    const auto cell = std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(
        shared->searchScreen()->cellForRowAtIndexPath(*shared->tableView(), ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->friendItem()->isFriend);
}

} // namespace
