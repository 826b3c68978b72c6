#pragma once
// What the registration and password screens ask of the code above them: opening screens by their registered
// names on the application's root navigation controller, the main container, the hybrid terms page, the
// phone's position and the address-book upload. The screen registry and the root container sit above this
// library, so the program (or the shell's top library) fills these in at launch; an entry left empty is
// skipped, and a question left empty has the answer written beside it.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct KNAccountsHooks {
    // A position in degrees.
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
    };

    static KNAccountsHooks& shared();
    // Test fixtures: every entry empty again.
    static void resetForTesting();

    // The screen registered under the name, made with initWithParams: and the dictionary, pushed on the
    // application's root navigation controller.
    std::function<void(const std::string& route, const base::Value& params, bool animated)> pushFromRootViewController;
    // The screen registered under the name, made with its plain constructor; nothing when none is registered.
    std::function<std::shared_ptr<ui::ViewController>(const std::string& route)> createControllerWithPath;
    // The sign-in screen ("login") with its account field filled, pushed animated on the root navigation
    // controller.
    std::function<void(const std::string& account)> openLoginWithAccount;
    // The main container becomes the content of the root navigation stack.
    std::function<void()> enterMainViewController;
    // A new main container on the default screen as the only screen of the root navigation controller, animated.
    std::function<void()> showMainAsOnlyScreen;
    // The login guide as the only screen of the root navigation controller, animated.
    std::function<void()> showLoginGuideAsOnlyScreen;
    // A hybrid page for the URL that ignores swipe gestures; the terms link does nothing when empty.
    std::function<std::shared_ptr<ui::ViewController>(const std::string& url)> makeWebPage;
    // Locates the phone once and answers on the main thread: a position, or nothing (off, refused, timed out).
    // Empty: no position.
    std::function<void(std::function<void(std::optional<Coordinate>)> done)> locate;
    // Reads and uploads the address book, then answers on the main thread whether the upload was accepted.
    // Empty: the upload counts as failed.
    std::function<void(std::function<void(bool uploaded)> done)> uploadAddressBook;
};
