/*
 * Builds the black bottom bar, sizes its two outer buttons from the pictures they carry, and
 * passes taps on to a weakly held delegate. The title and picture setters only change the buttons
 * and ask for a layout, and the frames are worked out in that layout pass. The count drives the
 * right button and the badge together, with an optional pulse on the badge. Make bars with
 * create(), because the buttons do not exist until build() has run.
 */
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"

#include "core/Skin/KCResManager.h"

namespace {

std::shared_ptr<ui::Button> barButton() {
    auto button = ui::Button::create();
    button->setTitleColor(gfx::Color::white(1), ui::ControlStateNormal);
    button->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    return button;
}

// An empty name gives null without asking the skin, and the setters use that to leave a button
// without a picture.
gfx::ImagePtr picture(const std::string& name) {
    return name.empty() ? nullptr : KCResManager::sharedInstance()->imageForKey(name);
}

} // namespace

std::shared_ptr<KNImagePickerToolBar> KNImagePickerToolBar::create(const gfx::Rect& frame) {
    auto bar = std::make_shared<KNImagePickerToolBar>(frame);
    // build() needs shared_from_this(), which works only once a shared_ptr owns the bar, so it
    // cannot run in the constructor.
    bar->build();
    return bar;
}

KNImagePickerToolBar::KNImagePickerToolBar(const gfx::Rect& frame) : ui::View(frame) {}

void KNImagePickerToolBar::build() {
    setBackgroundColor(gfx::Color::blackColor());
    auto skin = KCResManager::sharedInstance();
    background_ = ui::ImageView::create(bounds());
    background_->setImage(skin->imageForKey("imagepicker_toolbar_bg"));
    background_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(background_);

    // The bar owns the buttons and the buttons own their handlers, so a strong pointer in a
    // handler would keep the bar alive for good.
    std::weak_ptr<KNImagePickerToolBar> weak = std::static_pointer_cast<KNImagePickerToolBar>(shared_from_this());
    leftButton_ = barButton();
    leftButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto bar = weak.lock()) {
            bar->clickLeftButton();
        }
    });
    addSubview(leftButton_);
    rightButton_ = barButton();
    // The right button and the badge share this handler: the badge lies over the button and takes
    // the taps that land on it.
    const auto right = [weak](ui::Control&) {
        if (const auto bar = weak.lock()) {
            bar->clickBadgeButton();
        }
    };
    rightButton_->addTarget(this, ui::ControlEventTouchUpInside, right);
    addSubview(rightButton_);

    const gfx::ImagePtr badge = skin->imageForKey("imagepicker_badgebutton_bg");
    // The badge ends 8 points from the right edge: in a 320-point bar a 20-point badge starts at
    // 320 - 20 - 8 = 292.
    const gfx::Size badgeSize = badge ? badge->size() : gfx::Size(20, 20);
    rightBadgeButton_ =
        ui::Button::create(gfx::Rect(bounds().width() - badgeSize.width - 8, 8, badgeSize.width, badgeSize.height));
    rightBadgeButton_->setBackgroundImage(badge, ui::ControlStateNormal);
    rightBadgeButton_->setBackgroundImage(badge, ui::ControlStateHighlighted);
    rightBadgeButton_->setTitleColor(gfx::Color::white(1), ui::ControlStateNormal);
    rightBadgeButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(13));
    rightBadgeButton_->addTarget(this, ui::ControlEventTouchUpInside, right);
    addSubview(rightBadgeButton_);
    // Starts in the empty state, with the right button off and the badge hidden, until a screen
    // reports a count.
    setRightBageNumber(0, false);
}

void KNImagePickerToolBar::setLeftButtonTitle(const std::string& left, const std::string& right) {
    leftButton_->setTitle(left, ui::ControlStateNormal);
    rightButton_->setTitle(right, ui::ControlStateNormal);
    setNeedsLayout();
}

void KNImagePickerToolBar::setLeftButtonImagePath(const std::string& left, const std::string& right) {
    leftButton_->setImage(picture(left), ui::ControlStateNormal);
    rightButton_->setImage(picture(right), ui::ControlStateNormal);
    setNeedsLayout();
}

void KNImagePickerToolBar::setLeftButtonBackgroundImagePath(const std::string& left, const std::string& right) {
    leftButton_->setBackgroundImage(picture(left), ui::ControlStateNormal);
    rightButton_->setBackgroundImage(picture(right), ui::ControlStateNormal);
    setNeedsLayout();
}

// A count of 0 returns early, so the hidden badge keeps its old number until the next count above
// 0 replaces it. Only the title is dimmed here, through its alpha. A count of 3 switches the
// button on and shows "3".
void KNImagePickerToolBar::setRightBageNumber(unsigned count, bool animation) {
    if (count == 0) {
        rightButton_->titleLabel()->setAlpha(0.5);
        rightButton_->setEnabled(false);
        rightBadgeButton_->setHidden(true);
        return;
    }
    rightButton_->setEnabled(true);
    rightButton_->titleLabel()->setAlpha(1);
    rightBadgeButton_->setHidden(false);
    rightBadgeButton_->setTitle(std::to_string(count), ui::ControlStateNormal);
    if (animation) {
        rightBadgeButton_->layer()->addAnimation(animationForRightBadgeButton(), kBadgeAnimationKey);
    }
}

// The badge shrinks to 0.7, swells to 1.4 and settles at 1.0 within 0.3 seconds. The last value is
// the normal scale, so removing the animation leaves no jump.
std::shared_ptr<ui::KeyframeAnimation> KNImagePickerToolBar::animationForRightBadgeButton() {
    auto animation = ui::KeyframeAnimation::create("transform.scale");
    animation->setValues({0.7, 1.4, 1.0});
    animation->setDuration(0.3);
    animation->setAutoreverses(false);
    animation->setRemovedOnCompletion(true);
    animation->setFillMode(ui::FillMode::Forwards);
    return animation;
}

void KNImagePickerToolBar::layoutSubviews() {
    ui::View::layoutSubviews();
    // A button is as large as its picture; one without any cannot be tapped.
    const auto sizeOf = [](const ui::Button& button) {
        // The background picture decides the size, and the foreground image counts only when there
        // is no background. A title alone gives no size.
        if (const auto ground = button.backgroundImageForState(ui::ControlStateNormal)) {
            return ground->size();
        }
        if (const auto image = button.imageForState(ui::ControlStateNormal)) {
            return image->size();
        }
        return gfx::Size();
    };
    const gfx::Size left = sizeOf(*leftButton_);
    leftButton_->setFrame(gfx::Rect(10, 9, left.width, left.height));
    const gfx::Size right = sizeOf(*rightButton_);
    // The right button is placed from the right edge: with a 320-point bar and a 60-point picture
    // it starts at 250 and ends at 310.
    rightButton_->setFrame(gfx::Rect(bounds().width() - 10 - right.width, 9, right.width, right.height));
}

void KNImagePickerToolBar::clickLeftButton() {
    if (const auto delegate = delegate_.lock()) {
        delegate->knImageToolBarClickLeftButton(*this);
    }
}

void KNImagePickerToolBar::clickBadgeButton() {
    // The delegate is locked at each tap, so a screen that has gone away simply hears nothing.
    if (const auto delegate = delegate_.lock()) {
        delegate->knImageToolBarClickRightButton(*this);
    }
}
