#include "app/DesktopInputMethod.h"

#include "platform/base/Log.h"
#include "platform/base/SharedLibrary.h"
#include "platform/media/SdlLibrary.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

// libX11 is SDL's: loaded with it, so opening it here only finds it.
struct X11Library : base::OpenedLibrary<X11Library> {
    decltype(&::XOpenIM) OpenIM = nullptr;
    decltype(&::XCloseIM) CloseIM = nullptr;
    decltype(&::XCreateIC) CreateIC = nullptr;
    decltype(&::XDestroyIC) DestroyIC = nullptr;
    decltype(&::XGetICValues) GetICValues = nullptr;
    decltype(&::XSetICFocus) SetICFocus = nullptr;
    decltype(&::XUnsetICFocus) UnsetICFocus = nullptr;
    decltype(&::Xutf8LookupString) Utf8LookupString = nullptr;
    decltype(&::XSetLocaleModifiers) SetLocaleModifiers = nullptr;
    decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
    decltype(&::XSelectInput) SelectInput = nullptr;

    static base::Result<X11Library> open() {
        return base::SharedLibrary::load<X11Library>(
            "libX11.so.6", "libx11-6", [](base::SharedLibrary& lib, X11Library& x11) {
                lib.bind(x11.OpenIM, "XOpenIM");
                lib.bind(x11.CloseIM, "XCloseIM");
                lib.bind(x11.CreateIC, "XCreateIC");
                lib.bind(x11.DestroyIC, "XDestroyIC");
                lib.bind(x11.GetICValues, "XGetICValues");
                lib.bind(x11.SetICFocus, "XSetICFocus");
                lib.bind(x11.UnsetICFocus, "XUnsetICFocus");
                lib.bind(x11.Utf8LookupString, "Xutf8LookupString");
                lib.bind(x11.SetLocaleModifiers, "XSetLocaleModifiers");
                lib.bind(x11.GetWindowAttributes, "XGetWindowAttributes");
                lib.bind(x11.SelectInput, "XSelectInput");
            });
    }
    static constexpr const char* kWithout = "window: no input method";
};

thread_local DesktopInputMethod::Deferral* deferring = nullptr;

} // namespace

struct DeferralAccess {
    static void hold(DesktopInputMethod::Deferral& deferral, const char* name, const char* className) {
        // SDL has set the locale and modifiers it opens the input method with: they are taken as they are.
        const char* locale = std::setlocale(LC_CTYPE, nullptr);
        const X11Library* x11 = X11Library::get();
        if (!locale || !x11) {
            return;
        }
        const char* modifiers = x11->SetLocaleModifiers(nullptr);
        deferral.request_ = DesktopInputMethod::Request{locale, modifiers ? modifiers : "", name ? name : "",
                                                        className ? className : ""};
    }
};

// The program's own XOpenIM, which the loader binds SDL's call to ahead of libX11's (the program exports it):
// while a Deferral lives on the calling thread there is no input method yet; any other call is libX11's.
extern "C" [[gnu::visibility("default"), gnu::used]] XIM XOpenIM(Display* display, XrmDatabase database, char* name,
                                                                 char* className) {
    if (DesktopInputMethod::Deferral* deferral = deferring) {
        DeferralAccess::hold(*deferral, name, className);
        return nullptr;
    }
    const X11Library* x11 = X11Library::get();
    return x11 ? x11->OpenIM(display, database, name, className) : nullptr;
}

DesktopInputMethod::Deferral::Deferral() {
    deferring = this;
}

DesktopInputMethod::Deferral::~Deferral() {
    deferring = nullptr;
}

struct DesktopInputMethod::State {
    const X11Library& x11;
    const media::SdlLibrary& sdl;
    XIM method = nullptr;
    XIC context = nullptr;
    Window window = 0;
    Uint32 windowId = 0;

    // The text of a key event of keycode 0 (composed, or committed by a server), queued as SDL queues a key's
    // text: in pieces that fit its event, each whole characters.
    void queueText(XKeyEvent& key) const {
        char small[64];
        KeySym keysym = NoSymbol;
        Status status = 0;
        int length = x11.Utf8LookupString(context, &key, small, int(sizeof small), &keysym, &status);
        std::string text;
        if (status == XBufferOverflow && length > 0) {
            text.resize(size_t(length));
            length = x11.Utf8LookupString(context, &key, text.data(), length, &keysym, &status);
            text.resize(size_t(std::max(length, 0)));
        } else {
            text.assign(small, size_t(std::max(length, 0)));
        }
        if ((status != XLookupChars && status != XLookupBoth) || text.empty()) {
            return;
        }
        // SDL types no control characters either.
        if (static_cast<unsigned char>(text[0]) < ' ' || text[0] == 127) {
            return;
        }
        SDL_Event event{};
        event.text.type = SDL_TEXTINPUT;
        event.text.windowID = windowId;
        size_t at = 0;
        while (at < text.size()) {
            size_t count = std::min(text.size() - at, sizeof event.text.text - 1);
            while (count > 0 && at + count < text.size() &&
                   (static_cast<unsigned char>(text[at + count]) & 0xC0) == 0x80) {
                --count;
            }
            if (count == 0) {
                break;
            }
            std::memcpy(event.text.text, text.data() + at, count);
            event.text.text[count] = '\0';
            sdl.PushEvent(&event);
            at += count;
        }
    }

