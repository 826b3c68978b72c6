#pragma once
// Chat's face: the conversation with a member, a discussion group or a location-based group, which homes,
// group pages, feeds and hybrid pages open; a discussion group's and a public account's pages, which the
// friends list opens.
//
// Main thread only.

#include "KNClasses/Shell/Main/KNRoute.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "core/KCConfig.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ChatRoutes {
    // Whom to talk to: a member's or a room's id, the name to show until the conversation knows it, "YES" for
    // a group, and the chat server's domain. What is absent is not sent.
    struct Dialogue {
        std::string uid;
        std::optional<std::string> name;
        std::optional<std::string> group;
        std::optional<std::string> domain;

        // The talk server of the client's configuration.
        static std::string talkDomain() {
            const auto config = KCConfig::globalConfig();
            return config ? config->talkServerAddr() : std::string();
        }

        base::Value toValue() const {
            base::Dictionary value{{"uid", base::Value(uid)}};
            for (const auto& [key, text] : {std::pair{"name", &name}, {"group", &group}, {"domain", &domain}}) {
                if (*text) {
                    value.set(key, base::Value(**text));
                }
            }
            return base::Value(std::move(value));
        }
        static Dialogue fromValue(const base::Value& value) {
            const auto text = [&value](std::string_view key) -> std::optional<std::string> {
                if (const auto found = value.find(key).asString()) {
                    return std::string(*found);
                }
                return std::nullopt;
            };
            return {text("uid").value_or(""), text("name"), text("group"), text("domain")};
        }
    };
    static constexpr KNRoute<Dialogue> kDialogue{"chatDialogueViewController"};

    // The pickers that recommend a location-based group ({"groupId", "groupName", "groupImageHeadUrl",
    // "groupDescription"}) as a name card: recent chats when the member has one with a friend, else friends.
    static constexpr std::string_view kRecentChatsPicker = "KNChatMucRecommendFriendsViewController";
    static constexpr std::string_view kFriendsPicker = "KNChatMucFriendsViewController";
    static constexpr std::string_view kInitWithGroup = "initWithGroup:isFromRecommendFriends:";
    static std::shared_ptr<ui::ViewController> groupRecommendPicker(bool recentChats, const base::Value& group) {
        const auto* screenClass = KNControllerFactory::classNamed(recentChats ? kRecentChatsPicker : kFriendsPicker);
        return screenClass
                   ? KNControllerFactory::invoke(*screenClass, kInitWithGroup, base::Array{group, base::Value(true)})
                   : nullptr;
    }

    // A discussion group's information page.
    struct RoomInfo {
        std::string roomId;
        std::string roomName;

        base::Value toValue() const {
            return base::Value(base::Dictionary{{"roomId", base::Value(roomId)}, {"roomName", base::Value(roomName)}});
        }
        static RoomInfo fromValue(const base::Value& value) {
            return {std::string(value.find("roomId").asString().value_or("")),
                    std::string(value.find("roomName").asString().value_or(""))};
        }
    };
    static constexpr KNRoute<RoomInfo> kRoomInfo{"KNChatMucRoomInfoViewController"};

    // A public account's page, its id written unsigned.
    struct PublicAccount {
        uint64_t accountId = 0;

        base::Value toValue() const {
            return base::Value(base::Dictionary{{"publicAccountId", base::Value(std::to_string(accountId))}});
        }
        static PublicAccount fromValue(const base::Value& value) {
            return {static_cast<uint64_t>(KNRouteValue::readId(value, "publicAccountId").value_or(0))};
        }
    };
    static constexpr KNRoute<PublicAccount> kPublicAccount{"KNPublicPlatformViewController"};

    static std::vector<std::string_view> names() { return {kDialogue.name, kRoomInfo.name, kPublicAccount.name}; }
};
