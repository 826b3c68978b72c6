#pragma once
// What every service of the stand-in shares: the world, the live sessions, the fault switches, the log of
// received requests and the settings a test may change while the server runs. Owned by StandInServer;
// services hold a reference. Thread-safe.

#include "server/FaultSwitch.h"
#include "server/RequestLog.h"
#include "server/SessionStore.h"
#include "server/World.h"

#include "platform/base/Value.h"

#include <mutex>
#include <string>
#include <vector>

namespace server {

class ServerState {
public:
    explicit ServerState(World world) : world_(std::move(world)) {}

    const World& world() const { return world_; }
    SessionStore& sessions() { return sessions_; }
    FaultSwitch& faults() { return faults_; }
    RequestLog& log() { return log_; }

    // gzip replies when the call asks for it (on by default).
    void setCompressReplies(bool compress);
    bool compressReplies() const;

    // The API bases that "mcsurl/get" lists; empty: the stand-in's own API base.
    void setMcsUrls(std::vector<std::string> urls);
    std::vector<std::string> mcsUrls() const;

    // Bases without a trailing slash ("http://127.0.0.1:40123"), set by the server once it listens.
    void setHosts(std::string apiBase, std::string imageBase, std::string webBase);
    std::string apiBaseUrl() const; // with the path "/api"

    // A copy of the value with "{img}" and "{web}" at the start of its texts replaced by the hosts.
    base::Value expandHosts(const base::Value& value) const;
    std::string expandHosts(std::string_view text) const;

private:
    const World world_;
    SessionStore sessions_;
    FaultSwitch faults_;
    RequestLog log_;

    mutable std::mutex mutex_;
    bool compressReplies_ = true;
    std::vector<std::string> mcsUrls_;
    std::string apiBase_;
    std::string imageBase_;
    std::string webBase_;
};

} // namespace server
