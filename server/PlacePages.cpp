/*
 * Builds the HTML page of a place with the check-ins made there. On first use the built-in feed
 * and home files are walked once, and each place found in them is merged into one list that stays
 * unchanged for the rest of the run. pageFor() takes the place's id or pid from the path, looks it
 * up in that list and writes the name, the count and a row per check-in. Text from the files is
 * escaped as it enters the page, and picture addresses go through the caller's expand first.
 */
#include "server/PlacePages.h"

#include "server/MarkupText.h"
#include "server/World.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/Value.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

namespace server {

namespace {

// collectPlaces() stores one only with a nonempty who; the other fields may be empty or 0 when the
// item lacks them.
struct PlaceCheckIn {
    int64_t item = 0;
    std::string who;
    std::string face;   // head photo, "{img}" unexpanded
    int64_t timeMs = 0; // when, milliseconds since 1970
    std::string words;
    std::string picture; // the first photo, or empty
};

// A place may lack its id (0) or its pid (empty), so lookups must not treat those values as a
// match.
struct WorldPlace {
    int64_t id = 0;
    std::string pid;
    std::string name;
    std::vector<PlaceCheckIn> checkIns;
};

// Anything that is not text reads as empty, so callers test for empty text and not for a missing
// key.
std::string placeText(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

// The world's files write ids and times as numbers or as decimal text.
int64_t placeNumber(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return *number;
    }
    const std::string text = placeText(value);
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "12a", an empty text and one too large for 64 bits all give
    // 0, which the callers treat as absent.
    return error == std::errc() && end == text.data() + text.size() ? number : 0;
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
        const int64_t id = placeNumber(place.find("id"));
        const std::string pid = placeText(place.find("pid"));
        WorldPlace* kept = nullptr;
        for (auto& known : places) {
            // Either key is enough to recognise a place already listed; 0 and empty text match
            // nothing, or places without keys would run together.
            if ((id != 0 && known.id == id) || (!pid.empty() && known.pid == pid)) {
                kept = &known;
                break;
            }
        }
        if (!kept) {
            // The first sighting fixes the name and both keys. The pointer is good only until the
            // vector grows again, so it is not used after the recursion below.
            kept = &places.emplace_back(WorldPlace{id, pid, placeText(place.find("pname")), {}});
        }
        // An item listed in several places of the files counts once.
        const int64_t item = placeNumber(value.find("id"));
        const std::string who = placeText(value.find("user_name"));
        // Items without an id cannot be compared and are all kept.
        const bool seen = std::any_of(kept->checkIns.begin(), kept->checkIns.end(),
                                      [&](const PlaceCheckIn& known) { return item != 0 && known.item == item; });
        // A place whose item names no user stays in the list, possibly with no check-ins.
        if (!who.empty() && !seen) {
            // What they said there: the place's own comment, else the post's text.
            std::string words = placeText(place.find("comment"));
            if (words.empty()) {
                words = placeText(value.find("title"));
            }
            const base::Value& photos = value.find("attachement_list");
            kept->checkIns.push_back(
                {item, who, placeText(value.find("user_urls").find("head_url")), placeNumber(value.find("time")),
                 std::move(words),
                 photos.isArray() && photos.size() > 0 ? placeText(photos[0].find("url")) : std::string()});
        }
    }
    // Goes on into the children even when this item had a place, since they can carry items with
    // places of their own. The place itself has been dealt with and is skipped.
    for (const auto& [key, child] : value.asDictionary()) {
        if (key != "place") {
            collectPlaces(child, places);
        }
    }
}

const std::vector<WorldPlace>& worldPlaceList() {
    // Built on the first call; C++ makes concurrent first callers wait for it. Nothing changes the
    // list later, so pageFor() can hold pointers into it.
    static base::NoDestructor<std::vector<WorldPlace>> places([] {
        std::vector<WorldPlace> found;
        // The order matters: it decides which file names a place and whose check-ins come first.
        for (const char* file : {"feed.json", "home.json"}) {
            collectPlaces(World::builtInJson(file), found);
        }
        return found;
    }());
    return *places;
}

// A post's mention "@王小明(200000001)" reads "@王小明" on a page.
std::string withoutMentionIds(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        // Each search starts where the last one ended, and a miss is carried on as npos, so the
        // test below needs to look at close alone.
        const size_t mention = text.find('@', at);
        const size_t open = mention == std::string_view::npos ? mention : text.find('(', mention);
        const size_t close = open == std::string_view::npos ? open : text.find(')', open);
        const bool id =
            close != std::string_view::npos && close > open + 1 &&
            text.substr(mention, open - mention).find(' ') == std::string_view::npos &&
            text.substr(open + 1, close - open - 1).find_first_not_of("0123456789") == std::string_view::npos;
        if (!id) {
            // Copies up to and including this '@' and searches on right after it, so that a later
            // mention is still found. In "a@b @c(12)" the first '@' fails because of the space,
            // the second matches, and the result is "a@b @c".
            const size_t next = mention == std::string_view::npos ? text.size() : mention + 1;
            out += text.substr(at, next - at);
            at = next;
            continue;
        }
        out += text.substr(at, open - at);
        at = close + 1;
    }
    return out;
}

