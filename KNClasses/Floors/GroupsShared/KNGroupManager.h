#pragma once
// The location-based groups' manager, through which screens act on one group or on the member's groups:
// the member's groups, a group's profile and members (answered at once from the file cache, then from the
// server), joining, leaving, removing and inviting members, renaming, the head picture, handing the group
// over, the notice switch, visibility, reports and dissolving; and recommending a group to friends by chat
// invitation or name card, the friends who may be invited, and the orders of a member list.
//
// Each operation calls exactly one of its two callbacks, later, on the main thread. The chat side (the
// group's session, rooms and push switch) follows only once the server has accepted, and a change of the
// member's groups posts refreshMyGroupNotification.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupLogicManagerBasic.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCError;
class KSChatSession;
class KSNameCardElement;

class KNGroupManager : public KNGroupLogicManagerBasic {
public:
    using GroupsCompletion = std::function<void(std::vector<KNGroupItemPtr> groups)>;
    using GroupCompletion = std::function<void(const KNGroupItemPtr& group)>;
    using MembersCompletion = std::function<void(std::vector<KNGroupMemberItemPtr> members)>;
    // The reply's summary when it succeeded; a completion "whatever the reply says" also gets the refusal.
    using ResultCompletion = std::function<void(const KNGroupReply::Answer& answer)>;
    // Gets the answer that failed.
    using Failed = ResultCompletion;
    using TargetsFailed = std::function<void(const std::vector<int64_t>& refused)>;
    // Sends one card into a conversation; the chat controller's by default.
    using CardSender = std::function<void(const KSChatSession& session, std::shared_ptr<KSNameCardElement> card)>;

    static constexpr std::string_view kRefreshMyGroupNotification = "refreshMyGroupNotification";
    static constexpr std::string_view kDismissGroupNotification = "dismissGroupNotification";
    static constexpr std::string_view kUnbuiltText = "功能施工中，敬请期待。。。";
    static constexpr std::string_view kHeadUpdatedText = "更新头像成功";
    static constexpr std::string_view kHeadFailedText = "更新头像失败";
    static constexpr std::string_view kHeadUploadTitle = "上传群头像";
    static constexpr std::string_view kInviteSentText = "邀请发送成功";
    static constexpr std::string_view kMembersMethod = "lbsgroup/getMembers";
    static constexpr std::string_view kMembersByPageMethod = "lbsgroup/getMembersByPage";
    static constexpr std::string_view kHeadPhotoMethod = "lbsgroup/updateGroupHeadPhoto";

    // Target types of a recommendation: the telegraph type of a new session.
    static constexpr int32_t kTargetFriend = 1;
    static constexpr int32_t kTargetRoom = 2;

    static std::shared_ptr<KNGroupManager> sharedInstance();
    // A head picture's upload, a success only when the reply says so; the session key is added.
    static void uploadHeadPhoto(const gfx::ImagePtr& image, base::Dictionary params, std::string_view method,
                                ResultCompletion completion, Failed failed);
    // A request's error as the failure.
    static std::function<void(const KCError&)> failedWithError(Failed failed);

    // --- The member's groups and one group
    // After the position is known (0, 0 when it cannot be had).
    void getMyGroupList(GroupsCompletion completion, Failed failed);
    // The cached profile at once; the completion after the server's profile and the room's push switch. The
    // parameters travel with the call ("log_info"); the id is "groupid", else "groupId".
    KNGroupItemPtr getGroupProfile(const base::Value& params, GroupCompletion completion, Failed failed);
    // The full list: returns the cached list and caches the reply.
    std::vector<KNGroupMemberItemPtr> getGroupMembers(uint32_t groupId, MembersCompletion completion, Failed failed);
    // A page: returns the cached list, which only a full list replaces.
    std::vector<KNGroupMemberItemPtr> getGroupMembersByPage(uint32_t groupId, int32_t offset, int32_t count,
                                                            MembersCompletion completion, Failed failed);
    void getPageGroups(int64_t pageId, GroupsCompletion completion, Failed failed);
    // The facade's {allow2JoinGroupInfo, hasJoinedGroupNumer, allowedMaxGroupNumber}, or the error itself.
    void getJoinGroupPermissionNotify(std::function<void(const base::Value&)> completion,
                                      std::function<void(const KCError&)> failed);

