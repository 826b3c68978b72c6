#pragma once
// The older home of a member: a native header (cover, head photo, name strip) above a hybrid page that shows
// the sub-page chosen from the title's menu, whose items and page addresses come from the server key-values
// (the own page's set and another member's, the second item at first). Scrolling up collapses the header
// until 96 points of the cover remain, then the page scrolls. The bar offers chat and the more sheet on
// another member's page (friendship and special focus), and on the own page the quick publishing entries
// with the button of the chosen sub-page. The own cover is changed with the native home's cover engine, kept
// under the member's own defaults key.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Heads/KVUICover.h"
#include "KNClasses/Floors/Location/KNPoiList.h"
#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"
#include "KNClasses/Floors/Shell/KSModalViewStack.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNHomeListener.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KNUserHomeViewController;

// The page home's asides: the check-in's place list, the publisher over the home and the head picture's touches.
class KNUserHomeAsides final : public KNPoiListDelegate,
                               public KSModelViewDelegate,
                               public KNCatalogHeaderViewDelegate,
                               public KNNHomeListener<KNUserHomeViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    void didSlectedPoiItem(const base::Value& place) override;
    void touchBeginWithHeaderView(KNCatalogHeaderView& header) override;
    void touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) override;
    void touchCancelWithHeaderView(KNCatalogHeaderView& header) override;
};


class KNUserHomeViewController : public KNTesViewController,
                                 public KNNavigationViewControllerDelegate,
                                 public KNPickPhotoHelperDelegate {
public:
    static constexpr std::string_view kClassName = "KNUserHomeViewController";
    static constexpr std::string_view kInitWithUserInfo = "initWithUserInfo:";
    static constexpr double kCoverHeight = 246;
    static constexpr double kCollapsedCover = 96;
    static constexpr int kMoreButtonTag = 1001;
    // What the next picked photo is for.
    static constexpr int32_t kPhotoToPublish = 1;
    static constexpr int32_t kHeadPhoto = 3;
    // A page address the page's own scripts use to talk to the page; never loaded.
    static constexpr std::string_view kScrollScheme = "scrool=";

    KNUserHomeViewController();
    ~KNUserHomeViewController() override;
    // Known to the screen registry by its class name, for the pages that name it, with initWithUserInfo: taking
    // {"id", "name"}.
    static void registerClass();

    // initWithUserInfo: the member of the id (the signed-in member without one), with the name shown until
    // the profile summary arrives.
    void initWithUserId(std::optional<int64_t> userId, std::string userName = {});
    // Always the own page.
    void initWithParams(const base::Value& params) override;

    int64_t userId() const { return userId_; }
    bool isOwnPage() const;

    void loadView() override;
    void viewDidLoad() override;

    // The profile summary ("profile/getInfo"); a failure changes nothing.
    virtual void getUserInfo();
    // The page address of the menu item: its action with the web host and the member's id.
    std::optional<std::string> pageURLForIndex(uint32_t index) const;
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
    void navigationBar(KNNavigationBar& bar, bool didClickExpand) override;
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;

    // --- Bar and more sheet
    enum class Action { AddFriend, RemoveFriend, AddSpecial, RemoveSpecial, Status, Photo, CheckIn, Blog };
    using MoreList = std::vector<std::pair<std::string, Action>>;
    const MoreList& moreList() const { return moreList_; }
    void morebtnClick();
    void run(Action action);
    // A chat with the member.
    void sxbtnClick();
    // The own head photo's sheet: a picture from the camera or the library becomes the new head photo, shown
    // at once.
    void changeUserPic();
    // Another member's head photo, large.
    virtual void largeHeadView();
    // The sheet of the camera (when there is one) and the library; the picture opens the photo publisher.
    void photobtnClick();
    // The place list; a chosen place opens the check-in publisher in its stead.
    void localebtnClick();
    void didSlectedPoiItem(const base::Value& place);
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override;
    void pickPhotoCanceled() override {}
    const std::shared_ptr<KVActionSheet>& headSheet() const { return headSheet_; }
    const std::shared_ptr<KVActionSheet>& photoSheet() const { return photoSheet_; }
    int32_t photoType() const { return photoType_; }
    // The head photo's touch layer: a shade while the finger is down; lifted inside, the own head's sheet or
    // another member's head large.
    void touchBeginWithHeaderView(KNCatalogHeaderView& header);
    void touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside);
    void touchCancelWithHeaderView(KNCatalogHeaderView& header);
    const std::shared_ptr<KNCatalogHeaderView>& headTouchView() const { return headTouchView_; }

    // --- Scrolling
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    double lockOffset() const;

    const std::shared_ptr<ui::ScrollView>& backScrollView() const { return backScrollView_; }
    const std::shared_ptr<KVUICover>& userCoverView() const { return userCoverView_; }
    const std::shared_ptr<KNUserHomeCoverEditor>& coverEditor() const { return coverEditor_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }

protected:
    // What the public page and mini-site home changes of this home.
    virtual void buildBarButtons(std::optional<int32_t> itemId);
    virtual int32_t menuCode() const { return isOwnPage() ? 60002 : 60003; }
    // The menu's first item; a menu of one item has only the first.
    virtual uint32_t firstMenuIndex() const { return 1; }
    // The first page shown: the first item's.
    virtual std::optional<std::string> firstPageURL() const { return pageURLForIndex(currentExtendItemIndex()); }
    // The host and the id the menu's page addresses are filled with.
    virtual std::optional<std::string> pageHost() const;
    virtual std::string pageIdText() const { return std::to_string(userId_); }
    // How far the page scrolls before the header collapses.
    virtual double webCollapseOffset() const { return 5; }
    virtual KNCoverWire coverWire() const;
    // The name in the strip, as far as it allows.
    void showName(const std::string& name);

    int64_t userId_ = 0;
    std::string userName_;
    std::shared_ptr<ui::ScrollView> backScrollView_;
    std::shared_ptr<KVUICover> userCoverView_;
    std::shared_ptr<KNUserHomeCoverEditor> coverEditor_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> nameLabel_;

private:
    void buildHeader();
    void applyProfile(const base::Value& reply);
    void changeRelation(Action action);
    const std::shared_ptr<KNUserHomeAsides>& asides();

    bool isFriend_ = false;
    bool isFocusFriend_ = false;
    std::shared_ptr<KCBaseRequest> userInfoRequest_;
    base::ObserverToken userInfoObserver_;
    MoreList moreList_;
    std::shared_ptr<KNPickPhotoHelper> photoHelper_;
    std::shared_ptr<KVActionSheet> headSheet_;
    std::shared_ptr<KVActionSheet> photoSheet_;
    std::shared_ptr<KNCatalogHeaderView> headTouchView_;
    int32_t photoType_ = 0;
    // The place list, the publisher over the home and the head's touch layer call it.
    std::shared_ptr<KNUserHomeAsides> asides_;
};
