#pragma once
// The full-screen photo viewer: the photos of an album on black, one page each, paged left and right, with a
// back button and the position over the album's total at the top, the caption, view count, place and tag count
// at the bottom and the dark comment bar under them. A tap on a photo hides the overlays and the bar, and a
// second tap brings them back.
//
// Opened at one photo of a member, it asks "photos/get" for the photo, "photos/getAlbums" for its album and
// "photos/getAround" for the album page around it, then pages of the album by "aid" in either direction as the
// member nears an end. It also opens over an album screen's list model (shared), or in plain mode over a list
// of picture addresses (no caption, no comment bar, no requests). Offline, the stored replies stand in. A
// password album asks for its password, which then goes with every request.
//
// At most three page views live in the pager (the shown page and its neighbours); the others wait in a reuse
// queue without pictures. A page first shows the best picture the page cache holds (large, main, head),
// decoded off the main thread; only the large one is downloaded, for the shown page and two on each side.
//
// The people-tag count opens the tag editor on the shown photo. A long press and the comment bar's more button
// open the more sheet: view the album, save the picture, tag people, collect, delete. Closing reports the photos
// seen, from the first to the last position.
//
// Main thread only, but for the decoding of cached pictures.

#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/Photos/KNPhotoListModel.h"
#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"
#include "KNClasses/Floors/PhotosShared/KNPagePhoto.h"
#include "KNClasses/Floors/PhotosShared/KNPhotoPageViews.h"
#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"
#include "KNClasses/Photos/KNTagViewController.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/RichText/KNEmotionTextView.h"
#include "KNClasses/Floors/Shell/KSModalViewStack.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNNNewsFeedItemBase;

