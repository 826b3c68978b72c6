/*
 * A long press highlights the label and opens the shared menu over its text; the copy command then
 * writes the text to the general pasteboard. The press sets isMenuShow_ and starts observing the
 * menu's hide notification. That notification takes back the look, the flag and the observation
 * together, so the next press can open the menu again.
 */
#include "KNClasses/Groups/KNGroupPasteLabel.h"

#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Pasteboard.h"

std::shared_ptr<KNGroupPasteLabel> KNGroupPasteLabel::create(const gfx::Rect& frame) {
    auto label = std::make_shared<KNGroupPasteLabel>(frame);
    // The label holds the recogniser, so the callback keeps a weak reference; a shared one would
    // form a cycle and the label would never be freed.
    std::weak_ptr<KNGroupPasteLabel> weak = label;
    label->addGestureRecognizer(ui::LongPressGestureRecognizer::create([weak](ui::LongPressGestureRecognizer&) {
        if (const auto self = weak.lock()) {
            self->handleLongPress();
        }
    }));
    return label;
}

KNGroupPasteLabel::KNGroupPasteLabel(const gfx::Rect& frame) : ui::Label(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    setUserInteractionEnabled(true);
}

bool KNGroupPasteLabel::canPerformAction(std::string_view action, const ui::Responder*) const {
    return action == kCopyAction;
}

bool KNGroupPasteLabel::performMenuAction(std::string_view action) {
    if (action != kCopyAction) {
        return false;
    }
    ui::Pasteboard::general().setString(text());
    return true;
}

void KNGroupPasteLabel::handleLongPress() {
    // The recogniser reports every change of a press; the menu opens once.
    if (isMenuShow_) {
        return;
    }
    becomeFirstResponder();
    // The menu points at the measured line of text, not at the label's whole frame. An empty text
    // gives a zero size at the frame's origin.
    const gfx::Size size = text().empty() ? gfx::Size() : gfx::TextMeasure::sizeOfLine(text(), font());
    auto& menu = ui::MenuController::sharedInstance();
    menu.setTargetRect(gfx::Rect(frame().origin, size), superview());
    menu.setMenuVisible(true, true);
    setHighlighted(true);
    setBackgroundColor(gfx::Color::white(0.5, 0.3));
    isMenuShow_ = true;
    const std::weak_ptr<KNGroupPasteLabel> weak = std::static_pointer_cast<KNGroupPasteLabel>(shared_from_this());
    willHideToken_ = base::NotificationCenter::defaultCenter().addObserver(ui::kMenuControllerWillHideMenuNotification,
                                                                           [weak](const base::Notification&) {
                                                                               if (const auto self = weak.lock()) {
                                                                                   self->menuWillHide();
                                                                               }
                                                                           });
}

void KNGroupPasteLabel::menuWillHide() {
    setBackgroundColor(gfx::Color::clearColor());
    setHighlighted(false);
    isMenuShow_ = false;
    // Given up here because the next press registers a new observer.
    willHideToken_.reset();
}
