#pragma once
// A screen that a feature lets others open, as a typed value: its name in the screen table and a parameters
// struct, which turns into the navigation value that the screen's initWithParams: reads and back. A feature's
// face (<Feature>Routes.h) lists its routes; a caller names the route and fills the struct, never the string.
//
// Params has `base::Value toValue() const` and `static Params fromValue(const base::Value&)`; KNNoParams is
// the struct of a screen that takes none.
//
// A value (a name), which any thread may hold; opening its screen is main thread work, as every screen's is.

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The pieces of a navigation value that routes share.
struct KNRouteValue {
    // A missing id goes as null.
    static base::Value id(const std::optional<int64_t>& value) { return value ? base::Value(*value) : base::Value(); }
    // Numbers and digit strings alike, as the screens read them; nothing when absent or null.
    static std::optional<int64_t> readId(const base::Value& value, std::string_view key) {
        if (value.find(key).isNull()) {
            return std::nullopt;
        }
        return NSDictionaryKNAdditions::longLongForKey(value, key, 0);
    }
    // An id written as text, read as the screens read it.
    static int64_t idOfText(std::string_view text) {
        return NSDictionaryKNAdditions::longLongForKey(
            base::Value(base::Dictionary{{"id", base::Value(std::string(text))}}), "id", 0);
    }
};

struct KNNoParams {
    base::Value toValue() const { return base::Value(); }
    static KNNoParams fromValue(const base::Value&) { return {}; }
};

template <class Params> struct KNRoute {
    using ParamsType = Params;
    std::string_view name;

    std::string path() const { return std::string(name); }
    // On the active content's navigation, or the chat area's.
    void push(const Params& params) const { KNNavigation::pushFromNavWithPath(path(), params.toValue()); }
    void pushInChat(const Params& params) const { KNNavigation::pushFromIMNavWithPath(path(), params.toValue()); }
    // On that navigation controller; nothing without one.
    void pushOn(const std::shared_ptr<ui::NavigationController>& navigation, const Params& params) const {
        KNNavigation::pushFromNavigation(navigation, path(), params.toValue());
    }
    // On the navigation that shows `source`.
    void pushFrom(const ui::View& source, const Params& params) const {
        KNNavigation::pushPath(path(), params.toValue(), source);
    }
    void pushFrom(const ui::ViewController& source, const Params& params) const {
        KNNavigation::pushPath(path(), params.toValue(), source);
    }
    // Made and pushed, animated, on the navigation controller that holds `host`, leaving any modal open;
    // nothing without one.
    void pushOver(const ui::ViewController& host, const Params& params) const {
        if (const auto navigation = host.navigationController()) {
            if (const auto screen = make(params)) {
                navigation->pushViewController(screen, true);
            }
        }
    }
    // A new screen of the route, made with the parameters and not placed; nothing while no class is
    // registered under the name.
    std::shared_ptr<ui::ViewController> make(const Params& params) const {
        return KNControllerFactory::createControllerWithInfo(KNControllerInitInfo::controllerInitInfoWithClassURL(
            path(), std::string(KNControllerInitInfo::kInitWithParams), base::Array{params.toValue()},
            KNControllerInitInfo::kModeNew));
    }
};
