// The import of friends missing from the address book, against the stand-in and the address-book stand-in:
// the list the server reports, ticking one or all, the import on a worker that writes the ticked friends as
// contacts and takes their rows off, a refused write that keeps them listed and uncounted, and the sync result
// that leads here only when the server found such friends.

#include "KNClasses/Friends/KNSyncInsertViewController.h"
#include "KNClasses/Friends/KNSyncViewController.h"

#include "tests/KNClasses/Shell/Lists/ListsFixture.h"

#include "KNClasses/Shell/Screens/KNNavigationController.h"

#include "platform/base/DispatchQueue.h"
#include "platform/device/AddressBook.h"

#include <gtest/gtest.h>

namespace {

class SyncInsertTest : public liststest::ListsTest {
protected:
    SyncInsertTest() {
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "book.json");
        device::AddressBook::writePeople({});
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    }
    ~SyncInsertTest() override {
        window->setRootViewController(nullptr);
        device::AddressBook::reset();
    }

    std::shared_ptr<KNSyncInsertViewController> open() {
        auto screen = KNBaseViewController::make<KNSyncInsertViewController>();
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        EXPECT_TRUE(runUntil([&] { return !screen->resultAry().empty(); }));
        settle();
        window->layoutIfNeeded();
        return screen;
    }
    std::shared_ptr<KNSyncResultCell> rowOf(KNSyncInsertViewController& screen, int row) {
        return std::dynamic_pointer_cast<KNSyncResultCell>(
            screen.cellForRowAtIndexPath(*screen.tableView(), ui::IndexPath::forRow(row, 0)));
    }
    void waitForImport(KNSyncInsertViewController& screen) {
        ASSERT_TRUE(runUntil([&] {
            base::DispatchQueue::global().drain();
            return !screen.isImporting();
        }));
        settle();
    }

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
    EXPECT_EQ(row->phoneLabel()->text(), "手机号：13800000002");
    EXPECT_EQ(screen->headerLabel()->text(), "帮您找到了1个手机通讯录中没有的好友，将他们的信息写入通讯录吧！");
    EXPECT_FALSE(screen->bottomView()->importBtn()->isEnabled());
    writePicture(*window, "sync_insert");

    row->toggle();
    EXPECT_EQ(screen->markedNum(), 1);
    EXPECT_TRUE(screen->bottomView()->importBtn()->isEnabled());
    EXPECT_TRUE(screen->bottomView()->markCtl()->isMarked()) << "every reported friend is ticked";
    row->toggle();
    EXPECT_EQ(screen->markedNum(), 0);
    EXPECT_FALSE(screen->bottomView()->importBtn()->isEnabled());
    EXPECT_FALSE(screen->bottomView()->markCtl()->isMarked());

    screen->selectAllAction();
    EXPECT_TRUE(screen->resultAry()[0]->isMarked);
    EXPECT_TRUE(screen->bottomView()->importBtn()->isEnabled());
    screen->selectAllAction();
    EXPECT_FALSE(screen->resultAry()[0]->isMarked);
    EXPECT_EQ(screen->markedNum(), 0);
}

TEST_F(SyncInsertTest, AnImportWritesTheTickedFriendsAndARefusedOneCountsNothing) {
    const auto screen = open();
    ASSERT_NE(screen, nullptr);
    screen->selectAllAction();

    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Denied);
    screen->importAction();
    waitForImport(*screen);
    EXPECT_EQ(screen->insertedNum(), 0) << "a refused write imports nobody";
    EXPECT_EQ(screen->markedNum(), 1);
    ASSERT_EQ(screen->resultAry().size(), 1u);
    EXPECT_TRUE(screen->resultAry()[0]->isMarked);
    EXPECT_TRUE(device::AddressBook::storedPeople().empty());

    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    ASSERT_FALSE(screen->resultAry()[0]->card.headURL.empty());
    screen->importAction();
    ASSERT_TRUE(screen->progressHD());
    EXPECT_EQ(screen->progressHD()->labelText(), "正在导入数据...");
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    waitForImport(*screen);
    EXPECT_FALSE(screen->progressHD());
    ASSERT_TRUE(screen->endProgressHD());
    EXPECT_EQ(screen->endProgressHD()->labelText(), "导入成功");
    EXPECT_EQ(screen->insertedNum(), 1);
    EXPECT_EQ(screen->markedNum(), 0);
    EXPECT_TRUE(screen->resultAry().empty());
    EXPECT_TRUE(screen->headerLabel()->isHidden());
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

TEST_F(SyncInsertTest, TheSyncResultLeadsHereOnlyWhenFriendsAreMissing) {
    for (const int64_t missing : {0, 2}) {
        SCOPED_TRACE(missing);
        auto result = KNBaseViewController::make<KNSyncResultViewController>();
        base::Array batch{base::Value(base::Dictionary{{"count", base::Value(missing)}}),
                          base::Value(base::Dictionary{{"count", base::Value(int64_t{0})}})};
        result->initWithUpdatedNum(1, base::Value(std::move(batch)));
        navigation = KNNavigationController::create(result);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        result->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        settle();
        const bool imports =
            std::dynamic_pointer_cast<KNSyncInsertViewController>(navigation->topViewController()) != nullptr;
        EXPECT_EQ(imports, missing > 0);
    }
}

} // namespace
