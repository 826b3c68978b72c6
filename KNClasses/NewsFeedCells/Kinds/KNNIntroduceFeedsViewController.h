#pragma once
// The recommended feeds screen: the hot photos of one recommendation card listed as photo feed rows under the
// card's title. The rows are built once from the card and never loaded from the server. Taps in the rows open
// homes, photos, albums, places, comment lists, blogs and links; share, collect and comment go through the
// screen's native plug-in, and a sent comment shows in its row at once.
//
// Opened from the hot-photos card's last page with the card item in hand (withCardItem). Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListObserver.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNNativePlugIn;
class KNNSocialGraphicFeedItem;
class KNNPhotoFeedItem;
class KCUser;

class KNNIntroduceFeedsViewController : public KNNavigationTableViewController,
                                        public NewsFeedTableCellDelegate,
                                        public KNNNewsFeedListObserver,
                                        public KNMiniPublisherDelegate {
public:
    static constexpr std::string_view kClassName = "KNNIntroduceFeedsViewController";
    static constexpr int32_t kCellType = 4;
    static constexpr int32_t kListType = 100;
    static constexpr int32_t kHotPhotosCard = 1213;
    static constexpr std::string_view kEmptyText = "暂无推荐新鲜事";
    static constexpr std::string_view kBackgroundColorKey = "38aFriendListBackgroundColor";
    static constexpr std::string_view kMoreOperationsTitle = "更多操作";

    // A screen of the card's hot photos; the opener passes itself as `opener` (kept, never read).
    static std::shared_ptr<KNNIntroduceFeedsViewController> withCardItem(const KNNFeedItemPtr& card,
                                                                         std::weak_ptr<void> opener = {});
    // The rows of a hot-photos card, in record order; nothing for another card or no records.
    static std::optional<std::vector<std::shared_ptr<KNNPhotoFeedItem>>>
    takeOutDataFromPhotoItems(const std::shared_ptr<KNNSocialGraphicFeedItem>& card);

    // A new plug-in list; paging and pull-to-refresh off; a card item gives the title and the rows.
    void refreshWithCardItem(const KNNFeedItemPtr& card);
    void createModel() override;
    // The rows come from the card alone.
    void load(bool more) override { (void)more; }

    void loadView() override;
    void viewDidLoad() override;
    // The rows on screen load their pictures once the screen rests, as after a scroll.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;
    void setOverlayStatus(int32_t status) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    // The screen's plug-in, made on first use.
    std::shared_ptr<KNNativePlugIn> getPluginInstance();
    const std::shared_ptr<KNNativePlugIn>& plugin() const { return plugin_; }

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                              const ui::IndexPath& indexPath) override;

    // --- List model
    void setTableViewDelegate(bool attached) override;
    void finishGetNewsFeedFromCache() override {}
    bool tableViewIsGettingCellHeight() const override { return false; }
    void setpanGestureType(int32_t type);

    // --- Cell actions and navigation
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override;
    bool newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) override;
    bool attributedLabelAtAction(const std::shared_ptr<KCUser>& user) override;
    bool attributedLabelLinkAction(const std::string& linkUrl) override;
    void openUrlLink(const std::string& url);
    void turnToUserHomeViewControllerWithUserInfo(const KCUser& user);
    void turnToPageHomeViewControllerWithPageId(const std::string& pageId);
    void turnToCommentListControllerWithItem(const KNNFeedItemPtr& item);
    void turnToPoiBaseViewControllerWithUrl(const std::string& url);
    // The photo viewer over everything; other feed pages open it the same way.
    static void turnToPhotoViewController(int64_t uid, int64_t pid, std::optional<int64_t> shareId,
                                          std::optional<int64_t> shareUid);
    void turnToAlbumViewControllerWithAid(int64_t uid, int64_t aid, std::optional<int64_t> shareId,
                                          std::optional<int64_t> shareUid);
    void turnToAlbumViewControllerWithPid(int64_t uid, int64_t pid, int64_t shareId, int64_t shareUid);

    // --- Share, collect and comment
    // Option 0 shares, 1 collects.
    void turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t optionType);
    bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame) override;
    static base::Dictionary publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame);
    // The parameters a share (0) or collect (1) hands to the plug-in.
    base::Dictionary shareParams(const KNNNewsFeedItemBase& item, int32_t optionType) const;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;

    std::shared_ptr<KNNNewsFeedListModel> feedModel() const;
    const base::Dictionary& statisticalParams() const { return statisticalParams_; }
    const base::Array& atFriendsInfo() const { return atFriendsInfo_; }

private:
    std::shared_ptr<KNNIntroduceFeedsViewController> self();
    std::string pageId() const;
    void recordFeedEvent(std::string_view identifier, const KNNNewsFeedItemBase& item) const;
    void pushScreen(const std::string& route, const base::Dictionary& params);
    void pushController(const std::shared_ptr<ui::ViewController>& screen);
    void ownerAction(const KNNFeedItemPtr& item);
    void placeAction(const KNNFeedItemPtr& item);
    void photoAction(const KNNFeedItemPtr& item, bool second);
    void albumAction(const KNNFeedItemPtr& item);
    void videoAction(const KNNFeedItemPtr& item);
    void blogAction(const KNNFeedItemPtr& item);
    void commentAction(const KNNFeedItemPtr& item, const gfx::Rect& frame);
    void addSentComment(const base::Dictionary& info, const base::Dictionary& userInfo);

    std::shared_ptr<KNNativePlugIn> plugin_;
    std::weak_ptr<void> opener_;
    base::Dictionary statisticalParams_;
    base::Array atFriendsInfo_;
    bool hasStatisticalParams_ = false;
};
