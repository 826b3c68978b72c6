#pragma once
// The homes' face: a member's home, a public page's home, a QR card, and the place picker (the places' screen, opened
// here by its class name), which hands the chosen place back to the screen that opened it.
//
// Main thread only.

#include "KNClasses/Floors/Location/KNPoiList.h"
#include "KNClasses/Floors/Main/KNRoute.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Changes the signed-in member's head photo from anywhere (the feed's relation bar); the homes fill it in.
// Without them it does nothing.
class KNHeadPhotoChange : public KCHookSlot<KNHeadPhotoChange> {
public:
    virtual ~KNHeadPhotoChange() = default;
    virtual void changeHeadView() {}
};

struct HomeRoutes {
    // A member's home. The name and head are what the opener knows already; the home loads its own.
    struct UserHome {
        int64_t fid = 0;
        std::optional<std::string> name;
        std::optional<std::string> headUrl;
        // Opened from the nearby people list: a stranger's home shows the nearby profile.
        bool fromNearby = false;

        base::Value toValue() const {
            base::Dictionary value{{"fid", base::Value(fid)}};
            if (name) {
                value.set("name", base::Value(*name));
            }
            if (headUrl) {
                value.set("headurl", base::Value(*headUrl));
            }
            if (fromNearby) {
                value.set("isNeedShowNearbyUserProfile", base::Value(true));
            }
            return base::Value(std::move(value));
        }
        static UserHome fromValue(const base::Value& value) {
            UserHome home{KNRouteValue::readId(value, "fid").value_or(0), std::nullopt, std::nullopt};
            if (const auto text = value.find("name").asString()) {
                home.name = std::string(*text);
            }
            if (const auto text = value.find("headurl").asString()) {
                home.headUrl = std::string(*text);
            }
            home.fromNearby = value.find("isNeedShowNearbyUserProfile").asBool().value_or(false);
            return home;
        }
    };
    static constexpr KNRoute<UserHome> kUserHome{"userhome"};

    // A public page's home; from a notice of the page's message board, the board opens first.
    struct PageHome {
        int64_t pageId = 0;
        bool fromNotify = false;

        base::Value toValue() const {
            base::Dictionary value{{"pageId", base::Value(pageId)}};
            if (fromNotify) {
                value.set("isFromNotify", base::Value(true));
            }
            return base::Value(std::move(value));
        }
        static PageHome fromValue(const base::Value& value) {
            return {KNRouteValue::readId(value, "pageId").value_or(0),
                    value.find("isFromNotify").asBool().value_or(false)};
        }
    };
    static constexpr KNRoute<PageHome> kPageHome{"publishPageHome"};

    // A picture by its address, full screen (a group's picture), with a skin image until it loads.
    struct HeadPicture {
        std::string url;
        std::string defaultImageKey;

        base::Value toValue() const {
            return base::Value(
                base::Dictionary{{"url", base::Value(url)}, {"defaultImage", base::Value(defaultImageKey)}});
        }
        static HeadPicture fromValue(const base::Value& value) {
            return {std::string(value.find("url").asString().value_or("")),
                    std::string(value.find("defaultImage").asString().value_or(""))};
        }
    };
    static constexpr KNRoute<HeadPicture> kHeadPicture{"KNNUserHomeHeadViewController"};

    // A member's (or page's) QR card, titled with the name.
    struct MetrixCard {
        int64_t uid = 0;
        std::string name;

        base::Value toValue() const {
            return base::Value(base::Dictionary{{"uid", base::Value(uid)}, {"uname", base::Value(name)}});
        }
        static MetrixCard fromValue(const base::Value& value) {
            return {KNRouteValue::readId(value, "uid").value_or(0),
                    std::string(value.find("uname").asString().value_or(""))};
        }
    };
    static constexpr KNRoute<MetrixCard> kMetrixCard{"KNMyMetrixCodeController"};

    // The place picker, made by its class and not placed; nothing while the places are not installed.
    static constexpr std::string_view kPlaceListClass = KNPoiList::kClassName;
    static std::shared_ptr<ui::ViewController> makePlaceList(std::weak_ptr<KNPoiListDelegate> delegate) {
        return KNPoiList::make(std::move(delegate));
    }

    static std::vector<std::string_view> names() {
        return {kUserHome.name, kPageHome.name, kHeadPicture.name, kMetrixCard.name};
    }
};
