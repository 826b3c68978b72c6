#pragma once
// The places' face: the form that creates a place the lists do not have, which hands the new place back to the
// screen that opened it, the quick check-in picker, which hands back a place of the last pre-location or a
// typed one, the page of one place that place links open, and nearby people with the agreement asked for before
// them. The place picker opens by its class name through the homes' face.
//
// Main thread only.

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Main/KNRoute.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The screen that opened the create form.
class createPOIViewDelegate {
public:
    virtual ~createPOIViewDelegate() = default;
    // The created place: "place_id", "place_name", "address", "gps_latitude", "gps_longitude", each when the
    // server's reply had it.
    virtual void enterPublisherView(const base::Value& place) = 0;
};

// What the create form lets its opener set.
class KNCreatePoi {
public:
    virtual ~KNCreatePoi() = default;
    virtual void setDelegate(std::weak_ptr<createPOIViewDelegate> delegate) = 0;
};

// The screen that opened the quick check-in picker.
class KNQuickReportViewControllerDelegate {
public:
    virtual ~KNQuickReportViewControllerDelegate() = default;
    // A place entry as the list holds it, or a typed place: "poi_name", "pid" "" and the cache's "lat", "lon".
    virtual void quickReportSendPOIInfo(const base::Dictionary& place) = 0;
};

// What the quick check-in picker lets its opener set.
class KNQuickReport {
public:
    virtual ~KNQuickReport() = default;
    virtual void setDelegate(std::weak_ptr<KNQuickReportViewControllerDelegate> delegate) = 0;
};

struct PlacesRoutes {
    // The centre of the opener's list ("lon_gps", "lat_gps" in millionths of a degree, "d" 0) and the name
    // typed so far.
    struct CreatePlace {
        base::Dictionary info;
        std::optional<std::string> name;

        base::Value toValue() const {
            base::Dictionary value{{"info", base::Value(info)}};
            if (name) {
                value.set("name", base::Value(*name));
            }
            return base::Value(std::move(value));
        }
        static CreatePlace fromValue(const base::Value& value) {
            CreatePlace place;
            if (const base::Value& info = value.find("info"); info.isDictionary()) {
                place.info = info.asDictionary();
            }
            if (const auto name = value.find("name").asString()) {
                place.name = std::string(*name);
            }
            return place;
        }
    };
    static constexpr KNRoute<CreatePlace> kCreatePlace{"KNCreatePoiViewController"};

    // The page of one place, by its address on the pages' host ("/place/poi/..."), as place links open it.
    struct PlacePage {
        std::string url;

        base::Value toValue() const { return base::Value(base::Dictionary{{"url", base::Value(url)}}); }
        static PlacePage fromValue(const base::Value& value) {
            return {std::string(value.find("url").asString().value_or(""))};
        }
    };
    static constexpr KNRoute<PlacePage> kPlacePage{"KNPOIBaseViewController"};

    // Nearby people and the agreement asked for before them; neither takes parameters.
    struct Nearby {
        base::Value toValue() const { return base::Value(base::Dictionary{}); }
        static Nearby fromValue(const base::Value&) { return {}; }
    };
    static constexpr KNRoute<Nearby> kNearbyUsers{"KNNearbyUsersViewController"};
    static constexpr KNRoute<Nearby> kNearbyPermission{"KNNearbyUsersPermissionViewController"};
    // Face to face: shaking together to meet.
    static constexpr KNRoute<Nearby> kShake{"KNMotionShakeViewController"};
    // The member agreed to share the position with nearby people (kept per member).
    static std::string nearbyPermissionKey() {
        return "kNearByPermissionKeyPre_" + std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
    }
    // The finders' entry: location services off asks to switch them on; else the list, or first the agreement.
    static void pushNearbyOn(const std::shared_ptr<ui::NavigationController>& navigation) {
        if (!KCLBSCacheManager::sharedInstance()->isLocationServicesEnabled()) {
            KLUtility::showOpenLocationAlertView();
            return;
        }
        const bool agreed = base::UserDefaults::standardUserDefaults().boolForKey(nearbyPermissionKey());
        (agreed ? kNearbyUsers : kNearbyPermission).pushOn(navigation, {});
    }

    // The form, made and not placed (the opener presents it sliding up); nothing while it is not installed.
    static std::shared_ptr<ui::ViewController> makeCreatePlace(const CreatePlace& place,
                                                               std::weak_ptr<createPOIViewDelegate> delegate) {
        auto screen = kCreatePlace.make(place);
        if (const auto form = std::dynamic_pointer_cast<KNCreatePoi>(screen)) {
            form->setDelegate(std::move(delegate));
        }
        return screen;
    }

    // The quick check-in picker, made by its class and not placed; nothing while it is not installed.
    static constexpr std::string_view kQuickReportClass = "KNQuickReportViewController";
    static std::shared_ptr<ui::ViewController>
    makeQuickReport(std::weak_ptr<KNQuickReportViewControllerDelegate> delegate) {
        const KNControllerClass* screenClass = KNControllerFactory::classNamed(kQuickReportClass);
        auto screen = screenClass && screenClass->make ? screenClass->make() : nullptr;
        if (const auto picker = std::dynamic_pointer_cast<KNQuickReport>(screen)) {
            picker->setDelegate(std::move(delegate));
        }
        return screen;
    }

    static std::vector<std::string_view> names() {
        return {kCreatePlace.name, kPlacePage.name, kNearbyUsers.name, kNearbyPermission.name, kShake.name};
    }
};
