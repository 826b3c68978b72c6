// The import of friends missing from the address book, against the stand-in and the address-book stand-in:
// the list the server reports, ticking one or all, the import on a worker that writes the ticked friends as
// contacts and takes their rows off, a refused write that keeps them listed and uncounted, and the sync result
// that leads here only when the server found such friends.

#include "KNClasses/Floors/FriendsShared/KCContactRequest.h"
#include "KNClasses/Friends/KNRmdFriendsForSyncController.h"
#include "KNClasses/Friends/KNSyncInsertViewController.h"
#include "KNClasses/Friends/KNSyncReminder.h"
#include "KNClasses/Friends/KNSyncViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/ViewSearch.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "platform/base/Text.h"
#include "platform/ui/Application.h"

#include "platform/base/DispatchQueue.h"
#include "platform/device/AddressBook.h"

#include <gtest/gtest.h>

namespace {

// Drives the import screen, the sync result, the count line and the sync reminder through their
// public calls, and checks what they show and what ends up in the stored address book. The fixture
// points the shared address book at a file of its own, empties it and grants access; a test then
// withdraws access to force a refusal. Import tests call open() first, which shows the screen and
// waits for its list, then tick rows, and call waitForImport() before reading results. The result
// and reminder tests launch an app delegate instead and look at which screen ends up presented.
class SyncInsertTest : public liststest::ListsTest {
protected:
    SyncInsertTest() {
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "book.json");
        // Comes after setFile, so the empty list goes into this test's own book. The import test
        // relies on that start when it expects exactly one stored person at the end.
        device::AddressBook::writePeople({});
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    }
    ~SyncInsertTest() override {
        // The window belongs to the base fixture and outlives this body, so the screen is taken
        // off it before the address book is reset.
        window->setRootViewController(nullptr);
        device::AddressBook::reset();
    }

    // Puts the screen on the window inside a navigation controller and waits until the server's
    // list has arrived. The server has to report at least one friend, or the wait runs out. The
    // second layout comes after the list, so the rows and the bar are laid out with their
    // contents.
    std::shared_ptr<KNSyncInsertViewController> open() {
        auto screen = KNBaseViewController::make<KNSyncInsertViewController>();
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // EXPECT rather than ASSERT, because an ASSERT can only stand in a function returning
        // void. After a timeout the screen is still returned, with an empty list, so check the
        // size before indexing it.
        EXPECT_TRUE(runUntil([&] { return !screen->resultAry().empty(); }));
        settle();
        window->layoutIfNeeded();
        return screen;
    }
    // Asks the screen for the cell as the table would, in section 0. The cast gives null for a
    // cell of another type, hence the check before the row is used.
    std::shared_ptr<KNSyncResultCell> rowOf(KNSyncInsertViewController& screen, int row) {
        return std::dynamic_pointer_cast<KNSyncResultCell>(
            screen.cellForRowAtIndexPath(*screen.tableView(), ui::IndexPath::forRow(row, 0)));
    }
    // Returns once the import has ended and the main loop has settled. A failed ASSERT in here
    // leaves only this helper, and the calling test carries on.
    void waitForImport(KNSyncInsertViewController& screen) {
        ASSERT_TRUE(runUntil([&] {
            // Drained within the condition, so work queued after the first poll is waited for as
            // well.
            base::DispatchQueue::global().drain();
            return !screen.isImporting();
        }));
        settle();
    }