    // --- Changes (the completion only when the server accepts, unless said otherwise)
    // The parameters hold "groupid" and travel with the call; the group's chat session goes once accepted.
    void apply2JoinGroup(const base::Value& params, const std::string& reason, ResultCompletion completion,
                         Failed failed);
    // Whether the signed-in member's request to join the group went through in this run (a group that lets
    // members in at once counts too: its page shows the member anyway).
    bool hasAskedToJoin(uint32_t groupId) const;
    // Not offered: fails at once.
    void handleJoinGroupRequest(uint32_t groupId, int64_t appliedUserId, bool isAccepted, ResultCompletion completion,
                                Failed failed);
    void leaveGroup(uint32_t groupId, ResultCompletion completion, Failed failed);
    void deleteGroupMembers(uint32_t groupId, const std::vector<int64_t>& members, ResultCompletion completion,
                            Failed failed);
    void inviteFriendsJoinGroup(uint32_t groupId, const std::vector<int64_t>& friends, ResultCompletion completion,
                                Failed failed);
    void updateGroupProfile(uint32_t groupId, const std::string& groupName, const std::string& groupDescription,
                            ResultCompletion completion, Failed failed);
    // Through the send queue; succeeded only when the reply says so.
    void updateGroupHeadPhoto(uint32_t groupId, const gfx::ImagePtr& image, ResultCompletion completion, Failed failed);
    void transferGroup(uint32_t groupId, int64_t toUser, ResultCompletion completion, Failed failed);
    // 1: pushes on. Once accepted, the stored room and the push store follow.
    void setGroupMessageNotifyType(uint32_t groupId, int32_t notifyType, ResultCompletion completion, Failed failed);
    // The completion whatever the reply says.
    void setGroupVisualState(uint32_t groupId, bool visible, ResultCompletion completion, Failed failed);
    // The caller's dictionary is the report; the completion gets the reply's summary whatever it says.
    void reportGroupWithDict(const base::Value& params, ResultCompletion completion, Failed failed);
    void dismissGroupWithGroupId(uint32_t groupId, ResultCompletion completion, Failed failed);

    // --- The QR card
    // The server's code address (empty when the reply has none) with the code drawn here; on an error the
    // result made from it, with the same drawn code.
    struct DimensionalCode {
        std::string dimensionalCodeUrl;
        gfx::ImagePtr dimensionalCodeImage;
        std::optional<base::Status> commonResult;
    };
    using CodeCompletion = std::function<void(const DimensionalCode& code)>;
    void getDimensionalCodeByGroupID(uint32_t groupId, CodeCompletion completion, CodeCompletion failed);
    // One photo with its caption through the send queue ("photos/uploadbin"); the completion when the reply
    // says it succeeded. Either callback may be empty.
    void sendOnePhotoNewsfeed(const gfx::ImagePtr& image, const std::string& caption, ResultCompletion completion,
                              Failed failed);

    // --- Recommending and inviting
    // A group invitation message to each target; the refused targets, if any, go to failed.
    void recommendGroupToFriends(const KNGroupItemPtr& group, const std::vector<int64_t>& targets,
                                 ResultCompletion completion, TargetsFailed failed);
    // A name card of the group to each target, in its stored session or a new one of the target type.
    void recommendGroupToFriendsViaNameCard(const KNGroupItemPtr& group, const std::vector<int64_t>& targets,
                                            const std::string& type, const std::string& subType, int32_t targetType,
                                            ResultCompletion completion, TargetsFailed failed);
    void setCardSender(CardSender sender) { cardSender_ = std::move(sender); }
    // The stored friends who are not members, in the friend list's order.
    void getFriendsToInviteJoinGroup(uint32_t groupId, MembersCompletion completion, Failed failed);

    // --- Orders of a member list
    // The records of a member reply's (or the member cache's) server member objects, converted once.
    static std::vector<KNGroupMemberItemPtr> membersOfReply(const base::Value& memberList);
    // Gender 1, gender 2, the rest.
    static std::vector<std::vector<KNGroupMemberItemPtr>>
    classifyFriendsByGender(const std::vector<KNGroupMemberItemPtr>& members);
    // Groups by initial in pinyin order (stable), then one group of names that start with no letter.
    static std::vector<std::vector<KNGroupMemberItemPtr>>
    sortByPinyin(const std::vector<KNGroupMemberItemPtr>& members);
    static std::vector<std::vector<KNGroupMemberItemPtr>>
    classifyFriendsByLastname(const std::vector<KNGroupMemberItemPtr>& members) {
        return sortByPinyin(members);
    }
    // Neighbours with the same first character form one group.
    static std::vector<std::vector<KNGroupMemberItemPtr>>
    classifyByPinyin(const std::vector<KNGroupMemberItemPtr>& members);
    static bool isCharacter(char16_t c) { return c >= u'a' && c <= u'z'; }

private:
    CardSender cardSender_;
    base::SequenceChecker sequence_;
};
