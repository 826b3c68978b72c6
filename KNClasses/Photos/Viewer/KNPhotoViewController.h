#pragma once
// The full-screen photo viewer: the photos it was given on black, one page each, paged left and right, with a
// back button and the position over the total at the top, the caption at the bottom and the dark comment bar
// under it. A tap on a photo hides the overlays and the bar completely, and a second tap brings them back.
//
// Opened at one photo of a member (it asks "photos/get" for it), over the photos of an album page, or in plain
// mode over a list of picture addresses (no caption, no comment bar). Callers present it as the root of a
// navigation controller whose bar is hidden.
//
// The people-tag count under the caption opens the tag editor on the shown photo; the new tags join the photo's
// list. A long press and the comment bar's more button open the more sheet: view the album, save the picture to
// the phone, tag people, collect, delete (the member's own photos but the current head). The share button opens
// the publisher on the photo. Closing reports the photos seen, from the first to the last position.
//
// Not for: the album around a photo opened by id, its later pages, password albums, or voice photos.
//
// Main thread only.

#include "KNClasses/Components/Alert/KVActionSheet.h"
#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Photos/KNPagePhoto.h"
#include "KNClasses/Photos/KNScrollImageView.h"
#include "KNClasses/Photos/KNTagViewController.h"
#include "KNClasses/Publishing/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNPhotoViewController : public KNBaseViewController,
                              public KNNavigationViewControllerDelegate,
                              public KNMiniPublisherDelegate,
                              public KNScrollImageViewDelegate,
                              public KNTagViewControllerDelegate,
                              public ui::ScrollViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNPhotoViewController";
    static constexpr std::string_view kUrlListInitialiser = "initWithPhotoUrlStrings:initialPageIndex:";
    static constexpr std::string_view kPhotoMethod = "photos/get";
    // The bar's height and what shows of it under the photo while collapsed (its tool bar).
    static constexpr double kBarHeight = 303;
    static constexpr double kBarVisibleHeight = 44;
    // Neighbouring pictures stand this far apart while the pager moves.
    static constexpr double kPageGap = 40;
    static constexpr double kOverlayDuration = 0.3;
    static constexpr std::string_view kDeleteMethod = "photos/delete";
    static constexpr std::string_view kViewCountMethod = "photos/incViewCountByStartEndId";
    // Opened from an album page: the album is what lies below.
    static constexpr int kStartFromAlbum = 1;
    static constexpr std::string_view kGifSaveText = "不支持保存动态图到本地";
    static constexpr std::string_view kSavingText = "正在保存照片";
    static constexpr std::string_view kSaveAccessText = "请在设置->隐私->照片中打开凯沃，以便保存到本地";
    static constexpr std::string_view kDiskFullText = "磁盘已满，请稍候重试。";
    static constexpr std::string_view kSaveFailedText = "保存失败，请稍候重试。";
    static constexpr std::string_view kSavedText = "成功保存到本地！";
    static constexpr int64_t kSavedCode = 40108;

    static void registerClass();

    // The photo of a member; the share values may be absent. `photoImage` shows until the photo has loaded.
    void initWithUid(int64_t uid, int64_t pid, std::optional<int64_t> shareId, std::optional<int64_t> shareUid,
                     base::Value shareLikeInfo, gfx::ImagePtr photoImage);
    // {"uid", "pid", "shareId", "shareUid", "shareLikeInfo", "noWhisper"}, as the feeds and homes open it.
    void initWithParams(const base::Value& params) override;
    // Plain mode over the picture addresses, starting at the index.
    void initWithPhotoUrlStrings(const base::Array& urls, int64_t initialPageIndex);
    // Over the photos of an album page (photo records as the server sends them), starting at the index.
    void initWithPhotos(base::Array photos, size_t index);
    void setNoWhisper(std::string text) { noWhisper_ = std::move(text); }
    void setStartSource(int source) { startSource_ = source; }
    // Told the id of a photo deleted here, so that the album page below drops it as well.
    void setOnPhotoRemoved(std::function<void(int64_t pid)> removed) { onPhotoRemoved_ = std::move(removed); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation != ui::InterfaceOrientation::PortraitUpsideDown;
    }
    // Landscape has no room for the bar: it hides completely until portrait comes back.
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;

    // --- State
    const base::Array& photos() const { return photos_; }
    size_t currentPhotoIndex() const { return currentPhotoIndex_; }
    bool overlaysShown() const { return overlaysShown_; }
    bool isPlainMode() const { return plainMode_; }
    // The comment type of the shown photo: a person's photo, a public page's, or the photo of a share.
    int commentTypeForCurrentPhoto() const;
    // What the bar comments on for the shown photo.
    base::Dictionary commentTarget() const;

    // --- Parts
    const std::shared_ptr<ui::ScrollView>& pager() const { return pager_; }
    const std::shared_ptr<ui::Label>& pageLabel() const { return pageLabel_; }
    const std::shared_ptr<ui::Label>& captionLabel() const { return captionLabel_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<KNMiniPublisherView>& miniPublisherView() const { return miniPublisherView_; }
    // "%lld人": the people tagged on the shown photo; hidden without any.
    const std::shared_ptr<ui::Button>& tagButton() const { return tagButton_; }
    // The page view of a photo, once made.
    std::shared_ptr<KNScrollImageView> pageView(size_t index) const;
    // The last more sheet and delete question shown.
    const std::shared_ptr<KVActionSheet>& moreSheet() const { return moreSheet_; }
    const std::shared_ptr<KVAlertView>& deleteAlert() const { return deleteAlert_; }
    // The list positions seen, first and last.
    std::optional<size_t> startReadOffPhotoIndex() const { return startReadOffPhotoIndex_; }
    std::optional<size_t> endReadOffPhotoIndex() const { return endReadOffPhotoIndex_; }

    // --- Actions
    // The single tap on a photo: a raised bar goes down, else the overlays hide or show.
    void touchOneCountBegin();
    // A page's single tap (a double tap zooms it instead).
    void touchOneCountBegin(KNScrollImageView& page) override;
    // Pages to the photo, without animation.
    void showPhotoAtIndex(size_t index);
    void backAction();
    // Closes the viewer, then reports the photos seen.
    void dismissModalViewController();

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
    // The publisher over everything, on the information of a share of a photo or an album.
    static void presentSharePublisher(base::Dictionary info, std::optional<int64_t> shareId);
    void onClickShareButton() override;
    void increaseViewCount();
    // The comment list of the shown photo (or of the share it was opened through), pushed over the viewer.
    void onClickCommentCountButton() override;
    // The place page of the shown photo's place.
    void lsbAction();
    // The screen last pushed over the viewer: the comment list or the place page.
    const std::shared_ptr<ui::ViewController>& pushedViewController() const { return viewController_; }
    // The tag editor over the shown page's picture, once the page has one.
    void onClickTagButton();

    // --- ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // --- KNMiniPublisherDelegate
    void updateCommentCountCompletion(KNMiniPublisherView& bar) override;
    void onClickLikeButton(bool liked) override;
    void pullDownFinished() override;
    void onClickMoreButton() override;

    // --- KNTagViewControllerDelegate
    void tagViewControllerDidFinishTagFriend(const base::Array& tags) override;

private:
    void fetchPhoto();
    void adjustSubviews();
    void adjustOverlays(bool animated);
    void buildMiniPublisherViewIfNeed();
    void updateMiniPublishData();
    void updatePageLabelText();
    void noteRead(size_t index);
    // The share's id and sharer for the photo the viewer was opened at, else the photo's own.
    std::pair<int64_t, int64_t> sharedIdAndOwner(const base::Value& photo) const;
    // The tag count of the shown photo; 0 hides the button.
    int64_t tagCount() const;
    void tilePage(size_t index);
    size_t computeCurrentPageIndex() const;
    const base::Value* currentPhoto() const;
    double pageWidth() const;

    base::Array photos_;
    size_t currentPhotoIndex_ = 0;
    // The page the bar's target was last set up for.
    std::optional<size_t> targetPhotoIndex_;
    int64_t userId_ = 0;
    int64_t photoId_ = 0;
    std::optional<int64_t> shareId_;
    std::optional<int64_t> shareUid_;
    base::Value shareLikeInfo_;
    gfx::ImagePtr photoImage_;
    std::string noWhisper_;
    bool plainMode_ = false;
    bool loadRequested_ = false;
    bool overlaysShown_ = true;
    bool landscape_ = false;
    bool isKeepIndex_ = false;
    int startSource_ = 0;
    std::optional<size_t> startReadOffPhotoIndex_;
    std::optional<size_t> endReadOffPhotoIndex_;
    std::function<void(int64_t)> onPhotoRemoved_;
    std::shared_ptr<KVActionSheet> moreSheet_;
    std::shared_ptr<KVAlertView> deleteAlert_;
    std::shared_ptr<KVAlertView> saveAlert_;
    std::shared_ptr<ui::HUD> saveHUD_;
    std::shared_ptr<KNPagePhoto> savePhoto_;
    std::shared_ptr<ui::ViewController> viewController_;
    // The view's width at the last layout: a page is this and the gap wide.
    double rWidth_ = gfx::Screen::size().width;

    std::shared_ptr<KCBaseRequest> infoRequest_;
    std::shared_ptr<ui::ScrollView> pager_;
    std::vector<std::shared_ptr<KNScrollImageView>> pageViews_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Label> pageLabel_;
    std::shared_ptr<ui::ImageView> captionBackground_;
    std::shared_ptr<ui::Label> captionLabel_;
    std::shared_ptr<ui::Button> tagButton_;
    std::shared_ptr<KNMiniPublisherView> miniPublisherView_;
};
