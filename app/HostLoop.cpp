#include "app/HostLoop.h"

#include "app/DesktopServices.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/device/MotionManager.h"
#include "platform/device/PushService.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/Typesetter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Real seconds runUntil may wait before the loop asks again; nothing depends on it.
constexpr double kWaitLimit = 3600;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

size_t codePoints(const std::string& text) {
    size_t count = 0;
    for (const unsigned char c : text) {
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

bool samePixels(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.pixels(), b.pixels(), a.bytesPerRow() * size_t(a.height())) == 0;
}

// Milliseconds since the kernel started this process, loading of the libraries included; to the kernel's
// clock tick (10 ms on most systems).
std::optional<double> millisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold spaces; the start time is the 22nd field, the 20th after it.
    const size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    timespec now{};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!fields || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return std::nullopt;
    }
    const double started = std::strtod(field.c_str(), nullptr) / static_cast<double>(ticksPerSecond);
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started) * 1000.0;
}

// CPU time of the whole process (every thread, user and system) so far. On a loaded machine the wall time says
// little by itself.
double processCpuMilliseconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

HostLoop::HostLoop(HostOptions options) : options_(std::move(options)), self_(std::make_shared<HostLoop*>(this)) {}

HostLoop::~HostLoop() {
    *self_ = nullptr;
    if (connectingDesktop_.valid()) {
        connectingDesktop_.wait();
    }
    if (desktopNotifications_) {
        device::PushService::setShownObserver(nullptr);
    }
    if (findingSound_.valid()) {
        findingSound_.wait();
    }
    if (awaitWindow()) {
        desktop::uninstall();
    }
}

bool HostLoop::hasDisplay() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

std::function<void()> HostLoop::quitFromAnyThread() const {
    std::weak_ptr<HostLoop*> weak = self_;
    return [weak] {
        base::RunLoop::main().post([weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->quit();
            }
        });
    };
}

bool HostLoop::openWindow() {
    sequence_.check();
    if (options_.headless || !hasDisplay()) {
        return false;
    }
    std::weak_ptr<HostLoop*> weak = self_;
    const gfx::Size size = gfx::Screen::size();
    const double scale = options_.scale;
    // The window's libraries set the process locale on their thread while this one lays out the first frame.
    gfx::Typesetter::settleDefaultLocale();
    // Mapping the window on the display takes a while of its own (tens of ms): it goes on beside the launch.
    opening_ = std::async(std::launch::async, [weak, size, scale] {
        return WindowHost::open(size, scale, [weak](const HostInput& input) {
            // From the window's thread to the main one.
            base::RunLoop::main().post([weak, input] {
                if (const auto self = weak.lock(); self && *self) {
                    (*self)->apply(input);
                }
            });
        });
    });
    return true;
}

WindowHost* HostLoop::awaitWindow() {
    sequence_.check();
    if (!opening_.valid()) {
        return window_.get();
    }
    window_ = opening_.get();
    if (!window_) {
        base::log(base::LogLevel::Warning, "host: no window could be opened; running headless");
        return nullptr;
    }
    // With a window comes the desktop: its browser for web links and its clipboard, and, once the first frame
    // shows, its sound.
    desktop::install(*window_);
    afterFirstFrame([this] { findingSound_ = desktop::installSound(); });
    afterFirstFrame([this] { window_->openInputMethod(); });
    base::log(base::LogLevel::Info, "host: window of " + std::to_string(window_->pixelWidth()) + " x " +
                                        std::to_string(window_->pixelHeight()) + " pixels");
    return window_.get();
}

int HostLoop::run() {
    sequence_.check();
    runStart_ = base::Clock::currentMonotonic();
    if (const auto after = options_.effectiveQuitAfter()) {
        quitTimer_.start(
            *after, false, [this] { quit(); }, base::RunLoopMode::Common);
    }
    auto& loop = base::RunLoop::main();
    while (!quit_) {
        loop.runUntilWoken(
            [this] {
                if (!quit_) {
                    frame();
                }
                return quit_;
            },
            kWaitLimit);
    }
    return finish();
}

void HostLoop::quit() {
    sequence_.check();
    quit_ = true;
    base::RunLoop::main().wakeUp();
}

void HostLoop::apply(const HostInput& input) {
    sequence_.check();
    auto& app = ui::Application::sharedInstance();
    switch (input.kind) {
    case HostInput::Kind::Touch:
        app.injectTouches({input.touch});
        break;
    case HostInput::Kind::Text:
        // A key gives one character; an input method hands over its whole choice at once.
        if (codePoints(input.text) == 1) {
            ui::Keyboard::sharedInstance().typeText(input.text);
        } else {
            ui::Keyboard::sharedInstance().commitText(input.text);
        }
        break;
    case HostInput::Kind::Return:
        ui::Keyboard::sharedInstance().pressReturn();
        break;
    case HostInput::Kind::Backspace:
        ui::Keyboard::sharedInstance().pressBackspace();
        break;
    case HostInput::Kind::StatusBarTap:
        app.injectStatusBarTap();
        break;
    case HostInput::Kind::Shake:
        // The accelerometer feels the burst; the key window gets the system's shake.
        device::MotionManager::injectShake();
        app.injectShake();
        break;
    case HostInput::Kind::Home:
        if (app.applicationState() == base::ApplicationState::Active) {
            app.enterBackground();
        } else {
            app.becomeActive();
        }
        break;
    case HostInput::Kind::OpenPush:
        openPush(std::nullopt);
        break;
    case HostInput::Kind::Minimised:
        minimised_ = true;
        if (app.applicationState() != base::ApplicationState::Background) {
            app.enterBackground();
        }
        break;
    case HostInput::Kind::Restored:
        minimised_ = false;
        if (app.applicationState() == base::ApplicationState::Background) {
            app.becomeActive();
        }
        break;
    case HostInput::Kind::Quit:
        quit();
        break;
    }
}

