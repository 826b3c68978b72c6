/*
 * Finds a view of a given type by a test on it, for callers that know only its wording. One
 * recursive template searches a single tree, a second runs it over the application's windows in
 * turn, and the public functions just supply the type and the test. A search that finds nothing
 * gives a null pointer, so callers check before touching the result.
 */
#include "tests/platform/ui/ViewSearch.h"

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <functional>

namespace testsupport {

namespace {

// The first view of `view` or below it, depth first, that `matches`; hidden views and what they hold are passed.
template <class T> std::shared_ptr<T> viewIn(const ui::ViewPtr& view, const std::function<bool(const T&)>& matches) {
    // A null view ends the search quietly, and a hidden window hides its whole tree, since windows
    // go through here too.
    if (!view || view->isHidden()) {
        return nullptr;
    }
    if (auto found = std::dynamic_pointer_cast<T>(view); found && matches(*found)) {
        return found;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = viewIn<T>(child, matches)) {
            return found;
        }
    }
    return nullptr;
}

template <class T> std::shared_ptr<T> viewOnScreen(const std::function<bool(const T&)>& matches) {
    for (const auto& window : ui::Application::sharedInstance().windows()) {
        if (auto found = viewIn<T>(window, matches)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

std::shared_ptr<ui::Button> buttonTitled(const ui::ViewPtr& view, const std::string& title) {
    return viewIn<ui::Button>(view, [&title](const ui::Button& button) {
        // The normal-state title counts too, so a button showing another title while disabled is
        // still found.
        return button.currentTitle() == title || button.titleForState(ui::ControlStateNormal) == title;
    });
}

std::shared_ptr<ui::Button> buttonOnScreen(const std::string& title) {
    return viewOnScreen<ui::Button>([&title](const ui::Button& button) {
        return button.currentTitle() == title || button.titleForState(ui::ControlStateNormal) == title;
    });
}

std::shared_ptr<ui::Label> labelOnScreen(const std::string& text) {
    return viewOnScreen<ui::Label>([&text](const ui::Label& label) { return label.text() == text; });
}

} // namespace testsupport
