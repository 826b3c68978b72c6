/*
 * Puts a modal player screen over the top screen and takes it away again when its button is
 * tapped. playFullScreen() creates and presents the controller, loadView() builds the title label
 * and the button, and the button's handler calls done(). That announces the exit, restores the
 * upright layout and only then dismisses, so observers hear of the exit before anything moves. The
 * log is one list per process, shared by the players, with an entry at each start and each exit.
 */
#include "platform/web/MoviePlayerViewController.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceRotation.h"
#include "platform/ui/Window.h"

namespace web {

namespace {

std::vector<std::string>& moviePlayerLog() {
    static base::NoDestructor<std::vector<std::string>> entries;
    // Registered on first use, once the list exists, so a reset has nothing to do in a process
    // that never touched the log.
    static const base::ResetRegistry::Registration reset("MoviePlayerViewController", [] { entries->clear(); });
    return *entries;
}

// The movie's name as the player shows it: the last part of its path, without the query.
std::string moviePlayerTitle(const std::string& url) {
    // "videos/clip.mp4?x=1" gives "clip.mp4". "videos/clip/" gives "clip": without dropping
    // trailing slashes first, the part after the last slash would be empty.
    std::string path = url.substr(0, url.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

MoviePlayerViewController::MoviePlayerViewController(std::string url) : url_(std::move(url)) {}

MoviePlayerViewController::~MoviePlayerViewController() = default;

std::shared_ptr<MoviePlayerViewController> MoviePlayerViewController::playFullScreen(const std::string& url) {
    base::assertMainThread();
    // Checked before anything is logged, so a movie that could not be presented leaves no "play"
    // entry.
    const auto over = ui::DeviceRotation::topScreen();
    if (!over) {
        return nullptr;
    }
    auto player = std::make_shared<MoviePlayerViewController>(url);
    moviePlayerLog().push_back("play " + url);
    over->presentModalViewController(player, true);
    return player;
}

std::vector<std::string> MoviePlayerViewController::log() {
    return moviePlayerLog();
}

void MoviePlayerViewController::resetLog() {
    moviePlayerLog().clear();
}

void MoviePlayerViewController::loadView() {
    const gfx::Rect bounds = gfx::Screen::bounds();
    auto view = ui::View::create(bounds);
    view->setBackgroundColor(gfx::Color::blackColor());
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);

    // Centred by hand: in a height of 480 the label runs from 225 to 255. The flexible top and
    // bottom margins keep it in the middle when the screen turns.
    titleLabel_ = ui::Label::create({10, bounds.height() / 2 - 15, bounds.width() - 20, 30});
    titleLabel_->setText(moviePlayerTitle(url_));
    titleLabel_->setTextColor(gfx::Color::whiteColor());
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    titleLabel_->setFont(gfx::Font::systemFont(15));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    titleLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin |
                                     ui::AutoresizingFlexibleBottomMargin);
    view->addSubview(titleLabel_);

    doneButton_ = ui::Button::create({8, 28, 56, 30});
    doneButton_->setTitle("完成");
    doneButton_->setTitleColor(gfx::Color::whiteColor());
    doneButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    doneButton_->setBackgroundColor(gfx::Color::rgb255(60, 60, 60));
    doneButton_->layer()->setCornerRadius(6);
    // The handler captures a plain this: a shared pointer would make the controller keep itself
    // alive through its own button.
    doneButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { done(); });
    view->addSubview(doneButton_);
    setView(view);
}

void MoviePlayerViewController::done() {
    // A second tap during the exit must not log or post again. The flag is never cleared, so one
    // controller leaves once.
    if (exiting_) {
        return;
    }
    exiting_ = true;
    moviePlayerLog().push_back("exit " + url_);
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kMoviePlayerWillExitFullscreenNotification);
    // The screen turns upright again on its way out, as the page under it expects.
    ui::Application::sharedInstance().setStatusBarOrientation(ui::InterfaceOrientation::Portrait, false);
    if (const auto window = ui::Application::sharedInstance().keyWindow()) {
        window->setFrame(gfx::Screen::bounds());
        if (const auto root = window->rootViewController()) {
            root->view()->setFrame(window->bounds());
        }
    }
    // The completion captures nothing, so the did-exit notice does not depend on the controller
    // still being alive.
    dismissModalViewControllerAnimated(
        false, [] { base::NotificationCenter::defaultCenter().post(kMoviePlayerDidExitFullscreenNotification); });
}

} // namespace web
