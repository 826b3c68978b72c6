#pragma once
// What the profile forms' bottom panels (area, month and year, department) share: the black toolbar with "取消"
// and "完成" above the wheel, and the slide up over a host view and back down.
//
// Main thread only.

#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace knpanel {

inline constexpr double kPanelWidth = 320;
inline constexpr double kWheelHeight = 216;
inline constexpr double kToolbarHeight = 44;

// The toolbar lying on the wheel of a panel `panelHeight` high.
std::shared_ptr<ui::Toolbar> makeToolbar(double panelHeight, ui::BarButtonItem::Action cancel,
                                         ui::BarButtonItem::Action done);
// Puts the panel just below the host's bottom edge, adds it and slides it up to the host's top.
void slideIn(const std::shared_ptr<ui::View>& panel, const ui::ViewPtr& host, double duration);
// Slides the panel down by its height, then takes it off its host and runs `done`.
void slideOut(const std::shared_ptr<ui::View>& panel, double duration, std::function<void()> done = {});

} // namespace knpanel
