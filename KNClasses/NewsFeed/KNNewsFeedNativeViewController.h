#pragma once
// The news feed: the member's main screen after sign-in, kept by the router under "newsfeed". It shows one
// feed list at a time (chosen in the title's pull-down menu), the first page from the feed cache and then
// the server's, with pull-to-refresh, a draggable quick-refresh button, paging through the last row, a
// publish bar that slides away under the navigation bar while the feed scrolls, and image preloading around
// the visible rows. Taps inside the rows arrive as cell actions (likes, the more sheet, deletes, follows).
//
// The screen coordinates parts, each holding its own state: the announcements, the comment bar, the
// quick-refresh button, the row operations, the image preloader, the adverts, the publish bar, the nearby
// groups, sending a feed to a friend and the recommended groups. Others reach it through listeners.
//
// Main thread only; the list model parses on a worker and swaps rows on the main thread with the table
// detached.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedPhotoPopup.h"
#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNChatExpandAlertView.h"
#include "KNClasses/NewsFeed/KNMediaAdvertWebView.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/NewsFeed/KNNPublishView.h"
#include "KNClasses/NewsFeed/KNNewsFeedAdverts.h"
#include "KNClasses/NewsFeed/KNNewsFeedComments.h"
#include "KNClasses/NewsFeed/KNNewsFeedGroupJoin.h"
#include "KNClasses/NewsFeed/KNNewsFeedItemOps.h"
#include "KNClasses/NewsFeed/KNNewsFeedListeners.h"
#include "KNClasses/NewsFeed/KNNewsFeedNearbyGroups.h"
#include "KNClasses/NewsFeed/KNNewsFeedPreloader.h"
#include "KNClasses/NewsFeed/KNNewsFeedPublishing.h"
#include "KNClasses/NewsFeed/KNNewsFeedRefreshButton.h"
#include "KNClasses/NewsFeed/KNNewsFeedRemind.h"
#include "KNClasses/NewsFeed/KNNewsFeedTalk.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertDataManger.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGetAdvertModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListObserver.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/Shell/KSModalViewStack.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"
#include "KNClasses/Floors/TesselPage/KNNewsFeedNotificationBtn.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/device/LocationManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class KSNewsFeedStatusElement;

