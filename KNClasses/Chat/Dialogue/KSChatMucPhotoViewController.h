#pragma once
// The conversation's photos full screen, one zoomable page each, in the order of the list, opened at the tapped
// one. Only the shown page and its neighbours exist as views; the others wait in a reuse queue. A page shows the
// best picture the page cache holds at once, and its large picture (a phone-stored one read from its file, else
// downloaded with its progress) once scrolling stops on it; the pictures two pages on each side are fetched into
// the page cache ahead. The top bar holds back, "%d/%d", save (the large picture into the phone's album) and
// forward (the shown photo back to the delegate). A single tap shows or hides the bar and the status bar.
//
// Main thread.

#include "KNClasses/Floors/PhotosShared/KNPagePhoto.h"
#include "KNClasses/Floors/PhotosShared/KNPhotoPageViews.h"
#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNPhotoItem.h"

#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSPhotoElement;
class KSChatMucPhotoViewController;
class KVAlertView;

class KSChatMucPhotoViewControllerDelegate {
public:
    virtual ~KSChatMucPhotoViewControllerDelegate() = default;
    virtual void photoViewControllerForwardItem(KSChatMucPhotoViewController& viewer,
                                                const std::shared_ptr<KSPhotoElement>& element) = 0;
};

class KSChatMucPhotoViewController : public KNBaseViewController,
                                     public ui::ScrollViewDelegate,
                                     public KNScrollImageViewDelegate {
public:
    static constexpr int kPageTagBase = KNPhotoPageViews::kPageTagBase;
    static constexpr double kBarHeight = 44;
    static constexpr double kBarDuration = 0.3;

    ~KSChatMucPhotoViewController() override;

    void initWithChatPhotoElements(std::vector<std::shared_ptr<KSPhotoElement>> elements, size_t initialPageIndex);
    // A browser over plain picture addresses (file addresses read the phone's files).
    void initWithPhotoUrlStrings(std::vector<std::string> urls, size_t initialPageIndex);
    void setDelegate(std::weak_ptr<KSChatMucPhotoViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setNoWhisper(std::string text) { noWhisper_ = std::move(text); }

    // The address of each page: a local large picture as a file URL, else its address; empty when missing.
    const std::vector<std::string>& photoUrlStrings() const { return photoUrlStrings_; }
    size_t currentPhotoIndex() const { return currentPhotoIndex_; }
    std::shared_ptr<KNPhotoItem> currentPhotoItem() const;
    // The page of a list position while it is in the pager (tag 80000 + index).
    std::shared_ptr<KNScrollImageView> pageView(size_t index) const;
    const std::vector<std::shared_ptr<KNScrollImageView>>& reusePageViews() const { return pages_.queue(); }
    bool barShown() const { return viewShowStatus_; }

    // What to fetch ahead: the large picture on Wi-Fi, else the main one when cached, else the small one.
    static std::string suitableImageURL(const KNPhotoItem& item);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return isRotation_ && orientation != ui::InterfaceOrientation::PortraitUpsideDown;
    }
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;

    // Pages to the photo without animation, as a finished swipe does.
    void showPhotoAtIndex(size_t index);
    void downloadPhoto();
    // The library's answer to a save: 0, or its error code.
    void imageDidFinishSaving(int error);
    // Hands the shown element to the delegate, then closes.
    void forwardPhoto();
    void dismissModalViewController();

    // --- Parts
    const std::shared_ptr<ui::ScrollView>& pager() const { return photosScrollView_; }
    const std::shared_ptr<ui::View>& navBarView() const { return navBarView_; }
    const std::shared_ptr<ui::Label>& pageLabel() const { return navBarTitleLabel_; }
    const std::shared_ptr<ui::Button>& backButton() const { return navBarBackBtn_; }
    const std::shared_ptr<ui::Button>& forwardButton() const { return navBarForwardBtn_; }
    const std::shared_ptr<ui::Button>& saveButton() const { return navBarDownBtn_; }
    const std::shared_ptr<KVAlertView>& saveAlert() const { return saveAlert_; }

    // --- KNScrollImageViewDelegate
    void touchOneCountBegin(KNScrollImageView& page) override;

    // --- ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    gfx::Size windowSize() const;
    double statusBarHeight() const;
    void adjustSubviews();
    void updateNavBarTitleLabel();
    std::shared_ptr<KNScrollImageView> photoImageViewForIndex(size_t index);
    void preparePreNextPhotoImage();
    void removePhotoImageOutofVisibleView();
    void prefetchImages();
    void juadgeToDisplayCurrentLargePhoto();
    void displayCurrentLargePhoto();
    void loadScrollImageView(KNScrollImageView& page, const std::string& url);
    void saveBytes(const base::Bytes& bytes);
    void endSaving(std::string_view text);
    void setNotifyWindowsHidden(bool hidden);

    std::vector<std::shared_ptr<KSPhotoElement>> chatPhotoElements_;
    std::vector<std::string> photoUrlStrings_;
    std::vector<std::shared_ptr<KNPhotoItem>> items_;
    size_t currentPhotoIndex_ = 0;
    std::optional<size_t> roundPhotoIndex_;
    bool isKeepIndex_ = false;
    bool isRotation_ = true;
    bool gestureEnable_ = true;
    bool viewShowStatus_ = false;
    bool windowsHidden_ = false;
    std::string noWhisper_;
    std::weak_ptr<KSChatMucPhotoViewControllerDelegate> delegate_;

    KNPhotoPageViews pages_;
    // Pictures being fetched ahead into the page cache, by address.
    std::vector<std::shared_ptr<KNPagePhoto>> prefetching_;
    std::shared_ptr<KNPagePhoto> savePhoto_;
    std::shared_ptr<ui::HUD> saveHUD_;
    std::shared_ptr<KVAlertView> saveAlert_;
    std::shared_ptr<ui::ScrollView> photosScrollView_;
    std::shared_ptr<ui::View> navBarView_;
    std::shared_ptr<ui::Button> navBarBackBtn_;
    std::shared_ptr<ui::Label> navBarTitleLabel_;
    std::shared_ptr<ui::Button> navBarForwardBtn_;
    std::shared_ptr<ui::Button> navBarDownBtn_;
};
