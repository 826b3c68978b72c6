#include "KCCommon/SocketCenter/Socket/XMPPIDTracker.h"

XMPPIDTracker::~XMPPIDTracker() {
    removeAllIDs();
}

void XMPPIDTracker::addID(const std::string& id, XMPPBasicTrackingInfo::Block block, double timeout) {
    sequence_.check();
    auto info = std::make_shared<XMPPBasicTrackingInfo>(std::move(block), timeout);
    info->elementID_ = id;
    dict_[id] = info;
    if (timeout <= 0) {
        return;
    }
    // The time-out finds the very info it was started for: a reply that came first, or a newer registration
    // of the same id, makes it do nothing.
    queue_.after(timeout, [weakSelf = std::weak_ptr<XMPPIDTracker*>(self_), weakInfo = std::weak_ptr(info)] {
        auto self = weakSelf.lock();
        auto pending = weakInfo.lock();
        if (!self || !pending) {
            return;
        }
        XMPPIDTracker& tracker = **self;
        auto it = tracker.dict_.find(pending->elementID());
        if (it == tracker.dict_.end() || it->second != pending) {
            return;
        }
        tracker.timedOut(pending);
    });
}

void XMPPIDTracker::timedOut(const std::shared_ptr<XMPPBasicTrackingInfo>& info) {
    if (afterTimeout_ == AfterTimeout::Forget) {
        dict_.erase(info->elementID());
    } else {
        timedOut_.push_back(info);
        while (timedOut_.size() > kKeptAfterTimeout) {
            // Only when the id still stands for that very request: a reply may have taken it, or a newer
            // request reused it.
            if (const auto oldest = timedOut_.front().lock()) {
                if (auto it = dict_.find(oldest->elementID()); it != dict_.end() && it->second == oldest) {
                    dict_.erase(it);
                }
            }
            timedOut_.pop_front();
        }
    }
    info->invokeWithObject(base::Value());
}

bool XMPPIDTracker::invokeForID(const std::string& id, const base::Value& object) {
    sequence_.check();
    auto it = dict_.find(id);
    if (it == dict_.end()) {
        return false;
    }
    auto info = it->second;
    dict_.erase(it);
    info->invokeWithObject(object);
    return true;
}

void XMPPIDTracker::removeID(const std::string& id) {
    sequence_.check();
    dict_.erase(id);
}

void XMPPIDTracker::removeAllIDs() {
    sequence_.check();
    dict_.clear();
    timedOut_.clear();
}