    // Kept by the fixture so that a stack stays alive, and its top screen can still be read, after
    // it has been dismissed.
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(SyncInsertTest, TickingOneOrAllDecidesTheImportButton) {
    const auto screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(lastParams("contact/getList").value("page_size"), "20");
    // 李娜 is the member's friend with a number the stand-in knows and no upload has named.
    ASSERT_EQ(screen->resultAry().size(), 1u);
    EXPECT_EQ(screen->resultAry()[0]->phoneNumber, "13800000002");
    const auto row = rowOf(*screen, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameLabel()->text(), "李娜");
    EXPECT_EQ(row->desLabel()->text(), "手机号：13800000002");
    EXPECT_EQ(screen->headerView()->label()->text(), "帮您找到了1个手机通讯录中没有的好友，将他们的信息写入通讯录吧！");
    // Nothing is ticked yet, so there is nothing to import and the button starts disabled.
    EXPECT_FALSE(screen->bottomView()->importBtn()->isEnabled());
    writePicture(*window, "sync_insert");

    // A tap anywhere on the row marks it, and the item keeps the mark.
    ASSERT_FALSE(row->gestureRecognizers().empty());
    // Calls the tap's handler directly; the check before it only makes sure the row has a
    // recognizer at all.
    row->tapAction();
    EXPECT_TRUE(row->markBtn()->isSelected());
    EXPECT_TRUE(screen->resultAry()[0]->isMarked);
    // The item, the row's button and the screen's count each hold the tick, and they must change
    // together: here the count goes from 0 to 1.
    EXPECT_EQ(screen->markedNum(), 1);
    EXPECT_TRUE(screen->bottomView()->importBtn()->isEnabled());
    EXPECT_TRUE(screen->bottomView()->markCtl()->isMarked()) << "every reported friend is ticked";
    // This time the tick is undone through the mark button instead of the row, so both ways in
    // must lead to the same update. The count returns to 0, and with 0 of 1 ticked the mark for
    // all goes off too.
    row->markBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(screen->markedNum(), 0);
    EXPECT_FALSE(screen->bottomView()->importBtn()->isEnabled());
    EXPECT_FALSE(screen->bottomView()->markCtl()->isMarked());

    // The same action ticks everyone and, when all are ticked already, unticks them, so two calls
    // bring the count back to 0.
    screen->selectAllAction();
    EXPECT_TRUE(screen->resultAry()[0]->isMarked);
    EXPECT_TRUE(screen->bottomView()->importBtn()->isEnabled());
    screen->selectAllAction();
    EXPECT_FALSE(screen->resultAry()[0]->isMarked);
    EXPECT_EQ(screen->markedNum(), 0);
}

// One screen goes through a refused import and then a successful one. The tick has to survive the
// refusal, as the second importAction() runs without ticking anything again: the inserted count
// goes 0, then 1, while the marked count goes 1, then 0.
TEST_F(SyncInsertTest, AnImportWritesTheTickedFriendsAndARefusedOneCountsNothing) {
    const auto screen = open();
    ASSERT_NE(screen, nullptr);
    screen->selectAllAction();

    // Access is withdrawn only after the list has loaded and the friend is ticked, so the refusal
    // meets the import and not the listing.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Denied);
    screen->importAction();
    waitForImport(*screen);
    EXPECT_EQ(screen->insertedNum(), 0) << "a refused write imports nobody";
    EXPECT_EQ(screen->markedNum(), 1);
    ASSERT_EQ(screen->resultAry().size(), 1u);
    EXPECT_TRUE(screen->resultAry()[0]->isMarked);
    EXPECT_TRUE(device::AddressBook::storedPeople().empty());

    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    // Without a picture address there would be nothing to download, and the check on the stored
    // image further down would fail for the wrong reason.
    ASSERT_FALSE(screen->resultAry()[0]->card.headURL.empty());
    screen->importAction();
    // Read before the loop runs again: importAction() itself must put up the progress and lock the
    // view, before the worker's answer can arrive.
    ASSERT_TRUE(screen->progressHD());
    EXPECT_EQ(screen->progressHD()->labelText(), "正在导入数据...");
    // With touches off, the ticks cannot be changed by hand while the import is running.
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    waitForImport(*screen);
    // Progress and success are two separate overlays; the first has to be gone when the second
    // shows.
    EXPECT_FALSE(screen->progressHD());
    ASSERT_TRUE(screen->endProgressHD());
    EXPECT_EQ(screen->endProgressHD()->labelText(), "导入成功");
    EXPECT_EQ(screen->insertedNum(), 1);
    EXPECT_EQ(screen->markedNum(), 0);
    EXPECT_TRUE(screen->resultAry().empty());
    // With 0 friends left the count line is emptied rather than showing a zero.
    EXPECT_TRUE(screen->headerView()->label()->text().empty());
    const auto people = device::AddressBook::storedPeople();
    ASSERT_EQ(people.size(), 1u);
    ASSERT_FALSE(people[0].phones.empty());
    EXPECT_EQ(people[0].phones[0].value, "13800000002");
    EXPECT_FALSE(people[0].image.empty()) << "the head picture was downloaded before the write";

    // Everyone reported is imported: once "导入成功" has gone the sync moves on (here it closes).
    advanceBy(1);
    settle();
    EXPECT_FALSE(screen->endProgressHD());
}

// The result: its text, its button and where the button leads, from the updated count and the batch's counts
// (a batch that failed holds nothing; a server that nests each answer under its method is read too).
TEST_F(SyncInsertTest, TheSyncResultLeadsOnByTheBatchCounts) {
    // Builds the batch's answer as an array in a fixed order: the friends missing from the book
    // first, the members found second. For example, counts(0, 4, true) gives [{"contact/getList":
    // {"count": 0}}, {"contact/getFriends": {"count": 4}}].
    const auto counts = [](int64_t missing, int64_t found, bool nested) {
        base::Value list(base::Dictionary{{"count", base::Value(missing)}});
        base::Value friends(base::Dictionary{{"count", base::Value(found)}});
        if (nested) {
            // The right side is built in full from the old value before it is assigned, so list
            // can be wrapped in itself.
            list = base::Value(base::Dictionary{{"contact/getList", list}});
            friends = base::Value(base::Dictionary{{"contact/getFriends", friends}});
        }
        return std::optional<base::Value>(base::Value(base::Array{list, friends}));
    };
    enum class Next { Import, Recommend, Close };
    const std::string updated = "已经为你同步了%d个好友头像或个人主页地址到你的通讯录中。";
    // nothingFound is set only where nothing was updated and the batch gives no count above 0.
    // With 0 updated but 2 friends to import, the ordinary text is still expected, with a 0 in it.
    struct Case {
        const char* name;
        int updatedNum;
        std::optional<base::Value> batch;
        const char* button;
        bool nothingFound;
        Next next;
    } cases[] = {
        {"failed batch, nothing updated", 0, std::nullopt, "完成", true, Next::Close},
        {"failed batch, some updated", 3, std::nullopt, "完成", false, Next::Close},
        {"friends to import", 0, counts(2, 0, false), "下一步", false, Next::Import},
        {"members to add only", 1, counts(0, 4, false), "下一步", false, Next::Recommend},
        {"nested answers", 1, counts(0, 4, true), "下一步", false, Next::Recommend},
        {"both empty", 0, counts(0, 0, false), "完成", true, Next::Close},
        {"one element", 0, std::optional<base::Value>(base::Value(base::Array{})), "完成", true, Next::Close},
    };
    const auto app = KSAppDelegate::create();
    ASSERT_TRUE(ui::Application::sharedInstance().launch(app));
    settle();
    // Each case presents a fresh stack with the intro at its root and the result pushed on top, so
    // closing the sync shows as the whole stack no longer being presented.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = KNBaseViewController::make<KNSyncGuideController>();
        navigation = KNNavigationController::create(root);
        app->presentModelViewController(navigation, 0);
        auto result = KNBaseViewController::make<KNSyncResultViewController>();
        // The counts are handed over before the push, since text, button and next step all depend
        // on them.
        result->initWithUpdatedNum(c.updatedNum, c.batch);
        navigation->pushViewController(result, false);
        settle();
        const auto& view = result->resultView();
        ASSERT_TRUE(view);
        EXPECT_EQ(result->title(), "同步结果");
        EXPECT_FALSE(result->navBar()->backButtonEnable());
        EXPECT_EQ(view->bottomView()->nextBtn()->titleForState(ui::ControlStateNormal), c.button);
        EXPECT_EQ(view->label()->text(), c.nothingFound ? std::string(KNSyncUpdateResultView::kNothingText)
                                                        : base::text::format(updated.c_str(), c.updatedNum));
        if (c.next == Next::Import) {
            writePicture(*result->view(), "sync_result");
        }
        view->bottomView()->nextBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // Gives the push or the dismissal a second to finish before the top screen is read.
        advanceBy(1);
        settle();
        const auto top = navigation->topViewController();
        switch (c.next) {
        case Next::Import:
            EXPECT_TRUE(std::dynamic_pointer_cast<KNSyncInsertViewController>(top));
            break;
        case Next::Recommend:
            EXPECT_TRUE(std::dynamic_pointer_cast<KNRmdFriendsForSyncController>(top));
            break;
        case Next::Close:
            // Closing dismisses the stack without popping it, so the result is still its top
            // screen.
            EXPECT_EQ(top, result);
            EXPECT_NE(app->currentModelViewContrller(), navigation) << "the sync screens close";
            break;
        }
        // Clears whatever is still presented, so the next case starts from none. Settling after
        // each dismissal lets it finish before the condition is read again.
        while (app->currentModelViewContrller()) {
            app->dismissModelViewController(0);
            settle();
        }
    }
}

