// The sync intro: its bar fitted to whether earlier synced data is kept, the mark that makes the sync replace
// pictures contacts have, and the removal of the synced data with its heads-up, its fading delete button and
// the alert when the book cannot be written. The sync screen's back button works again once it is left.

#include "KNClasses/Friends/KNSyncViewController.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"
#include "tests/platform/ui/ViewSearch.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/device/AddressBook.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SyncScreensTest : public liststest::ListsTest {
protected:
    SyncScreensTest() {
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "book.json");
        device::AddressBook::writePeople({});
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    }
    ~SyncScreensTest() override {
        window->setRootViewController(nullptr);
        device::AddressBook::reset();
    }
    std::shared_ptr<KNSyncGuideController> openIntro(bool synced) {
        const auto record = KNSyncManager::updatedPersonsFilePath();
        if (synced) {
            const std::string empty = "[]";
            EXPECT_TRUE(base::AtomicFile::write(
                record, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(empty.data()), empty.size())));
        } else {
            std::filesystem::remove(record);
        }
        auto intro = KNBaseViewController::make<KNSyncGuideController>();
        navigation = KNNavigationController::create(intro);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
        return intro;
    }
    void finishDeletion() {
        // The removal runs on a worker and answers on the main loop.
        base::DispatchQueue::global().drain();
        settle();
        advanceBy(1);
        settle();
    }

    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KNSyncGuideController> intro;
};

TEST_F(SyncScreensTest, WithoutSyncedDataOnlyTheStartShowsAndTheMarkReplacesPictures) {
    intro = openIntro(false);
    EXPECT_TRUE(intro->syncBtn()->superview());
    EXPECT_FALSE(intro->deleteBtn()->superview());
    writePicture(*window, "sync_intro");
    // The texts scroll above the bar rather than lose their last lines.
    const auto& content = intro->guideView()->content();
    ASSERT_GT(content->contentSize().height, content->bounds().height());
    content->setContentOffset({0, content->contentSize().height - content->bounds().height()});
    window->layoutIfNeeded();
    writePicture(*window, "sync_intro_scrolled");
    for (const bool mark : {false, true}) {
        if (mark) {
            intro->guideView()->bottomView()->markCtl()->eventBtn()->sendActionsForControlEvents(
                ui::ControlEventTouchUpInside);
        }
        intro->syncBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        settle();
        const auto sync = std::dynamic_pointer_cast<KNSyncViewController>(navigation->topViewController());
        ASSERT_TRUE(sync);
        EXPECT_EQ(sync->syncMgr()->needReplaceHeadImg(), mark);
        // Left while its back button was off, it leaves it on.
        sync->navBar()->setBackButtonEnable(false);
        sync->backAction();
        settle();
        EXPECT_TRUE(sync->navBar()->backButtonEnable());
        EXPECT_EQ(navigation->topViewController(), intro);
    }
}

TEST_F(SyncScreensTest, DeletingSyncedDataSaysSoAndTheDeleteButtonFades) {
    struct Case {
        const char* name;
        bool writable;
        bool deleted;
    };
    for (const Case c : {Case{"a book that cannot be written", false, false}, Case{"deleted", true, true}}) {
        SCOPED_TRACE(c.name);
        intro = openIntro(true);
        ASSERT_TRUE(intro->deleteBtn()->superview());
        EXPECT_EQ(intro->deleteBtn()->frame(), gfx::Rect(7, 51, 147, 41));
        device::AddressBook::setAuthorizationStatus(c.writable ? device::AddressBookAuthorization::Authorized
                                                               : device::AddressBookAuthorization::Denied);
        intro->deleteSyncData();
        EXPECT_EQ(intro->progressHD()->labelText(), KNSyncGuideController::kDeletingText);
        EXPECT_GT(intro->progressHD()->alpha(), 0);
        finishDeletion();
        EXPECT_EQ(std::filesystem::exists(KNSyncManager::updatedPersonsFilePath()), !c.deleted);
        EXPECT_EQ(intro->deleteBtn()->alpha(), c.deleted ? 0 : 1);
        if (c.deleted) {
            EXPECT_EQ(intro->progressHD()->labelText(), KNSyncGuideController::kDeletedText);
            EXPECT_EQ(intro->syncBtn()->frame(), gfx::Rect(7, 51, 306, 41)) << "the start alone, centred";
        } else {
            EXPECT_TRUE(testsupport::labelOnScreen(std::string(KNSyncGuideController::kDeleteFailedTitle)));
            testsupport::buttonOnScreen("确定")->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            advanceBy(1);
        }
        settle();
    }
}

