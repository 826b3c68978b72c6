/*
 * Paints an icon and a time text from a shared record that is already measured, so drawing does no
 * layout of its own. Each setter stores its value and asks for a redraw.
 */
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeLabel.h"

#include "core/Skin/KCResManager.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextDrawing.h"

KNNTimeLabel::KNNTimeLabel(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

// The record is shared, not copied; after changing it elsewhere, call a setter or request a redraw
// to show the change.
void KNNTimeLabel::setIcon(std::string icon, std::shared_ptr<const KNNTimeData> timeData) {
    icon_ = std::move(icon);
    timeData_ = std::move(timeData);
    setNeedsDisplay();
}

void KNNTimeLabel::setTextColor(std::optional<gfx::Color> color) {
    textColor_ = color;
    setNeedsDisplay();
}

void KNNTimeLabel::setFont(std::optional<gfx::Font> font) {
    font_ = font;
    setNeedsDisplay();
}

void KNNTimeLabel::layoutSubviews() {
    // Only a change of size brings the view here.
    setNeedsDisplay();
}

void KNNTimeLabel::drawRect(gfx::Context& context, const gfx::Rect&) {
    if (!font_ || !textColor_ || !timeData_) {
        return;
    }
    // Restores the context's state on leaving, so the fill colour does not leak into later
    // drawing.
    gfx::Context::StateGuard guard(context);
    context.setFillColor(*textColor_);
    gfx::TextDrawing::drawAtPoint(context, timeData_->time(), timeData_->timeFrame().origin, *font_);
    if (const auto image = KCResManager::sharedInstance()->imageForKey(icon_)) {
        context.drawImage(*image, timeData_->iconFrame());
    }
}
