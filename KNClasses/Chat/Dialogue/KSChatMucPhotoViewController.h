#pragma once
// The conversation's photos full screen, one page each, in the order of the list, opened at the tapped one.
// A page shows the photo's large picture from its local file, else from the picture cache under its address,
// else the thumbnail the row showed. A tap closes the viewer; "转发" hands the shown photo to the delegate.
//
// Main thread.

#include "KNClasses/Shell/Screens/KNBaseViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

class KSPhotoElement;
class KSChatMucPhotoViewController;

class KSChatMucPhotoViewControllerDelegate {
public:
    virtual ~KSChatMucPhotoViewControllerDelegate() = default;
    virtual void photoViewControllerForwardItem(KSChatMucPhotoViewController& viewer,
                                                const std::shared_ptr<KSPhotoElement>& element) = 0;
};

class KSChatMucPhotoViewController : public KNBaseViewController, public ui::ScrollViewDelegate {
public:
    static constexpr std::string_view kForwardTitle = "转发";

    void initWithChatPhotoElements(std::vector<std::shared_ptr<KSPhotoElement>> elements, size_t initialPageIndex);
    void setDelegate(std::weak_ptr<KSChatMucPhotoViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The address of each page: a local large picture as a file URL, else its address; empty when missing.
    const std::vector<std::string>& photoUrlStrings() const { return photoUrlStrings_; }
    size_t currentPage() const { return currentPage_; }
    void showPage(size_t index);
    void forwardCurrentPhoto();
    void close();

    void loadView() override;
    void viewDidLoad() override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ui::ScrollView>& pagesView() const { return pagesView_; }
    const std::vector<ui::ImageViewPtr>& pageViews() const { return pageViews_; }
    const ui::LabelPtr& pageLabel() const { return pageLabel_; }
    const ui::ButtonPtr& forwardButton() const { return forwardButton_; }

private:
    std::vector<std::shared_ptr<KSPhotoElement>> elements_;
    std::vector<std::string> photoUrlStrings_;
    size_t currentPage_ = 0;
    std::weak_ptr<KSChatMucPhotoViewControllerDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> pagesView_;
    std::vector<ui::ImageViewPtr> pageViews_;
    ui::LabelPtr pageLabel_;
    ui::ButtonPtr forwardButton_;
};
