#pragma once
// The X display's input method for the window (compose and dead keys, and input method servers), opened once
// the first frame shows rather than inside SDL's start: opening it reads the locale's whole compose table, some
// 20 ms of CPU on the window's thread.
//
//     DesktopInputMethod::Deferral deferral;              // around SDL_Init, on the window's thread
//     ... SDL_Init(SDL_INIT_VIDEO) ...
//     auto request = deferral.request();                  // what SDL asked for; none when it did not ask
//     ... later, on the same thread ...
//     auto method = DesktopInputMethod::open(*request, window);
//
// SDL asks libX11 for the input method through XOpenIM, which the program defines itself (see the .cpp): while a
// Deferral lives on the calling thread, that answer is "none", and the locale and modifiers SDL set for it are
// kept. open() makes the input method on those and a context on SDL's window. SDL's own event loop passes every
// event to libX11's filter, which feeds the keys to that context; the text it composes or a server commits comes
// back as a key event of keycode 0, which is turned into SDL text input here, in the order of the other events.
// Plain keys stay SDL's: it types them itself.
//
// Where SDL reaches libX11 some other way, it opens its own input method at its start as before, request() is
// empty, and nothing is opened here.
//
// Not for: other displays (Wayland), preedit text shown in the window.

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

class DesktopInputMethod {
public:
    // What SDL asked for: the locale (LC_CTYPE) and X locale modifiers in effect at its request, and the
    // names of the program it gave.
    struct Request {
        std::string locale;
        std::string modifiers;
        std::string name;
        std::string className;
    };

    // Holds SDL's request for the input method on this thread while it lives. Not nested.
    class Deferral {
    public:
        Deferral();
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
        const std::optional<Request>& request() const { return request_; }

    private:
        friend struct DeferralAccess;
        std::optional<Request> request_;
    };

    // Opens the input method SDL asked for and its context on `window` (an X window of SDL's), on the thread
    // that runs SDL's events; nullptr when the display offers none, which is logged.
    static std::unique_ptr<DesktopInputMethod> open(const Request& request, SDL_Window* window);
    ~DesktopInputMethod();
    DesktopInputMethod(const DesktopInputMethod&) = delete;
    DesktopInputMethod& operator=(const DesktopInputMethod&) = delete;

    // Only open() makes input methods.
    struct State;
    explicit DesktopInputMethod(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};
