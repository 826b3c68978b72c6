#pragma once
// Chat's face: the conversation with a member, a discussion group or a location-based group, which homes,
// group pages, feeds and hybrid pages open; a discussion group's and a public account's pages, which the
// friends list opens; and sharing a feed item into a chat, which the chat fills in (KNChatFeedShare).
//
// Main thread only.

#include "KNClasses/Floors/Main/KNRoute.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCHookSlot.h"

#include "core/KCConfig.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSChatMessage;

namespace ui {
class NavigationController;
} // namespace ui

// A feed screen that shares a feed item into a chat: it asks for the confirmation and sends.
class KNNewsFeedToTalkDelegate {
public:
    virtual ~KNNewsFeedToTalkDelegate() = default;
    // The screen in the navigation stack that the pickers go back to before it asks: the delegate itself when
    // it is a screen.
    virtual const ui::ViewController* feedScreen() const { return dynamic_cast<const ui::ViewController*>(this); }
    virtual void switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                         const std::shared_ptr<KSChatMessage>& message) = 0;
};

// A feed screen that follows the sending of what it shared.
class KSChatNewsFeedAlertDelegate {
public:
    virtual ~KSChatNewsFeedAlertDelegate() = default;
    virtual void newsFeedNativeViewObserveSendingStatus(uint64_t localId) = 0;
};

// The card that confirms a share into a chat and sends it.
class KNChatFeedShareCard {
public:
    virtual ~KNChatFeedShareCard() = default;
    // The shared element, and the comment sent after it (null while none was sent).
    virtual const std::shared_ptr<KSChatMessage>& chatMessage() const = 0;
    virtual const std::shared_ptr<KSChatMessage>& chatTextMessage() const = 0;
};

// Sharing a feed item into a chat: the conversation pickers and the confirmation card are the chat's. Without
// the chat nothing opens.
class KNChatFeedShare : public KCHookSlot<KNChatFeedShare> {
public:
    // What the card shows of the item: its header, the blog's title, the text and the picture.
    struct Preview {
        std::string title;
        std::optional<std::string> messageTitle;
        std::optional<std::string> message;
        std::optional<std::string> imageUrl;
        int type = 0;
    };

    virtual ~KNChatFeedShare() = default;
    // Pushes on `navigation` the picker of the recent conversations (`recentChats`) or of the friends; the
    // choice goes to `delegate` with `message`.
    virtual void pickConversation(const std::shared_ptr<ui::NavigationController>& navigation, bool recentChats,
                                  const std::shared_ptr<KSChatMessage>& message,
                                  const std::weak_ptr<KNNewsFeedToTalkDelegate>& delegate) {
        (void)navigation, (void)recentChats, (void)message, (void)delegate;
    }
    // Shows the card for `message`, already addressed; `delegate` hears the local id of what it sends.
    virtual std::shared_ptr<KNChatFeedShareCard>
    showCard(const Preview& preview, const std::shared_ptr<KSChatMessage>& message,
             const std::shared_ptr<KSChatNewsFeedAlertDelegate>& delegate) {
        (void)preview, (void)message, (void)delegate;
        return nullptr;
    }
};

struct ChatRoutes {
    // Whom to talk to: a member's or a room's id, the name to show until the conversation knows it, "YES" for
    // a group, and the chat server's domain. What is absent is not sent.
    struct Dialogue {
        std::string uid;
        std::optional<std::string> name;
        std::optional<std::string> group;
        std::optional<std::string> domain;
        // The wall account's activity a scanned code names.
        std::optional<std::string> wallActivityId;

        // The talk server of the client's configuration.
        static std::string talkDomain() {
            const auto config = KCConfig::globalConfig();
            return config ? config->talkServerAddr() : std::string();
        }

        base::Value toValue() const {
            base::Dictionary value{{"uid", base::Value(uid)}};
            for (const auto& [key, text] : {std::pair{"name", &name},
                                            {"group", &group},
                                            {"domain", &domain},
                                            {"kelvorwallActivityID", &wallActivityId}}) {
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
            return {text("uid").value_or(""), text("name"), text("group"), text("domain"),
                    text("kelvorwallActivityID")};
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
