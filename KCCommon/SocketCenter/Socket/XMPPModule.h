#pragma once
// Base of the modules of the chat connection that do their work on a serial queue of their own (the query
// store, the discussion-group protocol): the queue, named after the module unless one is given, and whether
// the caller already runs on it.

#include "platform/base/DispatchQueue.h"

#include <string>

class XMPPModule {
public:
    // An empty queue: a new serial queue named `moduleName`.
    XMPPModule(std::string moduleName, base::DispatchQueue queue = {})
        : moduleName_(std::move(moduleName)),
          moduleQueue_(queue ? std::move(queue) : base::DispatchQueue::createSerial(moduleName_)) {}
    virtual ~XMPPModule() = default;

    const base::DispatchQueue& moduleQueue() const { return moduleQueue_; }
    const std::string& moduleName() const { return moduleName_; }
    bool isInModuleQueue() const { return moduleQueue_.isCurrent(); }

protected:
    // Runs the work at once when already on the module queue, else queues it.
    template <class F> void onModuleQueue(F&& work) const {
        if (isInModuleQueue()) {
            work();
        } else {
            moduleQueue_.async(std::forward<F>(work));
        }
    }

private:
    std::string moduleName_;
    base::DispatchQueue moduleQueue_;
};
