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
#include "KNClasses/Floors/FriendsShared/KNSyncProgressView.h"
#include "KNClasses/Friends/KNSyncResultViewController.h"

#include "KNClasses/Floors/FriendsShared/KNFriendsBottomViews.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"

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
    // The back button works again once the screen is left.
    void viewWillDisappear(bool animated) override;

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

// The intro's content: the picture, what the sync does and the privacy note on a rounded box, scrolling above the
// start bar, laid out for the 3.5-inch screen or, with its own line breaks and sizes, the 4-inch one.
class KNSyncGuideView : public KNView {
public:
    static constexpr std::string_view kIcon = "syncDeclareIcon";
    static constexpr double kBottomHeight = 102;
    // The room the texts take beyond their sizes in the faces this client draws with.
    static constexpr double kOverrun = 26;

    static std::shared_ptr<KNSyncGuideView> create(const gfx::Rect& frame);
    explicit KNSyncGuideView(const gfx::Rect& frame);

    // The texts of a screen size.
    static std::string_view featureText(bool tall);
    static std::string_view privacyText(bool tall);
    const std::shared_ptr<KNSyncStartBottomView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<ui::ScrollView>& content() const { return content_; }
    bool isMarked() const { return bottomView_->markCtl()->isMarked(); }

private:
    void build();

    std::shared_ptr<ui::ScrollView> content_;
    std::shared_ptr<KNSyncStartBottomView> bottomView_;
};

class KNSyncGuideController : public KNNavigationViewController {
public:
    static constexpr std::string_view kDeletingText = "正在删除...";
    static constexpr std::string_view kDeletedText = "删除成功";
    static constexpr std::string_view kDeleteFailedTitle = "删除失败，请重试";

    void loadView() override;
    void backAction();
    void syncAction();
    void deleteAction();
    // After the member confirmed: the undo on a worker, then the bar without its delete button.
    void deleteSyncData();
    void didSuccessDeleteSyncData();
    void didFailDeleteSyncData();

    const std::shared_ptr<KNSyncGuideView>& guideView() const { return guideView_; }
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }
    bool isMarked() const { return guideView_ && guideView_->isMarked(); }
    const ui::ButtonPtr& syncBtn() const { return guideView_->bottomView()->syncBtn(); }
    const ui::ButtonPtr& deleteBtn() const { return guideView_->bottomView()->deleteBtn(); }

private:
    std::shared_ptr<KNSyncGuideView> guideView_;
    std::shared_ptr<ui::HUD> progressHD_;
};
