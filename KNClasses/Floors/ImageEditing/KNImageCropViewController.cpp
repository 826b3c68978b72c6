/*
 * Builds the crop screen and passes its outcome to a delegate. viewDidLoad turns the two factors
 * into a crop size, sets up the crop view, and puts the tool bar and the hint over it. The bar's
 * buttons come back here as delegate calls: left reports a cancel, right hands over the cut photo.
 * The screen does not close itself, so leaving it is up to the delegate.
 */
#include "KNClasses/Floors/ImageEditing/KNImageCropViewController.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <cmath>

// Just stores the photo and factors. The crop view and tool bar stay null until viewDidLoad has
// run.
std::shared_ptr<KNImageCropViewController>
KNImageCropViewController::initWithImage(gfx::ImagePtr image, int32_t widthFactor, int32_t heightFactor) {
    auto screen = std::make_shared<KNImageCropViewController>();
    screen->image_ = std::move(image);
    screen->widthFactor_ = widthFactor;
    screen->heightFactor_ = heightFactor;
    return screen;
}

// The width is fitted first, then the height, both from the original factors so the proportions
// hold. With a view 320 wide, 400 points above the bar and factors 640 by 960, the first step
// gives 320 by 480 and the second about 266.7 by 400. A zero height factor skips the second step,
// which divides by it.
gfx::Size KNImageCropViewController::cropSizeFor(gfx::Size view, int32_t widthFactor, int32_t heightFactor) {
    const double above = view.height - KNImagePickerToolBar::kHeight;
    double width = widthFactor;
    double height = heightFactor;
    if (widthFactor > view.width) {
        width = view.width;
        height = view.width / widthFactor * heightFactor;
    }
    if (height > above && heightFactor > 0) {
        height = above;
        width = height / heightFactor * widthFactor;
    }
    return gfx::Size(width, height);
}

void KNImageCropViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const auto& root = view();
    const gfx::Rect bounds = root->bounds();
    const double above = bounds.height() - KNImagePickerToolBar::kHeight;
    cropView_ = KNImageCropView::create(gfx::Rect(0, 0, bounds.width(), above));
    cropView_->setClipsToBounds(true);
    // The screen grows by the status bar's height once it hides the bar: the photo takes it, the bar and the hint
    // keep to the bottom.
    cropView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Takes the full screen size, as cropSizeFor subtracts the bar itself, and comes before the
    // photo is set, whose layout needs the crop size.
    cropView_->setCropSize(cropSizeFor(bounds.size, widthFactor_, heightFactor_));
    cropView_->setImageToCrop(image_);
    root->addSubview(cropView_);

    toolBar_ = KNImagePickerToolBar::create(gfx::Rect(0, above, bounds.width(), KNImagePickerToolBar::kHeight));
    toolBar_->setLeftButtonBackgroundImagePath("imagepicker_botbutton_back", "imagepicker_botbutton_confirm");
    // Runs the bar's pending layout first, so that the frame read next is the bar's own placement,
    // of which x alone is changed.
    toolBar_->layoutIfNeeded();
    gfx::Rect left = toolBar_->leftButton()->frame();
    left.origin.x = 12;
    toolBar_->leftButton()->setFrame(left);
    toolBar_->setDelegate(std::dynamic_pointer_cast<KNImagePickerToolBarDelegate>(shared_from_this()));
    toolBar_->rightButton()->setEnabled(true);
    toolBar_->rightButton()->titleLabel()->setAlpha(1);
    toolBar_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    root->addSubview(toolBar_);

    auto hint = ui::ImageView::create();
    const gfx::ImagePtr ground = KCResManager::sharedInstance()->imageForKey("watmark_cut_tip_bg");
    hint->setImage(ground);
    // Without the picture the hint keeps a size, so its text is still placed.
    const gfx::Size groundSize = ground ? ground->size() : gfx::Size(300, 36);
    hint->setFrame(gfx::Rect(std::round((bounds.width() - groundSize.width) / 2), above - 10 - groundSize.height,
                             groundSize.width, groundSize.height));
    auto label = ui::Label::create();
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(gfx::Color::white(1));
    label->setShadowColor(gfx::Color::rgba(0, 0, 0, 0.25));
    label->setShadowOffset(gfx::Size(0, 1));
    label->setFont(gfx::Font::systemFont(15));
    label->setText(kHint);
    const gfx::Size text =
        gfx::TextMeasure::sizeForWidth(kHint, label->font(), groundSize.width - 20, label->lineBreakMode());
    // Centres a single 16-point line: in a ground 36 high it starts at 10.
    label->setFrame(gfx::Rect(std::round((groundSize.width - text.width) / 2), std::round((groundSize.height - 16) / 2),
                              text.width, 16));
    hint->addSubview(label);
    hint->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleLeftMargin |
                              ui::AutoresizingFlexibleRightMargin);
    root->addSubview(hint);
}

// Done at each appearance, so returning to this screen hides both bars again.
void KNImageCropViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (const auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    ui::Application::sharedInstance().setStatusBarHidden(true);
}

void KNImageCropViewController::knImageToolBarClickLeftButton(KNImagePickerToolBar&) {
    if (const auto delegate = delegate_.lock()) {
        delegate->knImageCropViewControllerCancel(*this);
    }
}

// A tap that comes too early is dropped, not remembered. The delegate must be ready for a null
// photo, which croppedImage gives when no bitmap context can be made.
void KNImageCropViewController::knImageToolBarClickRightButton(KNImagePickerToolBar&) {
    // A tap while the photo is still moving would cut what the finger has not settled.
    if (cropView_->isZooming() || cropView_->isTracking()) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->knImageCropViewControllerCrop(*this, cropView_->croppedImage());
    }
}
