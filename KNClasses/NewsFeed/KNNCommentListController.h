#pragma once
// The detail screen of one feed: the feed drawn by its cell at the top, a tip row with the like line and the
// comment count, the comments oldest first with a row that loads earlier ones, and the comment bar at the
// bottom. Opened with the item in hand (setFeedItem), or by ids through the route, in which case the item is
// fetched first, asking for a password when it is protected.
//
// Main thread only; the comment model parses on a worker and swaps its rows with the table detached.

#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedShared/KNCommentListModel.h"
#include "KNClasses/Floors/NewsFeedShared/KNNCommentTableItemCell.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedRequest.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNSourceScreen.h"
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNNCommentListController;

// The rows' taps: the feed row's and the comments'. Holds the screen weakly: a tap after it went does nothing.
class KNNCommentListRows final : public NewsFeedTableCellDelegate, public KNNCommentTableItemCellDelegate {
public:
    explicit KNNCommentListRows(std::weak_ptr<KNNCommentListController> screen) : screen_(std::move(screen)) {}
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override;
    bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame) override;
    void commentNameClickAction(const std::shared_ptr<KCUser>& user) override;
    void headerClickAction(const std::shared_ptr<KNNCommentItem>& comment) override;
    void replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment,
                                  KNNCommentTableItemCell& cell) override;

private:
    std::weak_ptr<KNNCommentListController> screen_;
};

// The item's fetch and the comment bar's sends, @-picker and like. Holds the screen weakly.
class KNNCommentListNews final : public KNNGetOneNewsfeedDelegate, public KNMiniPublisherDelegate {
public:
    explicit KNNCommentListNews(std::weak_ptr<KNNCommentListController> screen) : screen_(std::move(screen)) {}
    void didGetOneNewsFeed(const KNNNewsFeedRequest::Answer& answer) override;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;
    void onClickLikeButton(bool liked) override;

private:
    std::weak_ptr<KNNCommentListController> screen_;
};

class KNNCommentListController : public KNNavigationTableViewController,
                                 public KNNavigationViewControllerDelegate,
                                 public KNSourceScreen,
                                 public KNCommentListObserver {
public:
    static constexpr std::string_view kRoute = "KNNCommentListController";
    static constexpr int32_t kCellType = 3;
    static constexpr double kCommentBarHeight = 44;
    static constexpr std::string_view kPasswordText = "请输入密码";
    static constexpr std::string_view kLoadMoreIdentifier = "commentLoadmoreCell";

    static void registerClass();
    // The screen of an item in hand, its feed row shown once the first comments arrive.
    static std::shared_ptr<KNNCommentListController> withItem(const KNNFeedItemPtr& item);
    // The comments of an item without its feed row, the password going with every request.
    static std::shared_ptr<KNNCommentListController> withoutFeed(const KNNFeedItemPtr& item,
                                                                 std::optional<std::string> password);
    // A protected item's refusal codes.
    static bool isPasswordError(int64_t code);

    void initWithParams(const base::Value& params) override;
    std::optional<std::string> shownSourceId() const override;
    void setFeedItem(const KNNFeedItemPtr& item);
    void createModel() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // --- Item fetch
    void beginToGetFeedInfo();
    // The item fetched for the header, or why not: a protected item asks for its password, the server's
    // refusal shows its text in the lock tip, anything else leaves the screen empty.
    void didGetOneNewsFeed(const KNNNewsFeedRequest::Answer& answer);

    // --- Comment model
    void setTableViewDelegate(bool attached) override;
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override { return isLoading_; }

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Taps
    // --- Taps, through the rows' listener
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data);
    void commentNameClickAction(const std::shared_ptr<KCUser>& user);
    void headerClickAction(const std::shared_ptr<KNNCommentItem>& comment);
    void replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment, KNNCommentTableItemCell& cell);

    // --- Comment bar (docked at the bottom, owned by the native plug-in)
    static constexpr int32_t kVoiceStatusKind = 10;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo);
    // The friends chosen in the comment bar's @-picker, kept until the comment is sent.
    bool atFriendFinished(const base::Array& friends, bool dismissed);
    const base::Array& atFriendsInfo() const { return atFriendsInfo_; }
    void onClickLikeButton(bool liked);
    void createCommentMiniPublisher();
    // The plug-in that owns the comment bar, made on first use.
    std::shared_ptr<KNNativePlugIn> getPluginInstance();
    // The bar's parameters for the item: its comment kind and keys, misc, the page flag and the like state.
    base::Dictionary fetchAddCommentParams() const;
    // The comment button of the feed row: the row's own comment kind and keys.
    bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame);
    static base::Dictionary publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame);
    const base::Dictionary& statisticalParams() const { return statisticalParams_; }
    // The comment bar's like: the item and its tip row follow at once.
    void isLikeBackAction(bool liked);

    // --- Share and favourite on the navigation bar
    void setNavRightButtonWithItem(const KNNFeedItemPtr& item);
    void sharebtnClick();
    void favoritebtnClick();
    // The item's ids for sharing: statuses are forwarded under their own keys.
    base::Dictionary fetchShareFeedParams() const;
    // The share editor's dictionary: ids, the forwarding words and the share's statistics.
    base::Dictionary shareInfo() const;
    static void addActionLogWithShareType(int32_t shareType);

    std::string fetchTitle() const;
    const KNNFeedItemPtr& itemBase() const { return itemBase_; }
    std::shared_ptr<KNCommentListModel> commentModel() const;
    std::shared_ptr<KNMiniPublisherView> miniPublisher() const;
    const std::shared_ptr<KNNNewsFeedCell>& feedCell() const { return feedCell_; }
    bool noFeed() const { return noFeed_; }
    bool noComment() const { return noComment_; }
    bool isCollection() const { return isCollection_; }
    void setIsCollection(bool collection) { isCollection_ = collection; }
    int32_t commentType() const { return commentType_; }
    const std::optional<std::string>& password() const { return password_; }
    // A message board lists its entries newest first with a load-more row under them.
    bool isGossip() const { return commentType_ == KNCommentListModel::kGossipKind; }
    const std::optional<ui::IndexPath>& lastIndexPath() const { return lastIndexPath_; }

