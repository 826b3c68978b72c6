#pragma once
// Pending ids and what to call for each: with the reply when it comes (invokeForID), or with a null value
// once its time-out passes on base::Clock. Used from its queue only; its time-outs fire there too.
//
// A tracker made to keep timed-out ids calls the block a second time, with the reply, when one still comes
// after the time-out. It keeps the latest kKeptAfterTimeout of them; older ones are forgotten.

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

// One pending id.
class XMPPBasicTrackingInfo {
public:
    using Block = std::function<void(const base::Value& reply, const XMPPBasicTrackingInfo& info)>;

    // timeout <= 0: never times out.
    XMPPBasicTrackingInfo(Block block, double timeout) : block_(std::move(block)), timeout_(timeout) {}

    double timeout() const { return timeout_; }
    const std::string& elementID() const { return elementID_; }
    void invokeWithObject(const base::Value& reply) const { block_(reply, *this); }

private:
    friend class XMPPIDTracker;
    Block block_;
    double timeout_;
    std::string elementID_;
};

class XMPPIDTracker {
public:
    static constexpr size_t kKeptAfterTimeout = 64;
    enum class AfterTimeout { Forget, Keep };

    explicit XMPPIDTracker(base::DispatchQueue queue, AfterTimeout afterTimeout = AfterTimeout::Forget)
        : queue_(std::move(queue)), afterTimeout_(afterTimeout) {}
    ~XMPPIDTracker();
    XMPPIDTracker(const XMPPIDTracker&) = delete;
    XMPPIDTracker& operator=(const XMPPIDTracker&) = delete;

    void addID(const std::string& id, XMPPBasicTrackingInfo::Block block, double timeout);
    // Calls the id's block with the object and forgets the id; false when the id is not pending.
    bool invokeForID(const std::string& id, const base::Value& object);
    void removeID(const std::string& id);
    void removeAllIDs();
    bool isTracking(const std::string& id) const { return dict_.count(id) != 0; }

private:
    void timedOut(const std::shared_ptr<XMPPBasicTrackingInfo>& info);

    base::DispatchQueue queue_;
    const AfterTimeout afterTimeout_;
    std::map<std::string, std::shared_ptr<XMPPBasicTrackingInfo>> dict_;
    // Timed-out ids still in dict_, oldest first.
    std::deque<std::weak_ptr<XMPPBasicTrackingInfo>> timedOut_;
    // Lets a time-out that fires after the tracker has gone find nothing.
    std::shared_ptr<XMPPIDTracker*> self_ = std::make_shared<XMPPIDTracker*>(this);
    base::SequenceChecker sequence_;
};