class KNPhotoViewController : public KNBaseViewController,
                              public KNNavigationViewControllerDelegate,
                              public KNMiniPublisherDelegate,
                              public KNScrollImageViewDelegate,
                              public KNTagViewControllerDelegate,
                              public KNPhotoListModelDelegate,
                              public ui::ScrollViewDelegate,
                              public ui::GestureRecognizerDelegate,
                              public KSModelViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNPhotoViewController";
    static constexpr std::string_view kUrlListInitialiser = "initWithPhotoUrlStrings:initialPageIndex:";
    static constexpr std::string_view kPhotoMethod = "photos/get";
    static constexpr std::string_view kAlbumMethod = "photos/getAlbums";
    static constexpr std::string_view kAroundMethod = "photos/getAround";
    // The bar's height and what shows of it under the photo while collapsed (its tool bar).
    static constexpr double kBarHeight = 303;
    static constexpr double kBarVisibleHeight = 44;
    // Neighbouring pictures stand this far apart while the pager moves.
    static constexpr double kPageGap = 40;
    static constexpr int kPageTagBase = KNPhotoPageViews::kPageTagBase;
    static constexpr double kOverlayDuration = 0.3;
    // A caption up to this high is one line; a longer one shows one line of this height until opened.
    static constexpr double kOneLineCaptionHeight = 21;
    static constexpr double kCollapsedCaptionHeight = 22;
    static constexpr double kCaptionFontSize = 14;
    // Taller captions scroll inside this height (portrait, landscape).
    static constexpr double kCaptionMaxHeight = 250;
    static constexpr double kLandscapeCaptionMaxHeight = 150;
    static constexpr std::string_view kEmptyAlbumText = "该相册暂无照片。";
    static constexpr std::string_view kDeleteMethod = "photos/delete";
    static constexpr std::string_view kViewCountMethod = "photos/incViewCountByStartEndId";
    // How the viewer was opened.
    static constexpr int kStartById = 0;
    static constexpr int kStartFromAlbum = 1;
    static constexpr int kStartByAction = 2;
    static constexpr int kStartFromCollection = 4;
    // dataLoadStatus: nothing, photo asked, photo handled, album asked, album handled, first page asked, loaded.
    enum LoadStatus { kNothing = 0, kPhotoSent, kPhotoDone, kAlbumSent, kAlbumDone, kFirstPageSent, kLoaded };
    static constexpr std::string_view kGifSaveText = "不支持保存动态图到本地";

    static void registerClass();

    ~KNPhotoViewController() override;

    // The photo of a member; the share values may be absent. `photoImage` shows until the photo has loaded.
    void initWithUid(int64_t uid, int64_t pid, std::optional<int64_t> shareId, std::optional<int64_t> shareUid,
                     base::Value shareLikeInfo, gfx::ImagePtr photoImage);
    // {"uid", "pid", "shareId", "shareUid", "shareLikeInfo", "noWhisper"}, as the feeds and homes open it.
    void initWithParams(const base::Value& params) override;
    // A page address's path values ("ownerId", "photoId", "sourceId", "shareId", "sourceUserId",
    // "firstSection") and its "no_whisper".
    void initWithURLAction(const base::Dictionary& pathValues, const base::Dictionary& query);
    // Plain mode over the picture addresses, starting at the index.
    void initWithPhotoUrlStrings(base::ArrayView urls, int64_t initialPageIndex);
    // Over an album page's list model, shared with it, starting at the index.
    void initWithPhotoesData(std::shared_ptr<KNPhotoListModel> model, std::optional<KNAlbumItem> album,
                             size_t index);
    void setNoWhisper(std::string text) { noWhisper_ = std::move(text); }
    void setPassword(std::optional<std::string> password) { password_ = std::move(password); }
    void setStartSource(int source) { startSource_ = source; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return isRotation_ ? orientation != ui::InterfaceOrientation::PortraitUpsideDown
                           : orientation == ui::InterfaceOrientation::Portrait;
    }
    bool shouldAutorotate() const override { return true; }
    // Landscape while nothing holds the viewer upright (a voice being recorded, the share publisher over it).
    unsigned supportedInterfaceOrientations() const override {
        return isRotation_ ? ui::InterfaceOrientationMaskAllButUpsideDown : ui::InterfaceOrientationMaskPortrait;
    }
    bool isRotation() const { return isRotation_; }
    // Landscape has no room for the bar: it hides completely until portrait comes back.
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;

    // --- State
    const std::shared_ptr<KNPhotoListModel>& model() const { return model_; }
    // The list's photo at the index once loaded, else the opened photo.
    std::shared_ptr<KNPhotoItem> currentPhotoItem() const;
    size_t currentPhotoIndex() const { return currentPhotoIndex_; }
    int dataLoadStatus() const { return dataLoadStatus_; }
    const std::optional<KNAlbumItem>& albumInfo() const { return albumInfo_; }
    const std::optional<std::string>& password() const { return password_; }
    std::optional<int64_t> shareId() const { return shareId_; }
    bool overlaysShown() const { return overlaysShown_; }
    bool isPlainMode() const { return plainMode_; }
    // The comment type of the shown photo: a person's photo, a public page's, or the photo of a share.
    int commentTypeForCurrentPhoto() const;
    // What the bar comments on for the shown photo.
    base::Dictionary commentTarget() const;

    // --- Parts
    const std::shared_ptr<ui::ScrollView>& pager() const { return pager_; }
    const std::shared_ptr<ui::Label>& pageLabel() const { return pageLabel_; }
    // The caption with its emoticons drawn as pictures.
    const std::shared_ptr<KNEmotionTextView>& photoDescTextView() const { return photoDescTextView_; }
    // The overlay behind the caption and the row under it.
    const std::shared_ptr<ui::ImageView>& bottomView() const { return captionBackground_; }
    const std::shared_ptr<ui::Label>& viewCountLabel() const { return viewCountLabel_; }
    // The arrow of a long caption shown on one line.
    const std::shared_ptr<ui::Button>& showMoreDesButton() const { return showMoreDesButton_; }
    bool captionExpanded() const { return needShowAllDecInfo_; }
    // Opens a long caption, or closes it to one line again.
    void toggleCaption();
    const std::shared_ptr<ui::Button>& locationButton() const { return locationButton_; }
    // The voice of a voice photo and its play count "%d次播放".
    const std::shared_ptr<KNNNewsFeedAudioStateControl>& audioStateView() const { return audioStateView_; }
    const std::shared_ptr<ui::Label>& playCountLabel() const { return playCountLabel_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<KNMiniPublisherView>& miniPublisherView() const { return miniPublisherView_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGesture() const { return longPress_; }
    // "%lld人": the people tagged on the shown photo; hidden without any.
    const std::shared_ptr<ui::Button>& tagButton() const { return tagButton_; }
    // The page view of a list position while it is in the pager (tag 80000 + index).
    std::shared_ptr<KNScrollImageView> pageView(size_t index) const;
    // Page views waiting for reuse.
    const std::vector<std::shared_ptr<KNScrollImageView>>& reusePageViews() const { return pages_.queue(); }
    const std::shared_ptr<KVPromptView>& passwordPrompt() const { return passwordPrompt_; }
    const std::shared_ptr<KVAlertView>& emptyAlert() const { return emptyAlert_; }
    // The last more sheet and delete question shown.
    const std::shared_ptr<KVActionSheet>& moreSheet() const { return moreSheet_; }
    const std::shared_ptr<KVAlertView>& deleteAlert() const { return deleteAlert_; }
    // The list positions seen, first and last.
    std::optional<size_t> startReadOffPhotoIndex() const { return startReadOffPhotoIndex_; }
    std::optional<size_t> endReadOffPhotoIndex() const { return endReadOffPhotoIndex_; }
    // The page cache's best picture of a photo: large, else main, else head; none when it holds none.
    static std::optional<std::string> suitableImageCachedURL(const KNPhotoItem& photo);

    // --- Actions
    // The single tap on a photo: a raised bar goes down, else the overlays hide or show.
    void touchOneCountBegin();
    // A page's single tap (a double tap zooms it instead).
    void touchOneCountBegin(KNScrollImageView& page) override;
    // Pages to the photo, without animation, as a finished swipe does.
    void showPhotoAtIndex(size_t index);
    void backAction();
    // Closes the viewer, then reports the photos seen.
    void dismissModalViewController(bool animated = false);
    // The password prompt of a password album; what is typed goes with every request from then on.
    void showPasswordPrompt(const KCError& error);

    // --- The more sheet and its actions
    void longPressAction(ui::GestureRecognizer& gesture);
    void showMoreActionSheet();
    void lookupAlbum();
    // The shown photo's large picture into the phone's photo library, from the page cache or downloaded.
    void downloadPhoto();
    // The library's answer to a save: 0, or its error code.
    void imageDidFinishSaving(int error);
    void favPhoto();
    // After "确认删除？": the photo leaves the list at once, and its deletion rides the send queue.
    void deletePhoto();
    void sharePhoto();
    // The publisher over everything, on the information of a share of a photo or an album; the delegate hears
    // when it goes.
    static void presentSharePublisher(base::Dictionary info, std::optional<int64_t> shareId,
                                      const std::shared_ptr<KSModelViewDelegate>& delegate = nullptr);
    // The share publisher went: the viewer may turn again.
    bool modelViewDidDismiss() override;
    void onClickShareButton() override;
    void increaseViewCount();
    // A voice began to play ("ugcAudioFileBeginDownLoadingNotification"): the shown photo's count grows and
    // the play goes to the server by its kind.
    void increasePlayCount(const base::Value& info);
    // The comment list of the shown photo (or of the share it was opened through), pushed over the viewer.
    void onClickCommentCountButton() override;
    // The place page of the shown photo's place.
    void lsbAction();
    // From the comment list or the place page back to the photo, turning it over; the bar's target is made
    // again with the comment count of the server and the like state the list left.
    void back();
    // The feed item the comment list was last opened with.
    const std::shared_ptr<KNNNewsFeedItemBase>& itemBase() const { return itemBase_; }
    // What a sent comment records: "reply" with the viewer's page and the owner.
    const base::Dictionary& statisticalParams() const { return statisticalParams_; }
    static constexpr double kFlipDuration = 0.5;
    // The screen last pushed over the viewer: the comment list or the place page.
    const std::shared_ptr<ui::ViewController>& pushedViewController() const { return viewController_; }
    // The tag editor over the shown page's picture, once the page has one.
    void onClickTagButton();

    // --- KNPhotoListModelDelegate
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidHitCache(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    // --- ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // --- KNMiniPublisherDelegate
    void updateCommentCountCompletion(KNMiniPublisherView& bar) override;
    void onClickLikeButton(bool liked) override;
    void pullDownFinished() override;
    void onClickMoreButton() override;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    // The mention picker closed with friends chosen: they go with the next sent comment's record.
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;
    // While a voice comment is recorded, taps, the long press and turning are off.
    void miniPublishBeginRecord() override;
    void miniPublishEndRecord() override;
    bool gestureEnabled() const { return gestureEnable_; }

    // --- GestureRecognizerDelegate: the overlay's own tap takes only its background beside and above the
    // caption's bottom edge, not its buttons nor the row under the caption.
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

    // --- KNTagViewControllerDelegate
    void tagViewControllerDidFinishTagFriend(const base::Array& tags) override;

private:
    std::weak_ptr<KNPhotoViewController> weakSelf();
    // Opening by id: the photo, its album, then the album page around it.
    void requestPhotoInfo();
    void requestAlbumInfo();
    void handlePhotoReply(const base::Value& reply);
    void handleAlbumReply(const base::Value& reply);
    void mergeListReply(bool fromNetwork);
    void showAlertForError(const KCError& error);
    void juadgeToPreloadingModel();
    void setNotifyWindowsHidden(bool hidden);
    // Landscape allowed or not, on the viewer and on the stack that hosts it.
    void setRotationAllowed(bool allowed);
    void checkHeadAlbum();
    // Album pages over the same list follow the photo shown.
    void scrollAlbumPagesToCurrentPhoto();

    void adjustSubviews();
    void adjustNavElement();
    void adjustBottomView(bool animated);
    void buildMiniPublisherViewIfNeed();
    void updateMiniPublishData();
    void updatePageLabelText();
    void noteRead(size_t index);
    void currentPageChanged();
    // The photo the viewer was opened at, reached through a share: its comments and likes are the share's.
    bool isSharePhoto(const KNPhotoItem& photo) const;
    void refreshLikeFromItemBase();
    void pushFlipping(const std::shared_ptr<ui::ViewController>& screen);
    // The share's id and sharer for the photo the viewer was opened at, else the photo's own.
    std::pair<int64_t, int64_t> sharedIdAndOwner(const KNPhotoItem& photo) const;
    // The tag count of the shown photo; 0 hides the button.
    int64_t tagCount() const;

    // --- Pages
    std::shared_ptr<KNScrollImageView> photoImageViewForIndex(size_t index);
    void tilePhotoViewAtIndex(size_t index);
    void removePhotoImageOutofVisibleView();
    void tilePreNextVisiblePageView();
    void asycLoadPreNextCachedImage();
    void asycLoadLargeCachedImageAtIndex(size_t index, bool forceLoad);
    void loadLargePhotoAtIndex(size_t index);
    void prefetchImages();
    std::shared_ptr<KNPagePhoto> pagePhotoForPageIndex(size_t index);
    size_t computeCurrentPageIndex() const;
    size_t photoCount() const;
    gfx::Rect pageFrame(size_t index) const;
    double pageWidth() const;

    std::shared_ptr<KNPhotoListModel> model_;
    std::shared_ptr<KNPhotoItem> firstPhotoItem_;
    std::optional<KNAlbumItem> albumInfo_;
    std::optional<std::string> password_;
    int dataLoadStatus_ = kNothing;
    int albumnVisible_ = 0;
    size_t currentPhotoIndex_ = 0;
    // The page the bar's target and large picture were last set up for.
    std::optional<size_t> roundPhotoIndex_;
    int64_t userId_ = 0;
    int64_t photoId_ = 0;
    std::optional<int64_t> shareId_;
    std::optional<int64_t> shareUid_;
    base::Value shareLikeInfo_;
    gfx::ImagePtr photoImage_;
    std::string noWhisper_;
    bool plainMode_ = false;
    bool overlaysShown_ = true;
    bool landscape_ = false;
    bool isKeepIndex_ = false;
    bool isRotation_ = true;
    bool gestureEnable_ = true;
    bool needAdjustSubviewsEndDecelerate_ = false;
    bool windowsHidden_ = false;
    int startSource_ = kStartById;
    std::optional<size_t> startReadOffPhotoIndex_;
    std::optional<size_t> endReadOffPhotoIndex_;
    std::vector<std::shared_ptr<KNPagePhoto>> pagePhotos_;
    KNPhotoPageViews pages_;
    std::shared_ptr<KVActionSheet> moreSheet_;
    std::shared_ptr<KVAlertView> deleteAlert_;
    std::shared_ptr<KVAlertView> saveAlert_;
    std::shared_ptr<KVAlertView> emptyAlert_;
    std::shared_ptr<KVPromptView> passwordPrompt_;
    std::shared_ptr<ui::HUD> saveHUD_;
    std::shared_ptr<KNPagePhoto> savePhoto_;
    std::shared_ptr<ui::ViewController> viewController_;
    std::shared_ptr<KNNNewsFeedItemBase> itemBase_;
    bool updateCommentCountFromNet_ = false;
    base::Dictionary statisticalParams_;
    base::Array atFriendsInfo_;
    // The view's width at the last layout: a page is this and the gap wide.
    double rWidth_ = gfx::Screen::size().width;

    std::shared_ptr<KCBaseRequest> infoRequest_;
    std::shared_ptr<ui::ScrollView> pager_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Label> pageLabel_;
    std::shared_ptr<ui::ImageView> captionBackground_;
    std::shared_ptr<KNEmotionTextView> photoDescTextView_;
    std::shared_ptr<ui::TapGestureRecognizer> bottomTap_;
    std::shared_ptr<ui::Button> showMoreDesButton_;
    bool needShowAllDecInfo_ = false;
    // Where the caption ends in the overlay: the overlay's own tap takes nothing below.
    double captionBottom_ = 0;
    std::shared_ptr<ui::Label> viewCountLabel_;
    std::shared_ptr<ui::ImageView> locationImageView_;
    std::shared_ptr<ui::Button> locationButton_;
    std::shared_ptr<ui::Button> tagButton_;
    std::shared_ptr<ui::Label> playCountLabel_;
    std::shared_ptr<KNNNewsFeedAudioStateControl> audioStateView_;
    base::ObserverToken playObserver_;
    std::shared_ptr<KNMiniPublisherView> miniPublisherView_;
};