// The count line: the number in place of "%d", nothing below 1 (the picture goes too), and the plain form
// without a picture.
TEST(KNRmdFriendsHeaderViewTest, ShowsTheNumberOnlyFromOne) {
    const auto pictured =
        KNRmdFriendsHeaderView::create({0, 0, 320, 56}, "找到了%d个朋友", std::string(), gfx::TextAlignment::Center);
    ASSERT_TRUE(pictured->bgView());
    // The picture leaves 4 on either side: 4 + 312 + 4 = 320.
    EXPECT_EQ(pictured->bgView()->frame(), gfx::Rect(4, 5, 312, 48));
    EXPECT_EQ(pictured->label()->frame(), gfx::Rect(11, 5, 307, 48));
    EXPECT_EQ(pictured->label()->textAlignment(), gfx::TextAlignment::Center);
    EXPECT_TRUE(pictured->label()->text().empty()) << "empty until a number comes";
    pictured->resetWithNum(12);
    EXPECT_EQ(pictured->label()->text(), "找到了12个朋友");
    pictured->resetWithNum(0);
    EXPECT_TRUE(pictured->label()->text().empty());
    // bgView() still returns the picture after its removal, so the missing superview is what shows
    // it is gone.
    EXPECT_EQ(pictured->bgView()->superview(), nullptr);

    // Leaving out the picture argument gives the plain form, whose label runs from 10 to the right
    // edge: 10 + 310 = 320.
    const auto plain = KNRmdFriendsHeaderView::create(
        {0, 0, 320, 46}, "找到了%d个还未在凯沃网中结识的朋友，赶快加为好友，让你们更加熟悉吧！");
    EXPECT_FALSE(plain->bgView());
    EXPECT_EQ(plain->label()->frame().x(), 10);
    EXPECT_EQ(plain->label()->frame().width(), 310);
    EXPECT_GT(plain->label()->frame().height(), 30) << "two lines at that width";
    plain->resetWithNum(3);
    EXPECT_EQ(plain->label()->text(), "找到了3个还未在凯沃网中结识的朋友，赶快加为好友，让你们更加熟悉吧！");
    // A negative number is treated like 0 and empties the line that showed 3.
    plain->resetWithNum(-1);
    EXPECT_TRUE(plain->label()->text().empty());
}

} // namespace

