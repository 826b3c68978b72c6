#pragma once
// The application's screen in a desktop window (SDL2), on a thread of its own: that thread opens the window,
// waits for its events (no polling), hands the input to a callback, and shows the frames the main thread
// renders. Nothing here touches views: frames arrive as finished pixels. The window's steps check that they run
// on its thread; a read that waits for that thread stops the program when called there.
//
// Not for: deciding when to draw (HostLoop does) or headless runs (no WindowHost at all).

#include "app/DesktopInputMethod.h"
#include "app/InputMapper.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Image.h"

#include <SDL.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class WindowHost {
public:
    using InputHandler = std::function<void(const HostInput&)>;

    // Opens a window of `points` times `scale` pixels; nullptr when there is no display to open it on.
    // `input` is called on the window's thread.
    static std::unique_ptr<WindowHost> open(gfx::Size points, double scale, InputHandler input);
    // Before any thread starts, in a run that opens a window: it sets the environment. Where no session bus is
    // to be found, tells the bus library that SDL brings up for input methods that there is none; the library
    // would otherwise fork the whole program to run a bus launcher beside the launch, every heap of the
    // program locked while the kernel copies it.
    static void prepareEnvironment();
    // Only open() makes window hosts.
    class Private {
        friend class WindowHost;
        Private() = default;
    };
    WindowHost(const Private&, int width, int height, double scale, InputHandler input);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Shows `frame` (the window's size in pixels); frames that come faster than the window shows them
    // replace each other. Any thread.
    void present(std::shared_ptr<const gfx::Bitmap> frame);
    // The window's pixels as they are now, after the frames presented before the call; nullptr when they
    // cannot be read. Any thread but the window's.
    gfx::ImagePtr readPixels();

    // The desktop's clipboard text, read on the window's thread as SDL asks; none when it holds no text or the
    // window is gone. Any thread but the window's.
    std::optional<std::string> clipboardText();
    // Puts a text on the desktop's clipboard. Any thread.
    void setClipboardText(std::string text);
    // Brings the window back from the taskbar and in front of the others. Any thread.
    void restore();
    // Opens the display's input method for the window (compose keys, input method servers), which SDL was kept
    // from opening at its start; until then keys type their own characters. Any thread.
    void openInputMethod();

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }

private:
    void run(std::promise<bool> opened);
    void showLatest();
    gfx::ImagePtr capture() const;
    // A read waits for the window's thread, which must not be the caller's.
    void checkNotWindowThread(base::SourceLocation where = base::SourceLocation::current()) const;

    const int width_;
    const int height_;
    const double scale_;
    InputHandler input_;
    std::thread thread_;
    // Event types of the window's thread (registered there before `open` returns).
    Uint32 frameEvent_ = 0;
    Uint32 readEvent_ = 0;
    Uint32 closeEvent_ = 0;
    Uint32 clipboardReadEvent_ = 0;
    Uint32 clipboardWriteEvent_ = 0;
    Uint32 restoreEvent_ = 0;
    Uint32 inputMethodEvent_ = 0;
    SDL_Window* window_ = nullptr;
    // What SDL asked for at its start, until the input method is opened on the window's thread.
    std::optional<DesktopInputMethod::Request> inputMethodRequest_;
    std::unique_ptr<DesktopInputMethod> inputMethod_;
    // Bound by run() to the window's thread.
    base::SequenceChecker windowThread_;

    std::mutex mutex_;
    std::shared_ptr<const gfx::Bitmap> pending_;
    std::shared_ptr<const gfx::Bitmap> shown_;
    std::promise<gfx::ImagePtr>* read_ = nullptr;
    std::promise<std::optional<std::string>>* clipboardRead_ = nullptr;
    std::optional<std::string> clipboardWrite_;
};
