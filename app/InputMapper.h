#pragma once
// Turns the window's input events into what the application takes: the left mouse button is one finger
// (down, drags, up; cancelled when the window loses the focus mid-drag), typed text goes to the on-screen
// keyboard, Return and Backspace are its keys, F1 taps the status bar, F2 shakes the phone, F3 is the home
// button (to the background and back), F4 opens the newest push the phone shows, minimising the window sends the
// application to the background and restoring it brings it back, closing the window quits. Window pixels become
// screen points by the window's scale.
//
// Runs on the window's thread; the inputs it makes are applied on the main thread (HostLoop::apply).

#include "platform/ui/Application.h"
#include "platform/base/SequenceChecker.h"

#include <SDL.h>

#include <optional>
#include <string>

// One thing the host hands the application.
struct HostInput {
    enum class Kind { Touch, Text, Return, Backspace, StatusBarTap, Shake, Home, OpenPush, Minimised, Restored, Quit };
    Kind kind = Kind::Touch;
    ui::TouchInput touch; // Touch
    std::string text;     // Text, UTF-8
};

class InputMapper {
public:
    // The key that taps the status bar.
    static constexpr SDL_Keycode kStatusBarTapKey = SDLK_F1;
    // The key that shakes the phone.
    static constexpr SDL_Keycode kShakeKey = SDLK_F2;
    // The home button: the application goes to the background, or comes back.
    static constexpr SDL_Keycode kHomeKey = SDLK_F3;
    // The member opens the newest push in the notification centre.
    static constexpr SDL_Keycode kOpenPushKey = SDLK_F4;

    explicit InputMapper(double scale) : scale_(scale) {}

    std::optional<HostInput> translate(const SDL_Event& event);

private:
    HostInput touch(ui::TouchPhase phase, int x, int y) const;

    double scale_;
    bool fingerDown_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
    base::SequenceChecker sequence_;
};
