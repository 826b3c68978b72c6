#pragma once
// The registry of screen names. Navigation URLs, push payloads and the main menu name screens; the factory
// turns a name into a new screen (or the kept one, for names whose screen is kept until logout).
//
// Two tables, both process-wide:
// - screen classes by class name (KNControllerClass): filled by each feature where its screens are defined,
//   so that code above a feature can make its screens and recognise them ("is the top screen the class
//   named X") without linking to it;
// - screen names to classes: filled once at launch from the list of named screens (KCStartupScreens).
//
// Not for: placing a screen (KNNavigation does that).
//
// Main thread only; no locks.

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// A screen class as the factory knows it: how to make one with the plain constructor, its other
// initialisers by name, and how to recognise an instance.
struct KNControllerClass {
    using ScreenPtr = std::shared_ptr<ui::ViewController>;
    using Initialiser = std::function<ScreenPtr(const base::Array& arguments)>;

    std::string name;
    std::function<ScreenPtr()> make;
    std::map<std::string, Initialiser, std::less<>> initialisers;
    std::function<bool(const ui::ViewController&)> isInstance;

    // The class T under `name`: its plain constructor, and initWithParams: when it opens by name.
    template <class T> static KNControllerClass of(std::string name) {
        KNControllerClass screenClass;
        screenClass.name = std::move(name);
        screenClass.make = [] { return makeScreen<T>(); };
        screenClass.isInstance = [](const ui::ViewController& screen) {
            return dynamic_cast<const T*>(&screen) != nullptr;
        };
        if constexpr (std::is_base_of_v<KNNavigationViewControllerDelegate, T>) {
            screenClass.initialisers.emplace(
                std::string(KNControllerInitInfo::kInitWithParams), [](const base::Array& arguments) -> ScreenPtr {
                    auto screen = makeScreen<T>();
                    screen->initWithParams(arguments.empty() ? base::Value() : arguments.front());
                    return screen;
                });
        }
        return screenClass;
    }

    template <class T> static std::shared_ptr<T> makeScreen() {
        if constexpr (std::is_base_of_v<KNBaseViewController, T>) {
            return KNBaseViewController::make<T>();
        } else {
            return std::make_shared<T>();
        }
    }
};

class KNControllerFactory {
public:
    using ScreenPtr = std::shared_ptr<ui::ViewController>;

    // --- Classes
    // A later class of the same name replaces the earlier one.
    static void registerClass(KNControllerClass screenClass);
    static const KNControllerClass* classNamed(std::string_view className);
    // Whether the screen is an instance of the class of that name (false for an unknown class).
    static bool isKindOfClass(const ui::ViewController* screen, std::string_view className);

    // --- Screen names
    // registry[name] = the class; a later registration of a name replaces the earlier one.
    static void registerControllerWithURL(const std::string& classURL, KNControllerClass screenClass);
    // The class of that name from the class table; false (nothing registered) when there is none.
    static bool registerControllerWithURL(const std::string& classURL, std::string_view className);
    static void unRegisterControllerWithURL(std::string_view classURL);
    static void unRegisterAllController();
    static const KNControllerClass* registeredClass(std::string_view classURL);

    // --- Making screens
    // The kept screen for mode 1 when there is one; else a new screen through the info's initialiser (the
    // plain constructor without one), kept when the mode is 1. Nothing for an unregistered name or an
    // initialiser the class lacks.
    static ScreenPtr createControllerWithInfo(const KNControllerInitInfo& info);
    // A new screen of the name with the plain constructor (mode 0).
    static ScreenPtr createControllerWithPath(const std::string& classURL);
    // The class's initialiser of that name run with the arguments; nothing when the class has none.
    static ScreenPtr invoke(const KNControllerClass& screenClass, std::string_view selector,
                            const base::Array& arguments);
    // Forgets the kept screens (at logout).
    static void releaseContainer();
    // The kept screen of the name, if any.
    static ScreenPtr keptController(std::string_view classURL);

    // Test fixtures: both tables and the kept screens emptied.
    static void resetForTesting();
};
