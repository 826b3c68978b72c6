#pragma once
// The full-screen movie player that a web page's <video> opens: a black screen that turns with the device, shows
// the movie's name and a "完成" button, and writes what it plays into a log that tests and the window host read.
// Leaving it posts the will-exit and did-exit notices around its dismissal. The picture itself is not decoded.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace web {

inline constexpr std::string_view kMoviePlayerWillExitFullscreenNotification =
    "MoviePlayerControllerWillExitFullscreenNotification";
inline constexpr std::string_view kMoviePlayerDidExitFullscreenNotification =
    "MoviePlayerControllerDidExitFullscreenNotification";

class MoviePlayerViewController : public ui::ViewController {
public:
    explicit MoviePlayerViewController(std::string url);
    ~MoviePlayerViewController() override;

    // Presents a player for the movie over the key window's top screen; nullptr without one.
    static std::shared_ptr<MoviePlayerViewController> playFullScreen(const std::string& url);
    // "play <url>" and "exit <url>", in order, since the last reset.
    static std::vector<std::string> log();
    static void resetLog();

    const std::string& url() const { return url_; }
    const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    // The "完成" button.
    void done();

    void loadView() override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskAllButUpsideDown; }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation != ui::InterfaceOrientation::PortraitUpsideDown;
    }

private:
    std::string url_;
    std::shared_ptr<ui::Button> doneButton_;
    std::shared_ptr<ui::Label> titleLabel_;
    bool exiting_ = false;
};

} // namespace web
