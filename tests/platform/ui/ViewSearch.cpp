#include "tests/platform/ui/ViewSearch.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace testsupport {

std::shared_ptr<ui::Button> buttonTitled(const ui::ViewPtr& view, const std::string& title) {
    if (!view || view->isHidden()) {
        return nullptr;
    }
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view);
        button && (button->currentTitle() == title || button->titleForState(ui::ControlStateNormal) == title)) {
        return button;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = buttonTitled(child, title)) {
            return found;
        }
    }
    return nullptr;
}

std::shared_ptr<ui::Button> buttonOnScreen(const std::string& title) {
    for (const auto& window : ui::Application::shared().windows()) {
        if (auto found = buttonTitled(window, title)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace testsupport
