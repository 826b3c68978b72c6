#include "server/PlacePages.h"

#include "server/World.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/Value.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace server {

namespace {

struct PlaceCheckIn {
    int64_t item = 0;
    std::string who;
    std::string words;
};

struct WorldPlace {
    int64_t id = 0;
    std::string pid;
    std::string name;
    std::vector<PlaceCheckIn> checkIns;
};

std::string placeText(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

// Every "place" of the feed and home files, with the item that carries it.
void collectPlaces(const base::Value& value, std::vector<WorldPlace>& places) {
    if (value.isArray()) {
        for (size_t i = 0; i < value.size(); ++i) {
            collectPlaces(value[i], places);
        }
        return;
    }
    if (!value.isDictionary()) {
        return;
    }
    if (const base::Value& place = value.find("place"); place.isDictionary() && place.find("pname").isString()) {
        const int64_t id = place.find("id").asInt64().value_or(0);
        const std::string pid = placeText(place.find("pid"));
        WorldPlace* kept = nullptr;
        for (auto& known : places) {
            if ((id != 0 && known.id == id) || (!pid.empty() && known.pid == pid)) {
                kept = &known;
                break;
            }
        }
        if (!kept) {
            kept = &places.emplace_back(WorldPlace{id, pid, placeText(place.find("pname")), {}});
        }
        // An item listed in several places of the files counts once.
        const int64_t item = value.find("id").asInt64().value_or(0);
        const std::string who = placeText(value.find("user_name"));
        const bool seen = std::any_of(kept->checkIns.begin(), kept->checkIns.end(),
                                      [&](const PlaceCheckIn& known) { return item != 0 && known.item == item; });
        if (!who.empty() && !seen) {
            kept->checkIns.push_back({item, who, placeText(place.find("comment"))});
        }
    }
    for (const auto& [key, child] : value.asDictionary()) {
        if (key != "place") {
            collectPlaces(child, places);
        }
    }
}

const std::vector<WorldPlace>& worldPlaceList() {
    static base::NoDestructor<std::vector<WorldPlace>> places([] {
        std::vector<WorldPlace> found;
        for (const char* file : {"feed.json", "home.json"}) {
            collectPlaces(World::builtInJson(file), found);
        }
        return found;
    }());
    return *places;
}

std::string placeEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::optional<std::string> PlacePages::pageFor(std::string_view path) {
    if (!path.starts_with(kPrefix)) {
        return std::nullopt;
    }
    std::string_view rest = path.substr(kPrefix.size());
    const WorldPlace* shown = nullptr;
    if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
        // A member's own place: "<uid>/<place id>".
        const std::string_view idText = rest.substr(slash + 1);
        int64_t id = 0;
        const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (error != std::errc() || end != idText.data() + idText.size() || id == 0) {
            return std::nullopt;
        }
        for (const auto& place : worldPlaceList()) {
            if (place.id == id) {
                shown = &place;
            }
        }
    } else {
        for (const auto& place : worldPlaceList()) {
            if (!rest.empty() && place.pid == rest) {
                shown = &place;
            }
        }
    }
    if (!shown) {
        return std::nullopt;
    }
    // The place's card (its name and how many checked in), then each check-in with who and what they said.
    std::string body = "<p class=\"kv-app\"><span class=\"kv-icon\">地</span><span><b>" + placeEscaped(shown->name) +
                       "</b><br/><span class=\"kv-desc\">" + std::to_string(shown->checkIns.size()) +
                       "条签到</span></span></p><h3 class=\"kv-head\">签到</h3>";
    for (const auto& checkIn : shown->checkIns) {
        body += "<p class=\"kv-item\"><b>" + placeEscaped(checkIn.who) + "</b>" +
                (checkIn.words.empty() ? std::string()
                                       : "<br/><span class=\"kv-desc\">" + placeEscaped(checkIn.words) + "</span>") +
                "</p>";
    }
    return "<html><head><meta charset=\"utf-8\"><title>" + placeEscaped(shown->name) +
           "</title><link rel=\"stylesheet\" href=\"/css/min.client.kelvor.css\">"
           "<link rel=\"stylesheet\" href=\"/css/min.client.skin.css\"></head><body>" +
           body + "</body></html>";
}

} // namespace server
