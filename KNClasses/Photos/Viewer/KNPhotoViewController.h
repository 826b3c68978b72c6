#pragma once
// The full-screen photo viewer: the photos it was given on black, one page each, paged left and right, with a
// back button and the position over the total at the top, the caption at the bottom and the dark comment bar
// under it. A tap on a photo hides the overlays and the bar completely, and a second tap brings them back.
//
// Opened at one photo of a member (it asks "photos/get" for it), over the photos of an album page, or in plain
// mode over a list of picture addresses (no caption, no comment bar). Callers present it as the root of a
// navigation controller whose bar is hidden.
//
// The people-tag count under the caption and the comment bar's more button open the tag editor on the shown
// photo; the new tags join the photo's list.
//
// Not for: the album around a photo opened by id, its later pages, the other entries of the more sheet, or voice
// photos.
//
// Main thread only.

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
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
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

    // --- Actions
    // The single tap on a photo: a raised bar goes down, else the overlays hide or show.
    void touchOneCountBegin();
    // A page's single tap (a double tap zooms it instead).
    void touchOneCountBegin(KNScrollImageView& page) override;
    // Pages to the photo, without animation.
    void showPhotoAtIndex(size_t index);
    void backAction();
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
