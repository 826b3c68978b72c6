#pragma once
// Heads-up messages and alerts as the layers below the screens ask for them. Requests, errors and the
// utility operations only say what to show; the UI layer installs the presenter that draws it (a heads-up
// view on the main window, the client's alert view). Until one is installed, what would be shown is logged.
//
// Main thread only, like everything visible.
//
// Not for: screens' own alerts with delegates and sheets (they use the UI components directly).

#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A text-only message that hides itself.
struct KLHeadsUp {
    std::string text;
    // The view to show it in, as the UI layer hands it out; null for the application's main window.
    std::shared_ptr<void> containerView;
    // Moved vertically from the centre, in points (positive: down).
    double centerOffsetY = 0;
    // The message view's frame, when the caller fixes it (the offset is then not used).
    std::optional<gfx::Rect> frame;
    double margin = 10;
    // Seconds until it hides, animated.
    double hideAfter = 1.5;
};

// An alert with a title, an optional message and buttons. With neither cancel nor other buttons the UI shows
// one "确定" button.
struct KLAlert {
    std::string title;
    std::optional<std::string> message;
    std::optional<std::string> cancelButtonTitle;
    std::vector<std::string> otherButtonTitles;
    // Called with the index of the tapped button (the cancel button is 0 when there is one); may be empty.
    std::function<void(int buttonIndex)> onButton;
};

class KLAlertPresenter {
public:
    virtual ~KLAlertPresenter() = default;

    virtual void showHeadsUp(const KLHeadsUp& headsUp) = 0;
    virtual void showAlert(const KLAlert& alert) = 0;

    // Replaces the presenter; nullptr goes back to the logging one.
    static void install(std::shared_ptr<KLAlertPresenter> presenter);
    static std::shared_ptr<KLAlertPresenter> current();
};