class KNNewsFeedNativeViewController : public KNNavigationTableViewController,
                                       public KNNavigationViewControllerDelegate,
                                       public KNNNewsFeedListObserver,
                                       public NewsFeedTableCellDelegate {
public:
    static constexpr std::string_view kRoute = "newsfeed";
    static constexpr std::string_view kClassName = "KNNewsFeedNativeViewController";
    static constexpr std::string_view kPushTypeKey = "NewFeedPushTypeKey";
    static constexpr std::string_view kTimeOrderKey = "time_order";
    static constexpr int32_t kCellType = 2;
    static constexpr int32_t kAllFeeds = 100;
    static constexpr int32_t kSpecialFocus = 101;
    static constexpr int32_t kTimeOrdered = 108;
    static constexpr double kPublishBarHeight = 47;
    static constexpr double kNavBarHeight = 44;
    static constexpr double kRefreshButtonSide = 40;
    static constexpr double kPullOffset = 66;
    static constexpr std::string_view kEmptyText = "暂无新鲜事";
    static constexpr std::string_view kEmptyFocusText = "暂无特别关注，请在好友的主页里点击右上角添加特别关注。";
    static constexpr std::string_view kLoadMoreTitle = "点击查看更多";
    static constexpr std::string_view kNoMoreTitle = "无更多内容";
    static constexpr std::string_view kRotateAnimationKey = "rotateAnimation";

    static void registerClass();

    KNNewsFeedNativeViewController();
    ~KNNewsFeedNativeViewController() override;

    // --- Routes
    void initWithParams(const base::Value& params) override;
    void refreshWithParams(const base::Value& params) override;
    void createModel() override;

    // --- View life
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Which pans move the screen's stack aside (the navigation controller's types).
    void setpanGestureType(int32_t type);
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    // --- Lists
    void getNewsFeedFromCache(int32_t category, bool loadMore);
    void changePage(int32_t listType, bool loadNow);
    static int32_t pageIdToFeedListyType(int32_t pageId);
    void showOverlayViewWithStatus(int32_t status);
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;
    void navigationBar(KNNavigationBar& bar, bool didClickExpand) override;
    void deleteRowbyIndex(size_t row);

    // --- The list model
    void finishGetNewsFeedFromCache() override;
    void setTableViewDelegate(bool attached) override;
    bool tableViewIsGettingCellHeight() const override;
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;

    // --- The table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                              const ui::IndexPath& indexPath) override;
    void startLoadingAction();

    // --- Scrolling and the publish bar
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void showPublishView(bool show, bool animated);
    void publishViewButtonAction(ui::Button& button) { publishing_->publishViewButtonAction(button); }

    // --- The publish bar's screens
    using Publishing = KNNewsFeedPublishing;
    static constexpr double kPublishClickGuard = Publishing::kPublishClickGuard;
    static constexpr int32_t kPublishVoice = Publishing::kPublishVoice;
    static constexpr int32_t kPublishPhoto = Publishing::kPublishPhoto;
    static constexpr int32_t kPublishStatus = Publishing::kPublishStatus;
    static constexpr int32_t kPublishCheckIn = Publishing::kPublishCheckIn;
    static constexpr int32_t kPublishTypeStatus = Publishing::kPublishTypeStatus;
    static constexpr int32_t kPublishTypePhoto = Publishing::kPublishTypePhoto;
    static constexpr int32_t kPublishTypeCheckIn = Publishing::kPublishTypeCheckIn;
    static constexpr std::string_view kPickedMediaKey = Publishing::kPickedMediaKey;
    static constexpr std::string_view kRecordScreenClass = Publishing::kRecordScreenClass;
    static constexpr std::string_view kImagePickerScreenClass = Publishing::kImagePickerScreenClass;
    void speakBtnClick() { publishing_->speakBtnClick(); }
    void photobtnClick() { publishing_->photobtnClick(); }
    void statusbtnClick() { publishing_->statusbtnClick(); }
    void localebtnClick() { publishing_->localebtnClick(); }
    bool checkPublisherClickTooFast(int32_t item) { return publishing_->checkPublisherClickTooFast(item); }
    void RefreshLastPublisherClickTime() { publishing_->RefreshLastPublisherClickTime(); }
    bool modelViewDidDismiss() { return publishing_->modelViewDidDismiss(); }
    void showImagePickerContoller() { publishing_->showImagePickerContoller(); }
    void knImagePickerControllerDidFinishPickingMediaWithInfo(const base::Value& info) {
        publishing_->knImagePickerControllerDidFinishPickingMediaWithInfo(info);
    }
    void presentPhotoPublisher(const base::Value& info) { publishing_->presentPhotoPublisher(info); }
    void showphotoPage(const base::Value& info) { publishing_->showphotoPage(info); }
    // The place list's choice.
    void didSlectedPoiItem(const base::Value& place) { publishing_->didSlectedPoiItem(place); }
    void showReportPage(const base::Value& place) { publishing_->showReportPage(place); }
    bool hasPublishAction() const { return publishing_->hasPublishAction(); }
    int32_t lastClickPublishItem() const { return publishing_->lastClickPublishItem(); }
    // The listener the publishers over the feed and the place list tell.
    std::shared_ptr<KNNewsFeedPublishListener> publishListener() { return listener(publishListener_); }

    // --- Refreshing
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header) override;
    void quickRefreshAction();
    void handleEventBeforeRefresh(bool animate);
    void pullRefreshAnimation();
    void quickRefreshButtonAnimate(bool rotate) { refresh_->animate(rotate); }
    void refreshButtonMove(ui::PanGestureRecognizer& pan) { refresh_->move(pan); }
    gfx::Rect calculateNewRefreshButtonFrame(const gfx::Rect& frame) { return refresh_->clampedFrame(frame); }

    // --- Share and collect
    // The share kind a feed is shared or collected as (0: none).
    static int32_t shareSourceType(const KNNNewsFeedItemBase& item);
    // Option 0 opens the share editor, option 1 collects the feed at once.
    void turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t optionType);

    // --- Comments from the list
    // The comment parameters of a feed: its comment kind, the id and owner keys, the tapped cell's place.
    static base::Dictionary publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame) {
        return KNNewsFeedComments::publishParams(item, cellFrame);
    }
    bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame) override;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) {
        comments_.sent(info, userInfo);
    }
    // The friends chosen in the comment bar's @-picker, kept until the comment is sent.
    bool atFriendFinished(const base::Array& friends, bool dismissed) {
        return comments_.atFriendFinished(friends, dismissed);
    }
    const base::Array& atFriendsInfo() const { return comments_.atFriendsInfo(); }
    void pullDownFinished() { comments_.pullDownFinished(); }
    // The comment bar's owner, made at the first comment tap (when the screen sits in its stack).
    const std::shared_ptr<KNNativePlugIn>& nativePlugIn() const { return comments_.nativePlugIn(); }
    std::shared_ptr<KNMiniPublisherView> miniPublisher() const {
        return nativePlugIn() ? nativePlugIn()->miniPublisher() : nullptr;
    }
    // What a sent comment is recorded as.
    const base::Dictionary& statisticalParams() const { return comments_.statisticalParams(); }
    bool isTableViewNeedUpdate() const { return comments_.isTableViewNeedUpdate(); }
    // While the comment bar shows, the publish bar stays where it is.
    void setPublishViewScrollEnabled(bool enabled) { isPublishViewScrollEnabled_ = enabled; }
    void reloadTable();

    // --- New-feed announcements
    static constexpr std::string_view kNewsFeedBarKey = "kNNewsFeedBarKey";
    static constexpr std::string_view kRemindAnimationKey = "newsfeed_remind";
    void prepareNewsfeed();
    void onGetNewsFeedNotification(const base::Notification& notification) {
        remind_->onGetNewsFeedNotification(notification);
    }
    void handelNewsFeedRemind(int64_t count) { remind_->handelNewsFeedRemind(count); }
    void newsFeedRemind(bool on) { remind_->newsFeedRemind(on); }
    void handleSpecialFeedRemind() { remind_->handleSpecialFeedRemind(); }
    // The announcements kept for the signed-in member; nothing when none.
    std::optional<base::Array> newsFeedBarData() const { return remind_->newsFeedBarData(); }
    void setNewsFeedBarData(const base::Array& data) { remind_->setNewsFeedBarData(data); }
    void clearNewsFeedBarData() { remind_->clearNewsFeedBarData(); }
    // hide: the bar goes and the time-out starts again; otherwise the bar says it is updating.
    void newsFeedNotifyReset(bool hide) { remind_->newsFeedNotifyReset(hide); }
    static constexpr double kNotificationTimeOut = 180;
    static constexpr std::string_view kNotifyCountTitle = "有%d条新鲜事，点击显示";
    static constexpr std::string_view kUpdatingTitle = "更新中...";
    void hideNewsFeedNotificationBar() { remind_->hideNewsFeedNotificationBar(); }
    void onNewsFeedNotificationTimeOut() { remind_->onNewsFeedNotificationTimeOut(); }
    void onClickNotifyBtn() { remind_->onClickNotifyBtn(); }
    void onClickNotificationCancelButton() { remind_->hideNewsFeedNotificationBar(); }
    const std::shared_ptr<KNNewsFeedNotificationBtn>& notificationButton() const {
        return remind_->notificationButton();
    }
    bool isNotificationTimeOutPending() const { return remind_->isNotificationTimeOutPending(); }
    void onHighLightedRefreshButton() { remind_->onHighLightedRefreshButton(); }
    bool hasNewsFeedRemind() const { return remind_->hasNewsFeedRemind(); }
    KNNewsFeedRemind& remind() { return *remind_; }

    // --- Preloading
    void preloadNewsFeedImages(bool alsoVisible) { preloader_->preloadNewsFeedImages(alsoVisible); }

    // --- Cell actions
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override;
    bool newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) override;
    std::optional<int32_t> currentHomePageSubPage() override { return curPageId_; }
    // A mention opens the person's home; a link opens in the in-app browser.
    bool attributedLabelAtAction(const std::shared_ptr<KCUser>& user) override;
    bool attributedLabelLinkAction(const std::string& linkUrl) override;

    // --- Adverts of the all-feeds lists
    using Adverts = KNNewsFeedAdverts;
    static constexpr int32_t kTopAdvert = Adverts::kTopAdvert;
    static constexpr int32_t kLaterTopAdvert = Adverts::kLaterTopAdvert;
    static constexpr int32_t kBottomAdvert = Adverts::kBottomAdvert;
    static constexpr int32_t kRelationshipBarType = Adverts::kRelationshipBarType;
    static constexpr int32_t kAdvertLogShown = Adverts::kAdvertLogShown;
    static constexpr int32_t kAdvertLogClick = Adverts::kAdvertLogClick;
    static constexpr int32_t kAdvertLogClose = Adverts::kAdvertLogClose;
    static constexpr int32_t kAdvertLogLoaded = Adverts::kAdvertLogLoaded;
    static constexpr std::string_view kAdvertSlotPrefix = Adverts::kAdvertSlotPrefix;
    static constexpr std::string_view kHeadPhotoLink = Adverts::kHeadPhotoLink;
    static constexpr std::string_view kFreshmanFillInfoLink = Adverts::kFreshmanFillInfoLink;
    static constexpr std::string_view kFreshmanJoinGroupLink = Adverts::kFreshmanJoinGroupLink;
    static constexpr std::string_view kMatchAddressBookLink = Adverts::kMatchAddressBookLink;
    static constexpr std::string_view kFreshmanSchoolRoute = Adverts::kFreshmanSchoolRoute;
    static constexpr std::string_view kFreshmanGroupRoute = Adverts::kFreshmanGroupRoute;
    static constexpr std::string_view kMatchAddressBookClass = Adverts::kMatchAddressBookClass;
    static std::optional<std::string> advertSlotId(int32_t type, int32_t pageIndex) {
        return Adverts::advertSlotId(type, pageIndex);
    }
    void getAdvertWithType(int32_t type) { adverts_->getAdvertWithType(type, self()); }
    void advertDataLoadFinish(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop) {
        adverts_->advertDataLoadFinish(item, isTop);
    }
    void advertDataLoadFailed(const std::optional<net::Error>& error, bool isTop) {
        adverts_->advertDataLoadFailed(error, isTop);
    }
    void advertAnimate() { adverts_->advertAnimate(); }
    void closeAdvertWithId(int64_t advertId) { adverts_->closeAdvertWithId(advertId); }
    // Entering the background takes every advert out of the list.
    void cleanAllAdver() { adverts_->cleanAllAdver(); }
    void sendAdveLog(const std::shared_ptr<KNNAdvertFeedItem>& advert, int32_t logType) {
        adverts_->sendAdveLog(advert, logType);
    }
    void closeRelationShipViewBar() { adverts_->closeRelationShipViewBar(); }
    KNNewsFeedAdverts& adverts() { return *adverts_; }
    int32_t advertType() const { return adverts_->advertType(); }
    bool hasGotAdvert() const { return adverts_->hasGotAdvert(); }

    // --- Sending a feed to a friend
    static constexpr std::string_view kSendFailedText = KNNewsFeedTalk::kSendFailedText;
    static constexpr double kSendResultSeconds = KNNewsFeedTalk::kSendResultSeconds;
    static std::shared_ptr<KSNewsFeedStatusElement> forwardElement(const KNNNewsFeedItemBase& item) {
        return KNNewsFeedTalk::forwardElement(item);
    }
    void sendToFriendAction(const KNNFeedItemPtr& item) { talk_->sendToFriendAction(item); }
    void switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                 const std::shared_ptr<KSChatMessage>& message) {
        talk_->switchToFeedToTalkAlert(targetName, targetId, message);
    }
    void newsFeedNativeViewObserveSendingStatus(uint64_t localId) {
        talk_->newsFeedNativeViewObserveSendingStatus(localId);
    }
    void messageSendingStatusChanged(uint32_t state, uint64_t messageId) {
        talk_->messageSendingStatusChanged(state, messageId);
    }
    const std::shared_ptr<KNChatFeedShareCard>& alertView() const { return talk_->alertView(); }
    // The listener the friend picker and the card tell.
    std::shared_ptr<KNNewsFeedTalkListener> talkListener() { return listener(talkListener_); }

    // --- Recommended groups of the recommendation card
    static constexpr std::string_view kGroupJoinTitle = KNNewsFeedGroupJoin::kGroupJoinTitle;
    static constexpr std::string_view kGroupAppliedTitle = KNNewsFeedGroupJoin::kGroupAppliedTitle;
    static constexpr std::string_view kGroupJoinedText = KNNewsFeedGroupJoin::kGroupJoinedText;
    static constexpr std::string_view kGroupJoinFailedText = KNNewsFeedGroupJoin::kGroupJoinFailedText;
    bool newsFeedTableCellActionIndex(int32_t code, const KNNFeedItemPtr& data, int32_t index,
                                      const std::shared_ptr<ui::View>& view) override {
        return groupJoin_->groupAction(code, data, index, view);
    }
    void joinRecommendedGroup(const std::string& groupId, const std::shared_ptr<ui::View>& groupView) {
        groupJoin_->joinRecommendedGroup(groupId, groupView);
    }
    void askReasonToJoinGroup(const std::string& groupId, const std::shared_ptr<ui::View>& groupView) {
        groupJoin_->askReasonToJoinGroup(groupId, groupView);
    }

    // --- Nearby groups
    using NearbyGroups = KNNewsFeedNearbyGroups;
    static constexpr std::string_view kNearbyGroupsMethod = NearbyGroups::kNearbyGroupsMethod;
    static constexpr std::string_view kNearbyGroupTipText = NearbyGroups::kNearbyGroupTipText;
    static constexpr std::string_view kShowSessionListNotification = NearbyGroups::kShowSessionListNotification;
    static constexpr std::string_view kShowLBSGroupNotification = NearbyGroups::kShowLBSGroupNotification;
    static constexpr int kNavChatButtonTag = NearbyGroups::kNavChatButtonTag;
    static constexpr int kNearbyGroupButtonTag = NearbyGroups::kNearbyGroupButtonTag;
    static constexpr int kNearbyGroupTipTag = NearbyGroups::kNearbyGroupTipTag;
    static constexpr double kNearbyGroupTipSeconds = NearbyGroups::kNearbyGroupTipSeconds;
    void startNearbyGroupLookup() { nearby_->startNearbyGroupLookup(); }
    void didUpdateToLocation(device::LocationManager& manager, const device::Location& location) {
        nearby_->didUpdateToLocation(manager, location);
    }
    void didFailWithError(device::LocationManager& manager, const device::LocationError& error) {
        nearby_->didFailWithError(manager, error);
    }
    void getLatestLBSGroupIDs(int64_t latitude, int64_t longitude) {
        nearby_->getLatestLBSGroupIDs(latitude, longitude);
    }
    static bool hasNewNearByLBSGroup(const base::Value& ids) { return NearbyGroups::hasNewNearByLBSGroup(ids); }
    void showNewLBSGroupTip() { nearby_->showNewLBSGroupTip(); }
    void showTipsView() { nearby_->showTipsView(); }
    void clearTipsView() { nearby_->clearTipsView(); }
    void newLBSGroupTipButtonAction() { nearby_->newLBSGroupTipButtonAction(); }
    const std::shared_ptr<device::LocationManager>& locationManager() const { return nearby_->locationManager(); }
    const ui::ButtonPtr& nearbyGroupButton() const { return nearby_->nearbyGroupButton(); }
    // The listener the position request tells.
    std::shared_ptr<KNNewsFeedNearbyListener> nearbyListener() { return listener(nearbyListener_); }

    // What a block answer tells the member.
    static std::string blockResultText(const base::Value& reply) { return KNNewsFeedItemOps::blockResultText(reply); }
    static constexpr double kBlockResultSeconds = KNNewsFeedItemOps::kBlockResultSeconds;

    // --- Leaving the feed
    static constexpr std::string_view kVipClickUrlKey = KNNFeedLeaving::kVipClickUrlKey;
    // Client links that lead to the topic site are counted apart.
    static constexpr std::string_view kTopicHost = "topic.kelvor.com";
    using FeedPhotoRef = KNNFeedPhotoRef;
    void turnToPhotoViewController(const FeedPhotoRef& photo, const base::Value& likeInfo);
    // The photo a tapped feed picture stands for; counts the click of a promoted photo.
    FeedPhotoRef popupPhotoRef(const KNNNewsFeedItemBase& item);
    static constexpr int kPopupImageTag = KNNFeedPhotoPopup::kImageTag;
    static constexpr double kPopupSeconds = KNNFeedPhotoPopup::kSeconds;
    bool popupPhotoView(const std::shared_ptr<ui::View>& imageView, const gfx::Rect& fromFrame,
                        const KNNFeedItemPtr& data) override;
    // The popup's way back into the tapped picture when the screen shows again.
    void shrinkPopupPhoto();
    const std::shared_ptr<ui::ScrollView>& popupPhotoScrollView() const { return photoPopup_->scrollView(); }
    const ui::ImageViewPtr& selectedImageView() const { return photoPopup_->selectedImageView(); }
    void turnToAlbumViewControllerWithAid(const FeedPhotoRef& album, std::optional<int64_t> albumId,
                                          const base::Value& likeInfo);
    // Asks the server which album holds the photo, then opens that album.
    void turnToAlbumViewControllerWithPid(const FeedPhotoRef& photo);
    void turnToPageHomeViewControllerWithPageId(int64_t pageId);
    void turnToPoiBaseViewControllerWithUrl(const std::string& url);
    // Over everything, on the root navigation controller; an empty URL opens nothing.
    void openWebViewWithUrl(const std::string& url);
    void openUrlLink(const std::string& url);
    void openMediaWebView(const std::string& url, int32_t sizeType) { adverts_->openMediaWebView(url, sizeType); }
    void closeAdvertWebView() { adverts_->closeAdvertWebView(); }
    // The membership page, without sharing; both feed screens open it the same way.
    static void vipIconTap();
    // Every way out of a feed stops the voices first.
    static void stopVoicePlayback();
    // A web page over everything, titled.
    static void openModalWebPage(const std::string& url, const std::string& title);
    static void presentOnRoot(const std::shared_ptr<ui::ViewController>& screen, bool animated);
    // The author card; the member's own head opens the home page.
    void showProfilePopup(const KCUser& user);
    void turnToChatWithUserInfo(int64_t userId, const std::string& name);
    // The person's card while it shows (the dimming holds it); nothing once it closed.
    std::shared_ptr<KNChatExpandAlertView> chatExpand() const { return chatExpand_.lock(); }
    const std::shared_ptr<KNMediaAdvertWebView>& advertWebView() const { return adverts_->advertWebView(); }

    // The feed event of the item, recorded for the statistics.
    static void recordFeedEvent(std::string_view identifier, const KNNNewsFeedItemBase& item);

    // --- State
    std::shared_ptr<KNNNewsFeedListModel> feedModel() const;
    int32_t curPageId() const { return curPageId_; }
    bool needLoadFromCache() const { return needLoadFromCache_; }
    bool isFirstTime() const { return isFirstTime_; }
    bool hasMoreInCache() const { return hasMoreInCache_; }
    bool isFreshButtonAniEnd() const { return refresh_->isFreshButtonAniEnd(); }
    int32_t scrollWay() const { return scrollWay_; }
    const std::shared_ptr<KNNPublishView>& publishView() const { return publishView_; }
    const ui::ImageViewPtr& refreshBhView() const { return refresh_->refreshBhView(); }
    const ui::ButtonPtr& refreshBtn() const { return refresh_->refreshBtn(); }
    const ui::ImageViewPtr& remindAnimationImageView() const { return refresh_->remindAnimationImageView(); }
    const std::shared_ptr<KNNGetMoreTableViewCell>& getMoreButton() const { return getMoreButton_; }
    const std::set<int64_t>& preloadedFeeds() const { return preloader_->preloadedFeeds(); }

