#pragma once
// The native home of one public page: a header (cover, head picture, name band with the QR button) from
// "page/getInfo", a title menu (server key-value 60004) that switches the page's sub-pages (400 news feed,
// 401 profile, 402 albums, 403 blogs, 404 statuses, 405 shares, 406 message board), one table or grid for the
// sub-page shown, and a more sheet that follows or unfollows the page. The header collapses to 150 points
// before the sub-page scrolls; a pull over the cover loads header and sub-page again. A failed load of an
// empty sub-page shows the overlay its server code calls for: a closed page (20601) its own text with the bar's
// buttons off for good, a fan-only page (20006) the closed state under a 关注 button on its profile, 104, 200
// and 10202 the closed state, anything else the error state.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedPhotoPopup.h"
#include "KNClasses/Floors/NewsFeedShared/KNCommentListModel.h"
#include "KNClasses/Floors/NewsFeedShared/KNNCommentTableItemCell.h"
#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"
#include "KNClasses/Home/UserHome/KNNPublicPageCoverEditor.h"
#include "KNClasses/Home/UserHome/KNNPublicPageProfile.h"

#include "KCCommon/KCBaseRequest.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KNNPublicPageHomeViewController : public KNNHomePagesViewController,
                                        public KNNProfileViewDelegate,
                                        public KNNCommentTableItemCellDelegate {
public:
    static constexpr std::string_view kClassName = "KNNPublicPageHomeViewController";
    static constexpr int32_t kMenuCode = 60004;
    static constexpr int32_t kNewsFeedPage = 400;
    static constexpr int32_t kProfilePage = 401;
    static constexpr int32_t kAlbumsPage = 402;
    static constexpr int32_t kBlogsPage = 403;
    static constexpr int32_t kStatusesPage = 404;
    static constexpr int32_t kSharesPage = 405;
    static constexpr int32_t kBoardPage = 406;
    static constexpr double kCollapseOffset = kCoverHeight - kCollapsedCover;
    static constexpr int32_t kClosedPageCode = 20601;
    static constexpr int32_t kFansOnlyCode = 20006;
    static constexpr std::string_view kSchoolNameChanged = "notificationSchoolNameChanged";
    static constexpr std::string_view kFollowTitle = "关注";
    static constexpr std::string_view kUnfollowTitle = "取消关注";
    // The view tag of the follow progress message, which the answer takes away.
    static constexpr int kProgressTag = 12345;
    static constexpr std::string_view kBoardLoadMoreIdentifier = "gossipLoadmoreCell";
    static constexpr std::string_view kBoardCellIdentifier = "gossipCell";
    static constexpr std::string_view kFollowRowIdentifier = "requestFriendBtn";
    static constexpr double kFollowRowHeight = 67;
    // With the page's group under the buttons.
    static constexpr double kGroupFollowRowHeight = 167;

    KNNPublicPageHomeViewController();
    ~KNNPublicPageHomeViewController() override;

    static void registerClass();

    // Nothing: the signed-in account's own page.
    void initWithPageId(std::optional<int64_t> pageId);
    // "pid" (a push) or "pageId" (the routes), text or number; none opens page 0.
    void initWithParams(const base::Value& params) override;
    // A hybrid page's action whose path names the page ("pageId"); nothing without one.
    static std::shared_ptr<KNNPublicPageHomeViewController> initWithURLAction(const TesselURLAction& action);
    void setIsFromNotify(bool fromNotify) { isFromNotify_ = fromNotify; }

    void loadView() override;
    // Back from the photo viewer the zoomed photo shrinks into its place.
    void viewWillAppear(bool animated) override;
    void changeSkinAction(KCResManager& manager) override;
    SubPage kindOf(int32_t subPageId) const override;

    // --- Header
    void getUserInfo(bool changePage) override;
    void setMoreBtnEnabled(bool enabled) { enableMoreButton(enabled); }
    bool isOwnHome() const override { return isOwnPage(); }
    bool isOwnPage() const;
    int64_t pageId() const { return ownerId_; }
    const std::string& pageName() const { return pageName_; }
    bool isFan() const { return isFan_; }
    bool isClose() const { return isClose_; }
    // The titles of the more sheet, in order.
    std::vector<std::string> moreTitles() const;
    void morebtnClick();
    // Follows or unfollows; the more button stays off until the answer.
    void addFriendbtnClick();
    void delFriendbtnClick();
    // The message button: a fan writes on the board in the publisher, anyone else is told why not.
    void gossipbtnClick();
    // The page's first group, shown under the follow row's buttons once the server named it.
    const KNGroupItemPtr& pageGroupItem() const { return pageGroupItem_; }
    // The join request of the page's group.
    void didPageGroupButtonClicked();
    // The news feed of another's page starts with the follow and message buttons.
    bool hasFollowRow() const;
    const ui::ButtonPtr& followButton() const { return followButton_; }
    const ui::ButtonPtr& gossipButton() const { return gossipButton_; }
    const std::string& headUrl() const { return mainurl_.empty() ? flexurl_ : mainurl_; }

    // --- Cover: the own page's cover opens its editor
    const std::shared_ptr<KNUserHomeCoverEditor>& pageCoverEditor() const { return coverEditor_; }
    // A picture placed lower than the cover's top takes that much off the header (d cut to whole points).
    void coverDidUpdate(float offset) override;

    // --- Photos: a tapped feed photo zooms to the full screen, then the photo viewer opens over everything
    bool popupPhotoView(const std::shared_ptr<ui::View>& imageView, const gfx::Rect& fromFrame,
                        const KNNFeedItemPtr& data) override;
    // The photo of a feed row as the viewer takes it; the page shares its favourites.
    KNNFeedPhotoRef popupPhotoRef(const KNNNewsFeedItemBase& item) const;
    const std::shared_ptr<KNNFeedPhotoPopup>& photoPopup() const { return photoPopup_; }
    // An album tap: the page stands as the sharer of shared photos and albums and of its favourites.
    std::optional<KNNFeedActionTargets::Album> albumTarget(const KNNNewsFeedItemBase& item) const override;
    // A page's profile shows no relation buttons.
    void nativeProfileViewButtonClicked(KNNProfileModel&, int32_t) override {}
    // The page's friends list of the kind (1 friends, 2 shared friends), titled with the page's name.
    void nativeProfileViewFriendsItemClicked(KNNProfileView& view, int32_t kind) override;

    // --- Sub-pages
    bool isContentEmpty() const override;
    bool isModelForCurrentPage(const KNModel& model) const override;
    const std::shared_ptr<KNNPublicPageProfileView>& profileView() const { return profileView_; }

    // --- Publishing
    // The comment bar's parameters for a row of the page (pageId) in the cell's frame.
    static base::Dictionary publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame, int64_t pageId);

    // --- Sharing and collecting, through the page's plug-in
    void turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t option) override;
    // The publisher's parameters: the page owns the row, the start text quotes the sharer's comment.
    base::Dictionary shareParams(const KNNNewsFeedItemBase& item, int32_t option) const;

    // --- The message board
    const std::shared_ptr<KNCommentListModel>& gossipListModel() const { return gossipListModel_; }
    base::Value fetchGetCommentParams() const;
    // A reply's parameters to the entry's writer; empty without an entry.
    base::Dictionary fetchAddCommentParamsWithItem(const KNNCommentItem* comment) const;
    void setTableViewDelegate(bool attached) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    // A writer's name or head opens their home (a page's for a page id).
    void commentNameClickAction(const std::shared_ptr<KCUser>& user) override;
    void headerClickAction(const std::shared_ptr<KNNCommentItem>& comment) override;
    // A fan (or the page itself) replies to the entry in the comment bar over its row.
    void replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment,
                                  KNNCommentTableItemCell& cell) override;
    // A sent message shows at once at the top of the board.
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    // Another member's or page's home, pushed.
    void openPerson(int64_t userId, const std::string& name, const std::string& headUrl) override;
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override;
    void gridViewItemSelected(int32_t index, const std::any& data) override;

