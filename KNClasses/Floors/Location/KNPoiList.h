#pragma once
// The place picker as its openers see it: the screen that opens it hears the chosen place, and the picker takes
// the point it lists around and the opener's current place. The picker belongs to the places; the homes, the
// feed and the publishers' bottom bar open it by its class name, so it is made here.
//
// Main thread only.

#include "KNClasses/Floors/Location/KNPlaceListViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The screen that opened the places list.
class KNPoiListDelegate {
public:
    virtual ~KNPoiListDelegate() = default;
    // The chosen place; null when the list was closed without one.
    virtual void didSlectedPoiItem(const base::Value& place) = 0;
};

// What the places list lets its opener set.
class KNPoiList {
public:
    virtual ~KNPoiList() = default;
    virtual void setDelegate(std::weak_ptr<KNPoiListDelegate> delegate) = 0;
    // The places around this point (millionths of a degree) rather than the current position.
    virtual void setCentre(int64_t longitude, int64_t latitude) = 0;
    // The opener's current place, marked in the list.
    virtual void setPid(std::string pid) = 0;

    static constexpr std::string_view kClassName = "KNPoiListViewController";
    // The picker that the screen is; nothing for another screen.
    static std::shared_ptr<KNPoiList> of(const std::shared_ptr<ui::ViewController>& screen) {
        return KNPlaceListViewController::kindOf<KNPoiList>(screen);
    }
    // The picker, made by its class and not placed; nothing while the places are not installed.
    static std::shared_ptr<ui::ViewController> make(std::weak_ptr<KNPoiListDelegate> delegate) {
        const KNControllerClass* screenClass = KNControllerFactory::classNamed(kClassName);
        auto screen = screenClass && screenClass->make ? screenClass->make() : nullptr;
        if (const auto list = of(screen)) {
            list->setDelegate(std::move(delegate));
        }
        return screen;
    }
};
