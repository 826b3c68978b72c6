/*
 * Builds bar buttons from a title, a picture, a view or a ready-made kind, and runs a button's
 * action on request.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/base/MainThread.h"

namespace ui {

BarButtonItem::BarButtonItem(std::string title, Style style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(gfx::ImagePtr image, Style style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

// Done gets the Done style; the other kinds, such as Cancel, become Bordered.
BarButtonItem::BarButtonItem(SystemItem systemItem, Action action)
    : systemItem_(systemItem), style_(systemItem == SystemItem::Done ? Style::Done : Style::Bordered),
      action_(std::move(action)) {}

bool BarButtonItem::perform() {
    base::assertMainThread();
    if (!enabled_ || !action_) {
        return false;
    }
    // The action may replace itself or drop the last owner of this item.
    auto keepAlive = weak_from_this().lock();
    // Calling a copy keeps the function alive even if it calls setAction on its own item.
    Action action = action_;
    action(*this);
    return true;
}

} // namespace ui
