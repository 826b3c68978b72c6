#pragma once
// The fourteen stanza processors, in their registration order. Each tests the stanza itself; a stanza may
// satisfy several and is then handled by each.

#include "KCCommon/SocketCenter/Socket/Core/KSXMPPMessageSync.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPProcess.h"

#include <memory>
#include <string_view>

// Base of the processors that hand their stanzas to the message sync.
class KSXMPPProcessSync : public KSXMPPProcess {
public:
    KSXMPPProcessSync(std::string name, std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcess(std::move(name)), messageSync_(std::move(sync)) {}

protected:
    std::shared_ptr<KSXMPPMessageSync> messageSync_;
};

// Receipts: a read report for the conversation on screen, else a delivery report.
class KSXMPPProcessMessage : public KSXMPPProcess {
public:
    KSXMPPProcessMessage() : KSXMPPProcess("KSXMPPProcessMessage") {}
    void didReceiveXMPPMessage(const KSXMPPMessage& message) override;
};

class KSXMPPProcessMessageRichBody : public KSXMPPProcessSync {
public:
    explicit KSXMPPProcessMessageRichBody(std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcessSync("KSXMPPProcessMessageRichBody", std::move(sync)) {}
    void didReceiveXMPPMessage(const KSXMPPMessage& message) override;
};

class KSXMPPProcessIqLatestMsgs : public KSXMPPProcessSync {
public:
    explicit KSXMPPProcessIqLatestMsgs(std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcessSync("KSXMPPProcessIqLatestMsgs", std::move(sync)) {}
    void didReceiveXMPPIq(const KSXMPPIq& iq) override;
};

class KSXMPPProcessIqHistoryMsgs : public KSXMPPProcessSync {
public:
    explicit KSXMPPProcessIqHistoryMsgs(std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcessSync("KSXMPPProcessIqHistoryMsgs", std::move(sync)) {}
    void didReceiveXMPPIq(const KSXMPPIq& iq) override;
};

class KSXMPPProcessAckSr : public KSXMPPProcessSync {
public:
    explicit KSXMPPProcessAckSr(std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcessSync("KSXMPPProcessAckSr", std::move(sync)) {}
    void didReceiveXMPPAck(const KSXMPPAck& ack) override;
};

class KSXMPPProcessPresenceSn : public KSXMPPProcessSync {
public:
    explicit KSXMPPProcessPresenceSn(std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcessSync("KSXMPPProcessPresenceSn", std::move(sync)) {}
    void didReceiveXMPPPresence(const KSXMPPPresence& presence) override;
};

class KSXMPPProcessIqLatestUserMessages : public KSXMPPProcessSync {
public:
    explicit KSXMPPProcessIqLatestUserMessages(std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcessSync("KSXMPPProcessIqLatestUserMessages", std::move(sync)) {}
    void didReceiveXMPPIq(const KSXMPPIq& iq) override;
};

// Group replies and presences, and block-stranger replies, go down the dictionary road.
class KSXMPPProcessIqMuc : public KSXMPPProcess {
public:
    KSXMPPProcessIqMuc() : KSXMPPProcess("KSXMPPProcessIqMuc") {}
    void didReceiveXMPPIq(const KSXMPPIq& iq) override;
};

class KSXMPPProcessIqBlockStranger : public KSXMPPProcess {
public:
    KSXMPPProcessIqBlockStranger() : KSXMPPProcess("KSXMPPProcessIqBlockStranger") {}
    void didReceiveXMPPIq(const KSXMPPIq& iq) override;
};

class KSXMPPProcessPresenceMuc : public KSXMPPProcess {
public:
    KSXMPPProcessPresenceMuc() : KSXMPPProcess("KSXMPPProcessPresenceMuc") {}
    void didReceiveXMPPPresence(const KSXMPPPresence& presence) override;
};

// "sn_msg": whether the member has recent messages on the server.
class KSXMPPProcessPresenceSnMsg : public KSXMPPProcess {
public:
    KSXMPPProcessPresenceSnMsg() : KSXMPPProcess("KSXMPPProcessPresenceSnMsg") {}
    void didReceiveXMPPPresence(const KSXMPPPresence& presence) override;
    static void sendNotification(bool hasRecentMessages);
};

// Notices (info, error, alert) are weak messages.
class KSXMPPProcessMessageWeak : public KSXMPPProcessSync {
public:
    KSXMPPProcessMessageWeak(std::string name, std::string child, std::shared_ptr<KSXMPPMessageSync> sync)
        : KSXMPPProcessSync(std::move(name), std::move(sync)), child_(std::move(child)) {}
    void didReceiveXMPPMessage(const KSXMPPMessage& message) override;

private:
    std::string child_;
};