private:
    std::shared_ptr<KNNewsFeedNativeViewController> self();
    // The listener in the slot, made on first use once the screen is shared.
    template <class Listener> const std::shared_ptr<Listener>& listener(std::shared_ptr<Listener>& slot) {
        if (!slot) {
            slot = std::make_shared<Listener>(self());
        }
        return slot;
    }
    size_t feedRowCount() const;
    void applyTableRule();
    void snapPublishView();
    void stopLoadMoreIndicator();
    void openCommentList(const KNNFeedItemPtr& item);
    // A person's home; pages have homes of their own.
    void openUserHome(int64_t userId);
    void menuBadgeClear(int32_t id);
    // --- Cell action cases
    void authorAction(const KNNFeedItemPtr& item);
    void sourceOwnerAction(const KNNFeedItemPtr& item);
    void terminalAction(const KNNFeedItemPtr& item);
    void merchantAction(const KNNFeedItemPtr& item);
    void photoAction(const KNNFeedItemPtr& item, bool second);
    void albumAction(const KNNFeedItemPtr& item);
    void webPhotoAction(const KNNFeedItemPtr& item);
    void locationAction(const KNNFeedItemPtr& item);
    void linkAction(const KNNFeedItemPtr& item);
    void videoAction(const KNNFeedItemPtr& item);
    void commentListAction(const KNNFeedItemPtr& item);
    void blogAction(const KNNFeedItemPtr& item);
    void applicationPageAction(KNNFeedActionCode code, const KNNFeedItemPtr& item);
    void hotFeedAction(const KNNFeedItemPtr& item);
    void recommendedAppAction(KNNFeedActionCode code, const KNNFeedItemPtr& item);
    // --- Steps the cases share
    void clickTracking(const std::string& url);
    static void merchantTracking(const base::Value& checkInPara, const std::string& second, int32_t actionType);
    void pushScreen(const std::string& route, const base::Dictionary& params);
    void showPersonOrPage(const KCUser& user);
    static std::shared_ptr<KCUser> feedPerson(int64_t userId, const std::string& name, const std::string& head);

    int32_t curPageId_ = kAllFeeds;
    bool needLoadFromCache_ = true;
    bool pagesWarmed_ = false;
    bool isFirstTime_ = true;
    bool isFirstRunController_ = true;
    bool hasMoreInCache_ = false;
    bool isPublishViewScrollEnabled_ = true;
    int32_t scrollWay_ = 0;
    bool scrollPress_ = false;
    double srollSpeed_ = 0;
    gfx::Point lastContentOffset_;
    gfx::Point lastTableViewOffset_;
    bool tableAttached_ = true;
    std::shared_ptr<KNNPublishView> publishView_;
    std::shared_ptr<KNNGetMoreTableViewCell> getMoreButton_;
    std::shared_ptr<KNNGetMoreTableViewCell> noMoreButton_;
    std::vector<base::ObserverToken> observers_;
    // Not held here: a closed card would keep its view and cover pictures until the next one.
    std::weak_ptr<KNChatExpandAlertView> chatExpand_;
    std::shared_ptr<KNNFeedPhotoPopup> photoPopup_ = KNNFeedPhotoPopup::create();
    std::shared_ptr<KNNewsFeedRemind> remind_ = std::make_shared<KNNewsFeedRemind>(*this);
    KNNewsFeedComments comments_{*this};
    std::shared_ptr<KNNewsFeedRefreshButton> refresh_ = std::make_shared<KNNewsFeedRefreshButton>(*this);
    std::shared_ptr<KNNewsFeedItemOps> itemOps_ = std::make_shared<KNNewsFeedItemOps>(*this);
    std::shared_ptr<KNNewsFeedPreloader> preloader_ = std::make_shared<KNNewsFeedPreloader>(*this);
    std::shared_ptr<KNNewsFeedAdverts> adverts_ = std::make_shared<KNNewsFeedAdverts>(*this);
    std::shared_ptr<KNNewsFeedPublishing> publishing_ = std::make_shared<KNNewsFeedPublishing>(*this);
    std::shared_ptr<KNNewsFeedNearbyGroups> nearby_ = std::make_shared<KNNewsFeedNearbyGroups>(*this);
    std::shared_ptr<KNNewsFeedTalk> talk_ = std::make_shared<KNNewsFeedTalk>(*this);
    std::shared_ptr<KNNewsFeedGroupJoin> groupJoin_ = std::make_shared<KNNewsFeedGroupJoin>(*this);
    std::shared_ptr<KNNewsFeedGetMoreListener> getMoreListener_;
    std::shared_ptr<KNNewsFeedPublishListener> publishListener_;
    std::shared_ptr<KNNewsFeedCommentListener> commentListener_;
    std::shared_ptr<KNNewsFeedAdvertListener> advertListener_;
    std::shared_ptr<KNNewsFeedRemindListener> remindListener_;
    std::shared_ptr<KNNewsFeedNearbyListener> nearbyListener_;
    std::shared_ptr<KNNewsFeedTalkListener> talkListener_;
};
