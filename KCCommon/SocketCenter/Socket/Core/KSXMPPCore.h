#pragma once
// The stanza core: every chat stanza that the socket reads (message, iq, presence, ack) arrives here on the
// serial queue "ksxmppcore". Notices that look like messages (type notify, feed messages) go down the
// dictionary road to the notice dispatch; the rest is typed and offered to the fourteen processors, each
// on its own queue, which answer with receipts, feed the message sync, or send group and block-stranger
// replies down the dictionary road after all.
//
// Installed as the socket's stanza handler by install(); lives as long as the process.

#include "KCCommon/SocketCenter/Socket/Core/KSXMPPMessageSync.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPProcess.h"

#include "platform/base/DispatchQueue.h"

#include <memory>
#include <vector>

class KSXMPPCore : public std::enable_shared_from_this<KSXMPPCore> {
public:
    static std::shared_ptr<KSXMPPCore> sharedInstance();
    // Makes the core (once) and hands it the socket's stanzas.
    static void install();
    static void resetForTesting();

    KSXMPPCore();
    void registerProcess();

    // Any queue: the element is classified on the core's queue.
    void didReadElement(const KSXMLNodePtr& element);
    void processXMPPElement(const KSXMLNodePtr& element);

    const std::shared_ptr<KSXMPPMessageSync>& messageSync() const { return messageSync_; }
    const base::DispatchQueue& coreQueue() const { return coreQueue_; }
    const std::vector<std::shared_ptr<KSXMPPProcess>>& processors() const { return processors_; }
    // For tests: waits until the core, every processor and the sync are idle.
    void drain() const;

private:
    void classify(const KSXMLNodePtr& element);

    base::DispatchQueue coreQueue_ = base::DispatchQueue::createSerial("ksxmppcore");
    std::shared_ptr<KSXMPPMessageSync> messageSync_ = std::make_shared<KSXMPPMessageSync>();
    std::vector<std::shared_ptr<KSXMPPProcess>> processors_;
};
