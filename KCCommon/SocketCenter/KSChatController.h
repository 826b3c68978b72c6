#pragma once
// The facade through which the chat screens talk to the chat core: builds every kind of outgoing message,
// stores it and hands it to the outgoing queue; forwards and re-sends; asks for the latest and older
// messages of a conversation; sends read reports; and tells its delegates (the open conversation screens)
// about new, latest and history messages and about sending. For a member whose store is empty it fills the
// chat list with one message from each default contact the server names.
//
// Main thread: the screens call it there and its delegates hear from it there. Storing messages and reading
// the store for the default contacts run on the serial queue "queue.chatcontroller.message", which works on
// the messages and stores it is handed and touches nothing of the controller; the chat core's notices and
// replies come back to the main thread before they reach it.
//
// One per member: the member's session makes it over the member's control centre, outgoing queue, chat store
// and chat list, and ends it at sign-out.

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSChatSession.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ObserverList.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KSLatestMsgs;
class KSHistoryMsgs;
class KSChatMessageOutQueue;
class KSChatSessionService;
class KSMessageService;
class KSNetControlCenter;
struct KSLbsInviteToGroup;
struct KSLbsGroupRecommendationNameCard;

class KSChatControllerDelegate {
public:
    virtual ~KSChatControllerDelegate() = default;
    virtual void chatControllerDidReceiveNewMessage(const KSChatMessagePtr& message) { (void)message; }
    // messages: nothing when the query ended without a result.
    virtual void chatControllerDidReceiveLatestMessages(const std::optional<std::vector<KSChatMessagePtr>>& messages,
                                                        const KSChatSessionPtr& session) {
        (void)messages, (void)session;
    }
    virtual void chatControllerDidReceiveHistoryMessages(const std::optional<std::vector<KSChatMessagePtr>>& messages,
                                                         const KSChatSessionPtr& session) {
        (void)messages, (void)session;
    }
    virtual void chatControllerDidStartToSendMessage(const KSChatMessagePtr& message) { (void)message; }
    virtual void chatControllerSuccessfullySentMessage(uint64_t localId) { (void)localId; }
    virtual void chatControllerFailedToSendMessage(uint64_t localId) { (void)localId; }
    virtual void chatControllerDidUpdateMessage(const KSChatMessagePtr& message) { (void)message; }
    virtual void chatControllerDidGetPushStatus(bool pushOn, const KSChatSessionPtr& session) {
        (void)pushOn, (void)session;
    }
};

// A person's card as the friend lists give it.
struct KSNameCardPerson {
    std::string userName;
    std::string headURL;
    int64_t uid = 0;
    std::string networkName;
};

class KSChatController : public std::enable_shared_from_this<KSChatController> {
public:
    // A controller that writes through `centre`, hands what it sends to `queue`, and keeps messages in `store`
    // and conversations in `sessions` (either may be missing: nothing is stored or listed there).
    static std::shared_ptr<KSChatController> create(std::shared_ptr<KSNetControlCenter> centre,
                                                    std::weak_ptr<KSChatMessageOutQueue> queue,
                                                    std::shared_ptr<KSMessageService> store,
                                                    std::shared_ptr<KSChatSessionService> sessions);
    KSChatController(std::shared_ptr<KSNetControlCenter> centre, std::weak_ptr<KSChatMessageOutQueue> queue,
                     std::shared_ptr<KSMessageService> store, std::shared_ptr<KSChatSessionService> sessions);

    // Several conversation screens may be open at once (one on top of another): each registers itself while
    // it shows and every registered delegate hears the news; a screen that goes leaves the others' place.
    void addDelegate(const std::shared_ptr<KSChatControllerDelegate>& delegate);
    void removeDelegate(const std::shared_ptr<KSChatControllerDelegate>& delegate);

    // --- Building and sending
    void sendTextMessage(std::string_view text, const KSChatSession& session);
    void sendGifEmotionMessage(std::string_view code, const KSChatSession& session);
    void sendAudioMessageWithAudioFilePath(const std::string& path, double duration, const KSChatSession& session);
    void sendImageMessageWithPhotoData(const base::Bytes& photo, const base::Bytes& thumbnail,
                                       const std::optional<std::string>& watermarkText, const KSChatSession& session);
    void sendPrivateMessageWithPhotoData(const base::Bytes& photo, int playTime,
                                         const std::optional<std::string>& watermarkText, const KSChatSession& session);
    void sendPrivatePhotoReadState(uint32_t state, std::string_view msgKey, std::string_view resourceId,
                                   const KSChatSession& session);
    bool sendLbsInviteToGroup(const KSLbsInviteToGroup& invite, const KSChatSession& session);
    bool sendLbsGroupRecommendationViaNameCard(const KSLbsGroupRecommendationNameCard& card,
                                               const KSChatSession& session);
    void sendNameCard(const KSNameCardPerson& person, const KSChatSession& session);
    void sendPosition(std::string_view mapUrl, double latitude, double longitude, const KSChatSession& session);

    // A message of the kind for sending in the session: key of the last valid stored message, time now, a
    // new local id, state 1.
    KSChatMessagePtr newMessageForSendingWithClass(const KSChatMessage& kind, const KSChatSession& session);
    void sendMessage(const KSChatMessagePtr& message);
    void resendMessage(const KSChatMessagePtr& message);
    void forwardNewsFeedElement(const KSChatMessagePtr& message);
    void forwardMessage(const KSChatMessage& message, const KSChatSession& session);
    void saveElementsInMessages(const std::vector<KSChatMessagePtr>& messages);

    // --- Queries and reports
    void sendReadReports(const KSChatSession& session);
    void enterSession(const KSChatSession& session);
    void queryLatestMessagesForSession(const KSChatSessionPtr& session, int count);
    void queryHistoryMessagesForSession(const KSChatSessionPtr& session, uint64_t beforeMessageKey, int count);
    void getPushStatusForSession(const KSChatSessionPtr& session);
    void sendPublicAccountCommandWithActionName(std::string_view action, std::string_view content,
                                                const KSChatSession& session);
    // A received text stored and shown in the session list, as if the partner had sent it.
    void mockReceivedTextMessage(std::string_view text, const KSChatSession& session);

    // At sign-out: the open queries end and the controller hears no more of the chat core.
    void end();

    const base::DispatchQueue& messageQueue() const { return messageQueue_; }

private:
    void observeMessage(uint64_t localId);
    template <class F> void tell(F&& call) { delegates_.notify(std::forward<F>(call)); }
    void recentMessageStateUpdated(bool hasRecentMessages);
    void sendWithElement(const KSElementPtr& element, const KSChatMessage& kind, const KSChatSession& session);

    const std::shared_ptr<KSNetControlCenter> centre_;
    const std::weak_ptr<KSChatMessageOutQueue> queue_;
    const std::shared_ptr<KSMessageService> store_;
    const std::shared_ptr<KSChatSessionService> sessions_;
    base::DispatchQueue messageQueue_ = base::DispatchQueue::createSerial("queue.chatcontroller.message");
    base::SequenceChecker sequence_;
    base::ObserverList<KSChatControllerDelegate> delegates_;
    std::shared_ptr<KSLatestMsgs> latestMessageRequest_;
    std::shared_ptr<KSHistoryMsgs> historyMessageRequest_;
    std::shared_ptr<KSChatSession> historySession_;
    std::vector<base::ObserverToken> tokens_;
    std::vector<base::ObserverToken> messageTokens_;
    std::shared_ptr<void> defaultContactsRequest_;
};
