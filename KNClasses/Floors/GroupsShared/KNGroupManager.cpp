/*
 * Turns a member's group actions into server calls and, once a reply is judged, into the local
 * effects that follow: saved profiles and member lists, chat room queries, session removal and a
 * refresh notice. The helpers in the first unnamed namespace wrap the caller's callbacks into
 * network callbacks, so that acceptance is judged in one way and effects run before the
 * completion. Methods that also return a profile or members read them from the cache, while the
 * completion brings what the server says. Joining, leaving and asking about an application share
 * one set of pending applications. Recommendations go through the chat controller instead, and the
 * orders at the end work on the given lists alone.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"

#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPersistenceCommon.h"
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KCMessagePushRequests.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <set>

namespace {

using D = NSDictionaryKNAdditions;
using Result = KNGroupManager::ResultCompletion;
using Failed = KNGroupManager::Failed;

// The notice carries no group id, so a listener cannot tell from it which group changed and has to
// read its data again.
void postRefresh() {
    base::NotificationCenter::defaultCenter().post(KNGroupManager::kRefreshMyGroupNotification);
}

// The groups a member asked to join and that have not let them in yet, as "member:group"; the server says
// nothing of them in a profile, so this run remembers them.
std::set<std::string>& pendingApplications() {
    // Never destroyed, so code that still runs while the process exits can use the set.
    static base::NoDestructor<std::set<std::string>> pending;
    // Made once, on the first call. A reset before that has no registration here, but there is no
    // set to clear yet either. The lambda needs no capture because the set is static.
    static const base::ResetRegistry::Registration reset("KNGroupManager::pendingApplications",
                                                         [] { pending->clear(); });
    return *pending;
}

// The member's id is part of the key, so an application made by one member does not show for
// another who signs in during the same run. Member 42 and group 1001 give "42:1001"; the colon
// keeps that apart from member 4 and group 21001. Without a signed-in member the first part is 0.
std::string applicationKey(std::string_view groupId) {
    return std::to_string(KCMainUser::sharedInstance()->userId().value_or(0)) + ":" + std::string(groupId);
}

// The session store belongs to the signed-in member, so with nobody signed in there is nothing to
// delete from and the call does nothing.
void deleteGroupSession(const std::string& roomId) {
    if (const auto member = KCUserSession::current()) {
        member->chatSessions().deleteSessionForGroupQuit(roomId);
    }
}

// An upload's reply: a success only when it says so, else its summary or the fallback text.
KNGroupReply::Answer uploadResult(const base::Value& reply, std::string_view fallback) {
    // Read before the outcome is known, because both outcomes use it: as the answer of a success
    // and as the text of a failure.
    std::string summary = D::stringForKey(reply, "summary", "");
    // Either field is enough: a reply with code 0 and result 1 passes. A reply with neither field
    // reads as 0 twice and fails.
    if (D::intForKey(reply, "code", 0) == 1 || D::intForKey(reply, "result", 0) == 1) {
        return summary;
    }
    // The emptiness test is evaluated before the chosen branch, so moving the summary in the
    // second branch cannot disturb it.
    return base::fail(KNGroupReply::failure(summary.empty() ? std::string(fallback) : std::move(summary)));
}

KNGroupNetworkCommon::ErrorCallback failWith(Failed failed) {
    return KNGroupManager::failedWithError(std::move(failed));
}

// A code result: the local effects and the completion once accepted, else the failure the reply says.
KNGroupNetworkCommon::Completion onAccepted(Result completion, Failed failed, std::function<void()> effects = {}) {
    // Everything is held by value, since the reply can come after the calling method has returned.
    // Effects passed in here must therefore not refer to that method's locals.
    return [completion = std::move(completion), failed = std::move(failed),
            effects = std::move(effects)](const base::Value& reply) {
        const auto result = KNGroupReply::read(reply);
        // A refused reply goes to failed with its result and leaves the local state alone: neither
        // the effects nor the completion run.
        if (!result) {
            if (failed) {
                failed(result);
            }
            return;
        }
        // Effects come before the completion and do not depend on one being given. A completion
        // that looks at local state finds it already changed: after an accepted application,
        // hasAskedToJoin is true by then.
        if (effects) {
            effects();
        }
        if (completion) {
            completion(result);
        }
    };
}

// The completion whatever the reply says, with the reply's code judged, so that a caller can tell.
KNGroupNetworkCommon::Completion always(Result completion) {
    // A caller that uses this must look at the result it gets, because a refusal arrives here as a
    // failed answer and not through the failed callback. That one is left for errors of the
    // request itself.
    return [completion = std::move(completion)](const base::Value& reply) {
        if (completion) {
            completion(KNGroupReply::read(
                KNGroupNetworkCommon::convertReply(KNGroupNetworkCommon::ReplyForm::CodeResult, reply)));
        }
    };
}

// One item for each entry, in the server's order; duplicates are kept.
std::vector<KNGroupItemPtr> groupsOf(const base::Value& result) {
    std::vector<KNGroupItemPtr> groups;
    for (const base::Value& group : result["groupList"].asArray()) {
        groups.push_back(KNGroupItem::initWithDictionary(group));
    }
    return groups;
}

// The reply is parsed only when somebody wants the groups.
KNGroupNetworkCommon::Completion groupsTo(KNGroupManager::GroupsCompletion completion) {
    return [completion = std::move(completion)](const base::Value& result) {
        if (completion) {
            completion(groupsOf(result));
        }
    };
}

// Text passes through unchanged. Another value is put into a one-entry dictionary, because the
// number reader works by key: the number 123 comes out as "123". The text ends up in the key of
// the pending application, where hasAskedToJoin looks it up in plain decimal form.
std::string groupIdText(const base::Value& value) {
    // An id given as a number or as its text.
    return value.isString() ? std::string(*value.asString())
                            : std::to_string(D::longLongForKey(base::Value(base::Dictionary{{"id", value}}), "id", 0));
}

} // namespace

// Gives request errors the same result form as refused replies, so one failed callback serves
// both. An empty callback still yields a callable wrapper that does nothing, which lets the
// methods below pass failed on unchecked.
std::function<void(const KCError&)> KNGroupManager::failedWithError(Failed failed) {
    return [failed = std::move(failed)](const KCError& error) {
        if (failed) {
            failed(base::fail(KNGroupReply::ofError(error)));
        }
    };
}

// Created on the first call; the static initialisation runs once even if several callers arrive
// together.
std::shared_ptr<KNGroupManager> KNGroupManager::sharedInstance() {
    static const auto manager = std::make_shared<KNGroupManager>();
    return manager;
}

// The request waits for the position, so it can leave some seconds after the call. A missing
// position does not reach failed: the list is then asked for with other coordinates.
void KNGroupManager::getMyGroupList(GroupsCompletion completion, Failed failed) {
    getUserLocation([completion = std::move(completion), failed = std::move(failed)](
                        const std::optional<base::Value>& location, const std::shared_ptr<KNGroupMapAnnotation>&) {
        // Without a position this is an empty value, so both coordinates below fall back to 0 and
        // the request is still sent.
        const base::Value place = location.value_or(base::Value());
        KNGroupNetworkCommon::getGroupsForUser(
            base::Dictionary{{"latitude", base::Value(static_cast<double>(D::floatForKey(place, "latitude", 0)))},
                             {"longitude", base::Value(static_cast<double>(D::floatForKey(place, "longitude", 0)))}},
            groupsTo(completion), failWith(failed));
    });
}

// Gives two different items: the returned one is built from the cache, the completion's from the
// server's profile. The completion comes only after a second request, for the push setting, has
// succeeded or failed.
KNGroupItemPtr KNGroupManager::getGroupProfile(const base::Value& params, GroupCompletion completion, Failed failed) {
    // Both spellings of the key are accepted; when both are present, "groupid" wins.
    const base::Value& idValue = params.contains("groupid") ? params["groupid"] : params["groupId"];
    base::Dictionary query = params.isDictionary() ? params.asDictionary() : base::Dictionary();
    // The request takes the id under its own key; the caller's other parameters stay in the query
    // beside it.
    query.set("group_id", idValue);
    const int64_t groupId = D::longLongForKey(base::Value(base::Dictionary{{"id", idValue}}), "id", 0);
    // One wrapper serves both the request's error and a reply for the wrong group, so the caller
    // hears either in the same form. It is copied into the reply handler, which is why it is not
    // moved.
    const auto broken = failWith(std::move(failed));
    KNGroupNetworkCommon::getGroupProfile(
        query,
        [groupId, completion = std::move(completion), broken](const base::Value& profile) {
            // A reply that is not this group's profile would replace the good cached one.
            if (D::longLongForKey(profile, "groupId", 0) != groupId) {
                // Returning here keeps the cache, the chat room and the completion out of it: only
                // failed is told.
                broken(KCError::brokenReplyError());
                return;
            }
            KNGroupPersistenceCommon::KNGroupPersistenceSaveGroupProfileInfo(groupId, profile);
            const auto group = KNGroupItem::initWithDictionary(profile);
            KSChatMucRooms::get()->getRoomConfig(std::to_string(static_cast<uint32_t>(groupId)));
            // The push setting is asked for separately, and the group is held by the callbacks
            // until that answer comes.
            auto push = std::make_shared<KCMessagePushGetRequest>();
            // The profile itself has already arrived, so a failure of this extra request is not
            // shown to the member.
            push->setAutoShowError(false);
            push->setOnGetPush([group, completion](int64_t result) {
                // Reduces the answer to the two values used here: 1 stays 1, and anything else, 0
                // for example, becomes 2.
                group->messageNotifyType = result == 1 ? 1 : 2;
                if (completion) {
                    completion(group);
                }
            });
            // A missing push setting does not cost the caller the profile: the group is handed
            // over with the notify type it got from the profile.
            push->setOnError([group, completion](const KCError&) {
                if (completion) {
                    completion(group);
                }
            });
            push->getPush(group->roomId(), true);
        },
        broken);
    const auto cached = KNGroupPersistenceCommon::KNGroupPersistenceGetGroupProfileInfo(groupId);
    auto item = KNGroupItem::initWithDictionary(cached.value_or(base::Value()));
    // With nothing cached, the item would not say which group it stands for, so at least the id is
    // filled in. The other fields keep what an empty profile gives them.
    if (!cached) {
        item->groupId = static_cast<uint32_t>(groupId);
    }
    return item;
}

// Reads the server's form of a member. The cache holds the same objects unparsed, so replies and
// cached lists both go through here.
std::vector<KNGroupMemberItemPtr> KNGroupManager::membersOfReply(const base::Value& memberList) {
    std::vector<KNGroupMemberItemPtr> members;
    members.reserve(memberList.asArray().size());
    for (const base::Value& member : memberList.asArray()) {
        members.push_back(KNGroupMemberItem::initWithServerDictionary(member));
    }
    return members;
}

// Returns the cached members for use at once, and the completion later brings the full list from
// the server. A caller that shows both has to replace the first list, not add to it.
std::vector<KNGroupMemberItemPtr> KNGroupManager::getGroupMembers(uint32_t groupId, MembersCompletion completion,
                                                                  Failed failed) {
    const auto broken = failWith(std::move(failed));
    KNGroupNetworkCommon::getMemberReply(
        base::Dictionary{{"group_id", base::Value(groupId)}}, kMembersMethod,
        [groupId, completion = std::move(completion), broken](const base::Value& reply) {
            // The cache keeps the server's member objects; a reply without a list leaves it as it was.
            const base::Value& list = reply["member_list"];
            // Tested before the save, and reported through failed: treating a missing list as an
            // empty one would tell the caller that the group has no members.
            if (!list.isArray()) {
                broken(KCError::brokenReplyError());
                return;
            }
            // The list is saved as the server sent it, before the completion, so a cache read made
            // from the completion finds the new members.
            KNGroupPersistenceCommon::KNGroupPersistenceSaveGroupMembers(groupId, list);
            KSChatMucRooms::get()->queryMember(std::to_string(groupId));
            if (completion) {
                completion(membersOfReply(list));
            }
        },
        broken);
    return membersOfReply(KNGroupPersistenceCommon::KNGroupPersistenceGetGroupMembers(groupId).value_or(base::Value()));
}

// Only the completion gets the page. The returned list is the whole cached one whatever the range:
// offset 20 and count 10 still return every cached member.
std::vector<KNGroupMemberItemPtr> KNGroupManager::getGroupMembersByPage(uint32_t groupId, int32_t offset, int32_t count,
                                                                        MembersCompletion completion, Failed failed) {
    KNGroupNetworkCommon::getMemberReply(
        base::Dictionary{
            {"group_id", base::Value(groupId)}, {"offset", base::Value(offset)}, {"count", base::Value(count)}},
        kMembersByPageMethod,
        // A page would stand in the cache for the whole list: only full lists are cached.
        [groupId, completion = std::move(completion)](const base::Value& reply) {
            KSChatMucRooms::get()->queryMember(std::to_string(groupId));
            if (completion) {
                completion(membersOfReply(reply["member_list"]));
            }
        },
        failWith(std::move(failed)));
    return membersOfReply(KNGroupPersistenceCommon::KNGroupPersistenceGetGroupMembers(groupId).value_or(base::Value()));
}

void KNGroupManager::getPageGroups(int64_t pageId, GroupsCompletion completion, Failed failed) {
    KNGroupNetworkCommon::getGroupsForPage(base::Dictionary{{"page_id", base::Value(pageId)}},
                                           groupsTo(std::move(completion)), failWith(std::move(failed)));
}

// Both callbacks are passed on without a wrapper, so here failed receives the error itself and not
// a result.
void KNGroupManager::getJoinGroupPermissionNotify(std::function<void(const base::Value&)> completion,
                                                  std::function<void(const KCError&)> failed) {
    KNGroupNetworkCommon::getJoinGroupPermissionNotify(std::nullopt, std::move(completion), std::move(failed));
}

// The failed callback is copied into both wrappers. The order in which arguments are evaluated is
// not fixed, so moving it into one of them could leave the other with an empty callback.
void KNGroupManager::apply2JoinGroup(const base::Value& params, const std::string& reason, ResultCompletion completion,
                                     Failed failed) {
    const std::string groupId = groupIdText(params["groupid"]);
    base::Dictionary query = params.isDictionary() ? params.asDictionary() : base::Dictionary();
    // Set as text whichever form the caller used, next to the caller's own parameters.
    query.set("group_id", base::Value(groupId));
    query.set("reason", base::Value(reason));
    // The old conversation goes only once the server has let the member in: a refused application keeps it.
    KNGroupNetworkCommon::requestToJoinGroup(query,
                                             onAccepted(std::move(completion), failed,
                                                        [groupId] {
                                                            // Recorded before the refresh notice, so a listener
                                                            // that asks hasAskedToJoin in answer to it already
                                                            // gets true.
                                                            pendingApplications().insert(applicationKey(groupId));
                                                            deleteGroupSession(groupId);
                                                            postRefresh();
                                                            KSChatMucRooms::get()->queryRooms();
                                                        }),
                                             failWith(failed));
}

// Answers for the member signed in now and from this run's memory alone: after a restart it is
// false until the member applies again. An accepted leaveGroup removes the entry.
bool KNGroupManager::hasAskedToJoin(uint32_t groupId) const {
    return pendingApplications().contains(applicationKey(std::to_string(groupId)));
}

void KNGroupManager::handleJoinGroupRequest(uint32_t, int64_t, bool, ResultCompletion, Failed failed) {
    if (failed) {
        failed(base::fail(KNGroupReply::failure(std::string(kUnbuiltText))));
    }
}

// The effects run only when the server accepts, so a refused or failed attempt to leave keeps the
// conversation and the remembered application.
void KNGroupManager::leaveGroup(uint32_t groupId, ResultCompletion completion, Failed failed) {
    KNGroupNetworkCommon::leaveGroup(base::Dictionary{{"group_id", base::Value(groupId)}},
                                     onAccepted(std::move(completion), failed,
                                                [groupId] {
                                                    // Without this, hasAskedToJoin would go on saying
                                                    // true for a group the member has left. Erasing a
                                                    // key that is not in the set does nothing.
                                                    pendingApplications().erase(
                                                        applicationKey(std::to_string(groupId)));
                                                    KSChatMucRooms::get()->queryRooms();
                                                    postRefresh();
                                                    deleteGroupSession(std::to_string(groupId));
                                                }),
                                     failWith(failed));
}

void KNGroupManager::deleteGroupMembers(uint32_t groupId, const std::vector<int64_t>& members,
                                        ResultCompletion completion, Failed failed) {
    // Here the comma stands before each id: 7 and 9 give ",7,9". An empty list gives an empty
    // text, and the request is still sent.
    std::string ids;
    for (const int64_t member : members) {
        ids += "," + std::to_string(member);
    }
    KNGroupNetworkCommon::deleteMembers(
        base::Dictionary{{"group_id", base::Value(groupId)}, {"user_ids_to_delete", base::Value(ids)}},
        onAccepted(std::move(completion), failed,
                   [groupId] {
                       KSChatMucRooms::get()->queryMember(std::to_string(groupId));
                       postRefresh();
                   }),
        failWith(failed));
}

void KNGroupManager::inviteFriendsJoinGroup(uint32_t groupId, const std::vector<int64_t>& friends,
                                            ResultCompletion completion, Failed failed) {
    // Here the comma follows each id: 7 and 9 give "7,9,", unlike the list in deleteGroupMembers,
    // so the two loops cannot simply be merged.
    std::string ids;
    for (const int64_t friendId : friends) {
        ids += std::to_string(friendId) + ",";
    }
    // No effects are given, so an accepted invitation neither queries the room nor posts the
    // refresh notice.
    KNGroupNetworkCommon::inviteMembers(
        base::Dictionary{{"group_id", base::Value(groupId)}, {"user_ids", base::Value(ids)}},
        onAccepted(std::move(completion), failed), failWith(failed));
}

void KNGroupManager::updateGroupProfile(uint32_t groupId, const std::string& groupName,
                                        const std::string& groupDescription, ResultCompletion completion,
                                        Failed failed) {
    // Name and description are both sent each time. A caller that changes only one must pass the
    // current text of the other, or an empty text goes out for it.
    KNGroupNetworkCommon::updateGroupProfile(base::Dictionary{{"group_id", base::Value(groupId)},
                                                              {"group_name", base::Value(groupName)},
                                                              {"group_description", base::Value(groupDescription)}},
                                             onAccepted(std::move(completion), failed,
                                                        [groupId] {
                                                            KSChatMucRooms::get()->getRoomConfig(
                                                                std::to_string(groupId));
                                                            postRefresh();
                                                        }),
                                             failWith(failed));
}

// Puts its own completion around the caller's, so the room query and the refresh notice happen
// even when the caller gave none.
void KNGroupManager::updateGroupHeadPhoto(uint32_t groupId, const gfx::ImagePtr& image, ResultCompletion completion,
                                          Failed failed) {
    uploadHeadPhoto(
        image, base::Dictionary{{"group_id", base::Value(groupId)}}, kHeadPhotoMethod,
        [groupId, completion = std::move(completion)](const KNGroupReply::Answer& result) {
            // uploadHeadPhoto calls its completion only for a success, so no check of the result
            // is needed before these effects.
            KSChatMucRooms::get()->getRoomConfig(std::to_string(groupId));
            postRefresh();
            if (completion) {
                completion(result);
            }
        },
        std::move(failed));
}

// The method name and the extra parameters come from the caller, so the same upload serves
// different server methods.
void KNGroupManager::uploadHeadPhoto(const gfx::ImagePtr& image, base::Dictionary params, std::string_view method,
                                     ResultCompletion completion, Failed failed) {
    auto upload = std::make_shared<KCPhotosUpload>();
    // The callbacks are set before uploadPhoto starts the work. They hold copies, since failed is
    // needed once more for the error callback below.
    upload->setDidFinishUploadPhoto([completion, failed](const base::Value& reply) {
        const auto result = uploadResult(reply, kHeadFailedText);
        if (!result) {
            if (failed) {
                failed(result);
            }
            return;
        }
        if (completion) {
            // A success is reported with the fixed text and the reply's summary is dropped; a
            // failure keeps the summary when there is one.
            completion(std::string(kHeadUpdatedText));
        }
    });
    upload->setOnError(failWith(failed));
    upload->postState()->setItemType(2);
    upload->postState()->setTitle(std::string(kHeadUploadTitle));
    // The upload goes through KCPhotosUpload and not KNGroupNetworkCommon, so the session key is
    // put into the parameters here.
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    upload->uploadPhoto(image, std::move(params), method);
}

// The code is delivered in one structure either way: on success with the server's address and no
// error, on failure with an empty address and the error.
void KNGroupManager::getDimensionalCodeByGroupID(uint32_t groupId, CodeCompletion completion, CodeCompletion failed) {
    // Drawn before the request and captured by both callbacks, so the caller has a local image to
    // show even when the server gives no address.
    const gfx::ImagePtr local = KNGroupUtility::genQRImage(KNGroupUtility::groupLink(groupId), 251);
    KNGroupNetworkCommon::getGroupDimensionalCodeUrl(
        base::Dictionary{{"group_id", base::Value(groupId)}},
        [completion = std::move(completion), local](const base::Value& result) {
            if (completion) {
                completion({D::stringForKey(result, "dimensionalCodeUrl", ""), local, std::nullopt});
            }
        },
        [failed = std::move(failed), local](const KCError& error) {
            if (failed) {
                failed({"", local, KNGroupReply::ofError(error)});
            }
        });
}

// Unlike uploadHeadPhoto, a success here hands the reply's own summary to the completion, and that
// may be empty.
void KNGroupManager::sendOnePhotoNewsfeed(const gfx::ImagePtr& image, const std::string& caption,
                                          ResultCompletion completion, Failed failed) {
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->setDidFinishUploadPhoto([completion, failed](const base::Value& reply) {
        const auto result = uploadResult(reply, "上传失败");
        // Only one of the two is called, with the same result; an empty callback for that outcome
        // means the outcome is dropped silently.
        const auto& callback = result ? completion : failed;
        if (callback) {
            callback(result);
        }
    });
    upload->setOnError(failWith(failed));
    upload->postState()->setItemType(2);
    upload->postState()->setTitle("上传图片");
    // The upload takes flat parameters, so this small dictionary is written as JSON text and sent
    // as the single value of log_info.
    const base::Value log(
        base::Dictionary{{"source", base::Value("sharebin-success")}, {"action", base::Value("click")}});
    upload->uploadPhoto(image,
                        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                         {"caption", base::Value(caption)},
                                         {"log_info", base::Value(base::Json::write(log))}},
                        "photos/uploadbin");
}

// The refresh notice is the only effect; no room is queried after a transfer.
void KNGroupManager::transferGroup(uint32_t groupId, int64_t toUser, ResultCompletion completion, Failed failed) {
    KNGroupNetworkCommon::transferGroup(
        base::Dictionary{{"group_id", base::Value(groupId)}, {"transfer_to_user", base::Value(toUser)}},
        onAccepted(std::move(completion), failed, postRefresh), failWith(failed));
}

void KNGroupManager::setGroupMessageNotifyType(uint32_t groupId, int32_t notifyType, ResultCompletion completion,
                                               Failed failed) {
    // Only 1 means on. The server receives the number as given, while the local switches know just
    // on and off, so 0 and 2 both switch them off.
    const bool on = notifyType == 1;
    KNGroupNetworkCommon::setGroupMessageNotify(
        base::Dictionary{{"group_id", base::Value(groupId)}, {"notify_type", base::Value(notifyType)}},
        onAccepted(std::move(completion), failed,
                   [groupId, on] {
                       // Reached only after the server has accepted, so a refusal leaves the
                       // room's setting and the saved switch as they were. Both are set before the
                       // notice, so its listeners read the new value.
                       const std::string roomId = std::to_string(groupId);
                       KSChatMucRooms::get()->setRoomPushOn(roomId, on);
                       KSChatNotices::get()->savePushSwitch(roomId, true, on);
                       postRefresh();
                   }),
        failWith(failed));
}

// The completion also hears a refusal, so the caller must check the result before it shows the new
// state. No refresh notice is posted here.
void KNGroupManager::setGroupVisualState(uint32_t groupId, bool visible, ResultCompletion completion, Failed failed) {
    KNGroupNetworkCommon::setGroupVisualState(
        base::Dictionary{{"group_id", base::Value(groupId)}, {"visual_state", base::Value(visible ? 1 : 0)}},
        always(std::move(completion)), failWith(std::move(failed)));
}

// Parameters that are not a dictionary are passed on as absent, not as an empty dictionary.
void KNGroupManager::reportGroupWithDict(const base::Value& params, ResultCompletion completion, Failed failed) {
    KNGroupNetworkCommon::reportGroupWithDict(
        params.isDictionary() ? std::optional(params.asDictionary()) : std::nullopt,
        [completion = std::move(completion)](const base::Value& reply) {
            // The summary whatever the reply's code says.
            std::string summary = D::stringForKey(reply, "summary", "");
            const auto result = KNGroupReply::read(reply);
            if (completion) {
                // A refusal keeps the domain and code of the judged error, with the summary as its
                // text, and still goes to the completion. Only one branch runs, so the summary is
                // moved once.
                completion(result ? KNGroupReply::Answer(std::move(summary))
                                  : KNGroupReply::Answer(base::fail(result.error().domain(), result.error().code(),
                                                                    std::move(summary))));
            }
        },
        failWith(std::move(failed)));
}

// The completion hears a refusal too. Unlike leaveGroup, this removes no session, queries no rooms
// and posts no notice, so those steps are not done when the completion runs.
void KNGroupManager::dismissGroupWithGroupId(uint32_t groupId, ResultCompletion completion, Failed failed) {
    KNGroupNetworkCommon::dismissGroupWithGroupId(base::Dictionary{{"group_id", base::Value(groupId)}},
                                                  always(std::move(completion)), failWith(std::move(failed)));
}

// --- Recommending and inviting

namespace {

// The stored session of the target, else a new one (not stored) of the telegraph type when one is given.
KSChatSession recommendationSession(int64_t target, std::optional<uint32_t> telegraphType) {
    // Sessions are looked up by the target's id as text. A stored session wins even when a
    // telegraph type is given: the type is then ignored, and the stored one stays in force.
    const std::string id = std::to_string(target);
    if (const auto member = KCUserSession::current()) {
        if (const auto stored = member->chatSessions().getSessionByTargetUserId(id)) {
            return *stored;
        }
    }
    KSChatSession session;
    session.targetUserId = id;
    if (telegraphType) {
        session.telegraphType = *telegraphType;
    }
    return session;
}

// One refusal is enough to withhold the completion. With targets 7, 8 and 9 and only 8 refused,
// failed hears 8 alone, although 7 and 9 were sent. If failed is empty, nothing is called. An
// empty target list counts as a success.
void reportRecommendation(const std::vector<int64_t>& refused, const Result& completion,
                          const KNGroupManager::TargetsFailed& failed) {
    if (!refused.empty()) {
        if (failed) {
            failed(refused);
        }
    } else if (completion) {
        completion(std::string(KNGroupManager::kInviteSentText));
    }
}

// Fills the fields that both kinds of record share, so a new record type must have all of them
// under these names. What belongs to one kind only is set by the caller.
template <class Record> Record recommendationRecord(const KNGroupItem& group, int64_t target) {
    Record record;
    record.from = std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
    record.to = std::to_string(target);
    record.lbsGroupId = group.roomId();
    record.lbsGroupName = group.groupName;
    record.lbsGroupDescription = group.groupDescription;
    record.lbsGroupImageUrl = group.groupImageHeadUrl;
    return record;
}

} // namespace

// The group must not be null, since it is read for each target. All targets are tried even after a
// refusal, and the outcome is reported once, before the method returns.
void KNGroupManager::recommendGroupToFriends(const KNGroupItemPtr& group, const std::vector<int64_t>& targets,
                                             ResultCompletion completion, TargetsFailed failed) {
    std::vector<int64_t> refused;
    // Signed out on the way: nobody can send the invitations.
    const auto member = KCUserSession::current();
    for (const int64_t target : targets) {
        const auto invite = recommendationRecord<KSLbsInviteToGroup>(*group, target);
        // With nobody signed in each target is refused in turn, so failed gets the full list. The
        // test comes first because the controller is reached through the member.
        if (!member ||
            !member->chatController().sendLbsInviteToGroup(invite, recommendationSession(target, std::nullopt))) {
            refused.push_back(target);
        }
    }
    reportRecommendation(refused, completion, failed);
}

void KNGroupManager::recommendGroupToFriendsViaNameCard(const KNGroupItemPtr& group,
                                                        const std::vector<int64_t>& targets, const std::string& type,
                                                        const std::string& subType, int32_t targetType,
                                                        ResultCompletion completion, TargetsFailed failed) {
    std::vector<int64_t> refused;
    const auto member = KCUserSession::current();
    for (const int64_t target : targets) {
        auto card = recommendationRecord<KSLbsGroupRecommendationNameCard>(*group, target);
        card.type = type;
        card.subType = subType;
        // The target type matters only for a new session; a stored one keeps its own.
        const auto session = recommendationSession(target, static_cast<uint32_t>(targetType));
        // A card sender that has been set takes the place of the chat controller, even with nobody
        // signed in. It reports nothing back, so a target handled this way counts as sent.
        if (cardSender_) {
            // The name card has user fields only, so the group is put into them: its name as the
            // user name, its room id as the user id, its description as the content.
            auto element = std::make_shared<KSNameCardElement>();
            element->nameCardUserName = card.lbsGroupName;
            element->nameCardHeadUrl = card.lbsGroupImageUrl;
            element->nameCardUserId = card.lbsGroupId;
            element->nameCardContent = card.lbsGroupDescription;
            element->nameCardType = type;
            element->nameCardSubType = subType;
            cardSender_(session, element);
        } else if (!member || !member->chatController().sendLbsGroupRecommendationViaNameCard(card, session)) {
            refused.push_back(target);
        }
    }
    reportRecommendation(refused, completion, failed);
}

// Gives the member's friends who are not in the group yet. With friends 7, 8 and 9 and group
// member 8 the completion gets 7 and 9, in the order of the friend list.
void KNGroupManager::getFriendsToInviteJoinGroup(uint32_t groupId, MembersCompletion completion, Failed failed) {
    KNGroupNetworkCommon::getMembers(
        base::Dictionary{{"group_id", base::Value(groupId)}}, kMembersMethod,
        [completion = std::move(completion)](const base::Value& result) {
            // Collected first as a set, so that each friend is checked with one lookup instead of
            // a pass over all members.
            std::set<int64_t> members;
            for (const base::Value& member : result["groupMemberList"].asArray()) {
                members.insert(D::longLongForKey(member, "userId", 0));
            }
            std::vector<KNGroupMemberItemPtr> friends;
            // The friend list is the locally stored one, read when the reply arrives and not when
            // the method was called.
            for (const base::Value& entry : KCDataPersistenceAssistant::getFriendList().asArray()) {
                const int64_t id = D::longLongForKey(entry, "user_id", 0);
                if (members.contains(id)) {
                    continue;
                }
                // Friend entries use other key names than the member item reads, so they are
                // translated here; the friend's network serves as the description. Absent texts
                // become empty.
                auto item = KNGroupMemberItem::initWithDictionary(base::Value(base::Dictionary{
                    {"userId", base::Value(id)},
                    {"userName", base::Value(entry.contains("user_name") ? D::stringForKey(entry, "user_name", "")
                                                                         : std::string())},
                    {"userHeadUrl",
                     base::Value(entry.contains("head_url") ? D::stringForKey(entry, "head_url", "") : std::string())},
                    {"userDescription",
                     base::Value(entry.contains("network") ? D::stringForKey(entry, "network", "") : std::string())}}));
                friends.push_back(std::move(item));
            }
            if (completion) {
                completion(std::move(friends));
            }
        },
        failWith(std::move(failed)));
}

// --- Orders

std::vector<std::vector<KNGroupMemberItemPtr>>
KNGroupManager::classifyFriendsByGender(const std::vector<KNGroupMemberItemPtr>& members) {
    // There are always three lists, empty ones included, so callers can rely on the index: gender
    // 1 goes to 0, gender 2 to 1, any other value to 2. Genders 2, 1, 0, 1 give lists of two, one
    // and one. Order within a list is kept and null members are dropped.
    std::vector<std::vector<KNGroupMemberItemPtr>> genders(3);
    for (const auto& member : members) {
        if (member) {
            genders[member->userGender == 1 ? 0 : member->userGender == 2 ? 1 : 2].push_back(member);
        }
    }
    return genders;
}

// Groups neighbours only, so the input must already be sorted by name. Names starting with A, B, A
// give three groups, not two.
std::vector<std::vector<KNGroupMemberItemPtr>>
KNGroupManager::classifyByPinyin(const std::vector<KNGroupMemberItemPtr>& members) {
    std::vector<std::vector<KNGroupMemberItemPtr>> groups;
    for (const auto& member : members) {
        // Must come before the comparison, which reads the first character of the name; members
        // without a name appear in no group.
        if (!member || member->alphabetName.empty()) {
            continue;
        }
        // The last group is never empty, because each new one gets its member right below, so its
        // last member can be read here.
        if (groups.empty() || groups.back().back()->alphabetName.front() != member->alphabetName.front()) {
            groups.emplace_back();
        }
        groups.back().push_back(member);
    }
    return groups;
}

// Sections for a list with an index: one for each first letter, then a single one for all other
// names. If A and B pass isCharacter and 3 does not, the names Bo, 3x, An, Ba give An, then Ba and
// Bo, then 3x.
std::vector<std::vector<KNGroupMemberItemPtr>>
KNGroupManager::sortByPinyin(const std::vector<KNGroupMemberItemPtr>& members) {
    std::vector<KNGroupMemberItemPtr> letters;
    std::vector<KNGroupMemberItemPtr> others;
    for (const auto& member : members) {
        if (!member || member->alphabetName.empty()) {
            continue;
        }
        (isCharacter(static_cast<unsigned char>(member->alphabetName.front())) ? letters : others).push_back(member);
    }
    // Null members were dropped above, so both sides can be read. The comparison goes by character
    // code, which puts capital letters before small ones.
    const auto byName = [](const KNGroupMemberItemPtr& a, const KNGroupMemberItemPtr& b) {
        return a->alphabetName < b->alphabetName;
    };
    // Stable: equal names keep the order they came in.
    std::stable_sort(letters.begin(), letters.end(), byName);
    std::stable_sort(others.begin(), others.end(), byName);
    // Needs the sorted letters: only then do names with the same first letter stand side by side
    // and form one group.
    auto groups = classifyByPinyin(letters);
    // Added only when there are such names, so no empty section appears, and the last section is
    // not always the one for other names.
    if (!others.empty()) {
        groups.push_back(std::move(others));
    }
    return groups;
}
