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

#include "KNClasses/Components/Heads/KNUserHead.h"
#include "KNClasses/Components/Heads/KVUICover.h"
#include "KNClasses/Components/Table/KVRefreshTableHeaderView.h"
#include "KNClasses/Home/UserHome/KNGridView.h"
#include "KNClasses/NewsFeedModel/Cell/KNNGetMoreTableViewCell.h"
#include "KNClasses/NewsFeedModel/Cell/NewsFeedTableCellDelegate.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedListObserver.h"
#include "KNClasses/Shell/Lists/KNModelDelegate.h"
#include "KNClasses/Shell/Main/KNCatalogHeaderView.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCBaseRequest.h"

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

class KNNNewsFeedListModel;
class KNNUserHomeModel;
class KNNUserAlbumDataSource;
class KNNUserHomeTitle;
class KNNMoreButton;
class KNNMetrixMiniButton;
class KNUserHomeCoverEditor;

class KNNPublicPageHomeViewController : public KNNavigationViewController,
                                        public KNNavigationViewControllerDelegate,
                                        public ui::TableViewDataSource,
                                        public KNModelDelegate,
                                        public KNNNewsFeedListObserver,
                                        public KNGridDataSourceDelegate,
                                        public KNGridViewDelegate,
                                        public KVRefreshTableHeaderDelegate,
                                        public KNNGetMoreTableViewCellDelegate,
                                        public NewsFeedTableCellDelegate,
                                        public KNCatalogHeaderViewDelegate {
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
    static constexpr double kCoverHeight = 246;
    static constexpr double kCollapseOffset = 150;
    static constexpr int kBackScrollTag = 10001;
    static constexpr int kContentScrollTag = 10002;
    static constexpr int kNameBandTag = 10009;
    static constexpr int kNameLabelTag = 10010;
    static constexpr int kHeadTag = 10004;
    static constexpr int kHeadFrameTag = 10014;
    static constexpr int kMoreButtonTag = 1001;
    static constexpr int32_t kClosedPageCode = 20601;
    static constexpr int32_t kFansOnlyCode = 20006;
    static constexpr std::string_view kFollowTitle = "关注";
    static constexpr std::string_view kUnfollowTitle = "取消关注";

    KNNPublicPageHomeViewController();
    ~KNNPublicPageHomeViewController() override;

    static void registerClass();

    // Nothing: the signed-in account's own page.
    void initWithPageId(std::optional<int64_t> pageId);
    // "pid" (a push) or "pageId" (the routes), text or number; none opens page 0.
    void initWithParams(const base::Value& params) override;
    void setIsFromNotify(bool fromNotify) { isFromNotify_ = fromNotify; }

    void loadView() override;
    void viewWillDisappear(bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    // --- Header
    void getUserInfo(bool changePage);
    void setMoreBtnEnabled(bool enabled);
    bool isOwnPage() const;
    int64_t pageId() const { return pageId_; }
    const std::string& pageName() const { return pageName_; }
    bool isFan() const { return isFan_; }
    bool isClose() const { return isClose_; }
    // The titles of the more sheet, in order.
    std::vector<std::string> moreTitles() const;
    void morebtnClick();
    // Follows or unfollows; the more button stays off until the answer.
    void addFriendbtnClick();
    void delFriendbtnClick();

    // --- Sub-pages
    void changePage(int32_t subPageId);
    int32_t requestPageId() const { return requestPageId_; }
    int32_t shownPageId() const { return shownPageId_; }
    bool isContentEmpty() const;
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
    // As a tap on the menu's item.
    void selectExtendIndex(uint32_t index);
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;
    // A failed header or sub-page load (no model for the header).
    void showLoadFailure(const KCError* error);
    const std::optional<std::string>& usererror() const { return usererror_; }

    // --- Table and grid
    void setTableViewDelegate(bool attached) override;
    void finishGetNewsFeedFromCache() override {}
    bool tableViewIsGettingCellHeight() const override { return false; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void startLoadingAction() override;
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override;
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override;
    void gridViewItemSelected(int32_t index, const std::any& data) override;
    size_t listCount() const;
    static double albumGridHeight(int32_t count);

    // --- Scrolling and refresh
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header) override;

    // --- Head touches: the large head picture.
    void touchBeginWithHeaderView(KNCatalogHeaderView& header) override;
    void touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) override;
    void touchCancelWithHeaderView(KNCatalogHeaderView& header) override;

    const std::shared_ptr<ui::ScrollView>& backScrollView() const { return backScrollView_; }
    const std::shared_ptr<ui::ScrollView>& contentScrollView() const { return contentScrollView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    const std::string& headUrl() const { return mainurl_.empty() ? flexurl_ : mainurl_; }
    const std::shared_ptr<KNGridView>& albumGridView() const { return albumGridView_; }
    const std::shared_ptr<KNNMoreButton>& moreBtn() const { return moreBtn_; }
    const ui::ButtonPtr& requestFriendBtn() const { return requestFriendBtn_; }
    const std::shared_ptr<KVRefreshTableHeaderView>& refreshTableHeaderView() const { return refreshHeader_; }

private:
    template <class T> std::shared_ptr<T> self() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
    void buildHeader();
    void applyHeader(const base::Value& reply, bool changePage);
    void updataUserInfo(bool openPage);
    void fillMoreList();
    void loadPageModel(int32_t subPageId);
    void clearExpiredData();
    void addModelViewByPageID();
    void finishRefresh();
    void setContentHeight(double height);
    bool isModelForCurrentPage(const KNModel& model) const;
    bool isTimelinePage(int32_t subPageId) const;
    KNNFeedItemPtr listItem(size_t index) const;
    bool listHasMore() const;
    void changeFan(bool follow);
    void showRequestFriendButton();
    void loadNextPage();

    int64_t pageId_ = 0;
    std::string pageName_;
    bool nameKnown_ = false;
    std::string mainurl_;
    std::string flexurl_;
    bool isFan_ = false;
    std::optional<std::string> usererror_;
    int32_t requestPageId_ = -1;
    int32_t shownPageId_ = 0;
    bool isUserNameEmpty_ = false;
    bool isFromNotify_ = false;
    bool isClose_ = false;
    bool isDragRefreshing_ = false;
    bool pageIsLoading_ = false;
    bool isLoadMoreEnable_ = false;
    bool followInFlight_ = false;
    std::vector<std::pair<std::string, bool>> moreList_; // title, true to follow

    std::shared_ptr<KCBaseRequest> userInfoRequest_;
    std::shared_ptr<KCBaseRequest> fanRequest_;
    std::shared_ptr<ui::ScrollView> backScrollView_;
    std::shared_ptr<ui::ScrollView> contentScrollView_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KVUICover> userCoverView_;
    // Shows the page's cover; changing it is the page account's own (not offered here yet).
    std::shared_ptr<KNUserHomeCoverEditor> coverEditor_;
    std::shared_ptr<KVRefreshTableHeaderView> refreshHeader_;
    ui::ViewPtr nameBand_;
    std::shared_ptr<ui::ImageView> headFrame_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<KNCatalogHeaderView> headTouchView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<KNNMetrixMiniButton> metrixButton_;

    std::shared_ptr<KNNNewsFeedListModel> newsFeedListModel_;
    std::shared_ptr<KNNUserAlbumDataSource> albumModel_;
    std::shared_ptr<KNNUserHomeModel> userHomeModel_;
    std::shared_ptr<KNNUserHomeTitle> userHomeTitle_;
    std::shared_ptr<KNGridView> albumGridView_;
    std::shared_ptr<KNNMoreButton> moreBtn_;
    std::shared_ptr<KNNGetMoreTableViewCell> getMoreButton_;
    std::shared_ptr<KNNGetMoreTableViewCell> noMoreButton_;
    ui::ButtonPtr requestFriendBtn_;
    base::ObserverToken ownInfoObserver_;
};
