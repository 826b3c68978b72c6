#pragma once
// Finding what a person sees by its title, for tests that touch screens as a person does.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace testsupport {

// The first button titled `title` in `view` or below it, depth first; hidden views and what they hold are
// passed over.
std::shared_ptr<ui::Button> buttonTitled(const ui::ViewPtr& view, const std::string& title);
// The same over the application's windows, front to back as they were made.
std::shared_ptr<ui::Button> buttonOnScreen(const std::string& title);
// The first label showing `text` over the application's windows (a heads-up message, an alert's title).
std::shared_ptr<ui::Label> labelOnScreen(const std::string& text);

} // namespace testsupport