// The server's word that the address book wants synchronising again: the alert's title by its answer, 暂不
// doing nothing, 立即同步 counted and opening the sync's intro only when the book may be read. The friends
// module hands the contact requests' answers to it.
TEST_F(SyncInsertTest, TheSyncReminderAsksByTheServersAnswerAndOpensTheIntroOnlyWithAccess) {
    const auto app = KSAppDelegate::create();
    ASSERT_TRUE(ui::Application::sharedInstance().launch(app));
    settle();
    // The log is shared, so it is emptied here for the count at the end to cover this test's taps
    // alone.
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    // The intro may be presented by itself or inside a navigation stack, so a stack is unwrapped
    // to its top screen first. With nothing presented the cast gives null and the answer is false.
    const auto shownIntro = [&app] {
        auto top = app->currentModelViewContrller();
        if (const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
            top = stack->topViewController();
        }
        return std::dynamic_pointer_cast<KNSyncGuideController>(top) != nullptr;
    };
    // Walks the view tree with a list of views still to visit and compares whole label texts, so a
    // text that merely contains the wanted one does not match.
    const auto hasText = [](const ui::ViewPtr& root, const std::string& text) {
        std::vector<ui::ViewPtr> open{root};
        while (!open.empty()) {
            // Copied, not referenced, because the next line removes the entry from the list.
            const ui::ViewPtr view = open.back();
            open.pop_back();
            if (const auto label = std::dynamic_pointer_cast<ui::Label>(view); label && label->text() == text) {
                return true;
            }
            open.insert(open.end(), view->subviews().begin(), view->subviews().end());
        }
        return false;
    };
    // 7 is an answer without a title: the alert still comes up with its buttons, but neither text
    // may appear.
    const std::pair<int64_t, std::optional<std::string_view>> titles[] = {
        {1, KNSyncReminder::kAskText}, {2, KNSyncReminder::kUpdatedText}, {7, std::nullopt}};
    for (const auto& [answer, title] : titles) {
        SCOPED_TRACE(answer);
        const auto alert = KNSyncReminder::remind(answer);
        ASSERT_TRUE(alert->isShown());
        EXPECT_EQ(hasText(alert->view(), std::string(KNSyncReminder::kAskText)), answer == 1);
        EXPECT_EQ(hasText(alert->view(), std::string(KNSyncReminder::kUpdatedText)), answer == 2);
        ASSERT_EQ(alert->buttonAtIndex(0)->titleForState(ui::ControlStateNormal), "暂不");
        if (answer == 1) {
            advanceBy(1);
            writePicture(*alert->view()->window(), "sync_reminder");
        }
        alert->dismissWithClickedButtonIndex(0, false);
        settle();
        EXPECT_FALSE(app->currentModelViewContrller());
    }

    // Without access 立即同步 is counted and opens nothing; with it the intro comes up.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Denied);
    auto alert = KNSyncReminder::remind(2);
    ASSERT_EQ(alert->buttonAtIndex(1)->titleForState(ui::ControlStateNormal), "立即同步");
    alert->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_FALSE(shownIntro());
    // Never asked before: a 好 to the system's question opens the intro without a second tap.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::NotDetermined);
    // Sets in advance what the system's question will be answered with.
    device::AddressBook::setRequestAnswer(true);
    // From here the contact requests pass their answers to the reminder, so the next call raises
    // the alert without remind() being called directly.
    KNSyncReminder::install();
    KCContactRequest::dealAfterSucceed(base::Value(base::Dictionary{{"result", base::Value(int64_t{2})},
                                                                    {"date", base::Value(int64_t{1355097600000})}}),
                                       KCContactRequest::kNeedSyncKey);
    KCContactRequest::setSyncReminder(nullptr);
    // No alert object is returned on this path, so its button is looked up on the screen. The
    // reminder was unhooked just before this, so a failed ASSERT below cannot leave it installed
    // for other tests.
    const auto sync = testsupport::buttonOnScreen("立即同步");
    ASSERT_TRUE(sync) << "the answer shows the reminder";
    sync->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    settle();
    EXPECT_TRUE(shownIntro());
    // The 2 is made up of the tap refused for lack of access and the tap just now; the three 暂不
    // answers added nothing.
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("582").asInt64(), 2);
    while (app->currentModelViewContrller()) {
        app->dismissModelViewController(0);
        settle();
    }
}
