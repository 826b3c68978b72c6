#pragma once
// The location-based groups' manager, as far as recommending a group goes: the group's name card sent into
// the conversations of the chosen friends (one-to-one) or discussion groups.
//
// Main thread only.

#include "KNClasses/Groups/KNGroupItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KSChatSession;
class KSNameCardElement;

class KNGroupManager {
public:
    // Sends one card into a conversation; the chat controller's by default.
    using CardSender = std::function<void(const KSChatSession& session, std::shared_ptr<KSNameCardElement> card)>;

    // Target types of a recommendation.
    static constexpr int32_t kTargetFriend = 1;
    static constexpr int32_t kTargetRoom = 2;

    static std::shared_ptr<KNGroupManager> sharedInstance();

    // One name card of the group (card type and sub-type as given) into the conversation of each target; the
    // completion once every card is queued for sending, the failure when there is no card to send (no
    // group, no target, nobody signed in).
    void recommendGroupToFriendsViaNameCard(const KNGroupItemPtr& group, const std::vector<int64_t>& membersToInvite,
                                            const std::string& type, const std::string& subType, int32_t targetType,
                                            std::function<void()> completion, std::function<void()> failed);

    void setCardSender(CardSender sender) { cardSender_ = std::move(sender); }

private:
    CardSender cardSender_;
};
