#pragma once
// The control centre of the chat connection: starts, restarts and closes the session on the chat socket,
// owns the login helper, writes the stanzas the client originates, tracks sent chat messages until the server
// confirms them or a time-out (30 s on Wi-Fi, else 60 s, checked every second on the main run loop) fails
// them, gives out the 64-bit ids of messages and queries, and follows the network's reachability.
//
// Acknowledgements, reports and queries are written one after another from the serial queue
// "KSNetControlCenterStanzaSendQueue"; chat messages, receipts and presences go straight to the socket.
//
// One per member: the member's session makes it and ends it (end) at sign-out. Ids stay unique in the process.

#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocketLoginHelper.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "KCCommon/SocketCenter/Socket/KSChatSocketRequest.h"
#include "KCCommon/SocketCenter/Socket/KSIqSendDataStore.h"
#include "KCCommon/SocketCenter/Socket/KSNetRequestObject.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class KSNetControlCenter : public KVBOSHManager, public std::enable_shared_from_this<KSNetControlCenter> {
    struct Token {
        explicit Token() = default;
    };

public:
    static constexpr double kCheckInterval = 1.0;
    static constexpr double kTimeoutWiFi = 30.0;
    static constexpr double kTimeoutOther = 60.0;
    static constexpr std::string_view kTimeoutMessage = "请求超时";

    // A centre that follows the network's reachability.
    static std::shared_ptr<KSNetControlCenter> create();

    explicit KSNetControlCenter(Token);

    // At sign-out: the connection closes for good and the check of sent requests stops (on the main run loop).
    void end();

    // --- Session
    void restartSession() override;
    void forceRestartSession() override;
    void forceCloseSession();
    void closeSession();
    bool isSessionConnected() const;
    std::optional<std::string> currentSessionId() const;
    // Main thread: the network changed (0 none, 1 mobile data, 2 Wi-Fi).
    void reachabilityChanged(int status);

    const std::shared_ptr<KSAsycSocketLoginHelper>& loginHelper() const override { return loginHelper_; }
    KSChatSocketRequest& chatSocketSendRequest() { return chatSocketSendRequest_; }

    // --- Ids: the first is the clock in milliseconds, each later one one more.
    static uint64_t GetNewMsgID();

    // --- Writing
    void sendStanza(std::string text);
    // Tracks the request (unless its rule is -1 or its id 0) and writes its message stanza. Returns 0.
    int sendChatRequestWithObject(const std::shared_ptr<KSNetRequestObject>& request,
                                  const std::shared_ptr<KSChatRequestOwner>& owner);
    void sendChatRequestACK(const std::string& msgKey);
    void sendMessageHasBeenRead(const KSMessageHasBeenRead& receipt);
    void sendBackgroundOrForegroundMsg(bool background);
    void sendDeliverReport(const KSDeliverReport& report);
    void sendReadReport(const KSReadReport& report);

    // --- Queries: each gets a new id (returned), is registered in the query store and written.
    int64_t queryLatestMsgs(const std::shared_ptr<KSLatestMsgs>& query);
    int64_t queryHistoryMsgs(const std::shared_ptr<KSHistoryMsgs>& query);
    int64_t queryLatestUserMessages(const std::shared_ptr<KSLatestUserMessagesIq>& query);
    int64_t sendPublicAccountCommandIq(const std::shared_ptr<KSChatPublicAccountCommandIq>& query);
    int64_t getBlockStranger(const std::shared_ptr<KSGetBlockStranger>& query);
    int64_t setBlockStranger(const std::shared_ptr<KSSetBlockStranger>& query);
    const std::shared_ptr<KSIqSendDataStore>& iqSendDataStore() const { return iqSendDataStore_; }

    // --- Confirmations. Keys: "msgID" (number) or "uniqueId" (decimal text), "retDic", "errResponse",
    // "errType", "errCode", "errMsg".
    void removeFromSendDataStore(const base::Value& info) override;
    // Main thread: the 1 s check of the store.
    void heartBeatFun();
    size_t pendingRequestCount() const;
    bool isCheckTimerRunning() const { return heartTimer_.isValid(); }

    // Mock input, forwarded to the socket.
    void mockResponse(const std::string& text);
    void mockResponseXmlParser(const std::string& text);

    int currentNetworkStatus() const { return currentNetworkStatus_.load(); }

private:
    // A new id for the query, its registration, then its stanza; returns the id.
    int64_t sendQuery(KSBaseIq& query, const std::function<void()>& registerQuery,
                      const std::function<std::string(const std::string& id)>& stanza);

    struct Entry {
        std::shared_ptr<KSNetRequestObject> request;
        double sinceDate = 0;
    };

    std::shared_ptr<KSAsycSocketLoginHelper> loginHelper_ = std::make_shared<KSAsycSocketLoginHelper>();
    KSChatSocketRequest chatSocketSendRequest_;
    mutable std::recursive_mutex storeMutex_;
    std::map<uint64_t, Entry> netSendDataStore_;
    base::Timer heartTimer_; // main thread
    std::shared_ptr<KSIqSendDataStore> iqSendDataStore_ = std::make_shared<KSIqSendDataStore>();
    base::DispatchQueue stanzaSendQueue_ = base::DispatchQueue::createSerial("KSNetControlCenterStanzaSendQueue");
    std::atomic<int> currentNetworkStatus_{0};
    std::atomic<bool> ended_{false};
    base::ObserverToken reachabilityToken_;
    base::SequenceChecker sequence_;
};