protected:
    std::string ownerWord() const override;
    std::pair<std::string, std::string> timelineOwner() const override { return {pageName_, mainurl_}; }
    void willLoadPage(int32_t subPageId) override;
    void loadOtherPage(int32_t subPageId) override;
    void clearOtherRows(SubPage kind) override;
    void pageModelAnswered() override;
    std::string emptyText(int32_t subPageId) const override;
    bool showFailureCode(std::optional<int64_t> code, const KCError* error) override;
    void addModelViewByPageID() override;
    void headTapped() override;
    std::shared_ptr<KNUserHomeCoverEditor> makeCoverEditor() override;
    void enableMoreButton(bool enabled) override;
    bool openSourceOwner(const KNNNewsFeedItemBase& item) override;
    base::Dictionary commentParams(const KNNNewsFeedItemBase& item, const gfx::Rect& frame) const override {
        return publishParams(item, frame, ownerId_);
    }
    // The page owns what it shows: the comment list sees the page as the entry's author.
    void willOpenComments(KNNNewsFeedItemBase& item) override;

private:
    void applyHeader(const base::Value& reply, bool changePage);
    void updataUserInfo(bool openPage);
    void fillMoreList();
    void changeFan(bool follow);
    // Tells a member who may not write on the board why; false when they may.
    bool refuseBoardWriting();
    ui::TableViewCellPtr followRowCell(ui::TableView& tableView);
    void getPageGroups();
    void loadMoreBoard();

    std::string pageName_;
    std::string mainurl_;
    std::string flexurl_;
    bool isFan_ = false;
    bool isFromNotify_ = false;
    bool isClose_ = false;
    bool followInFlight_ = false;
    // Where the outer scroll view stood before the cover editor took the whole view.
    std::vector<std::pair<std::string, bool>> moreList_; // title, true to follow

    std::shared_ptr<KCBaseRequest> fanRequest_;
    std::shared_ptr<KNNPublicPageProfileModel> profileModel_;
    std::shared_ptr<KNNPublicPageProfileView> profileView_;
    std::shared_ptr<KNCommentListModel> gossipListModel_;
    KNGroupItemPtr pageGroupItem_;
    ui::ButtonPtr followButton_;
    ui::ButtonPtr gossipButton_;
    base::ObserverToken ownInfoObserver_;
    std::shared_ptr<KNNFeedPhotoPopup> photoPopup_ = KNNFeedPhotoPopup::create();
};
