/*
 * Turns what the chat screens ask for into chat messages, queries and reports, and turns the chat
 * core's notices into delegate calls. Simple content passes through sendWithElement, while photos
 * and audio build their message first because the file path depends on it; both end in
 * sendMessage, which observes the message, tells the delegates, then stores and hands it over on
 * the serial queue. Blocks on that queue capture copies of the shared pointers, so they can finish
 * after the controller is gone. History answers are paired with historyMessageRequest_ and
 * historySession_, which are set together. Objects come from create, which registers the
 * observers, and end() drops them.
 */
#include "KCCommon/SocketCenter/KSChatController.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/DataPersistence/KCChatFileStore.h"
#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/WeakCallback.h"

#include <filesystem>

namespace {

// Gathers the fields from which KCChatFileStore derives a resource path. Senders pass the id of
// the element that owns the file; forwardMessage passes none when it looks up its source.
KCChatFileStore::ChatFileOwner ownerOf(const KSChatMessage& message, std::optional<std::string> elementId) {
    return {message.objectId(), std::move(elementId), message.userId(), message.targetUserId(), message.isSend()};
}

// Reads a decimal id or key. The copy into a std::string is needed because strtoll wants a
// terminating zero, which a string_view does not promise. Parsing stops at the first character
// that is not a digit, so "123@x" gives 123, and text without leading digits, or empty text, gives
// 0.
int64_t controllerKeyOf(std::string_view text) {
    return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// The session's own domain wins; the group or single chat default applies only when it is empty.
std::string domainOf(const KSChatSession& session) {
    if (!session.domain.empty()) {
        return session.domain;
    }
    return std::string(session.isTargetGroup() ? KSChatHosts::groupChatDomain : KSChatHosts::chatDomain);
}

// Hands the stored message to the member's outgoing queue; after the sign-out there is none, and the message
// waits in state 1 for the member's next sign-in.
void handOver(const std::weak_ptr<KSChatMessageOutQueue>& queue, const KSChatMessagePtr& message) {
    // The lock keeps the queue alive for the length of the push, even if its owner lets go of it
    // meanwhile.
    if (const auto outgoing = queue.lock()) {
        outgoing->pushMessage(message);
    }
}

} // namespace

// Registration is kept out of the constructor because the callbacks need a weak pointer, and none
// can be had until a shared_ptr owns the controller. An object made directly through the public
// constructor can send, but hears none of the four notices registered here.
std::shared_ptr<KSChatController> KSChatController::create(std::shared_ptr<KSNetControlCenter> centre,
                                                           std::weak_ptr<KSChatMessageOutQueue> queue,
                                                           std::shared_ptr<KSMessageService> store,
                                                           std::shared_ptr<KSChatSessionService> sessions) {
    auto controller =
        std::make_shared<KSChatController>(std::move(centre), std::move(queue), std::move(store), std::move(sessions));
    // A strong pointer in the callbacks would keep the controller alive through registrations
    // whose tokens it holds itself, so it would last until end() is called.
    const std::weak_ptr<KSChatController> weak = controller;
    auto& center = base::NotificationCenter::defaultCenter();
    controller->tokens_.push_back(center.addObserver(
        kKVNetCenterPushNewMessageNotification, base::mainQueue(), [weak](const base::Notification& n) {
            auto self = weak.lock();
            const auto notice = n.objectAs<KSNewMessageNotice>();
            if (self && notice) {
                // The lambdas given to tell capture locals such as notice by reference, so they
                // must be run before tell returns and must not be kept for later.
                self->tell([&](auto& d) { d.chatControllerDidReceiveNewMessage(notice->dialog); });
            }
        }));
    controller->tokens_.push_back(center.addObserver(
        kKVNetCenterPushLatestMessageNotification, base::mainQueue(), [weak](const base::Notification& n) {
            auto self = weak.lock();
            const auto notice = n.objectAs<KSLatestMessagesNotice>();
            if (!self || !notice || !notice->query) {
                return;
            }
            KSChatSessionPtr session;
            // The listed conversation is preferred. Without one the delegates get a bare session
            // in which only the target id is filled in, so they should not count on a name or
            // domain there.
            if (self->sessions_) {
                session = self->sessions_->getSessionByTargetUserId(notice->query->uidorroomid);
            }
            if (!session) {
                session = std::make_shared<KSChatSession>();
                session->targetUserId = notice->query->uidorroomid;
            }
            self->tell([&](auto& d) { d.chatControllerDidReceiveLatestMessages(notice->messages, session); });
        }));
    controller->tokens_.push_back(center.addObserver(
        kKVNetCenterPushHistoryMessageNotification, base::mainQueue(), [weak](const base::Notification& n) {
            auto self = weak.lock();
            const auto notice = n.objectAs<KSHistoryMessagesNotice>();
            if (!self || !notice) {
                return;
            }
            // Only the answer to the history request now open is accepted. If request A was
            // replaced by B, a notice with A's iqid ends here and B stays open.
            if (!self->historyMessageRequest_ || self->historyMessageRequest_->iqid() != notice->iqid) {
                return;
            }
            // The conversation is taken from the value saved with the request, as the notice is
            // matched by iqid alone. The request is cleared before the delegates are told, so a
            // delegate may ask for the next page from inside its callback without that new request
            // being wiped afterwards.
            const KSChatSessionPtr session = self->historySession_;
            self->historyMessageRequest_.reset();
            self->tell([&](auto& d) { d.chatControllerDidReceiveHistoryMessages(notice->messages, session); });
        }));
    // Held weakly by hand: the session may make the controller on any thread, and these run on the main one.
    controller->tokens_.push_back(center.addObserver(
        kKSChatRecentMessagesStateUpdatedNotification, base::mainQueue(), [weak](const base::Notification& n) {
            if (auto self = weak.lock()) {
                // A notice without a usable flag counts as "no recent messages", which leads to
                // the default contacts if the store is empty.
                self->recentMessageStateUpdated(n.userInfo()["hasRecentMessages"].asBool().value_or(false));
            }
        }));
    return controller;
}

KSChatController::KSChatController(std::shared_ptr<KSNetControlCenter> centre,
                                   std::weak_ptr<KSChatMessageOutQueue> queue, std::shared_ptr<KSMessageService> store,
                                   std::shared_ptr<KSChatSessionService> sessions)
    : centre_(std::move(centre)), queue_(std::move(queue)), store_(std::move(store)), sessions_(std::move(sessions)) {}

void KSChatController::addDelegate(const std::shared_ptr<KSChatControllerDelegate>& delegate) {
    sequence_.check();
    delegates_.add(delegate);
}

void KSChatController::removeDelegate(const std::shared_ptr<KSChatControllerDelegate>& delegate) {
    sequence_.check();
    delegates_.remove(delegate.get());
}

// --- Building

KSChatMessagePtr KSChatController::newMessageForSendingWithClass(const KSChatMessage& kind,
                                                                 const KSChatSession& session) {
    sequence_.check();
    // kind serves only as a prototype: makeEmpty gives a new message of the same class, so callers
    // can pass a temporary, and forwardMessage can pass the message it forwards.
    auto message = kind.makeEmpty();
    message->initWithSession(session.info(), true);
    // With no store, or no valid message stored for this conversation, the key stays "0".
    std::string key = "0";
    if (const auto& store = store_) {
        if (const auto last = store->getLastValidMessageWithTargetUserId(session.targetUserId)) {
            // The round trip through a number normalises the key: "0012" becomes "12", and a key
            // that does not start with a number becomes "0".
            const auto value = std::strtoull(last->msgKey().c_str(), nullptr, 10);
            key = std::to_string(value);
        }
    }
    message->setMsgKey(key);
    message->setTimeStamp(base::Clock::currentNow());
    // This local id ties the later steps together: observeMessage puts it in the notification
    // names, and resendMessage finds the stored record by it.
    message->setObjectId(KSNetControlCenter::GetNewMsgID());
    message->setToDomain(domainOf(session));
    message->setMessageState(KSMessageState::Sending);
    return message;
}

void KSChatController::sendWithElement(const KSElementPtr& element, const KSChatMessage& kind,
                                       const KSChatSession& session) {
    // Checked before the message is built, so a missing element uses up no local id.
    if (!element) {
        return;
    }
    auto message = newMessageForSendingWithClass(kind, session);
    message->addContentElement(element);
    sendMessage(message);
}

void KSChatController::sendTextMessage(std::string_view text, const KSChatSession& session) {
    auto element = std::make_shared<KSTextElement>();
    element->setText(std::string(text));
    sendWithElement(element, KSChatDialogueMessage(), session);
}

void KSChatController::sendGifEmotionMessage(std::string_view code, const KSChatSession& session) {
    auto element = std::make_shared<KSGifEmotionElement>();
    element->setGifName(std::string(code));
    sendWithElement(element, KSChatBigEmotionMessage(), session);
}

// The message must exist before the file is copied, since the target path is derived from the
// message's owner fields and the element id. That is why this method does not go through
// sendWithElement.
void KSChatController::sendAudioMessageWithAudioFilePath(const std::string& path, double duration,
                                                         const KSChatSession& session) {
    auto message = newMessageForSendingWithClass(KSChatDialogueMessage(), session);
    auto element = std::make_shared<KSAudioElement>();
    element->initWithChatMessage(*message);
    element->resetAttributes();
    const std::string target = KCChatFileStore::chatResourcePathForMessage(ownerOf(*message, element->elementId()));
    std::error_code ec;
    // copy_file without options refuses to replace an existing file, so an old one at the target
    // has to go first. If there is none, remove simply reports false and sets no error.
    std::filesystem::remove(target, ec);
    // On failure the method ends before sendMessage: nothing is stored or queued and no delegate
    // is told.
    if (!std::filesystem::copy_file(path, target, ec) || ec) {
        return;
    }
    // The cast drops the fraction, so 3.9 is kept as 3.
    element->setAudioDuration(static_cast<int32_t>(duration));
    element->setAudioUrl(target);
    message->addContentElement(element);
    sendMessage(message);
}

void KSChatController::sendImageMessageWithPhotoData(const base::Bytes& photo, const base::Bytes& thumbnail,
                                                     const std::optional<std::string>& watermarkText,
                                                     const KSChatSession& session) {
    auto message = newMessageForSendingWithClass(KSChatDialogueMessage(), session);
    auto element = std::make_shared<KSPhotoElement>();
    element->initWithChatMessage(*message);
    element->resetAttributes();
    const std::string path = KCChatFileStore::chatResourcePathForMessage(ownerOf(*message, element->elementId()));
    // The thumbnail's path is computed from the photo's path, so changing how the first is built
    // moves both files.
    const std::string thumbPath = KCChatFileStore::chatThumbnailImagePathWithOriginPath(path);
    // Both files must be on disk before the message goes out. If the photo cannot be written, the
    // thumbnail is not tried; either failure drops the message without telling the delegates.
    if (!base::AtomicFile::write(path, photo) || !base::AtomicFile::write(thumbPath, thumbnail)) {
        return;
    }
    // At this point the URLs are local file paths: the large one names the photo, the main one its
    // thumbnail.
    element->setLargeUrl(path);
    element->setMainUrl(thumbPath);
    element->setWatermarkText(watermarkText);
    message->addContentElement(element);
    sendMessage(message);
}

void KSChatController::sendPrivateMessageWithPhotoData(const base::Bytes& photo, int playTime,
                                                       const std::optional<std::string>& watermarkText,
                                                       const KSChatSession& session) {
    auto message = newMessageForSendingWithClass(KSChatSecretMessage(), session);
    auto element = std::make_shared<KSPrivatePhotoElement>();
    element->initWithChatMessage(*message);
    element->resetAttributes();
    // The conversation's own folder: the element knows its message before the file is written.
    const std::string path = KCChatFileStore::chatResourcePathForMessage(ownerOf(*message, element->elementId()));
    // As with ordinary photos, a failed write drops the message before it is stored or shown. No
    // thumbnail is written for this kind.
    if (!base::AtomicFile::write(path, photo)) {
        return;
    }
    element->setLargeUrl(path);
    element->setPrivatePhotoShowTime(playTime);
    element->setWatermarkText(watermarkText);
    message->addContentElement(element);
    sendMessage(message);
}

void KSChatController::sendPrivatePhotoReadState(uint32_t state, std::string_view msgKey, std::string_view resourceId,
                                                 const KSChatSession& session) {
    // States other than 2 and 3 have no message kind below, and the report must name both the
    // message and the resource it is about, so anything else is dropped silently.
    if ((state != 2 && state != 3) || msgKey.empty() || resourceId.empty()) {
        return;
    }
    auto element = std::make_shared<KSPrivatePhotoReadStateElement>();
    element->setPrivatePhotoState(state);
    element->setAuxMsgKey(std::string(msgKey));
    element->setResourceId(std::string(resourceId));
    // The state also selects the class of the message: 2 goes out as KSChatReadSecretMessage and 3
    // as KSChatSecretCaptureScreenMessage.
    if (state == 2) {
        sendWithElement(element, KSChatReadSecretMessage(), session);
    } else {
        sendWithElement(element, KSChatSecretCaptureScreenMessage(), session);
    }
}

bool KSChatController::sendLbsInviteToGroup(const KSLbsInviteToGroup& invite, const KSChatSession& session) {
    auto element = std::make_shared<KSGroupInvitationElement>();
    element->lbsGroupName = invite.lbsGroupName;
    element->lbsGroupId = invite.lbsGroupId;
    element->lbsGroupImageUrl = invite.lbsGroupImageUrl;
    element->lbsGroupDescription = invite.lbsGroupDescription;
    sendWithElement(element, KSChatGroupInvitationMessage(), session);
    // The result says only that the message was passed on; storing and sending happen later, and
    // their outcome reaches the delegates through observeMessage.
    return true;
}

bool KSChatController::sendLbsGroupRecommendationViaNameCard(const KSLbsGroupRecommendationNameCard& card,
                                                             const KSChatSession& session) {
    auto element = std::make_shared<KSNameCardElement>();
    element->nameCardUserName = card.lbsGroupName;
    element->nameCardHeadUrl = card.lbsGroupImageUrl;
    element->nameCardUserId = card.lbsGroupId;
    element->nameCardContent = card.lbsGroupDescription;
    element->nameCardType = card.type;
    // The subtype is copied for type "100" alone. For other types card.subType is ignored and the
    // element keeps its default.
    if (card.type == "100") {
        element->nameCardSubType = card.subType;
    }
    sendWithElement(element, KSChatNameCardMessage(), session);
    return true;
}

void KSChatController::sendNameCard(const KSNameCardPerson& person, const KSChatSession& session) {
    auto element = std::make_shared<KSNameCardElement>();
    element->nameCardUserName = person.userName;
    element->nameCardHeadUrl = person.headURL;
    element->nameCardUserId = std::to_string(person.uid);
    element->nameCardContent = person.networkName;
    // The type is fixed at "0" here, so the subtype is left alone, unlike in the group
    // recommendation above.
    element->nameCardType = "0";
    sendWithElement(element, KSChatNameCardMessage(), session);
}

void KSChatController::sendPosition(std::string_view mapUrl, double latitude, double longitude,
                                    const KSChatSession& session) {
    auto element = std::make_shared<KSLocationElement>();
    element->mapUrl = std::string(mapUrl);
    element->latitude = latitude;
    element->longitude = longitude;
    sendWithElement(element, KSChatLocationMessage(), session);
}

// --- Sending

void KSChatController::observeMessage(uint64_t localId) {
    // The notification names contain the local id, so each registration hears about one message.
    // It has to be in place before the hand-over, or an early status could be missed.
    auto& center = base::NotificationCenter::defaultCenter();
    const std::weak_ptr<KSChatController> weak = weak_from_this();
    auto status = center.addObserver(
        KSChatMessageSendStatusUpdateNotificationName(localId), base::mainQueue(), [weak](const base::Notification& n) {
            auto self = weak.lock();
            const auto notice = n.objectAs<KSSendStatusNotice>();
            if (!self || !notice) {
                return;
            }
            // State 3 is reported as sent and 2 as failed; other states pass without a call to the
            // delegates.
            if (notice->state == 3) {
                self->tell([&](auto& d) { d.chatControllerSuccessfullySentMessage(notice->messageId); });
            } else if (notice->state == 2) {
                self->tell([&](auto& d) { d.chatControllerFailedToSendMessage(notice->messageId); });
            }
        });
    auto progress = center.addObserver(
        KSChatPhotoUploadProgressUpdateNotificationName(localId), base::mainQueue(), [weak](const base::Notification& n) {
            auto self = weak.lock();
            const auto notice = n.objectAs<KSPhotoProgressNotice>();
            if (!self || !notice || !notice->message) {
                return;
            }
            if (const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(notice->message->firstElement())) {
                // The fraction is turned into whole percent by cutting off the rest: 0.456 becomes
                // 45.
                photo->setImageUploadingProgress(static_cast<float>(static_cast<int>(notice->fraction * 100)));
            }
            // Told whether or not the first element is a photo; only the stored percentage depends
            // on that.
            self->tell([&](auto& d) { d.chatControllerDidUpdateMessage(notice->message); });
        });
    // The tokens are kept beyond the final status and are released together in end().
    messageTokens_.push_back(std::move(status));
    messageTokens_.push_back(std::move(progress));
}

void KSChatController::sendMessage(const KSChatMessagePtr& message) {
    sequence_.check();
    if (!message) {
        return;
    }
    observeMessage(message->objectId());
    // Written before the screens get the message, and before the queue may read it.
    message->transferSendElementToChildNodeFiled();
    // The delegates are told before the storing block is queued, so a screen can show the message
    // without waiting for the store.
    tell([&](auto& d) { d.chatControllerDidStartToSendMessage(message); });
    // The block captures the pointers rather than this, so a message already accepted is still
    // stored and handed over if the controller goes away first.
    messageQueue_.async([message, store = store_, sessions = sessions_, queue = queue_] {
        // Stored in state 1 before the hand-over: a client stopped now finds it at the next start.
        if (store) {
            store->insertOneRecordIntoGlobalChatHistory(*message);
        }
        if (sessions) {
            sessions->updateSessionWithChatMessage(message, false);
        }
        handOver(queue, message);
    });
}

void KSChatController::resendMessage(const KSChatMessagePtr& message) {
    sequence_.check();
    if (!message) {
        return;
    }
    // State and progress are reset before anything is queued, so the delegates told at the end see
    // a message that is being sent again.
    message->setMessageState(KSMessageState::Sending);
    if (const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(message->firstElement())) {
        photo->setImageUploadingProgress(0);
    }
    message->setRetryCount(message->retryCount() + 1);
    observeMessage(message->objectId());
    // The retry count is read now, on the main thread. A second resend may raise it before this
    // block runs, and the block must write the value that belongs to its own attempt.
    messageQueue_.async([message, retries = message->retryCount(), store = store_, queue = queue_] {
        if (store) {
            // The record already exists from the first send, so it is updated rather than
            // inserted, and the conversation list is left as it is.
            store->updateMessageStateForMessageWithLocalMessageId(message->objectId(), 1);
            store->updateRetryCountForMessageWithLocalMessageId(message->objectId(), retries);
        }
        handOver(queue, message);
    });
    tell([&](auto& d) { d.chatControllerDidUpdateMessage(message); });
}

void KSChatController::forwardNewsFeedElement(const KSChatMessagePtr& message) {
    sequence_.check();
    if (!message) {
        return;
    }
    // A shorter path than sendMessage: the message is stored and handed over, but no status is
    // observed, no delegate is told and the conversation list is not updated here.
    messageQueue_.async([message, store = store_, queue = queue_] {
        if (store) {
            store->insertOneRecordIntoGlobalChatHistory(*message);
        }
        handOver(queue, message);
    });
}

void KSChatController::forwardMessage(const KSChatMessage& message, const KSChatSession& session) {
    auto forwarded = newMessageForSendingWithClass(message, session);
    const std::string source = KCChatFileStore::chatResourcePathForMessage(ownerOf(message, std::nullopt));
    for (const auto& element : message.elements()) {
        auto copy = std::dynamic_pointer_cast<KSMessageContentElement>(element->copyElement());
        // An element whose copy is not a KSMessageContentElement is left out, and the others are
        // still forwarded.
        if (!copy) {
            continue;
        }
        // The new id comes before the path is computed below, because the path depends on it. With
        // the old id the copy would share its identity with the original element.
        copy->setElementId(KSMessageContentElement::generateUUID());
        copy->configureWithMessage(*forwarded);
        std::error_code ec;
        // The error code keeps a failed copy from throwing, for instance when the source file does
        // not exist. It is not read, so the element is added either way.
        std::filesystem::copy_file(source,
                                   KCChatFileStore::chatResourcePathForMessage(ownerOf(*forwarded, copy->elementId())),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        forwarded->addContentElement(copy);
    }
    sendMessage(forwarded);
}

void KSChatController::saveElementsInMessages(const std::vector<KSChatMessagePtr>& messages) {
    sequence_.check();
    // The list is copied but the messages are shared. As the queue is serial, a message sent just
    // before has already been inserted when its elements are updated.
    messageQueue_.async([messages, store = store_] {
        if (store) {
            for (const auto& message : messages) {
                store->updateElementsForMessageWithLocalMessageId(message->objectId(), message->elements());
            }
        }
    });
}

// --- Queries and reports

void KSChatController::sendReadReports(const KSChatSession& session) {
    sequence_.check();
    // The session is captured by value because the caller's reference may be gone when the block
    // runs.
    messageQueue_.async([session, store = store_, centre = centre_] {
        if (!store) {
            return;
        }
        const auto last = store->getLastMessageWithTargetUserId(session.targetUserId, false);
        const int64_t me = KCMainUser::sharedInstance()->identity()->userId.value_or(0);
        // There is nothing to report in an empty conversation, or when the last message is the
        // member's own. With member id 42, a last message from "42" ends here and one from "77" is
        // reported.
        if (!last || controllerKeyOf(last->fromUserId()) == me) {
            return;
        }
        const std::string domain = domainOf(session);
        KSReadReport report;
        report.from = std::to_string(me) + "@" + domain;
        report.to = last->targetUserId() + "@" + domain;
        report.msgkey = last->msgKey();
        report.isContainDeliverReport = false;
        // Whether the report is for a group is read from the domain text, not from isTargetGroup,
        // so a custom session domain decides it too.
        report.isMuc = domain.find("muc") != std::string::npos;
        centre->sendReadReport(report);
    });
}

void KSChatController::enterSession(const KSChatSession& session) {
    sequence_.check();
    const auto& sessions = sessions_;
    // A conversation already marked as entered is not queried again here. Without a session
    // service that mark cannot be kept, so nothing is queried at all.
    if (!sessions || sessions->hasEnteredDialog(session.targetUserId, session.isTargetGroup())) {
        return;
    }
    sessions->enterDialog(session.targetUserId, session.isTargetGroup());
    if (store_ && store_->getLastMessageWithTargetUserId(session.targetUserId, false)) {
        // Copied into a shared pointer because the query's callback keeps the session after this
        // call has returned.
        queryLatestMessagesForSession(std::make_shared<KSChatSession>(session), 15);
    }
}

void KSChatController::queryLatestMessagesForSession(const KSChatSessionPtr& session, int count) {
    sequence_.check();
    if (!session) {
        return;
    }
    auto query = std::make_shared<KSLatestMsgs>();
    query->isMuc = session->isTargetGroup();
    query->uidorroomid = session->targetUserId;
    if (const auto& store = store_) {
        if (const auto last = store->getLastMessageWithTargetUserId(session->targetUserId, false)) {
            // The newest stored key goes along with the query; with nothing stored the field keeps
            // its default.
            query->lmax_msgid = controllerKeyOf(last->msgKey());
        }
    }
    query->msgCount = count;
    // The answer comes on the chat core's thread.
    query->onResult([weak = weak_from_this(), session](const base::Value& result) {
        // Only an empty result is handled here. Messages that do arrive reach the delegates
        // through the latest-messages notification registered in create.
        if (!result.isNull()) {
            return;
        }
        base::mainQueue().async([weak, session] {
            if (auto self = weak.lock()) {
                self->tell([&](auto& d) { d.chatControllerDidReceiveLatestMessages(std::nullopt, session); });
            }
        });
    });
    // One latest query is kept at a time, whatever its conversation: asking for a second
    // conversation cancels the query for the first.
    if (latestMessageRequest_) {
        latestMessageRequest_->cancel();
    }
    latestMessageRequest_ = query;
    centre_->queryLatestMsgs(query);
}

void KSChatController::queryHistoryMessagesForSession(const KSChatSessionPtr& session, uint64_t beforeMessageKey,
                                                      int count) {
    sequence_.check();
    if (!session) {
        return;
    }
    // Key 0 means there is no message to page back from, so the newest ones are asked for instead,
    // and the answer comes through the latest-messages callback.
    if (beforeMessageKey == 0) {
        queryLatestMessagesForSession(session, count);
        return;
    }
    auto query = std::make_shared<KSHistoryMsgs>();
    query->isMuc = session->isTargetGroup();
    query->uidorroomid = session->targetUserId;
    query->msgid = static_cast<int64_t>(beforeMessageKey);
    query->msgCount = count;
    // The answer comes on the chat core's thread.
    query->onResult([weak = weak_from_this(), session, raw = query.get()](const base::Value& result) {
        if (!result.isNull()) {
            return;
        }
        // raw is compared and not dereferenced. Capturing the shared pointer would make the query
        // own itself through its own callback.
        base::mainQueue().async([weak, session, raw] {
            auto self = weak.lock();
            // An empty answer from a replaced or ended request is dropped. Cancelling A in favour
            // of B may still queue A's block, but by the time it runs the member already holds B.
            if (!self || self->historyMessageRequest_.get() != raw) {
                return;
            }
            self->historyMessageRequest_.reset();
            self->tell([&](auto& d) { d.chatControllerDidReceiveHistoryMessages(std::nullopt, session); });
        });
    });
    if (historyMessageRequest_) {
        historyMessageRequest_->cancel();
    }
    // Both members are set before the query goes out, since the notification handler needs the
    // request to recognise the answer and the session to label it.
    historyMessageRequest_ = query;
    historySession_ = session;
    centre_->queryHistoryMsgs(query);
}

void KSChatController::getPushStatusForSession(const KSChatSessionPtr& session) {
    sequence_.check();
    if (!session) {
        return;
    }
    // When no push setting is known for the conversation, push counts as on.
    const bool on = KSChatNotices::get()->isPushOn(session->targetUserId, session->isTargetGroup()).value_or(true);
    tell([&](auto& d) { d.chatControllerDidGetPushStatus(on, session); });
}

void KSChatController::sendPublicAccountCommandWithActionName(std::string_view action, std::string_view content,
                                                              const KSChatSession& session) {
    auto query = std::make_shared<KSChatPublicAccountCommandIq>();
    query->publicAccountUserId = session.targetUserId;
    // The id falls back to "0" when the signed-in user has none.
    query->fromUserId = std::to_string(KCMainUser::sharedInstance()->identity()->userId.value_or(0));
    query->action = std::string(action);
    query->content = std::string(content);
    centre_->sendPublicAccountCommandIq(query);
}

// Runs entirely on the calling thread, unlike the send methods: the message is in the store and
// the conversation list before this returns. No delegate is told from here.
void KSChatController::mockReceivedTextMessage(std::string_view text, const KSChatSession& session) {
    sequence_.check();
    auto message = std::make_shared<KSChatDialogueMessage>();
    message->initWithSession(session.info(), false);
    std::string key = "0";
    if (const auto& store = store_) {
        // The same key rule as for outgoing messages: the last valid key as a number, or "0".
        if (const auto last = store->getLastValidMessageWithTargetUserId(session.targetUserId)) {
            key = std::to_string(std::strtoull(last->msgKey().c_str(), nullptr, 10));
        }
    }
    message->setMsgKey(key);
    message->setTimeStamp(base::Clock::currentNow());
    message->setObjectId(KSNetControlCenter::GetNewMsgID());
    message->setToDomain(domainOf(session));
    auto element = std::make_shared<KSTextElement>();
    element->setText(std::string(text));
    message->addContentElement(element);
    if (const auto& store = store_) {
        store->insertOneRecordIntoGlobalChatHistory(*message);
    }
    if (sessions_) {
        sessions_->updateSessionWithChatMessage(message, false);
    }
}

// Fills an empty chat list in one of two ways: from the server's recent messages if it has some,
// otherwise from the default contacts. The store is read on the serial queue, and the contacts
// request is then made on the main thread, where the controller's members may be used.
void KSChatController::recentMessageStateUpdated(bool hasRecentMessages) {
    sequence_.check();
    messageQueue_.async([weak = weak_from_this(), hasRecentMessages, store = store_, centre = centre_] {
        // One stored message is enough to stop here, so an existing history gets no invented
        // messages added to it.
        if (!store || !store->getLastMessagesWithCount(5).empty()) {
            return;
        }
        if (hasRecentMessages) {
            auto query = std::make_shared<KSLatestUserMessagesIq>();
            query->messageCount = 10;
            centre->queryLatestUserMessages(query);
            return;
        }
        base::mainQueue().async([weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            auto request = std::make_shared<KCBaseRequest>();
            request->setAutoShowError(false);
            // The controller holds the request, so a strong pointer in its completion would tie
            // the two into a cycle.
            request->setOnCompletion([weak](const base::Value& reply) {
                auto self = weak.lock();
                if (!self || reply["result"].isNull() || reply["count"].asInt64().value_or(0) <= 0) {
                    return;
                }
                for (const auto& member : reply["member_list"].asArray()) {
                    // The id may come as text or as a number, so 77 and "77" both end up as "77".
                    // A contact with neither is skipped, and the rest are still added.
                    std::string id(member["user_id"].asString().value_or(""));
                    if (id.empty()) {
                        if (const auto number = member["user_id"].asInt64()) {
                            id = std::to_string(*number);
                        }
                    }
                    if (id.empty()) {
                        continue;
                    }
                    KSChatSessionPtr session;
                    if (self->sessions_) {
                        session = self->sessions_->getSessionByTargetUserId(id);
                    }
                    // A conversation already listed keeps its name and settings; the server's
                    // user_name is used only for a new one.
                    if (!session) {
                        session = std::make_shared<KSChatSession>();
                        session->targetUserId = id;
                        session->targetUserName = std::string(member["user_name"].asString().value_or(""));
                        session->telegraphType = 1;
                    }
                    self->mockReceivedTextMessage(member["content"].asString().value_or(""), *session);
                }
            });
            // Kept as a member so that the request has an owner after this block ends; end() lets
            // it go.
            self->defaultContactsRequest_ = request;
            request->sendQuery(
                base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                "talk/getDefaultGroupMember");
        });
    });
}

void KSChatController::end() {
    sequence_.check();
    // The observers go first, so no notice from the chat core reaches the controller while the
    // queries are being cancelled. Blocks already on the serial queue are not cancelled and still
    // store their messages.
    tokens_.clear();
    if (latestMessageRequest_) {
        latestMessageRequest_->cancel();
        latestMessageRequest_.reset();
    }
    if (historyMessageRequest_) {
        historyMessageRequest_->cancel();
        // Clearing the pointer also makes a late empty history answer fail its comparison with the
        // open request, so it is dropped.
        historyMessageRequest_.reset();
    }
    messageTokens_.clear();
    defaultContactsRequest_.reset();
}
