#pragma once
// The address-book sync screens. The intro (KNSyncGuideController, "同步通讯录") explains the sync, lets the
// member choose to replace pictures contacts already have, starts it and removes earlier synced data. The sync
// screen (KNSyncViewController) runs one KNSyncManager, shows its progress, starts the write once the heads
// are in, asks which friends are missing and which members were found, and moves on to the result
// (KNSyncResultViewController: how many contacts were updated). Presented modally from the friends list.
//
// Main thread only.

#include "KNClasses/Friends/KCFriendsRequests.h"
#include "KNClasses/Friends/KNSyncManager.h"
#include "KNClasses/Friends/Shared/KNSyncProgressView.h"
#include "KNClasses/Friends/KNSyncResultViewController.h"

#include "KNClasses/Components/Widgets/KNMarkControl.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string_view>

class KNSyncViewController : public KNNavigationViewController,
                             public KNAdressBookMgrDelegate,
                             public KNSyncProgressViewDelegate {
public:
    static constexpr std::string_view kFailedTitle = "通讯录同步失败，请重试";

    KNSyncViewController();
    ~KNSyncViewController() override;
    // Replace the pictures contacts already have too.
    void initWithUpdateTag(bool replace);
    void loadView() override;
    void viewWillAppear(bool animated) override;

    void syncProgressOfAdressBookManager(KNAddressBookManager& manager, int state, float progress,
                                         const std::string& description, const KNAddressBookResult& result) override;
    void resyncAction();
    void updateAction();
    void backAction();
    void requestDidFinished(const base::Value& reply);
    void requestError();

    const std::shared_ptr<KNSyncManager>& syncMgr() const { return syncMgr_; }
    const std::shared_ptr<KNSyncProgressView>& progressView() const { return progressView_; }

private:
    void pushResult(std::optional<base::Value> result);

    std::shared_ptr<KNSyncManager> syncMgr_;
    std::shared_ptr<KNSyncProgressView> progressView_;
    std::shared_ptr<KCContactAssistRequest> contactInsertRequest_;
    bool resultPushed_ = false;
};

class KNSyncGuideController : public KNNavigationViewController {
public:
    static constexpr std::string_view kReplaceText = "取代通讯录中现有的头像图片";

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void backAction();
    void syncAction();
    void deleteAction();
    // After the member confirmed: the undo on a worker, then the bar without its delete button.
    void deleteSyncData();

    bool isMarked() const { return marked_; }
    void setMarked(bool marked);
    const std::shared_ptr<ui::Button>& syncBtn() const { return syncBtn_; }
    const std::shared_ptr<ui::Button>& deleteBtn() const { return deleteBtn_; }
    const std::shared_ptr<KNMarkControl>& markCtl() const { return markCtl_; }

private:
    // Both buttons while there is synced data, else the start button alone.
    void suiteForSyncData(bool hasData);

    bool marked_ = false;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<KNMarkControl> markCtl_;
    std::shared_ptr<ui::Button> syncBtn_;
    std::shared_ptr<ui::Button> deleteBtn_;
};
