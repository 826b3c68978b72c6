/*
 * Builds the bar's background, buttons and title once, then dresses, sizes and places them. create
 * constructs the object and calls build, which makes the subviews, applies the skin and shows both
 * buttons; a skin change runs applySkin again on the same views. layoutSubviews turns the stored
 * title and the image sizes into frames. Taps travel from a button through a weak pointer to the
 * bar and on to its weakly held delegate, and are dropped when either is gone.
 */
#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

KNPublisherAccessoryBar::KNPublisherAccessoryBar(const gfx::Rect& frame) : KNView(frame) {}

// build needs shared_from_this, which works only once a shared_ptr owns the bar, so it cannot run
// in the constructor. A bar constructed directly has null subviews, which the enable setters and
// the layout would dereference.
std::shared_ptr<KNPublisherAccessoryBar> KNPublisherAccessoryBar::create(const gfx::Rect& frame) {
    auto bar = KNView::make<KNPublisherAccessoryBar>(frame);
    bar->build();
    return bar;
}

void KNPublisherAccessoryBar::build() {
    const double width = gfx::Screen::size().width;
    backgroundView_ = ui::ImageView::create(gfx::Rect(0, 0, width, kBarHeight));
    addSubview(backgroundView_);

    // The bar owns its buttons, so an action holding the bar by shared_ptr would form a cycle and
    // neither would be freed.
    std::weak_ptr<KNPublisherAccessoryBar> weak = std::static_pointer_cast<KNPublisherAccessoryBar>(shared_from_this());
    backButton_ = ui::Button::create();
    backButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        const auto self = weak.lock();
        if (const auto delegate = self ? self->delegate_.lock() : nullptr) {
            delegate->publisherAccessoryBarLeftButtonClick(*self);
        }
    });
    addSubview(backButton_);

    rightButton_ = ui::Button::create();
    rightButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        const auto self = weak.lock();
        if (const auto delegate = self ? self->delegate_.lock() : nullptr) {
            delegate->publisherAccessoryBarRightButtonClick(*self, nullptr);
        }
    });
    addSubview(rightButton_);

    rightButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    rightButton_->setTitleColor(gfx::Color::white(1), ui::ControlStateNormal);
    rightButton_->setTitleColor(gfx::Color::white(1, 0.5), ui::ControlStateDisabled);

    titleLabel_ = ui::Label::create();
    // Falls back to the bold system font of the same size where the named font is not available.
    titleLabel_->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 18).value_or(gfx::Font::boldSystemFont(18)));
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    titleLabel_->setTextColor(gfx::Color::white(1));
    titleLabel_->setShadowOffset(gfx::Size(0, -1));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    titleLabel_->setUserInteractionEnabled(true);
    addSubview(titleLabel_);

    // Has to follow the creation of all four subviews, as it writes to each of them; the enable
    // setters use the buttons too.
    applySkin();
    setBackButtonEnable(true);
    setRightButtonEnable(true);
}

void KNPublisherAccessoryBar::applySkin() {
    auto skin = KCResManager::sharedInstance();
    backgroundView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_background"));
    backButton_->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    backButton_->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    // A background, so that the send title the owner sets shows on it.
    rightButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("bigpublish_send_bg"),
                                     ui::ControlStateNormal);
    rightButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("bigpublish_send_bg_disable"),
                                     ui::ControlStateDisabled);
    skin->setLabel(titleLabel_.get(), "2NavigationBarTitle");
}

void KNPublisherAccessoryBar::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    applySkin();
}

// The label keeps its old text until layoutSubviews runs, where the text is set and measured
// together.
void KNPublisherAccessoryBar::setTitle(std::string title) {
    title_ = std::move(title);
    setNeedsLayout();
}

void KNPublisherAccessoryBar::setBackButtonEnable(bool enable) {
    backButtonEnable_ = enable;
    backButton_->setHidden(!enable);
}

void KNPublisherAccessoryBar::setRightButtonEnable(bool enable) {
    rightButtonEnable_ = enable;
    rightButton_->setHidden(!enable);
}

gfx::Size KNPublisherAccessoryBar::rightButtonSize() const {
    if (const auto image = rightButton_->currentImage()) {
        return image->size();
    }
    // A title on the skin's background: as wide as the title with room on both sides, at least the background.
    const auto background = rightButton_->currentBackgroundImage();
    const auto title = rightButton_->currentTitle();
    if (!background || !title || title->empty()) {
        return rightButtonSize_;
    }
    // A title 31.2 wide needs 51.2 with its padding, so on a background 50 by 30 the button
    // becomes 52 by 30. A title 20 wide needs 40, so the background's 50 wins.
    const double titleWidth = gfx::TextMeasure::width(*title, rightButton_->titleLabel()->font()) + 2 * kTitlePadding;
    return gfx::Size(std::max(background->size().width, std::ceil(titleWidth)), background->size().height);
}

void KNPublisherAccessoryBar::layoutSubviews() {
    KNView::layoutSubviews();
    const auto backImage = backButton_->currentImage();
    const gfx::Size b = backImage ? backImage->size() : gfx::Size();
    if (backButtonEnable_) {
        backButton_->setFrame(gfx::Rect(5, (kBarHeight - b.height) * 0.5, b.width, b.height).integral());
    }
    // The title keeps the back image's room even while the back button is hidden.
    titleLabel_->setText(title_);
    const gfx::Size t = gfx::TextMeasure::sizeOfLine(title_, titleLabel_->font());
    // With a back image 40 wide the title starts at 50; a title 22 high gets its top at (44 - 22)
    // * 0.5 = 11.
    titleLabel_->setFrame(gfx::Rect(b.width + 10, (kBarHeight - t.height) * 0.5, t.width, t.height).integral());
    if (rightButtonEnable_) {
        // Placed from the screen's width, not the bar's frame: on a screen 320 wide, a button 52
        // wide starts at 263 and leaves 5 to its right.
        const gfx::Size r = rightButtonSize();
        rightButton_->setFrame(
            gfx::Rect(gfx::Screen::size().width - 5 - r.width, (kBarHeight - r.height) * 0.5, r.width, r.height)
                .integral());
    }
}
