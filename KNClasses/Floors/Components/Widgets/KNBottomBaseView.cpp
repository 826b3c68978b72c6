/*
 * Lays a stretched skin image behind a button bar and builds the two button styles used on it.
 * Both styles share one helper for font, title and shadow and then add their own pictures for the
 * control states. The button makers are static and only return the button, so the caller places it
 * in a view and attaches its action.
 */
#include "KNClasses/Floors/Components/Widgets/KNBottomBaseView.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Label.h"

namespace {

ui::ButtonPtr guideBottomButton(const gfx::Rect& frame, const std::string& title, gfx::Color titleColor,
                                gfx::Color shadowColor, double shadowY) {
    auto button = ui::Button::create(frame);
    button->setTitle(title);
    button->titleLabel()->setFont(gfx::Font::systemFont(16));
    button->setTitleColor(titleColor);
    button->setTitleShadowColor(shadowColor);
    button->titleLabel()->setShadowOffset({0, shadowY});
    return button;
}

} // namespace

KNBottomBaseView::KNBottomBaseView(const gfx::Rect& frame) : ui::View(frame) {
    bgView_ = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    bgView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("sync_bottom_bg"));
    // Added first, so that buttons a derived bar adds later lie above it.
    addSubview(bgView_);
}

ui::ButtonPtr KNBottomBaseView::blueCustomButtonWithFrame(const gfx::Rect& frame, const std::string& title) {
    // A faint dark shadow one point above the white title makes it look pressed into the blue.
    auto button = guideBottomButton(frame, title, gfx::Color::whiteColor(), gfx::Color::white(0, 0.2), -1);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41"),
                               ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41_hl"),
                               ui::ControlStateHighlighted);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41_dis"),
                               ui::ControlStateDisabled);
    return button;
}

ui::ButtonPtr KNBottomBaseView::whiteCustomButtonWithFrame(const gfx::Rect& frame, const std::string& title) {
    // Here the shadow is white and one point below the title, the reverse of the blue style. This
    // style sets no picture of its own for the disabled state.
    auto button = guideBottomButton(frame, title, gfx::Color::rgb255(40, 135, 214), gfx::Color::whiteColor(), 1);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_41"),
                               ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_41_hl"),
                               ui::ControlStateHighlighted);
    return button;
}

double KNBottomBaseView::centredButtonX() {
    // On a screen 320 points wide this gives 7, which leaves the same margin on both sides.
    return (gfx::Screen::bounds().width() - kCentredWidth) / 2;
}
