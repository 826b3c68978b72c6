#pragma once
// The address-book match: a declaration of what the upload does, then the upload with the match form of the
// progress view, then a result screen with the reply's "friend_list". The declaration waits for "搜索好友" only
// the first time on a device (while the address-book feature alert is still due); afterwards the upload starts
// at once. A failed upload offers "重新匹配". Subclasses choose the result screen and the way back.
//
// Make a subclass with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"
#include "KNClasses/Floors/FriendsShared/KNMatchDeclareView.h"
#include "KNClasses/Floors/FriendsShared/KNSyncProgressView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <string_view>

class KNBaseMatchAddressBookController : public KNNavigationViewController,
                                         public KNAdressBookMgrDelegate,
                                         public KNSyncProgressViewDelegate {
public:
    static constexpr std::string_view kTitle = "通讯录找好友";
    static constexpr std::string_view kFailedTitle = "通讯录匹配失败，请重试";
    static constexpr std::string_view kMarkerFile = "CheckIfFirstUseAddressBookSearch";
    static constexpr std::string_view kFeatureKey = "watch_addressbook_alert";

    ~KNBaseMatchAddressBookController() override;

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void viewWillDisappear(bool animated) override;
    void handleSwipeRight() override { backToSuperView(); }

    void backAction() { backToSuperView(); }
    // Abandons the upload; the find-people and visitor screens then go back.
    virtual void backToSuperView();
    virtual void navBarRightBtnAction() {}
    void setRightBtnActive(bool active);
    // After this the result screen is never opened.
    void stopSyncProgress() { cancelProgress_ = true; }
    // "搜索好友": the upload, once the address book may be read.
    void searchAction();
    // "重新匹配".
    void reSyncAction();

    void syncProgressOfAdressBookManager(KNAddressBookManager& manager, int state, float progress,
                                         const std::string& description, const KNAddressBookResult& result) override;
    void animateEndForSync() override;
    // The result screen for the reply (nothing after stopSyncProgress).
    virtual void setepToFriendRecommendCtl(const base::Value& reply);

    // The device-wide marker of a declaration once left waiting.
    static std::filesystem::path markerFile();

    const std::shared_ptr<KNMatchDeclareView>& declareView() const { return declareView_; }
    const std::shared_ptr<KNAddressBookManager>& adressBookMgr() const { return adressBookMgr_; }
    const std::shared_ptr<KNSyncProgressView>& progressView() const { return progressView_; }
    const base::Value& resultData() const { return resultData_; }
    bool cancelProgress() const { return cancelProgress_; }

protected:
    // The result for a reply that may be read: the subclass's screen. The base has none to open.
    virtual void showResult(const base::Value& reply) { (void)reply; }
    // In place of the top screen, in one change of the stack.
    void replaceTopWith(std::shared_ptr<ui::ViewController> screen);

private:
    std::shared_ptr<KNMatchDeclareView> declareView_;
    std::shared_ptr<KNAddressBookManager> adressBookMgr_;
    std::shared_ptr<KNSyncProgressView> progressView_;
    bool cancelProgress_ = false;
    base::Value resultData_;
};
