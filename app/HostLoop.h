#pragma once
// The program's main thread: runs the main run loop on the real clock, applies the window's input, draws a
// frame after every round of work and while animations run (at most kFrameInterval apart, and only sent to
// the window when its pixels changed), and ends the run (quit-after, the window closed, a signal) with the
// snapshot and screenshot the options ask for.
//
// Frames: the run loop has no hook for "about to wait", so the loop is run through runUntilWoken, whose
// predicate is asked after every round of work and every wake-up: that is where FramePacer decides to draw.
// While nothing happens, nothing is drawn and the thread sleeps until a post or a timer.
//
// Main thread only.

#include "app/DesktopNotifications.h"
#include "app/FramePacer.h"
#include "app/HostOptions.h"
#include "app/InputMapper.h"
#include "app/WindowHost.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class HostLoop {
public:
    explicit HostLoop(HostOptions options);
    ~HostLoop();
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    // Whether a display exists to open a window on (DISPLAY or WAYLAND_DISPLAY).
    static bool hasDisplay();
    // Starts opening the window at the logical screen's size unless the run is headless (false then); the
    // display maps it while the application launches, and the first frame waits for it.
    bool openWindow();
    // Whether a window shows (waits for one being opened).
    bool hasWindow() { return awaitWindow() != nullptr; }

    // Runs until quit(); the exit status: 0, or 1 when a picture that was asked for could not be written.
    int run();
    void quit();
    // quit() for other threads (a signal's): posts it to the main loop, and does nothing once this loop is gone.
    std::function<void()> quitFromAnyThread() const;

    // One input from the window (or a test).
    void apply(const HostInput& input);

    // Work that can wait until the window shows the first frame (at once without a window), on the main
    // thread: until then every core the client has goes to that frame.
    void afterFirstFrame(std::function<void()> work);

    // Frames sent to the window so far (frames whose pixels did not change are not sent).
    int framesPresented() const { return framesPresented_; }

    // Pushes the phone shows while the client is not in front become desktop notifications titled `appName`
    // once the desktop's notification service answers (activating one opens its push, as F4 opens the newest);
    // without the service they stay on the window's banner. The bus is asked on a thread of its own; the
    // future says whether the service answered (the switch to it follows on the main loop).
    std::shared_future<bool> presentPushes(std::string appName);
    bool showsPushesOnDesktop() const { return desktopNotifications_ != nullptr; }
    // The window is minimised (the client in the background, as after the phone's home button).
    bool isMinimised() const { return minimised_; }

private:
    void frame();
    // Brings the window back and opens the shown push of that id (the newest when none).
    void openPush(std::optional<uint64_t> id);
    // The desktop's notifications follow the phone's notification centre.
    void followShownPushes();
    void render();
    int finish();
    void runAfterFirstFrame();
    // The window once it is open (nullptr when it could not be opened, or headless).
    WindowHost* awaitWindow();

    HostOptions options_;
    std::future<std::unique_ptr<WindowHost>> opening_;
    std::unique_ptr<WindowHost> window_;
    // Lets posted input find this loop only while it lives.
    std::shared_ptr<HostLoop*> self_;
    bool quit_ = false;
    std::shared_ptr<const gfx::Bitmap> lastFrameBitmap_;
    int framesPresented_ = 0;
    std::vector<std::function<void()>> afterFirstFrame_;
    double runStart_ = 0;
    FramePacer pacer_{[this] { render(); }};
    base::Timer quitTimer_;
    bool minimised_ = false;
    std::string appName_;
    std::shared_ptr<DesktopNotifications> desktopNotifications_;
    std::shared_future<bool> connectingDesktop_;
    // The desktop's sound output being looked for, once the first frame shows.
    std::future<void> findingSound_;
    // The shown pushes the desktop has a notification for.
    std::set<uint64_t> onDesktop_;
    base::SequenceChecker sequence_;
};
