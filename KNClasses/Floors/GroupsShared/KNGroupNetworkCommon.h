#pragma once
// The one door of the location-based groups to the HTTP API. Each call adds the member's session_key to the
// caller's parameters (the caller's own session_key wins), sends one KCBaseRequest (errors are shown as the
// request layer shows them) and hands the completion the reply turned into the client's keys, in the form of
// its call. No state: a call cannot be cancelled and its callbacks run whenever its outcome arrives.
//
// Main thread only.

#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class KCBaseRequest;
class KCError;

class KNGroupNetworkCommon {
public:
    using Params = std::optional<base::Dictionary>;
    using Completion = std::function<void(const base::Value& result)>;
    using ErrorCallback = std::function<void(const KCError& error)>;

    // How a reply reaches the completion.
    enum class ReplyForm {
        Unchanged,
        // No object: a null value.
        Nothing,
        // {isSucceed, resultCode, resultMessage} from "code" and "summary": succeeded exactly for code 1.
        CodeResult,
        // The same from "result".
        ResultKeyResult,
        // "code" and "summary" as they came; a result record counts any code but 0 as success.
        CreateResult,
        // {count, groupList}
        GroupList,
        // {count, groupMemberList}
        MemberList,
        // {groupTagCount, groupTagList}
        TagList,
        // {departmentList} of {departmentId, departmentName}
        DepartmentList,
        Qualification,
        // The group dictionary of the whole reply.
        GroupProfile,
        // {dimensionalCodeUrl}
        CodeLink,
        // The reply's "poi_list", or null.
        PlaceList,
        // {hasJoinedGroupNumer, allowedMaxGroupNumber, allow2JoinGroupInfo}
        JoinPermission,
    };

    static constexpr std::string_view kNotifySetFailedText = "设置失败";
    static constexpr std::string_view kNotifySetText = "设置成功";

    // One call, its reply handed on unchanged.
    static void sendQuery(const Params& params, Completion completion, ErrorCallback error, std::string_view method);
    // A request forwarding its reply and its error to the callbacks (a missing one is skipped).
    static std::shared_ptr<KCBaseRequest> getRequest(Completion completion, ErrorCallback error);

    // A server group object in the client's keys: every value as text ("" when absent, "1" for a missing
    // state), the tags as a one-element list and the administrators of every admin entry in one flat list.
    static base::Value analyzeGroupJsonDictionary(const base::Value& group);
    static base::Value analyzeGroupMemberJsonDictionary(const base::Value& member);
    // A reply in the form.
    static base::Value convertReply(ReplyForm form, const base::Value& reply);

    // The calls, each (parameters, completion, error).
    static void createGroup(const Params& p, Completion c, ErrorCallback e);
    static void getPoiList(const Params& p, Completion c, ErrorCallback e);
    static void getValidGroupTags(const Params& p, Completion c, ErrorCallback e);
    static void getDepartmentList(const Params& p, Completion c, ErrorCallback e);
    static void isQualifiedToCreateGroup(const Params& p, Completion c, ErrorCallback e);
    static void getStudentGroupSummary(const Params& p, Completion c, ErrorCallback e);
    static void getStudentGroups(const Params& p, Completion c, ErrorCallback e);
    static void getGroupByLocation(const Params& p, Completion c, ErrorCallback e);
    static void getGroupsByKeyword(const Params& p, Completion c, ErrorCallback e);
    static void getGroupsByTags(const Params& p, Completion c, ErrorCallback e);
    static void getHotTags(const Params& p, Completion c, ErrorCallback e);
    static void getGroupsForUser(const Params& p, Completion c, ErrorCallback e);
    static void requestToJoinGroup(const Params& p, Completion c, ErrorCallback e);
    static void handleJoinGroupRequest(const Params& p, Completion c, ErrorCallback e);
    static void leaveGroup(const Params& p, Completion c, ErrorCallback e);
    static void getGroupProfile(const Params& p, Completion c, ErrorCallback e);
    static void getMembers(const Params& p, std::string_view method, Completion c, ErrorCallback e);
    // The same call, its reply as the server sent it (for readers that take the server's member objects).
    static void getMemberReply(const Params& p, std::string_view method, Completion c, ErrorCallback e);
    static void deleteMembers(const Params& p, Completion c, ErrorCallback e);
    static void inviteMembers(const Params& p, Completion c, ErrorCallback e);
    static void getGroupMessage(const Params& p, Completion c, ErrorCallback e);
    static void updateGroupProfile(const Params& p, Completion c, ErrorCallback e);
    static void transferGroup(const Params& p, Completion c, ErrorCallback e);
    static void simpleFillInfo(const Params& p, Completion c, ErrorCallback e);
    static void updateFreshmanUniversityInfo(const Params& p, Completion c, ErrorCallback e);
    static void getGroupDimensionalCodeUrl(const Params& p, Completion c, ErrorCallback e);
    static void getRecommendGroups(const Params& p, Completion c, ErrorCallback e);
    static void getMobileVerificationCode(const Params& p, Completion c, ErrorCallback e);
    static void verifyMobileVerificationCode(const Params& p, Completion c, ErrorCallback e);
    static void getFreshmanGroups(const Params& p, Completion c, ErrorCallback e);
    // "lbsgroup/setGroupMessageNotify", whose outcome is dropped, then push/set of the group's conversation
    // (on exactly for notify_type 1): the completion gets {isSucceed, resultCode 0, resultMessage} of push/set.
    static void setGroupMessageNotify(const Params& p, Completion c, ErrorCallback e);
    static void getGroupsForPage(const Params& p, Completion c, ErrorCallback e);
    static void getRecommendFriendsAndGroups(const Params& p, Completion c, ErrorCallback e);
    static void setGroupVisualState(const Params& p, Completion c, ErrorCallback e);
    static void getJoinGroupPermissionNotify(const Params& p, Completion c, ErrorCallback e);
    static void reportGroupWithDict(const Params& p, Completion c, ErrorCallback e);
    static void dismissGroupWithGroupId(const Params& p, Completion c, ErrorCallback e);

private:
    static void call(const Params& p, std::string_view method, ReplyForm form, Completion c, ErrorCallback e);
};
