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
// The viewer coordinates parts: its pages, the loading by id, the caption overlay, the comment bar and the
// more sheet, each told through KNPhotoViewerHost what it may ask.
//
// Main thread only, but for the decoding of cached pictures.

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerActions.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerCaption.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerComments.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerHost.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerLoader.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerPages.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNNNewsFeedItemBase;

class KNPhotoViewController : public KNBaseViewController,
                              public KNNavigationViewControllerDelegate,
                              public KNPhotoViewerHost,
                              public ui::ScrollViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNPhotoViewController";
    static constexpr std::string_view kUrlListInitialiser = "initWithPhotoUrlStrings:initialPageIndex:";
    static constexpr std::string_view kPhotoMethod = KNPhotoViewerLoader::kPhotoMethod;
    static constexpr std::string_view kAlbumMethod = KNPhotoViewerLoader::kAlbumMethod;
    static constexpr std::string_view kAroundMethod = KNPhotoViewerLoader::kAroundMethod;
    static constexpr double kBarHeight = KNPhotoViewerComments::kBarHeight;
    static constexpr double kBarVisibleHeight = KNPhotoViewerComments::kBarVisibleHeight;
    static constexpr double kPageGap = KNPhotoViewerPages::kPageGap;
    static constexpr int kPageTagBase = KNPhotoPageViews::kPageTagBase;
    static constexpr double kOverlayDuration = KNPhotoViewerCaption::kOverlayDuration;
    static constexpr double kOneLineCaptionHeight = KNPhotoViewerCaption::kOneLineCaptionHeight;
    static constexpr double kCollapsedCaptionHeight = KNPhotoViewerCaption::kCollapsedCaptionHeight;
    static constexpr double kCaptionFontSize = KNPhotoViewerCaption::kCaptionFontSize;
    static constexpr double kCaptionMaxHeight = KNPhotoViewerCaption::kCaptionMaxHeight;
    static constexpr double kLandscapeCaptionMaxHeight = KNPhotoViewerCaption::kLandscapeCaptionMaxHeight;
    static constexpr std::string_view kEmptyAlbumText = KNPhotoViewerLoader::kEmptyAlbumText;
    static constexpr std::string_view kDeleteMethod = KNPhotoViewerActions::kDeleteMethod;
    static constexpr std::string_view kViewCountMethod = "photos/incViewCountByStartEndId";
    static constexpr int kStartById = KNPhotoViewerState::kStartById;
    static constexpr int kStartFromAlbum = KNPhotoViewerState::kStartFromAlbum;
    static constexpr int kStartByAction = KNPhotoViewerState::kStartByAction;
    static constexpr int kStartFromCollection = KNPhotoViewerState::kStartFromCollection;
    using LoadStatus = KNPhotoViewerState::LoadStatus;
    static constexpr LoadStatus kNothing = KNPhotoViewerState::kNothing;
    static constexpr LoadStatus kPhotoSent = KNPhotoViewerState::kPhotoSent;
    static constexpr LoadStatus kPhotoDone = KNPhotoViewerState::kPhotoDone;
    static constexpr LoadStatus kAlbumSent = KNPhotoViewerState::kAlbumSent;
    static constexpr LoadStatus kAlbumDone = KNPhotoViewerState::kAlbumDone;
    static constexpr LoadStatus kFirstPageSent = KNPhotoViewerState::kFirstPageSent;
    static constexpr LoadStatus kLoaded = KNPhotoViewerState::kLoaded;
    static constexpr std::string_view kGifSaveText = KNPhotoViewerActions::kGifSaveText;
    static constexpr double kFlipDuration = KNPhotoViewerComments::kFlipDuration;

    static void registerClass();

    KNPhotoViewController();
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
    void initWithPhotoesData(std::shared_ptr<KNPhotoListModel> model, std::optional<KNAlbumItem> album, size_t index);
    void setNoWhisper(std::string text) { state_.noWhisper = std::move(text); }
    void setPassword(std::optional<std::string> password) { state_.password = std::move(password); }
    void setStartSource(int source) { state_.startSource = source; }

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
    const std::shared_ptr<KNPhotoListModel>& model() const { return state_.model; }
    // The list's photo at the index once loaded, else the opened photo.
    std::shared_ptr<KNPhotoItem> currentPhotoItem() const { return state_.currentPhotoItem(); }
    size_t currentPhotoIndex() const { return state_.currentPhotoIndex; }
    int dataLoadStatus() const { return state_.dataLoadStatus; }
    const std::optional<KNAlbumItem>& albumInfo() const { return state_.albumInfo; }
    const std::optional<std::string>& password() const { return state_.password; }
    std::optional<int64_t> shareId() const { return state_.shareId; }
    bool overlaysShown() const override { return overlaysShown_; }
    bool isPlainMode() const { return state_.plainMode; }
    // The comment type of the shown photo: a person's photo, a public page's, or the photo of a share.
    int commentTypeForCurrentPhoto() const { return comments_->commentTypeForCurrentPhoto(); }
    // What the bar comments on for the shown photo.
    base::Dictionary commentTarget() const { return comments_->commentTarget(); }

    // --- Parts
    const std::shared_ptr<ui::ScrollView>& pager() const override { return pager_; }
    const std::shared_ptr<ui::Label>& pageLabel() const { return pageLabel_; }
    // The caption with its emoticons drawn as pictures.
    const std::shared_ptr<KNEmotionTextView>& photoDescTextView() const { return caption_->textView(); }
    // The overlay behind the caption and the row under it.
    const std::shared_ptr<ui::ImageView>& bottomView() const { return caption_->background(); }
    const std::shared_ptr<ui::Label>& viewCountLabel() const { return caption_->viewCountLabel(); }
    // The arrow of a long caption shown on one line.
    const std::shared_ptr<ui::Button>& showMoreDesButton() const { return caption_->showMoreButton(); }
    bool captionExpanded() const { return caption_->expanded(); }
    // Opens a long caption, or closes it to one line again.
    void toggleCaption() override;
    const std::shared_ptr<ui::Button>& locationButton() const { return caption_->locationButton(); }
    // The voice of a voice photo and its play count "%d次播放".
    const std::shared_ptr<KNNNewsFeedAudioStateControl>& audioStateView() const { return caption_->audioStateView(); }
    const std::shared_ptr<ui::Label>& playCountLabel() const { return caption_->playCountLabel(); }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<KNMiniPublisherView>& miniPublisherView() const override { return comments_->bar(); }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGesture() const { return longPress_; }
    // "%lld人": the people tagged on the shown photo; hidden without any.
    const std::shared_ptr<ui::Button>& tagButton() const { return caption_->tagButton(); }
    // The page view of a list position while it is in the pager (tag 80000 + index).
    std::shared_ptr<KNScrollImageView> pageView(size_t index) const { return pages_->pageView(index); }
    // Page views waiting for reuse.
    const std::vector<std::shared_ptr<KNScrollImageView>>& reusePageViews() const { return pages_->reusePageViews(); }
    const std::shared_ptr<KVPromptView>& passwordPrompt() const { return loader_->passwordPrompt(); }
    const std::shared_ptr<KVAlertView>& emptyAlert() const { return loader_->emptyAlert(); }
    // The last more sheet and delete question shown.
    const std::shared_ptr<KVActionSheet>& moreSheet() const { return actions_->moreSheet(); }
    const std::shared_ptr<KVAlertView>& deleteAlert() const { return actions_->deleteAlert(); }
    // The list positions seen, first and last.
    std::optional<size_t> startReadOffPhotoIndex() const { return state_.startReadOffPhotoIndex; }
    std::optional<size_t> endReadOffPhotoIndex() const { return state_.endReadOffPhotoIndex; }
    // The page cache's best picture of a photo: large, else main, else head; none when it holds none.
    static std::optional<std::string> suitableImageCachedURL(const KNPhotoItem& photo) {
        return KNPhotoPageViews::cachedPictureURL(photo);
    }

    // --- Actions
    // The single tap on a photo: a raised bar goes down, else the overlays hide or show.
    void touchOneCountBegin();
    // A page's single tap (a double tap zooms it instead).
    void touchOneCountBegin(KNScrollImageView& page) { pages_->touchOneCountBegin(page); }
    // Pages to the photo, without animation, as a finished swipe does.
    void showPhotoAtIndex(size_t index);
    void backAction();
    // Closes the viewer, then reports the photos seen.
    void dismissModalViewController(bool animated = false) override;
    // The password prompt of a password album; what is typed goes with every request from then on.
    void showPasswordPrompt(const KCError& error) { loader_->showPasswordPrompt(error); }

    // --- The more sheet and its actions
    void longPressAction(ui::GestureRecognizer& gesture);
    void showMoreActionSheet() override { actions_->showMoreActionSheet(); }
    void lookupAlbum() { actions_->lookupAlbum(); }
    // The shown photo's large picture into the phone's photo library, from the page cache or downloaded.
    void downloadPhoto() { actions_->downloadPhoto(); }
    // The library's answer to a save: 0, or its error code.
    void imageDidFinishSaving(int error) { actions_->imageDidFinishSaving(error); }
    void favPhoto() { actions_->favPhoto(); }
    // After "确认删除？": the photo leaves the list at once, and its deletion rides the send queue.
    void deletePhoto() { actions_->deletePhoto(); }
    void sharePhoto() override { actions_->sharePhoto(); }
    // The publisher over everything, on the information of a share of a photo or an album; the delegate hears
    // when it goes.
    static void presentSharePublisher(base::Dictionary info, std::optional<int64_t> shareId,
                                      const std::shared_ptr<KSModelViewDelegate>& delegate = nullptr) {
        KNPhotoViewerActions::presentSharePublisher(std::move(info), shareId, delegate);
    }
    void onClickShareButton() { comments_->onClickShareButton(); }
    void increaseViewCount();
    // A voice began to play ("ugcAudioFileBeginDownLoadingNotification"): the shown photo's count grows and
    // the play goes to the server by its kind.
    void increasePlayCount(const base::Value& info);
    // The comment list of the shown photo (or of the share it was opened through), pushed over the viewer.
    void onClickCommentCountButton() { comments_->onClickCommentCountButton(); }
    // The place page of the shown photo's place.
    void lsbAction() override { comments_->lsbAction(); }
    // From the comment list or the place page back to the photo, turning it over; the bar's target is made
    // again with the comment count of the server and the like state the list left.
    void back() { comments_->back(); }
    // The feed item the comment list was last opened with.
    const std::shared_ptr<KNNNewsFeedItemBase>& itemBase() const { return comments_->itemBase(); }
    // What a sent comment records: "reply" with the viewer's page and the owner.
    const base::Dictionary& statisticalParams() const { return comments_->statisticalParams(); }
    // The screen last pushed over the viewer: the comment list or the place page.
    const std::shared_ptr<ui::ViewController>& pushedViewController() const {
        return comments_->pushedViewController();
    }
    // The tag editor over the shown page's picture, once the page has one.
    void onClickTagButton() override { actions_->onClickTagButton(); }

    // --- The comment bar's requests
    void onClickLikeButton(bool liked) { comments_->onClickLikeButton(liked); }
    void onClickMoreButton() { comments_->onClickMoreButton(); }
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) {
        comments_->onClickMiniPublisherSendButton(info, userInfo);
    }
    // The mention picker closed with friends chosen: they go with the next sent comment's record.
    bool atFriendFinished(const base::Array& friends, bool dismissed) {
        return comments_->atFriendFinished(friends, dismissed);
    }
    // While a voice comment is recorded, taps, the long press and turning are off.
    void miniPublishBeginRecord() { comments_->miniPublishBeginRecord(); }
    void miniPublishEndRecord() { comments_->miniPublishEndRecord(); }
    bool gestureEnabled() const { return gestureEnable_; }

    // --- ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // --- What the parts ask of the viewer
    KNPhotoViewerState& state() override { return state_; }
    const KNPhotoViewerState& state() const override { return state_; }
    KNBaseViewController& screen() override { return *this; }
    KNPhotoViewerPages& pages() override { return *pages_; }
    bool landscape() const override { return landscape_; }
    void setOverlaysShown(bool shown) override { overlaysShown_ = shown; }
    bool showsPicture() const override;
    void adjustSubviews() override;
    void adjustNavElement() override;
    void adjustBottomView(bool animated) override { caption_->layout(animated); }
    void updateMiniPublishData() override { comments_->update(); }
    void layoutChangedList() override;
    void checkHeadAlbum() override;
    void enableLongPress(bool enabled) override;
    void setGesturesEnabled(bool enabled) override;
    void setRotationAllowed(bool allowed) override;
    void scrollAlbumPagesToCurrentPhoto() override;
    int64_t tagCount() const override { return actions_->tagCount(); }

private:
    std::weak_ptr<KNPhotoViewController> weakSelf();
    void setNotifyWindowsHidden(bool hidden);
    void updatePageLabelText();
    void currentPageChanged();
    // The pages beside the shown one, whose voices stop telling their time.
    void tilePreNextVisiblePageView();
    size_t computeCurrentPageIndex() const;

    KNPhotoViewerState state_;
    gfx::ImagePtr photoImage_;
    bool overlaysShown_ = true;
    bool landscape_ = false;
    bool isKeepIndex_ = false;
    bool isRotation_ = true;
    bool gestureEnable_ = true;
    bool needAdjustSubviewsEndDecelerate_ = false;
    bool windowsHidden_ = false;

    std::shared_ptr<ui::ScrollView> pager_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Label> pageLabel_;
    base::ObserverToken playObserver_;

    // The parts.
    std::shared_ptr<KNPhotoViewerPages> pages_;
    std::shared_ptr<KNPhotoViewerLoader> loader_;
    std::shared_ptr<KNPhotoViewerCaption> caption_;
    std::shared_ptr<KNPhotoViewerComments> comments_;
    std::shared_ptr<KNPhotoViewerActions> actions_;
};
