/*
 * Translates one SDL event at a time into at most one HostInput; nullopt means the event asks
 * nothing of the application. Touches depend on state kept between calls: fingerDown_ and the last
 * position make each press one Began, then moves, then one Ended or Cancelled, so events must be
 * passed in the order they came. That state stays in window pixels, and the scale is applied only
 * as a touch is built.
 */
#include "app/InputMapper.h"

#include <utility>

HostInput InputMapper::touch(ui::TouchPhase phase, int x, int y) const {
    HostInput input;
    input.kind = HostInput::Kind::Touch;
    // At scale 2, pixel (101, 50) becomes point (50.5, 25): scale_ is a double, so halves survive.
    input.touch = {0, phase, {x / scale_, y / scale_}};
    return input;
}

std::optional<HostInput> InputMapper::translate(const SDL_Event& event) {
    sequence_.check();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || fingerDown_) {
            return std::nullopt;
        }
        fingerDown_ = true;
        lastX_ = event.button.x;
        lastY_ = event.button.y;
        return touch(ui::TouchPhase::Began, lastX_, lastY_);
    case SDL_MOUSEMOTION:
        // Hovering without the button is no touch, and a report of the same pixel is no move.
        if (!fingerDown_ || (event.motion.x == lastX_ && event.motion.y == lastY_)) {
            return std::nullopt;
        }
        lastX_ = event.motion.x;
        lastY_ = event.motion.y;
        return touch(ui::TouchPhase::Moved, lastX_, lastY_);
    case SDL_MOUSEBUTTONUP:
        // Also drops the release of a touch that the loss of focus has already cancelled.
        if (event.button.button != SDL_BUTTON_LEFT || !fingerDown_) {
            return std::nullopt;
        }
        fingerDown_ = false;
        return touch(ui::TouchPhase::Ended, event.button.x, event.button.y);
    case SDL_WINDOWEVENT:
        // SDL turns a close into SDL_QUIT only for the last window and not under every window manager.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            HostInput input;
            input.kind = HostInput::Kind::Quit;
            return input;
        }
        // The release may never reach this window now, so the touch ends here, at the last known
        // position since this event carries none.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && fingerDown_) {
            fingerDown_ = false;
            return touch(ui::TouchPhase::Cancelled, lastX_, lastY_);
        }
        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_RESTORED) {
            HostInput input;
            input.kind = event.window.event == SDL_WINDOWEVENT_MINIMIZED ? HostInput::Kind::Minimised
                                                                         : HostInput::Kind::Restored;
            return input;
        }
        return std::nullopt;
    case SDL_TEXTINPUT: {
        HostInput input;
        input.kind = HostInput::Kind::Text;
        input.text = event.text.text;
        return input;
    }
    case SDL_KEYDOWN: {
        using Kind = HostInput::Kind;
        static constexpr std::pair<SDL_Keycode, Kind> keys[] = {
            {SDLK_RETURN, Kind::Return},         {SDLK_KP_ENTER, Kind::Return}, {SDLK_BACKSPACE, Kind::Backspace},
            {kStatusBarTapKey, Kind::StatusBarTap}, {kShakeKey, Kind::Shake},     {kHomeKey, Kind::Home},
            {kOpenPushKey, Kind::OpenPush},
        };
        // Other keys give nothing here: what they type arrives as SDL_TEXTINPUT, and taking both
        // would enter it twice.
        for (const auto& [key, kind] : keys) {
            if (event.key.keysym.sym == key) {
                HostInput input;
                input.kind = kind;
                return input;
            }
        }
        return std::nullopt;
    }
    case SDL_QUIT: {
        HostInput input;
        input.kind = HostInput::Kind::Quit;
        return input;
    }
    default:
        return std::nullopt;
    }
}
