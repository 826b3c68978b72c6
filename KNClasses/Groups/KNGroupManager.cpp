/*
 * Sends the requests for location-based groups and hands their replies to the caller's blocks.
 * Listing, profile and report go through one helper, groupManagerCall, which adds the session key
 * and turns an error into a KNGroupResultCommonItem. The profile call chains further requests onto
 * its reply and keeps the group in profiles_, from which the next call for the same id is answered
 * at once. Recommending a group takes another path: it builds chat messages and passes them to the
 * chat controller, or to cardSender_ when one is set.
 */
#include "KNClasses/Groups/KNGroupManager.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KCMessagePushRequests.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSession.h"

#include <cstdlib>

std::shared_ptr<KNGroupManager> KNGroupManager::sharedInstance() {
    // The static keeps one reference until the program ends, so a weak pointer taken from it can
    // be locked by a late reply.
    static const auto manager = std::make_shared<KNGroupManager>();
    return manager;
}

void KNGroupManager::recommendGroupToFriendsViaNameCard(const KNGroupItemPtr& group,
                                                        const std::vector<int64_t>& membersToInvite,
                                                        const std::string& type, const std::string& subType,
                                                        int32_t targetType, std::function<void()> completion,
                                                        std::function<void()> failed) {
    // Exactly one of the two blocks runs, before this method returns: failed from here, or
    // completion after the loop. A user id of 0 counts as nobody signed in.
    if (!group || membersToInvite.empty() || !KCMainUser::getInstance()->userId()) {
        if (failed) {
            failed();
        }
        return;
    }
    for (const int64_t target : membersToInvite) {
        KSChatSession session;
        session.targetUserId = std::to_string(target);
        // 1: a one-to-one conversation, 2: a discussion group's.
        session.telegraphType = targetType == kTargetRoom ? 2 : 1;
        // A new card for each target, so no two messages share an element.
        auto card = std::make_shared<KSNameCardElement>();
        card->nameCardUserName = group->groupName;
        card->nameCardHeadUrl = group->headUrl;
        card->nameCardUserId = std::to_string(group->groupId);
        card->nameCardContent = group->groupDescription;
        card->nameCardType = type;
        card->nameCardSubType = subType;
        // A sender that is set replaces the chat controller for each card. The session is local to
        // this pass of the loop, so a sender that works later has to copy it.
        if (cardSender_) {
            cardSender_(session, card);
            continue;
        }
        const auto controller = KSChatController::sharedInstance();
        auto message = controller->newMessageForSendingWithClass(KSChatNameCardMessage(), session);
        message->addContentElement(card);
        controller->sendMessage(message);
    }
    // Reached once the cards are handed over; it says nothing about their delivery.
    if (completion) {
        completion();
    }
}

namespace {

std::string groupManagerSessionKey() {
    return KCMainUser::getInstance()->sessionKey();
}

// One call whose reply or error goes to the blocks; the error's title (or the reply's summary) is the
// member's message.
void groupManagerCall(std::string_view method, base::Dictionary params,
                      std::function<void(const base::Value& reply)> completion,
                      KNGroupManager::ResultCompletion failed) {
    // The params arrive by value, so adding the session key leaves the caller's dictionary as it
    // was. The request's own error display is switched off because the failed block reports the
    // error instead.
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    request->setOnCompletion(std::move(completion));
    request->setOnError([failed = std::move(failed)](const KCError& error) {
        if (failed) {
            failed(KNGroupResultCommonItem{error.titleForError()});
        }
    });
    params.set("session_key", base::Value(groupManagerSessionKey()));
    request->sendQuery(params, method);
}

} // namespace

void KNGroupManager::getMyGroupList(GroupsCompletion completion, ResultCompletion failed) {
    groupManagerCall(
        kMyGroupsMethod, base::Dictionary{},
        [completion = std::move(completion)](const base::Value& reply) {
            // One item for each entry, in reply order. The list is not cached, and profiles_ is
            // not filled from it.
            std::vector<KNGroupItemPtr> groups;
            for (const base::Value& entry : reply["group_list"].asArray()) {
                groups.push_back(KNGroupItem::initWithDictionary(entry));
            }
            if (completion) {
                completion(std::move(groups));
            }
        },
        std::move(failed));
}

// Answers twice with two different objects. The returned item is a copy of the cached profile, or
// a blank one, with the id filled in; the reply does not update it. The completion receives a new
// item parsed from the reply, so a caller has to replace the first with the second.
KNGroupItemPtr KNGroupManager::getGroupProfile(const base::Value& params, GroupCompletion completion,
                                               ResultCompletion failed) {
    // "groupid" wins when both keys are present. The id may be a number or a string: 123 and "123"
    // both give 123, and text without leading digits gives 0.
    const base::Value& idValue = params.contains("groupid") ? params["groupid"] : params["groupId"];
    const int64_t groupId =
        idValue.asInt64().value_or(std::strtoll(std::string(idValue.asString().value_or("0")).c_str(), nullptr, 10));
    auto known = profiles_.find(groupId);
    // Copied, so that a caller changing the returned item does not change the cached one.
    KNGroupItemPtr item =
        known != profiles_.end() ? std::make_shared<KNGroupItem>(*known->second) : std::make_shared<KNGroupItem>();
    item->groupId = groupId;
    base::Dictionary query{{"group_id", base::Value(groupId)}};
    if (const auto log = params["log_info"].asString()) {
        query.set("log_info", base::Value(std::string(*log)));
    }
    const std::weak_ptr<KNGroupManager> weak = sharedInstance();
    groupManagerCall(
        kProfileMethod, std::move(query),
        [weak, completion = std::move(completion)](const base::Value& reply) {
            auto group = KNGroupItem::initWithDictionary(reply);
            const auto self = weak.lock();
            if (!self || group->groupId == 0) {
                return;
            }
            // The cache and the completion share this object, so the notify type set below also
            // shows in the next call's copy.
            self->profiles_[group->groupId] = group;
            // A group's chat room is named by its id.
            const std::string roomId = std::to_string(static_cast<uint32_t>(group->groupId));
            if (const auto rooms = KSChatMucRooms::get()) {
                rooms->getRoomConfig(roomId);
            }
            auto push = std::make_shared<KCMessagePushGetRequest>();
            push->setAutoShowError(false);
            // The completion waits for the push switch. A result of 1 is stored as 1 and any other
            // as 2.
            push->setOnGetPush([group, completion](int64_t result) {
                group->messageNotifyType = result == 1 ? 1 : 2;
                if (completion) {
                    completion(group);
                }
            });
            // A failed push request still delivers the profile, with messageNotifyType as the
            // reply's parsing left it; the failed block serves the profile request alone.
            push->setOnError([group, completion](const KCError&) {
                if (completion) {
                    completion(group);
                }
            });
            push->getPush(roomId, true);
        },
        std::move(failed));
    return item;
}

void KNGroupManager::reportGroupWithDict(const base::Value& params, ResultCompletion completion,
                                         ResultCompletion failed) {
    groupManagerCall(
        kReportMethod, params.asDictionary(),
        [completion = std::move(completion)](const base::Value& reply) {
            if (completion) {
                // A reply without a summary gives an empty message, and the completion still runs.
                completion(KNGroupResultCommonItem{std::string(reply["summary"].asString().value_or(""))});
            }
        },
        std::move(failed));
}
