#pragma once
// The location-based groups' manager: the member's own groups, one group's profile (with its room's
// configuration and push switch asked for), reporting a group, and recommending a group by its name card
// sent into the conversations of the chosen friends (one-to-one) or discussion groups.
//
// Main thread only.

#include "KNClasses/Groups/KNGroupItem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KSChatSession;
class KSNameCardElement;

// The outcome of a group call for the member: the reply's summary, an error's title or a text of the client.
struct KNGroupResultCommonItem {
    std::string resultMessage;
};

class KNGroupManager {
public:
    using GroupsCompletion = std::function<void(std::vector<KNGroupItemPtr> groups)>;
    using GroupCompletion = std::function<void(const KNGroupItemPtr& group)>;
    using ResultCompletion = std::function<void(const KNGroupResultCommonItem& result)>;

    static constexpr std::string_view kMyGroupsMethod = "lbsgroup/getGroupsForUser";
    static constexpr std::string_view kProfileMethod = "lbsgroup/getGroupProfile";
    static constexpr std::string_view kReportMethod = "lbsgroup/reportGroup";
    static constexpr std::string_view kRefreshMyGroupNotification = "refreshMyGroupNotification";
    static constexpr std::string_view kDismissGroupNotification = "dismissGroupNotification";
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

    // The groups the member belongs to, in the server's order.
    void getMyGroupList(GroupsCompletion completion, ResultCompletion failed);
    // The group of "groupid" or "groupId" at once as far as the last profile of this run knows it, then the
    // server's profile; the reply also asks for the room's configuration and its push switch.
    KNGroupItemPtr getGroupProfile(const base::Value& params, GroupCompletion completion, ResultCompletion failed);
    // The caller's dictionary is the report.
    void reportGroupWithDict(const base::Value& params, ResultCompletion completion, ResultCompletion failed);

private:
    CardSender cardSender_;
    std::map<int64_t, KNGroupItemPtr> profiles_;
};
