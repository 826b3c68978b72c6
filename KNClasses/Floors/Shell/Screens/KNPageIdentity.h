#pragma once
// The statistics page id of a screen: the numeric identity that the bundle's table "statistician.plist" lists
// for the screen's class (class name -> {"identity": number}), else the class name, else "0". A view stands for
// the screen that contains it; a text is taken as the class name.
//
// The statistics recorder (KNStatistician) is the natural home of this lookup; it lives here until that class
// offers it, because the base screens record a page view on every appearance.
//
// Class names are the C++ names of the screens' classes.

#include <optional>
#include <string>
#include <string_view>

namespace ui {
class View;
class ViewController;
} // namespace ui

struct KNPageIdentity {
    static std::optional<std::string> classNameWithSource(const ui::ViewController& screen);
    // The class name of the screen found by UIViewKNNavigation::viewController; nothing when none.
    static std::optional<std::string> classNameWithSource(const ui::View& view);

    static std::string pageIDWithSource(const ui::ViewController& screen);
    static std::string pageIDWithSource(const ui::View& view);
    static std::string pageIDWithSource(std::string_view className);
    // subView -1 looks the class up in the table; any other value gives the class name. "0" without a name.
    static std::string pageIDWithSource(const std::optional<std::string>& className, int subView);

    // For tests: reads the table again on next use.
    static void resetForTesting();
};