// "12月11日 12:26" in Beijing time, as the service writes its times.
std::string placeTime(int64_t ms) {
    // The eight hours are added by hand and read back as UTC, so the time zone of the machine has
    // no effect.
    const time_t seconds = static_cast<time_t>(ms / 1000) + 8 * 3600;
    tm when{};
    // A missing time arrives as 0 and gives an empty text, not a date in 1970.
    if (ms <= 0 || !gmtime_r(&seconds, &when)) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d月%d日 %02d:%02d", when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    return text;
}

// One check-in: the member's head photo beside their name and time, what they said, and their photo.
std::string checkInRow(const PlaceCheckIn& checkIn, const std::function<std::string(std::string_view)>& expand) {
    // expand runs before the escaping, so that whatever it puts into the address is escaped too.
    std::string row = "<div class=\"kv-checkin\"><img class=\"kv-face\" src=\"" + escapedForHtml(expand(checkIn.face)) +
                      "\" alt=\"\"><div><b>" + escapedForHtml(checkIn.who) + "</b><span class=\"kv-when\">" +
                      placeTime(checkIn.timeMs) + "</span>";
    if (!checkIn.words.empty()) {
        // The ids are cut from the raw text first and the result is escaped, so the search sees
        // the characters as they were written.
        row += "<p class=\"kv-said\">" + escapedForHtml(withoutMentionIds(checkIn.words)) + "</p>";
    }
    if (!checkIn.picture.empty()) {
        row += "<img class=\"kv-pic\" src=\"" + escapedForHtml(expand(checkIn.picture)) + "\" alt=\"\">";
    }
    return row + "</div></div>";
}

} // namespace

std::optional<std::string> PlacePages::pageFor(std::string_view path,
                                               const std::function<std::string(std::string_view)>& expand) {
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
        // The part after the slash must be a whole nonzero number. The part before it is not
        // looked at.
        if (error != std::errc() || end != idText.data() + idText.size() || id == 0) {
            return std::nullopt;
        }
        // No break is needed: collectPlaces() merges places with equal keys, so at most one
        // matches.
        for (const auto& place : worldPlaceList()) {
            if (place.id == id) {
                shown = &place;
            }
        }
    } else {
        for (const auto& place : worldPlaceList()) {
            // Without the check for empty, a bare prefix would match a place that has no pid.
            if (!rest.empty() && place.pid == rest) {
                shown = &place;
            }
        }
    }
    // An unknown place gives the same empty result as a path outside the prefix.
    if (!shown) {
        return std::nullopt;
    }
    // The place's card (its name and how many checked in), then each check-in.
    std::string body = "<p class=\"kv-app\"><span class=\"kv-icon\">地</span><span><b>" + escapedForHtml(shown->name) +
                       "</b><br/><span class=\"kv-desc\">" + std::to_string(shown->checkIns.size()) +
                       "条签到</span></span></p><h3 class=\"kv-head\">签到</h3>";
    for (const auto& checkIn : shown->checkIns) {
        body += checkInRow(checkIn, expand);
    }
    return "<html><head><meta charset=\"utf-8\"><title>" + escapedForHtml(shown->name) +
           "</title><link rel=\"stylesheet\" href=\"/css/min.client.kelvor.css\">"
           "<link rel=\"stylesheet\" href=\"/css/min.client.skin.css\"></head><body>" +
           body + "</body></html>";
}

} // namespace server
