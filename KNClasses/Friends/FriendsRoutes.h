#pragma once
// The friends' face: people search on the server for a text, which other features open from their search
// boxes, and the find-people search screen with its own bar and the advanced search.
//
// Main thread only.

#include "KNClasses/Shell/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <string>
#include <string_view>
#include <vector>

struct FriendsRoutes {
    // The search text: an id, a name or its pinyin.
    struct OnlineSearch {
        std::string name;

        base::Value toValue() const { return base::Value(base::Dictionary{{"name", base::Value(name)}}); }
        static OnlineSearch fromValue(const base::Value& value) {
            return {std::string(value.find("name").asString().value_or(""))};
        }
    };
    static constexpr KNRoute<OnlineSearch> kOnlineSearch{"KNFriendsOnlineSearchViewController"};
    static constexpr KNRoute<OnlineSearch> kFindPeopleSearch{"KNFindPeopleSearchViewController"};

    static std::vector<std::string_view> names() { return {kOnlineSearch.name, kFindPeopleSearch.name}; }
};
