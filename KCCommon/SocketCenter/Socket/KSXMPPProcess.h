#pragma once
// Base of the stanza processors: each receives the stanzas it cares about on a serial queue of its own,
// named after the processor unless one is given. Processors override the receivers they need; the others do
// nothing.

#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

#include "platform/base/DispatchQueue.h"

#include <string>

class KSXMPPProcess {
public:
    // An empty queue: a new serial queue labelled `processName`.
    explicit KSXMPPProcess(std::string processName, base::DispatchQueue queue = {})
        : processName_(std::move(processName)),
          processQueue_(queue ? std::move(queue) : base::DispatchQueue::createSerial(processName_)) {}
    virtual ~KSXMPPProcess() = default;

    const base::DispatchQueue& processQueue() const { return processQueue_; }
    const std::string& processName() const { return processName_; }
    // Whether the caller runs on processQueue(), so that it can run work at once instead of queueing it.
    bool isInProcessQueue() const { return processQueue_.isCurrent(); }

    virtual void didReceiveXMPPMessage(const KSXMPPMessage&) {}
    virtual void didReceiveXMPPIq(const KSXMPPIq&) {}
    virtual void didReceiveXMPPPresence(const KSXMPPPresence&) {}
    virtual void didReceiveXMPPAck(const KSXMPPAck&) {}

private:
    std::string processName_;
    base::DispatchQueue processQueue_;
};
