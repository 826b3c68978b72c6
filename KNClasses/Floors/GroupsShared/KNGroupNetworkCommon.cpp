/*
 * Turns a caller's dictionary into one HTTP request and the server's reply into the dictionary the
 * client reads. A named operation passes its method string and a reply form to call, which wraps
 * the completion so that convertReply runs on the reply before the caller sees it; sendQuery adds
 * the session key, and getRequest ties the callbacks to a request. Errors skip the conversion and
 * reach the caller as the request layer reports them. Switching a group's notices is the
 * exception: it starts two requests and reports on the second alone. Nothing is stored between
 * calls, so calls are independent of one another.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KCMessagePushRequests.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "platform/base/MainThread.h"

#include <string>
#include <utility>

namespace {

using D = NSDictionaryKNAdditions;

// Reads one key as text and wraps it as a value. The key is written even when the server sent
// none, so a reader of the result sees the fallback and cannot tell an absent value from one equal
// to it.
base::Value text(const base::Value& object, std::string_view key, std::string_view fallback = "") {
    return base::Value(D::stringForKey(object, key, fallback));
}

// {isSucceed, resultCode, resultMessage} read from the key: succeeded exactly for 1.
base::Value codeResult(const base::Value& reply, std::string_view key) {
    // An absent code reads as 0 and so counts as a failure. For example, code 1 gives isSucceed
    // true and resultCode 1, while code 2 gives isSucceed false and resultCode 2.
    const int32_t code = D::intForKey(reply, key, 0);
    return base::Value(base::Dictionary{{"isSucceed", base::Value(code == 1)},
                                        {"resultCode", base::Value(int64_t{code})},
                                        {"resultMessage", text(reply, "summary")}});
}

// {count, <key>: each element of the server's list converted}.
template <class Convert>
base::Value listResult(const base::Value& reply, std::string_view serverKey, std::string key, Convert convert) {
    base::Array list;
    for (const base::Value& entry : reply[serverKey].asArray()) {
        list.push_back(convert(entry));
    }
    // The count is the server's own number, not the length of the list built above: a reply with
    // count 40 and 20 objects gives count 40 with 20 entries, and one without a count gives 0
    // however many objects it holds.
    return base::Value(base::Dictionary{{"count", base::Value(int64_t{D::intForKey(reply, "count", 0)})},
                                        {std::move(key), base::Value(std::move(list))}});
}

// A value the reply carries as it came, left out when absent.
void setPresent(base::Dictionary& dictionary, std::string key, const base::Value& reply, std::string_view serverKey) {
    // The test keeps "the server did not say" apart from a value of 0 or an empty text, a
    // difference the defaulting reads in text and codeResult do not keep.
    if (reply.contains(serverKey)) {
        dictionary.set(std::move(key), reply[serverKey]);
    }
}

} // namespace

// Builds the request but does not send it; sending is left to the caller, as sendQuery does. Both
// callbacks are moved into the request's handlers, so they live as long as those handlers do.
std::shared_ptr<KCBaseRequest> KNGroupNetworkCommon::getRequest(Completion completion, ErrorCallback error) {
    auto request = KCBaseRequest::create();
    // The handler is set even for an empty completion, and the test is made when the reply
    // arrives. Without it, a caller passing nullptr would cause std::bad_function_call, since
    // calling an empty std::function throws.
    request->setOnCompletion([completion = std::move(completion)](const base::Value& reply) {
        if (completion) {
            completion(reply);
        }
    });
    request->setOnError([error = std::move(error)](const KCError& failure) {
        if (error) {
            error(failure);
        }
    });
    return request;
}

void KNGroupNetworkCommon::sendQuery(const Params& params, Completion completion, ErrorCallback error,
                                     std::string_view method) {
    base::assertMainThread();
    // The session key has to go in before the caller's entries: the loop below sets them one by
    // one over it, and that order is what lets a caller's session_key win. Without parameters the
    // query holds the session key alone.
    base::Dictionary query{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
    if (params) {
        for (const auto& [key, value] : *params) {
            query.set(key, value);
        }
    }
    // No reference to the request is kept here once it is sent, which is why a caller has nothing
    // to cancel it with.
    getRequest(std::move(completion), std::move(error))->sendQuery(query, method);
}

// Works on one member object and is used both for the entries of a member list and for the
// administrators inside a group, so a key changed here changes in both results.
base::Value KNGroupNetworkCommon::analyzeGroupMemberJsonDictionary(const base::Value& member) {
    return base::Value(base::Dictionary{{"userId", text(member, "user_id")},
                                        {"userName", text(member, "user_name")},
                                        {"userGender", text(member, "user_gender")},
                                        {"userHeadUrl", text(member, "user_head_url")},
                                        {"isAdmin", text(member, "is_group_admin")},
                                        {"schoolId", text(member, "university_id")},
                                        {"schoolName", text(member, "university_name")},
                                        {"departmentId", text(member, "institution_id")},
                                        {"departmentName", text(member, "institution_name")},
                                        {"groupMemberIdentity", text(member, "identity")}});
}

base::Value KNGroupNetworkCommon::analyzeGroupJsonDictionary(const base::Value& group) {
    base::Array tags;
    // Whatever the server sends under this key becomes a single element, even if it is itself a
    // list. When the key is absent, the result still carries groupTagList, as an empty list.
    if (group.contains("group_tags")) {
        tags.push_back(group["group_tags"]);
    }
    base::Array admins;
    // Administrators come nested, each entry with its own member_list. Two entries holding one and
    // two members give one list of three, in the server's order; which entry a member came from is
    // lost, and a member named in both entries appears twice.
    for (const base::Value& entry : group["group_admin_list"].asArray()) {
        for (const base::Value& member : entry["member_list"].asArray()) {
            admins.push_back(analyzeGroupMemberJsonDictionary(member));
        }
    }
    // Each key below is present in the result whatever the server sent. Numbers and flags such as
    // the member count or has_already_joined are text here too, so a reader has to parse them
    // before comparing or calculating.
    return base::Value(base::Dictionary{{"groupName", text(group, "group_name")},
                                        {"latitude", text(group, "latitude")},
                                        {"longitude", text(group, "longitude")},
                                        {"poiName", text(group, "poi_name")},
                                        {"groupDistance", text(group, "group_disatance")},
                                        {"groupMemberCount", text(group, "group_members_count")},
                                        {"groupMemberCapacity", text(group, "max_member_count")},
                                        {"groupImageHeadUrl", text(group, "group_img_url")},
                                        {"groupImageMainUrl", text(group, "group_main_url")},
                                        {"groupDescription", text(group, "group_description")},
                                        {"groupId", text(group, "group_id")},
                                        {"groupCreateDate", text(group, "group_create_date")},
                                        {"groupVisibleState", text(group, "visible_state")},
                                        {"hasAlreadyJoined", text(group, "has_already_joined")},
                                        {"groupNumber", text(group, "group_number")},
                                        {"groupNotifyType", text(group, "notify_type")},
                                        {"groupType", text(group, "group_type")},
                                        {"groupTagList", base::Value(std::move(tags))},
                                        {"groupAdminList", base::Value(std::move(admins))},
                                        {"groupMemberIdentity", text(group, "identity")},
                                        {"state", text(group, "state", "1")}});
}

// Depends on its two arguments alone and sends nothing, so it can also be applied to a reply
// obtained some other way. The names it writes are what callers look up; renaming one means
// changing its readers as well.
base::Value KNGroupNetworkCommon::convertReply(ReplyForm form, const base::Value& reply) {
    switch (form) {
    case ReplyForm::Unchanged:
        return reply;
    case ReplyForm::Nothing:
        // The completion still runs, with a null value, so it tells the caller that a reply came
        // and nothing of what it said.
        return base::Value();
    case ReplyForm::CodeResult:
        return codeResult(reply, "code");
    case ReplyForm::ResultKeyResult:
        return codeResult(reply, "result");
    case ReplyForm::CreateResult: {
        // Both isSucceed and resultCode are copies of the server's "code", not a comparison with 1
        // as in codeResult. Code 5 gives isSucceed 5 here but false there, and a reply without
        // "code" leaves both keys out.
        base::Dictionary result;
        setPresent(result, "isSucceed", reply, "code");
        setPresent(result, "resultCode", reply, "code");
        setPresent(result, "resultMessage", reply, "summary");
        return base::Value(std::move(result));
    }
    case ReplyForm::GroupList:
        return listResult(reply, "group_list", "groupList", analyzeGroupJsonDictionary);
    case ReplyForm::MemberList:
        return listResult(reply, "member_list", "groupMemberList", analyzeGroupMemberJsonDictionary);
    case ReplyForm::TagList: {
        base::Array tags;
        // A tag lacking its id or name is kept with that key left out, so the list has as many
        // entries as the server's and in the same order.
        for (const base::Value& tag : reply["valid_group_tag_list"].asArray()) {
            base::Dictionary entry;
            setPresent(entry, "tagId", tag, "tag_id");
            setPresent(entry, "tagName", tag, "tag_name");
            tags.push_back(base::Value(std::move(entry)));
        }
        base::Dictionary result{{"groupTagList", base::Value(std::move(tags))}};
        // Unlike the count of a group or member list, this one is copied as it came and is
        // missing, not 0, when the reply has none.
        setPresent(result, "groupTagCount", reply, "count");
        return base::Value(std::move(result));
    }
    case ReplyForm::DepartmentList: {
        base::Array departments;
        for (const base::Value& entry : reply["university_department_list"].asArray()) {
            // An element that is not a string becomes an empty line, which yields a department
            // with an empty id and name instead of being skipped.
            const std::string line(entry.asString().value_or(""));
            // "id,name"; pieces after a second comma are dropped, a line without a comma has no name.
            const size_t comma = line.find(',');
            // The test for npos is needed because npos + 1 wraps to 0, and substr(0) would then
            // return the whole line as the name. For "12,Physics,x" the comma is at 2, the
            // remainder is "Physics,x", and cutting that at its own comma leaves "Physics". For
            // "12" the id is "12" and the name is empty.
            const std::string name = comma == std::string::npos ? std::string() : line.substr(comma + 1);
            departments.push_back(
                base::Value(base::Dictionary{{"departmentId", base::Value(line.substr(0, comma))},
                                             {"departmentName", base::Value(name.substr(0, name.find(',')))}}));
        }
        return base::Value(base::Dictionary{{"departmentList", base::Value(std::move(departments))}});
    }
    case ReplyForm::Qualification: {
        // Flags and counts alike are handed on as integers, with 0 for an absent key, so a missing
        // flag reads the same as a "no".
        const auto number = [&reply](std::string_view key) {
            return base::Value(int64_t{D::intForKey(reply, key, 0)});
        };
        return base::Value(base::Dictionary{{"hasCompany", number("has_company")},
                                            {"hasSchool", number("has_school")},
                                            {"hasTrueName", number("is_real_name")},
                                            {"hasTrueHead", number("is_real_head_img")},
                                            {"hasGender", number("has_gender")},
                                            {"hasBirthday", number("has_birthday")},
                                            {"hasBandMobile", number("has_mobile_binded")},
                                            {"canCreate", number("can_create")},
                                            {"alreadyCreatedGroup", number("group_created_count")},
                                            {"canCreateCount", number("can_create_count")},
                                            {"AuditGroupCount", number("audit_group_count")}});
    }
    case ReplyForm::GroupProfile:
        // The reply itself is the group object here, whereas the group list form finds its objects
        // under "group_list".
        return analyzeGroupJsonDictionary(reply);
    case ReplyForm::CodeLink:
        return base::Value(base::Dictionary{{"dimensionalCodeUrl", text(reply, "divcode_url")}});
    case ReplyForm::PlaceList:
        // The places keep the server's own keys; only the wrapper around them is removed.
        return reply.contains("poi_list") ? reply["poi_list"] : base::Value();
    case ReplyForm::JoinPermission:
        return base::Value(
            base::Dictionary{{"hasJoinedGroupNumer", base::Value(int64_t{D::intForKey(reply, "available_number", 0)})},
                             {"allowedMaxGroupNumber", base::Value(int64_t{D::intForKey(reply, "max_number", 0)})},
                             {"allow2JoinGroupInfo", text(reply, "result")}});
    }
    // Each form above returns inside the switch, so this line is reached only by a value that is
    // none of the enumerators. A new form needs its own case, or its reply arrives unconverted.
    return reply;
}

// The common path of the operations below: sends the query and converts the reply just before the
// completion gets it. An error goes straight to the error callback without conversion.
void KNGroupNetworkCommon::call(const Params& p, std::string_view method, ReplyForm form, Completion c,
                                ErrorCallback e) {
    sendQuery(
        p,
        [form, c = std::move(c)](const base::Value& reply) {
            // The wrapper handed to sendQuery is never empty, so the test in getRequest cannot
            // notice that the caller's own completion is missing. It has to be tested here, which
            // also spares the conversion.
            if (c) {
                c(convertReply(form, reply));
            }
        },
        std::move(e), method);
}

using F = KNGroupNetworkCommon::ReplyForm;

// Defines one member function that differs from its siblings only in its method string and reply
// form. A new call of this kind takes a declaration in the class and one line in the list below;
// operations that take the method from the caller or send a second request are written out after
// the list.
#define KN_GROUP_CALL(operation, method, form)                                                                         \
    void KNGroupNetworkCommon::operation(const Params& p, Completion c, ErrorCallback e) {                             \
        call(p, method, form, std::move(c), std::move(e));                                                             \
    }

// The form chosen on a line decides what its callers may read. With F::CodeResult they test
// isSucceed; with F::Unchanged they get the server's reply and must look at its "code" themselves,
// because a refusal by the server arrives at the completion just as an acceptance does.
KN_GROUP_CALL(createGroup, "lbsgroup/createGroup", F::CreateResult)
KN_GROUP_CALL(getPoiList, "lbsgroup/placePoiList4Group", F::PlaceList)
KN_GROUP_CALL(getValidGroupTags, "lbsgroup/getValidGroupTags", F::TagList)
KN_GROUP_CALL(getDepartmentList, "user/searchInfo", F::DepartmentList)
KN_GROUP_CALL(isQualifiedToCreateGroup, "lbsgroup/isQualifiedToCreateGroup", F::Qualification)
KN_GROUP_CALL(getStudentGroupSummary, "lbsgroup/getStudentGroupSummary", F::Nothing)
KN_GROUP_CALL(getStudentGroups, "lbsgroup/getStudentGroups", F::Nothing)
KN_GROUP_CALL(getGroupByLocation, "lbsgroup/getGroupByLocation", F::GroupList)
KN_GROUP_CALL(getGroupsByKeyword, "lbsgroup/getGroupsByKeyword", F::GroupList)
KN_GROUP_CALL(getGroupsByTags, "lbsgroup/getGroupsByTags", F::GroupList)
KN_GROUP_CALL(getHotTags, "lbsgroup/getHotTags", F::TagList)
KN_GROUP_CALL(getGroupsForUser, "lbsgroup/getGroupsForUser", F::GroupList)
KN_GROUP_CALL(requestToJoinGroup, "lbsgroup/joinGroupApplication", F::CodeResult)
KN_GROUP_CALL(handleJoinGroupRequest, "lbsgroup/handleJoinGroupRequest", F::CodeResult)
KN_GROUP_CALL(leaveGroup, "lbsgroup/leaveGroup", F::CodeResult)
KN_GROUP_CALL(getGroupProfile, "lbsgroup/getGroupProfile", F::GroupProfile)
KN_GROUP_CALL(deleteMembers, "lbsgroup/deleteMembers", F::CodeResult)
KN_GROUP_CALL(inviteMembers, "lbsgroup/inviteMembers", F::CodeResult)
KN_GROUP_CALL(getGroupMessage, "lbsgroup/getGroupMessage", F::Nothing)
KN_GROUP_CALL(updateGroupProfile, "lbsgroup/updateGroupProfile", F::CodeResult)
KN_GROUP_CALL(transferGroup, "lbsgroup/transferGroup", F::CodeResult)
KN_GROUP_CALL(simpleFillInfo, "user/simpleFillInfo", F::ResultKeyResult)
KN_GROUP_CALL(updateFreshmanUniversityInfo, "user/updateInfo", F::ResultKeyResult)
KN_GROUP_CALL(getGroupDimensionalCodeUrl, "lbsgroup/getGroupDimensionalCodeUrl", F::CodeLink)
KN_GROUP_CALL(getRecommendGroups, "lbsgroup/getRecommendGroups", F::Nothing)
KN_GROUP_CALL(getMobileVerificationCode, "user/verifyMobileBind", F::ResultKeyResult)
KN_GROUP_CALL(verifyMobileVerificationCode, "user/bindMobile", F::ResultKeyResult)
KN_GROUP_CALL(getFreshmanGroups, "lbsgroup/getFreshmanGroups", F::GroupList)
KN_GROUP_CALL(getGroupsForPage, "lbsgroup/getPageGroups", F::GroupList)
KN_GROUP_CALL(getRecommendFriendsAndGroups, "lbsgroup/recommendFriendAndGroups", F::Unchanged)
KN_GROUP_CALL(setGroupVisualState, "lbsgroup/setGroupVisualState", F::Unchanged)
KN_GROUP_CALL(getJoinGroupPermissionNotify, "lbsgroup/getJoinGroupPermissionNotify", F::JoinPermission)
KN_GROUP_CALL(reportGroupWithDict, "lbsgroup/reportGroup", F::Unchanged)
KN_GROUP_CALL(dismissGroupWithGroupId, "lbsgroup/dismissGroup", F::Unchanged)

#undef KN_GROUP_CALL

void KNGroupNetworkCommon::getMembers(const Params& p, std::string_view method, Completion c, ErrorCallback e) {
    // The method is the caller's choice because the full member list and the paged one are
    // separate server methods whose replies are converted alike.
    call(p, method, F::MemberList, std::move(c), std::move(e));
}

// Use this one when the result goes to code that expects server keys such as "user_id"; the
// converted list of getMembers has them renamed to "userId" and so on.
void KNGroupNetworkCommon::getMemberReply(const Params& p, std::string_view method, Completion c, ErrorCallback e) {
    call(p, method, F::Unchanged, std::move(c), std::move(e));
}

void KNGroupNetworkCommon::setGroupMessageNotify(const Params& p, Completion c, ErrorCallback e) {
    // Sent with both callbacks empty, which getRequest allows for. The push request below does not
    // wait for it and goes out whatever becomes of it, so the two may finish in either order.
    sendQuery(p, nullptr, nullptr, "lbsgroup/setGroupMessageNotify");
    const base::Value params = p ? base::Value(*p) : base::Value();
    auto push = std::make_shared<KCMessagePushSetRequest>();
    // Success is exactly a result of 1. The resultCode is 0 in both outcomes, so a caller has to
    // go by isSucceed: result 1 gives true with the success text, and result 0 gives false with
    // the failure text.
    push->setOnSetPush([c = std::move(c)](int64_t result) {
        if (c) {
            c(base::Value(base::Dictionary{
                {"isSucceed", base::Value(result == 1)},
                {"resultCode", base::Value(int64_t{0})},
                {"resultMessage", base::Value(std::string(result == 1 ? kNotifySetText : kNotifySetFailedText))}}));
        }
    });
    push->setOnError([e = std::move(e)](const KCError& error) {
        if (e) {
            e(error);
        }
    });
    // Both handlers are set before this line starts the request. The last argument is true only
    // for notify_type 1; a type of 0 or 2, or none at all, turns pushes off. The group id is
    // passed as text, empty when the parameters have none.
    push->setPush(D::stringForKey(params, "group_id", ""), true, D::intForKey(params, "notify_type", 0) == 1);
}