void HostLoop::openPush(std::optional<uint64_t> id) {
    if (minimised_) {
        minimised_ = false;
        if (WindowHost* window = awaitWindow()) {
            window->restore();
        }
    }
    ui::Application::sharedInstance().openShownRemoteNotification(id);
}

std::shared_future<bool> HostLoop::presentPushes(std::string appName) {
    appName_ = std::move(appName);
    auto& app = ui::Application::sharedInstance();
    app.setPushBannerTitle(appName_);
    std::weak_ptr<HostLoop*> weak = self_;
    const auto onMain = [weak](auto work) {
        base::RunLoop::main().post([weak, work] {
            if (const auto self = weak.lock(); self && *self) {
                work(**self);
            }
        });
    };
    // Asking the bus can take a while (it may start the service first): the banner serves meanwhile.
    connectingDesktop_ = std::async(std::launch::async, [onMain, appName = appName_] {
        std::shared_ptr<DesktopNotifications> connected = DesktopNotifications::connect(
            appName, [onMain](uint64_t id) { onMain([id](HostLoop& host) { host.openPush(id); }); });
        if (!connected) {
            return false;
        }
        onMain([connected, onMain](HostLoop& host) {
            host.desktopNotifications_ = connected;
            ui::Application::sharedInstance().setShowsPushBanner(false);
            device::PushService::setShownObserver(
                [onMain] { onMain([](HostLoop& shown) { shown.followShownPushes(); }); });
            host.followShownPushes();
        });
        return true;
    });
    return connectingDesktop_;
}

void HostLoop::followShownPushes() {
    if (!desktopNotifications_) {
        return;
    }
    std::set<uint64_t> shown;
    for (const auto& entry : device::PushService::shownEntries()) {
        shown.insert(entry.id);
        if (!onDesktop_.contains(entry.id)) {
            desktopNotifications_->show(entry.id, appName_, ui::Application::alertOf(entry.payload));
        }
    }
    for (const uint64_t gone : onDesktop_) {
        if (!shown.contains(gone)) {
            desktopNotifications_->withdraw(gone);
        }
    }
    onDesktop_ = std::move(shown);
}

void HostLoop::frame() {
    sequence_.check();
    if (!opening_.valid() && !window_) {
        runAfterFirstFrame();
        return; // headless: pictures only when asked for
    }
    pacer_.look(ui::Application::sharedInstance().runningAnimationFramesPerSecond());
}

void HostLoop::render() {
    sequence_.check();
    // The first frame is drawn while the display may still be mapping the window.
    const gfx::ImagePtr image = ui::Snapshot::screen(options_.scale);
    if (!awaitWindow()) {
        runAfterFirstFrame(); // no window after all: headless from now on
        return;
    }
    if (!image) {
        return;
    }
    const auto& bitmap = image->bitmap();
    if (lastFrameBitmap_ && samePixels(*lastFrameBitmap_, *bitmap)) {
        return;
    }
    lastFrameBitmap_ = bitmap;
    window_->present(bitmap);
    if (++framesPresented_ == 1) {
        if (const auto elapsed = millisecondsSinceProcessStart()) {
            base::log(base::LogLevel::Info,
                      "host: first frame shown " + base::text::format("%.0f", *elapsed) + " ms after the start (CPU " +
                          base::text::format("%.0f", processCpuMilliseconds()) + " ms)");
        }
        runAfterFirstFrame();
    }
}

void HostLoop::afterFirstFrame(std::function<void()> work) {
    sequence_.check();
    afterFirstFrame_.push_back(std::move(work));
}

void HostLoop::runAfterFirstFrame() {
    sequence_.check();
    // Taken out first: the work may add more.
    auto waiting = std::move(afterFirstFrame_);
    afterFirstFrame_.clear();
    for (auto& work : waiting) {
        work();
    }
}

int HostLoop::finish() {
    sequence_.check();
    awaitWindow();
    int status = 0;
    if (options_.snapshot) {
        if (!ui::Snapshot::writePng(ui::Snapshot::screen(options_.scale), *options_.snapshot)) {
            base::log(base::LogLevel::Error, "host: could not write the snapshot " + options_.snapshot->string());
            status = 1;
        }
    }
    if (options_.screenshot) {
        gfx::ImagePtr pixels;
        if (awaitWindow()) {
            render(); // the window shows the last state before it is read
            pixels = window_->readPixels();
        }
        if (!ui::Snapshot::writePng(pixels, *options_.screenshot)) {
            base::log(base::LogLevel::Error,
                      window_ ? "host: could not write the screenshot " + options_.screenshot->string()
                              : std::string("host: no window, so no screenshot"));
            status = 1;
        }
    }
    if (window_) {
        const double seconds = base::Clock::currentMonotonic() - runStart_;
        base::log(base::LogLevel::Info, "host: " + std::to_string(framesPresented_) + " frames shown in " +
                                            base::text::format("%.2f", seconds) + " s");
    }
    ui::Application::sharedInstance().terminate();
    pacer_.stop();
    quitTimer_.stop();
    window_.reset();
    return status;
}
