#pragma once
// What the registration and password screens ask of the code above them, one interface per subsystem: the
// shell's navigation (screens by their registered names on the application's root navigation controller, the
// main container, the hybrid terms page), and the phone's position with the address-book upload. Those sit
// above this library, so the program assembly installs an implementation of each that exists; one that
// nothing installed answers with the defaults written here, which are what a client without it does.
//
// Main thread only.

#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The shell's navigation behind the accounts screens.
class KNAccountsNavigation : public KCHookSlot<KNAccountsNavigation> {
public:
    virtual ~KNAccountsNavigation() = default;
    // The screen registered under the name, made with initWithParams: and the dictionary, pushed on the
    // application's root navigation controller.
    virtual void pushFromRootViewController(const std::string& route, const base::Value& params, bool animated) {
        (void)route, (void)params, (void)animated;
    }
    // The screen registered under the name, made with its plain constructor; nothing when none is registered.
    virtual std::shared_ptr<ui::ViewController> createControllerWithPath(const std::string& route) {
        (void)route;
        return nullptr;
    }
    // The sign-in screen ("login") with its account field filled, pushed animated on the root navigation
    // controller.
    virtual void openLoginWithAccount(const std::string& account) { (void)account; }
    // The main container becomes the content of the root navigation stack.
    virtual void enterMainViewController() {}
    // A new main container on the default screen as the only screen of the root navigation controller, animated.
    virtual void showMainAsOnlyScreen() {}
    // The login guide as the only screen of the root navigation controller, animated.
    virtual void showLoginGuideAsOnlyScreen() {}
    // A hybrid page for the URL that ignores swipe gestures; nullptr: the terms link does nothing.
    virtual std::shared_ptr<ui::ViewController> makeWebPage(const std::string& url) {
        (void)url;
        return nullptr;
    }
};

// The phone's position and the address book.
class KNAccountsContacts : public KCHookSlot<KNAccountsContacts> {
public:
    // A position in degrees.
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
    };

    virtual ~KNAccountsContacts() = default;
    // Locates the phone once and answers on the main thread: a position, or nothing (off, refused, timed out).
    // By default: nothing, at once.
    virtual void locate(std::function<void(std::optional<Coordinate>)> done) { done(std::nullopt); }
    // Reads and uploads the address book, then answers on the main thread whether the upload was accepted. By
    // default the shell's contacts do it.
    virtual void uploadAddressBook(std::function<void(bool uploaded)> done) {
        KSShellContacts::get()->uploadAddressBook(std::move(done));
    }
};

// Both interfaces by name, for the program-assembly test and test fixtures.
struct KNAccountsHooks {
    static std::vector<KCHookSlotEntry> slots() {
        return {KCHookSlotEntry::of<KNAccountsNavigation>("KNAccountsNavigation"),
                KCHookSlotEntry::of<KNAccountsContacts>("KNAccountsContacts")};
    }
};
