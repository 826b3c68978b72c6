#pragma once
// Carries every message the member sends from the hand-over until it is settled as sent (3) or failed (2):
// its media goes up first (and a private photo's resource id is obtained), then the control centre writes
// it and waits for the server's acknowledgement. A failed attempt goes again until the message is older than
// 240 s or has had more than 1000 attempts. A message the server refused (an acknowledgement without a key,
// code 10), whose media it refused (an API error, or a file that is gone) or whose private photo's resource id
// it refused (an API error) fails at once: the same bytes would be refused again, and the member can send it
// again by hand. Attempts of one message start at least
// 1, 2, 4, 8, 16 and then 30 s apart, so a failure that comes back at once (no network, a broken reply)
// waits, while one that waited out an acknowledgement's time-out goes again at once. Each outcome is stored
// and announced with "KSChatMessageSendStatusUpdateNotification_<local id>".
//
// After every chat login the messages on their way go again, one second apart. At sign-in it takes back the
// member's messages that a stopped client left in state 1 (restorePendingMessages), so none is lost.
//
// One per member: the member's session makes it over the member's control centre and chat store, and stops it
// at sign-out; what was on its way stays stored in state 1 for the next sign-in.
//
// All list work runs on the serial queue "queue.message.messageoutqueue".

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/Socket/KSChatSocketRequest.h"

#include "KCCommon/KCError.h"
#include "core/Persistence/KSPersistenceClass.h"
#include "core/Persistence/KSPersistenceObject.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSChatMediaUploader;
class KCPrivateMsgRequest;
class KSMessageService;
class KSNetControlCenter;

// One message on its way; lives in memory only.
class KSChatMessageOutObject : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    uint64_t msgId() const { return message ? message->objectId() : 0; }

    KSChatMessagePtr message;
    int32_t retryCount = 0;
    double timeStamp = 0;
    // Sending queue only: the attempts of this hand-over, when the last one started, and whether the server
    // refused the media or the resource id for good.
    int attempts = 0;
    double attemptStarted = 0;
    bool refused = false;
    std::optional<std::string> mediaInfo;
    std::shared_ptr<KCPrivateMsgRequest> resourceRequest;
};

class KSChatMessageOutQueue : public KSChatRequestOwner, public std::enable_shared_from_this<KSChatMessageOutQueue> {
public:
    static constexpr double kMaxAge = 240.0;
    static constexpr int kMaxRetries = 1000;
    // The least time from one attempt's start to the next, after that many attempts.
    static double retryPause(int attempts);
    static constexpr int64_t kRefusedCode = 10;
    static constexpr int64_t kFailedCode = -1000;
    // An upload reply without the media's address.
    static constexpr int64_t kNoAddressCode = -2;
    static constexpr std::string_view kErrorDomain = "com.kelvor.chat.sending";
    static constexpr std::string_view kRefusedInfoText = "抱歉，某些信息是不能发布的哦：）谢谢您的谅解。";

    static KCError errorWithCode(int64_t code);

    // A queue that writes through `centre`, following its chat logins, and keeps each outcome in `store` (none:
    // outcomes are only announced).
    static std::shared_ptr<KSChatMessageOutQueue> create(std::shared_ptr<KSNetControlCenter> centre,
                                                         std::shared_ptr<KSMessageService> store);
    KSChatMessageOutQueue(std::shared_ptr<KSNetControlCenter> centre, std::shared_ptr<KSMessageService> store);
    ~KSChatMessageOutQueue() override;

    void pushMessage(const KSChatMessagePtr& message);
    bool containsMessage(uint64_t localId) const;
    // At sign-out: drops every message without an outcome and takes no more (on the queue, soon); the stored
    // states stay.
    void stop();
    // The member's own messages that the store holds in state 1: those handed over less than 240 s ago wait
    // for the next chat login (they go with the retry flag); older ones fail now.
    void restorePendingMessages();

    // The control centre's report of one attempt.
    void onConnectionRequestBackSuccessDic(const std::shared_ptr<KSNetRequestObject>& request,
                                           const base::Value& info) override;
    void onConnectionRequestBackErrorDic(const std::shared_ptr<KSNetRequestObject>& request,
                                         const base::Value& info) override;

    // For tests.
    const base::DispatchQueue& sendingQueue() const { return sendingQueue_; }
    size_t sendingCount() const;

private:
    using OutObject = std::shared_ptr<KSChatMessageOutObject>;
    void observeLogins();
    void sendMessage(const OutObject& object);
    void resendMessage(const OutObject& object);
    void preprocess(const OutObject& object, std::function<void()> success, std::function<void(const KCError&)> failed);
    void afterMedia(const OutObject& object, std::function<void()> success, std::function<void(const KCError&)> failed);
    static bool isMessageContainingMediaContent(const KSChatMessage& message);
    void uploadMediaContent(const OutObject& object, std::function<void()> success,
                            std::function<void(const KCError&)> failed);
    void requestPrivatePicResourceId(const OutObject& object, std::function<void()> success,
                                     std::function<void(const KCError&)> failed);
    void storeElements(const OutObject& object);
    void send(const OutObject& object);
    void sendFailed(const OutObject& object, const KCError& error);
    void settle(const OutObject& object, uint32_t state);
    void networkAvailableToSend();
    OutObject messageTrackerIn(uint64_t id) const;
    void removeObject(const OutObject& object);

    const std::shared_ptr<KSNetControlCenter> centre_;
    const std::shared_ptr<KSMessageService> store_;
    base::DispatchQueue sendingQueue_ = base::DispatchQueue::createSerial("queue.message.messageoutqueue");
    // Sending queue only.
    std::vector<OutObject> messagesSending_;
    std::vector<std::shared_ptr<KSChatMediaUploader>> mediaLoaders_;
    bool stopped_ = false;
    base::ObserverToken loginToken_;
};
