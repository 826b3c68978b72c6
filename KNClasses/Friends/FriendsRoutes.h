#pragma once
// The friends' face: a member's friend list, people search on the server for a text, which other features
// open from their search boxes, and the find-people search screen with its own bar and the advanced search.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FriendsRoutes : private KNRouteValue {
    // A member's friends (kind 1, titled with the name) or the friends shared with them (kind 2); kind 0 is the
    // own list.
    struct List {
        int64_t uid = 0;
        int32_t kind = 0;
        std::string name;

        base::Value toValue() const {
            return base::Value(base::Dictionary{{"uid", base::Value(uid)},
                                                {"kind", base::Value(static_cast<int64_t>(kind))},
                                                {"name", base::Value(name)}});
        }
        static List fromValue(const base::Value& value) {
            return {readId(value, "uid").value_or(0), static_cast<int32_t>(readId(value, "kind").value_or(0)),
                    std::string(value.find("name").asString().value_or(""))};
        }
    };
    static constexpr KNRoute<List> kList{"KNFriendsViewController"};
    // The friends shared with a member (uid), with their on-line marks.
    static constexpr KNRoute<List> kSharedList{"KNSharedFriendsViewController"};
    // The list of the kind: the shared friends on their own screen.
    static std::shared_ptr<ui::ViewController> makeList(const List& list) {
        return (list.kind == 2 ? kSharedList : kList).make(list);
    }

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

    // The settings' people lists: friends whose feeds are hidden, and the blacklist. No parameters.
    struct PeopleList {
        base::Value toValue() const { return base::Value(base::Dictionary{}); }
        static PeopleList fromValue(const base::Value&) { return {}; }
    };
    static constexpr KNRoute<PeopleList> kIgnoredFriends{"KNIgnoredFriendsViewController"};
    static constexpr KNRoute<PeopleList> kBlackList{"KNBlackListViewController"};

    static std::vector<std::string_view> names() {
        return {kList.name,           kSharedList.name, kOnlineSearch.name, kFindPeopleSearch.name,
                kIgnoredFriends.name, kBlackList.name};
    }
};