protected:
    std::shared_ptr<KNNCommentListController> self();
    ui::TableViewCellPtr getCommentCell(ui::TableView& table, int row);
    // The message board of a member: a bare item of that owner, comment kind 8, never a feed row.
    void setBoardOwner(int64_t userId);
    std::optional<ui::IndexPath> lastIndexPath_;

private:
    void bindItem(const KNNFeedItemPtr& item);
    base::Dictionary fetchGetCommentParams() const;
    void showAlertForPWD(const std::string& message, bool forItem);
    void failedToGetFeed(const base::Status& failure);
    void setLockTipEnable(bool enable, const std::string& tip);
    // Rows above the comments.
    int headRows() const;
    bool supportLike() const { return itemBase_ && !itemBase_->gid().empty(); }
    void loadComments(bool more);
    void openUserHome(int64_t userId);
    // Pages have homes of their own.
    void openPersonOrPage(int64_t userId);
    // The taps that leave the screen for a place, a client, a photo, an album, a blog, an advert or a
    // favourite's address; false for a code this does not take.
    bool leaveForAction(KNNFeedActionCode code, const KNNFeedItemPtr& item);
    // Over whatever is shown, animated.
    void turnToPhotoViewController(const KNNFeedPhotoRef& photo, const base::Value& likeInfo);
    void pushAlbum(const KNNFeedPhotoRef& album, std::optional<int64_t> albumId, const base::Value& likeInfo);
    void pushPlacePage(const std::string& url);
    void addNavigationButtons();
    // The listeners, made on first use once the screen is shared.
    const std::shared_ptr<KNNCommentListRows>& rows();
    const std::shared_ptr<KNNCommentListNews>& news();

    KNNFeedItemPtr itemBase_;
    std::shared_ptr<KNNNewsFeedCell> feedCell_;
    std::shared_ptr<KNNNewsFeedRequest> request_;
    std::shared_ptr<KNNativePlugIn> nativePlugIn_;
    base::Dictionary statisticalParams_;
    base::Array atFriendsInfo_;
    base::Dictionary feedInfo_;
    std::optional<std::string> password_;
    int32_t commentType_ = -1;
    int32_t cellTypeInFeedList_ = kCellType;
    bool noFeed_ = true;
    bool isShowFeed_ = false;
    bool noComment_ = false;
    bool isLoading_ = false;
    bool isCollection_ = false;
    bool isFromNotify_ = false;
    bool isSendPassword_ = false;
    std::shared_ptr<KNNCommentListRows> rows_;
    std::shared_ptr<KNNCommentListNews> news_;
};
