#pragma once
// Keeps every conversation's stored messages free of gaps by message key. A received message is stored only
// when its previous key is the newest stored one; otherwise the conversation's latest messages are pulled
// (15) and merged, and when the pulled window does not reach the stored history that history is dropped.
// It also settles own messages by the server's receipts, follows the server's session counters, and stores
// the replies of history and all-conversations queries.
//
// A message is stored once: one that arrives live and again in a pull (or again after a restart) is
// recognised by its key, an own one by its local id.
//
// All work runs on the serial queue "KSXMPPMessageSync"; notifications are posted from the main queue. Live
// messages handed over before the queue gets to them (a read's burst of stanzas) are taken by one task, and
// their notifications reach the main queue in one task too, in the order they were made.

#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/TaskBatch.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSMessageService;
class KSChatSessionService;

class KSXMPPMessageSync : public std::enable_shared_from_this<KSXMPPMessageSync> {
public:
    // Origin bits of a latest pull.
    static constexpr uint32_t kFromSn = 1;
    static constexpr uint32_t kFromAckGap = 2;
    static constexpr uint32_t kFromMessageGap = 4;
    static constexpr uint32_t kFromPending = 8;
    static constexpr int kPullCount = 15;

    void syncMessage(const KSXMPPMessage& stanza, std::optional<base::Value> extendParam = std::nullopt);
    void syncWeakMessage(const KSXMPPMessage& stanza);
    void syncLatestMsgs(const KSXMPPIq& stanza);
    void syncHistoryMsgs(const KSXMPPIq& stanza);
    void syncPresenceSn(const KSXMPPPresence& stanza);
    void syncAckSr(const KSXMPPAck& stanza);
    // Runs on the caller's queue: each message of the reply goes through syncMessage.
    void syncLatestUserMessages(const KSXMPPIq& stanza);

    const base::DispatchQueue& syncQueue() const { return syncQueue_; }

private:
    struct LiveMessage {
        KSXMPPMessage stanza;
        std::optional<base::Value> extendParam;
    };
    using LiveBatch = base::TaskBatch<LiveMessage>;

    // Posts work of another kind: live messages handed over later go behind it.
    template <class F> void post(F f) {
        live_.closeThenPost([&] { base::postWeak(syncQueue_, this, std::move(f)); });
    }
    void runLiveBatch(const std::shared_ptr<LiveBatch::Items>& batch);
    // Runs on the main queue after what the sync posted before; inside a live batch, with the batch's other
    // notifications in one task.
    void toMain(std::function<void()> task);
    void flushToMain();
    KSChatMessagePtr saveMessage(const KSXMPPMessage& stanza);
    void doSyncMessage(const KSXMPPMessage& stanza, const std::optional<base::Value>& extendParam);
    void doSyncLatest(const KSXMPPIq& stanza);
    void doSyncAckSr(const KSXMPPAck& stanza);
    void doSyncPresenceSn(const KSXMPPPresence& stanza);
    void checkMaxPendingMsgKey(const std::string& partner);
    void pullLatestMsgs(const std::string& partner, int64_t localMax, const std::string& type, uint32_t from);
    // A waiting pull of the partner takes the bit; false when none waits.
    bool markWaitingPull(const std::string& partner, uint32_t from);
    void updateAllZeroMsgKeyToBeMaxMsgKey(const std::string& partner, int64_t maxKey);
    void postNewMessage(const KSChatMessagePtr& message, const std::optional<base::Value>& extendParam);
    void postDeleteAll(const std::string& partner);
    void postPresenceSn(const std::string& partner);
    void postKeyUpdate(const KSChatMessagePtr& message);
    void sendReadReport(const std::string& partner, int64_t key, bool isMuc);

    base::DispatchQueue syncQueue_ = base::DispatchQueue::createSerial("KSXMPPMessageSync");
    LiveBatch live_;
    // Sync queue only: whether a live batch runs, and its main-queue work waiting for the batch's end.
    bool inLiveBatch_ = false;
    std::vector<std::function<void()>> toMain_;
    // Sync queue only.
    std::map<std::string, std::shared_ptr<KNSnObject>> cachedSn_;
};
