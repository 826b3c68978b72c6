#pragma once
// The pending queries of the chat connection by id: a reply is routed to its query, and a query that gets no
// reply within 20 s (base::Clock) gets a null result. Each query's blocks run once, on the store's queue
// "KSIqSendDataStore"; blocks that touch screens move to the main queue themselves.
//
// Replies arrive as parsed results of the message sync (processCachedIqWithParsedResult, by id) or as the
// dictionary of an "iq" element (dispatchIq: the id is the "id" attribute of its "iq" entry).

#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"
#include "KCCommon/SocketCenter/Socket/XMPPIDTracker.h"
#include "KCCommon/SocketCenter/Socket/XMPPModule.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class KSIqSendDataStore : public XMPPModule, public std::enable_shared_from_this<KSIqSendDataStore> {
public:
    static constexpr double kQueryTimeout = 20.0;

    KSIqSendDataStore();
    ~KSIqSendDataStore() override;

    void cacheIqLatesMsgs(const std::shared_ptr<KSLatestMsgs>& query);
    void cacheIqHistoryMsgs(const std::shared_ptr<KSHistoryMsgs>& query);
    void cacheLatestUserMessagesIq(const std::shared_ptr<KSLatestUserMessagesIq>& query);
    void cachePublicAccountCommandIq(const std::shared_ptr<KSChatPublicAccountCommandIq>& query);
    void cacheGetBlockStranger(const std::shared_ptr<KSGetBlockStranger>& query);
    void cacheSetBlockStranger(const std::shared_ptr<KSSetBlockStranger>& query);

    void dispatchIq(const base::Value& iqDictionary);
    void processCachedIqWithParsedResult(const std::string& iqid, const base::Value& result);

    bool isCachedIqLatesMsgs(const std::string& targetId) const;
    std::shared_ptr<KSLatestMsgs> getCachedIqLatestMsgsByTargetId(const std::string& targetId) const;
    std::shared_ptr<KSLatestMsgs> getCachedIqLatestMsgsByIqId(const std::string& iqid) const;

    // For tests: waits until the store's queue has done what was handed to it.
    void drain() const { moduleQueue().drain(); }

private:
    void cacheIq(const std::shared_ptr<KSBaseIq>& query);
    void process(const XMPPBasicTrackingInfo& info, const base::Value& reply);

    // Module queue only.
    std::unique_ptr<XMPPIDTracker> responseTracker_;
    std::map<std::string, std::shared_ptr<KSBaseIq>> iqProcessing_;
    // Written on the caller's thread and read from any: under its own lock.
    mutable std::mutex targetsMutex_;
    std::map<std::string, std::shared_ptr<KSLatestMsgs>> latestMsgTargetId_;
};