// The sync screen: its back button is off while heads download and the book is written; a failure says so in an
// alert and then offers "重新同步" in place of the bar, which brings the bar back and starts from reading.
TEST_F(SyncScreensTest, AFailedSyncOffersToSyncAgain) {
    intro = openIntro(false);
    intro->syncBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    settle();
    // The screen the tap pushed, found under whatever the match of the sync (a request to the server, answered in
    // its own time) has already put over it.
    const auto pushed = navigation->viewControllersOfType<KNSyncViewController>();
    ASSERT_EQ(pushed.size(), 1u);
    const auto& sync = pushed.front();
    auto& manager = *sync->syncMgr();
    const auto& progress = sync->progressView();
    // The sync of the empty book runs to its end first, so that only the steps told below move the bar.
    for (int i = 0; i < 20 && manager.syncState() != KNAddressBookManager::kStateMatched; ++i) {
        advanceBy(0.5);
        settle();
    }
    ASSERT_EQ(manager.syncState(), KNAddressBookManager::kStateMatched);
    struct Step {
        int state;
        bool back;
    };
    for (const Step step : {Step{KNSyncManager::kStateDownloading, false}, Step{KNAddressBookManager::kStateMatching, true}}) {
        sync->syncProgressOfAdressBookManager(manager, step.state, 0.4f, "正在下载头像...", {});
        EXPECT_EQ(sync->navBar()->backButtonEnable(), step.back) << step.state;
        EXPECT_EQ(progress->progressLabel()->text(), "正在下载头像...");
    }
    advanceBy(0.5);
    writePicture(*window, "sync_progress");
    // The bar is filled in the brand's blue up to its progress; the rest is the empty light groove.
    {
        const auto picture = ui::Snapshot::view(*progress, 1);
        const auto& cover = *progress->maskView();
        const auto pixel = [&](double x) {
            const gfx::Point at = cover.superview()->convertPointTo({x, 8.5}, progress.get());
            return picture->bitmap()->pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        };
        const double reached = cover.frame().x();
        ASSERT_NEAR(reached, 0.4 * KNSyncProgressView::kBarWidth, 1);
        const uint32_t filled = pixel(reached / 2);
        EXPECT_GT(filled & 0xff, ((filled >> 16) & 0xff) + 60) << std::hex << filled;
        const uint32_t empty = pixel((reached + KNSyncProgressView::kBarWidth) / 2);
        for (const int shift : {0, 8, 16}) {
            EXPECT_GT((empty >> shift) & 0xff, 200u) << std::hex << empty;
        }
    }

    sync->navBar()->setBackButtonEnable(false);
    sync->syncProgressOfAdressBookManager(manager, KNAddressBookManager::kStateFailed, 0, "同步失败，请重试", {});
    settle();
    ASSERT_TRUE(testsupport::labelOnScreen(std::string(KNSyncViewController::kFailedTitle)));
    EXPECT_FALSE(progress->resyncBtn()->superview()) << "the bar stays until the alert is answered";
    testsupport::buttonOnScreen("确定")->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    settle();
    EXPECT_TRUE(progress->resyncBtn()->superview());
    EXPECT_EQ(progress->resyncBtn()->currentTitle(), "重新同步");
    EXPECT_TRUE(sync->navBar()->backButtonEnable());
    writePicture(*window, "sync_failed");

    progress->resyncBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(progress->resyncBtn()->superview());
    EXPECT_TRUE(progress->progressLabel()->superview());
    EXPECT_NE(manager.syncState(), KNAddressBookManager::kStateFailed) << "started again";
}

} // namespace