    // Called by SDL as each event is queued, on the thread that queues it: X events come on the window's thread,
    // in the order libX11 filtered them, so a composed key is read before the next one changes the context.
    static int watch(void* data, SDL_Event* event) {
        auto& state = *static_cast<State*>(data);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == state.windowId) {
            // As SDL does with a context of its own.
            if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                state.x11.SetICFocus(state.context);
            } else if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                state.x11.UnsetICFocus(state.context);
            }
            return 1;
        }
        if (event->type != SDL_SYSWMEVENT || !event->syswm.msg || event->syswm.msg->subsystem != SDL_SYSWM_X11) {
            return 1;
        }
        XEvent& x = event->syswm.msg->msg.x11.event;
        if (x.type == KeyPress && x.xkey.keycode == 0 && x.xkey.window == state.window) {
            state.queueText(x.xkey);
        }
        return 1;
    }
};

namespace {

// libX11 opens the input method of the process's locale (setlocale's LC_CTYPE, whatever uselocale says), so it
// is switched to SDL's for the call and back, as SDL switches the whole locale at its start.
XIM openInLocale(const X11Library& x11, const DesktopInputMethod::Request& request, Display* display) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current ? current : "C";
    const bool switching = previous != request.locale;
    if (switching && !std::setlocale(LC_CTYPE, request.locale.c_str())) {
        return nullptr;
    }
    const char* currentModifiers = x11.SetLocaleModifiers(nullptr);
    const std::optional<std::string> previousModifiers =
        currentModifiers ? std::optional<std::string>(currentModifiers) : std::nullopt;
    x11.SetLocaleModifiers(request.modifiers.c_str());
    XIM method = x11.OpenIM(display, nullptr, const_cast<char*>(request.name.c_str()),
                            const_cast<char*>(request.className.c_str()));
    if (previousModifiers) {
        x11.SetLocaleModifiers(previousModifiers->c_str());
    }
    if (switching) {
        std::setlocale(LC_CTYPE, previous.c_str());
    }
    return method;
}

} // namespace

std::unique_ptr<DesktopInputMethod> DesktopInputMethod::open(const Request& request, SDL_Window* window) {
    const X11Library* x11 = X11Library::get();
    const media::SdlLibrary* sdl = media::SdlLibrary::get();
    if (!x11 || !sdl || !window) {
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl->GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XIM method = openInLocale(*x11, request, display);
    if (!method) {
        base::log(base::LogLevel::Info, "window: the display offers no input method for " + request.locale);
        return nullptr;
    }
    // The style SDL asks for: the input method shows its own preedit and status, if any.
    XIC context = x11->CreateIC(method, XNClientWindow, xwindow, XNFocusWindow, xwindow, XNInputStyle,
                                XIMPreeditNothing | XIMStatusNothing, static_cast<void*>(nullptr));
    if (!context) {
        base::log(base::LogLevel::Info, "window: the input method gives the window no input context");
        x11->CloseIM(method);
        return nullptr;
    }
    // The events the input method needs besides those SDL selected.
    unsigned long filtered = 0;
    x11->GetICValues(context, XNFilterEvents, &filtered, static_cast<void*>(nullptr));
    XWindowAttributes attributes;
    if (filtered != 0 && x11->GetWindowAttributes(display, xwindow, &attributes) &&
        (static_cast<unsigned long>(attributes.your_event_mask) & filtered) != filtered) {
        x11->SelectInput(display, xwindow, attributes.your_event_mask | static_cast<long>(filtered));
    }
    // Text input is on from the window's start (SDL_StartTextInput focuses every context).
    x11->SetICFocus(context);

    auto state = std::unique_ptr<State>(new State{*x11, *sdl});
    state->method = method;
    state->context = context;
    state->window = xwindow;
    state->windowId = sdl->GetWindowID(window);
    sdl->AddEventWatch(&State::watch, state.get());
    sdl->EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    base::log(base::LogLevel::Info, "window: keys go through the input method of " + request.locale);
    return std::make_unique<DesktopInputMethod>(std::move(state));
}

DesktopInputMethod::DesktopInputMethod(std::unique_ptr<State> state) : state_(std::move(state)) {}

DesktopInputMethod::~DesktopInputMethod() {
    state_->sdl.EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    // Once this returns, no thread is inside the watch.
    state_->sdl.DelEventWatch(&State::watch, state_.get());
    state_->x11.DestroyIC(state_->context);
    state_->x11.CloseIM(state_->method);
}
