/*
 * Builds a badge from two layers of equal size, a stretched picture and a label, both placed in
 * the badge's own coordinates so that its position in the parent does not matter.
 */
#include "KNClasses/Floors/Settings/Screens/KNSetTipView.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/ui/ImageView.h"

std::shared_ptr<KNSetTipView> KNSetTipView::create(const gfx::Rect& frame) {
    auto tip = std::make_shared<KNSetTipView>(frame);
    auto background = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("set_tip_bg"));
    tip->addSubview(background);
    // Added after the picture, because later subviews are drawn on top.
    tip->addSubview(tip->textLabel_);
    return tip;
}

// Makes and styles the label without adding it; create does that, so a badge constructed directly
// shows neither picture nor text.
KNSetTipView::KNSetTipView(const gfx::Rect& frame)
    : ui::View(frame), textLabel_(ui::Label::create({0, 0, frame.width(), frame.height()})) {
    setBackgroundColor(gfx::Color::clearColor());
    textLabel_->setBackgroundColor(gfx::Color::clearColor());
    textLabel_->setTextAlignment(gfx::TextAlignment::Center);
    textLabel_->setTextColor(gfx::Color::whiteColor());
}
