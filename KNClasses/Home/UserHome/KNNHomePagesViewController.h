#pragma once
// What a member's home and a public page's home share: an outer scroll view carrying the header (cover, head
// picture, name band) and, under the cover, the content scroll view that shows one sub-page at a time. The
// news feed and the timelines (blogs, statuses, shares, favourites) share one table of feed cells, paged by a
// get-more row; the albums are a two-column grid with a more button under it. Scrolling up collapses the
// header until 96 points of the cover remain, then the sub-page scrolls; pulling the header down loads header
// and sub-page again. A failed load of an empty sub-page shows the state its server code calls for.
//
// Each home names what its menu ids show (`kindOf`) and fills in the sub-pages and failures of its own.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Heads/KVUICover.h"
#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"
#include "KNClasses/Floors/TesselPage/KNTesCommentBarHost.h"
#include "KNClasses/Home/UserHome/KNGridView.h"
#include "KNClasses/Home/UserHome/KNNHomePagesListeners.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class KCError;
class KNModel;
class KNNNewsFeedListModel;
class KNNUserHomeModel;
class KNNUserAlbumDataSource;
class KNNUserHomeTitle;
class KNNMoreButton;
class KNNMetrixMiniButton;

class KNNHomePagesViewController : public KNNavigationViewController,
                                   public KNNavigationViewControllerDelegate,
                                   public KNTesCommentBarHost,
                                   public KNCoverEditingHost {
public:
    // What a sub-page shows, whatever its menu id.
    enum class SubPage { Other, Visitors, FeedList, Profile, Albums, Blogs, Statuses, Shares, Favourites, Board };
    static bool isTimeline(SubPage kind) { return kind >= SubPage::Blogs && kind <= SubPage::Favourites; }
    // The word of a sub-page in its title row.
    static std::string_view pageWord(SubPage kind);

    static constexpr double kCoverHeight = 246;
    static constexpr double kNameBlockTop = 200;
    static constexpr double kNameBlockHeight = 46;
    // What stays of the cover once the header collapsed.
    static constexpr double kCollapsedCover = 96;
    static constexpr int kBackScrollTag = 10001;
    static constexpr int kContentScrollTag = 10002;
    static constexpr int kHeadTag = 10004;
    static constexpr int kNameBandTag = 10009;
    static constexpr int kNameLabelTag = 10010;
    static constexpr int kHeadFrameTag = 10014;
    static constexpr int kMoreButtonTag = 1001;
    static constexpr double kAlbumTitleHeight = 27;

    ~KNNHomePagesViewController() override;

    virtual SubPage kindOf(int32_t subPageId) const = 0;
    // The header's summary; changePage: the reply also opens the asked sub-page.
    virtual void getUserInfo(bool changePage) = 0;
    virtual bool isOwnHome() const = 0;

    // --- Sub-pages
    void changePage(int32_t subPageId);
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
    // As a tap on the menu's item.
    void selectExtendIndex(uint32_t index);
    // Before another sub-page loads: the shown one's rows and views go.
    void clearExpiredData();
    int32_t requestPageId() const { return requestPageId_; }
    int32_t shownPageId() const { return shownPageId_; }
    // Whether the asked sub-page shows nothing.
    virtual bool isContentEmpty() const;
    virtual bool isModelForCurrentPage(const KNModel& model) const;
    // "<owner>的<word>": the title of a sub-page's title row.
    std::string pageTitle(int32_t subPageId) const;
    static int32_t albumGridHeight(int32_t count);

    // --- What the sub-pages' models tell, through the home's listener
    void modelDidStartLoad(KNModel& model);
    void modelDidFinishLoad(KNModel& model);
    void modelDidFailLoadWithError(KNModel& model, const KCError& error);
    void modelDidCancelLoad(KNModel& model);
    // A failed header or sub-page load (no model for the header).
    void showLoadFailure(const KCError* error);
    // Set after a failed load of an empty sub-page: the server's code, or "0" without one.
    const std::optional<std::string>& usererror() const { return usererror_; }

    // --- The table of the news feed and the timelines
    // The table's data source is the rows listener, which asks these.
    virtual void setTableViewDelegate(bool attached);
    virtual int numberOfRowsInSection(ui::TableView& tableView, int section);
    virtual ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath);
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void didEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                              const ui::IndexPath& indexPath) override;
    // The entries of the shown list.
    size_t listCount() const;
    KNNFeedItemPtr listItem(size_t index) const;
    bool listHasMore() const;
    void startLoadingAction();
    // The next page of the shown list, when it has one and nothing loads.
    void loadNextPage();

    // --- Scrolling and refresh
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    // The outer view's offset at which the header is collapsed.
    double lockOffset() const;
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header);
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header);
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header);
    bool isDragRefreshing() const { return isDragRefreshing_; }

    // --- Head touches: shaded while pressed; lifted inside, the home's own answer.
    void touchBeginWithHeaderView(KNCatalogHeaderView& header);
    void touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside);
    void touchCancelWithHeaderView(KNCatalogHeaderView& header);

    // --- The album and visitor grids: each home makes its cells and answers their taps.
    virtual ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) = 0;
    virtual void gridViewItemSelected(int32_t index, const std::any& data) = 0;

    void changeSkinAction(KCResManager& manager) override;
    // While shown, a voice that starts playing counts its play.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Cell actions
    // One row of a home's table of comment kinds: the feed types it covers and the bar's target for them.
    struct CommentKind {
        std::initializer_list<int32_t> types;
        KNNCommentTarget target;
    };
    // The target of the table's row of the type; a type no row lists is commented on as a blog.
    static KNNCommentTarget commentTargetOf(int32_t type, std::span<const CommentKind> kinds);
    // --- What the feed cells report, through the cells listener
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data);
    bool newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data);
    // A tapped photo where the home zooms it itself; false leaves it to the cell.
    virtual bool popupPhotoView(const std::shared_ptr<ui::View>&, const gfx::Rect&, const KNNFeedItemPtr&) {
        return false;
    }
    // The address of a feed's place page; nothing for a kind without one, a feed without a place or no host.
    static std::optional<std::string> placeAddress(const KNNNewsFeedItemBase& item);
    // Takes the feed out of the shown list at once and queues its delete.
    void deleteFeed(const KNNFeedItemPtr& item);
    // A mention opens its member's home or page; a link a group (a bare number) or the page the server names.
    bool attributedLabelAtAction(const std::shared_ptr<KCUser>& user);
    bool attributedLabelLinkAction(const std::string& linkUrl);
    void openUrlLink(const std::string& url);
    // A voice of the shown list started playing ({"ownerId", "url", "audioId", "userId", "sourcetype"}).
    void increasePlayCount(const base::Value& info);
    // The home of the person (or page) a cell names, pushed.
    virtual void openPerson(int64_t userId, const std::string& name, const std::string& headUrl) = 0;

    // --- The comment bar over a row
    // The home's plug-in, made on first use; it carries the comment bar and tells the home of sends.
    std::shared_ptr<KNNativePlugIn> getPluginInstance();
    const std::shared_ptr<KNNativePlugIn>& plugin() const { return plugin_; }
    std::shared_ptr<ui::TableView> commentBarTable() const override { return tableView_; }
    // The friends picked in the bar's @-picker, recorded with the next send.
    bool atFriendFinished(const base::Array& friends, bool dismissed);
    // The comment button (code 4) opens the bar over the cell.
    bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame);
    // A sent comment shows at once under its row as the newest of the row's summary.
    virtual void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo);

    // --- Views
    const std::shared_ptr<ui::ScrollView>& backScrollView() const { return backScrollView_; }
    const std::shared_ptr<ui::ScrollView>& contentScrollView() const { return contentScrollView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KVUICover>& userCoverView() const { return userCoverView_; }
    const std::shared_ptr<KNUserHomeCoverEditor>& coverEditor() const { return coverEditor_; }
    // The cover: its height after a display lays the header out again (at least 96 points); its editor takes
    // the whole screen while it is open.
    void coverDidUpdate(float offset) override;
    void layoutSubviews(const gfx::Rect& coverFrame) override;
    void coverEditingChanged(bool editing) override;
    const std::shared_ptr<KVRefreshTableHeaderView>& refreshTableHeaderView() const { return refreshHeader_; }
    const ui::ViewPtr& nameBlock() const { return nameBlock_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    const std::shared_ptr<KNCatalogHeaderView>& headTouchView() const { return headTouchView_; }
    // The name band's QR button: the owner's card.
    const std::shared_ptr<KNNMetrixMiniButton>& metrixButton() const { return metrixButton_; }
    const std::shared_ptr<KNGridView>& albumGridView() const { return albumGridView_; }
    const std::shared_ptr<KNNUserHomeTitle>& userHomeTitle() const { return userHomeTitle_; }
    const std::shared_ptr<KNNMoreButton>& moreBtn() const { return moreBtn_; }
    const ui::ButtonPtr& requestFriendBtn() const { return requestFriendBtn_; }
    const std::shared_ptr<KNNGetMoreTableViewCell>& getMoreButton() const { return getMoreButton_; }
    const std::shared_ptr<KNNUserHomeModel>& userHomeModel() const { return userHomeModel_; }
    const std::shared_ptr<KNNNewsFeedListModel>& newsFeedListModel() const { return newsFeedListModel_; }

protected:
    KNNHomePagesViewController() = default;
    template <class T> std::shared_ptr<T> self() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
    // The listeners that other objects call, made on first use (the home must be shared by then).
    KNNHomeListeners& listeners();

    // --- What each home fills in
    // The owner word of title rows: "我" on the own home.
    virtual std::string ownerWord() const = 0;
    // The name and head picture the timeline entries are shown with.
    virtual std::pair<std::string, std::string> timelineOwner() const = 0;
    // Before a sub-page's model loads.
    virtual void willLoadPage(int32_t) {}
    // A sub-page the shared ones do not cover (visitors, profile, message board).
    virtual void loadOtherPage(int32_t) {}
    virtual void clearOtherRows(SubPage) {}
    // After a sub-page's model answered, whichever page it was.
    virtual void pageModelAnswered() = 0;
    virtual std::string emptyText(int32_t subPageId) const = 0;
    // The overlay of a failed load of an empty sub-page where the home has its own (code is the server's,
    // nothing for a failure without); false leaves it to the shared states.
    virtual bool showFailureCode(std::optional<int64_t> code, const KCError* error) = 0;
    virtual void addModelViewByPageID() = 0;
    virtual void headTapped() {}
    // The editor (and reader) of the header's cover.
    virtual std::shared_ptr<KNUserHomeCoverEditor> makeCoverEditor();

    // Whether the shown sub-page's table starts with a title row.
    virtual bool hasTitleRow(SubPage kind) const { return isTimeline(kind); }
    virtual void enableMoreButton(bool enabled);
    // The view over the shown timeline, if any.
    virtual ui::ViewPtr timelineHeaderView() { return nullptr; }
    // The source of a shared entry, where the home has its own rules; false leaves it to the shared ones.
    virtual bool openSourceOwner(const KNNNewsFeedItemBase&) { return false; }
    // Before the comment list of an entry opens.
    virtual void willOpenComments(KNNNewsFeedItemBase&) {}
    // Share (option 0) or collect (1) a row; the page home has its own parameters.
    virtual void turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t option);
    // The action-log "misc" a comment or share of a status, photo or shared photo carries; none for others.
    static std::optional<std::string> feedMisc(const KNNNewsFeedItemBase& item);
    // Where an album tap leads; a home with rules of its own (a page shares as itself) answers them.
    virtual std::optional<KNNFeedActionTargets::Album> albumTarget(const KNNNewsFeedItemBase& item) const;
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    // The comment bar's parameters for a row of this home in the cell's frame.
    virtual base::Dictionary commentParams(const KNNNewsFeedItemBase& item, const gfx::Rect& frame) const = 0;
    void showSentComment(const base::Dictionary& info, const base::Dictionary& userInfo);

    // --- Pieces for the homes
    // The scroll views, the table and the header (cover, refresh header, name band, head frame and picture).
    void buildPages(bool ownHead);
    // The feed list, albums and timelines; anything else goes to loadOtherPage.
    void loadPageModel(int32_t subPageId);
    void finishRefresh();
    void setContentHeight(double height);
    void putInContent(const ui::ViewPtr& view);
    void moveOverlayTo(double top);
    // The shown list in the table; the content height it takes.
    double layoutTimeline();
    // The album grid under its title bar, and the more button while albums are left; the content height.
    double layoutAlbums(double width);
    // The wide button that answers a fan-only or friends-only failure, the closed state `gap` points below it.
    void showRequestButton(const std::string& title, double gap, std::function<void()> action);
    void clearListRows();

    int64_t ownerId_ = 0;
    int32_t requestPageId_ = 0;
    int32_t shownPageId_ = 0;
    bool nameKnown_ = false;
    bool isUserNameEmpty_ = false;
    bool pageIsLoading_ = false;
    bool isLoadMoreEnable_ = false;
    bool isDragRefreshing_ = false;
    std::optional<std::string> usererror_;
    std::shared_ptr<KCBaseRequest> userInfoRequest_;

    std::shared_ptr<ui::ScrollView> backScrollView_;
    std::shared_ptr<ui::ScrollView> contentScrollView_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KVUICover> userCoverView_;
    std::shared_ptr<KNUserHomeCoverEditor> coverEditor_;
    // Where the back scroll stands while no cover editor is open.
    double backScrollTop_ = 44;
    std::shared_ptr<KVRefreshTableHeaderView> refreshHeader_;
    ui::ViewPtr nameBlock_;
    std::shared_ptr<ui::ImageView> headFrame_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<KNCatalogHeaderView> headTouchView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<KNNMetrixMiniButton> metrixButton_;

    std::shared_ptr<KNNNewsFeedListModel> newsFeedListModel_;
    std::shared_ptr<KNNUserAlbumDataSource> albumModel_;
    std::shared_ptr<KNNUserHomeModel> userHomeModel_;
    std::shared_ptr<KNGridView> albumGridView_;
    std::shared_ptr<KNNUserHomeTitle> userHomeTitle_;
    std::shared_ptr<KNNMoreButton> moreBtn_;
    ui::ButtonPtr requestFriendBtn_;
    std::shared_ptr<KNNGetMoreTableViewCell> getMoreButton_;
    std::shared_ptr<KNNGetMoreTableViewCell> noMoreButton_;

    std::shared_ptr<KNNativePlugIn> plugin_;
    base::ObserverToken playObserver_;
    std::shared_ptr<KCBaseRequest> linkRequest_;
    base::Dictionary statisticalParams_;
    base::Array atFriendsInfo_;
    std::unique_ptr<KNNHomeListeners> listeners_;
};
