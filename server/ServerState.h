#pragma once
// What every service of the stand-in shares: the world, the live sessions, what members changed and
// published, the fault switches, the log of received requests and the settings a test may change while the
// server runs. Owned by StandInServer; services hold a reference. Thread-safe.
//
// Kept state: with a state folder, the sessions, the members' changes, the published posts with their first
// replies, and every part a service adds with keep() (the chat's messages) are read from "state.json" there
// at start and written back, atomically, by persist() whenever they changed. The API frame persists after
// every call before it answers, so what a client was told has happened survives a kill of the server.
// Without a folder everything lives in memory. The log, the faults and the settings are never kept.

#include "server/FaultSwitch.h"
#include "server/FriendRelations.h"
#include "server/MemberChanges.h"
#include "server/PostStore.h"
#include "server/RequestLog.h"
#include "server/SessionStore.h"
#include "server/UpdateOffer.h"
#include "server/UploadedFiles.h"
#include "server/World.h"

#include "platform/base/Value.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class ServerState {
public:
    static constexpr const char* kStateFileName = "state.json";

    // stateDir empty: memory only. startClean: the saved state is deleted first.
    explicit ServerState(World world, std::filesystem::path stateDir = {}, bool startClean = false);

    const World& world() const { return world_; }
    SessionStore& sessions() { return sessions_; }
    MemberChanges& members() { return members_; }
    PostStore& posts() { return posts_; }
    FaultSwitch& faults() { return faults_; }
    RequestLog& log() { return log_; }
    UploadedFiles& uploads() { return uploads_; }
    FriendRelations& relations() { return relations_; }

    // A further part of the kept state under `name`: restore gets what was saved (null when nothing was), at
    // once; save is asked at every persist().
    void keep(std::string name, std::function<base::Value()> save,
              const std::function<void(const base::Value&)>& restore);
    // Writes the kept state when it differs from what was written last; false when the write failed.
    bool persist();
    const std::filesystem::path& stateDir() const { return stateDir_; }

    // gzip replies when the call asks for it (on by default).
    void setCompressReplies(bool compress);
    bool compressReplies() const;
    // The signed-in member's own friends list also holds the friends who are no members of the world
    // (relations.json), enough to fill the letter sections of the friends screen; off by default, so that the
    // tests of other lists keep the world's three friends.
    void setCrowdedFriends(bool crowded) { crowdedFriends_ = crowded; }
    bool crowdedFriends() const { return crowdedFriends_; }
    // The advert service lists a picture advert for today and the next two days ("ads/getStrategies"); off by
    // default, so that a relaunch in a test is not covered by an advert.
    void setDailyAdverts(bool on) { dailyAdverts_ = on; }
    bool dailyAdverts() const { return dailyAdverts_; }
    // What the update check offers; nothing by default: the client's own version is the latest.
    void setUpdateOffer(UpdateOffer offer) { updateOffer_ = offer; }
    UpdateOffer updateOffer() const { return updateOffer_; }

    // The API bases that "mcsurl/get" lists; empty: the stand-in's own API base.
    void setMcsUrls(std::vector<std::string> urls);
    std::vector<std::string> mcsUrls() const;

    // Bases without a trailing slash ("http://127.0.0.1:40123"), set by the server once it listens. The site is
    // the web host of the hybrid pages.
    void setHosts(std::string apiBase, std::string imageBase, std::string webBase, std::string siteBase);
    std::string apiBaseUrl() const; // with the path "/api"

    // A copy of the value with "{img}", "{web}" and "{site}" at the start of its texts replaced by the hosts.
    base::Value expandHosts(const base::Value& value) const;
    std::string expandHosts(std::string_view text) const;

private:
    struct KeptPart {
        std::string name;
        std::function<base::Value()> save;
    };

    const World world_;
    SessionStore sessions_;
    MemberChanges members_;
    PostStore posts_;
    FaultSwitch faults_;
    RequestLog log_;
    FriendRelations relations_;

    const std::filesystem::path stateDir_;
    UploadedFiles uploads_;
    std::mutex persistMutex_;
    base::Value saved_; // as read at start
    std::vector<KeptPart> kept_;
    std::string written_; // the text last written or read

    mutable std::mutex mutex_;
    bool compressReplies_ = true;
    std::atomic<bool> crowdedFriends_ = false;
    std::atomic<bool> dailyAdverts_ = false;
    std::atomic<UpdateOffer> updateOffer_ = UpdateOffer::None;
    std::vector<std::string> mcsUrls_;
    std::string apiBase_;
    std::string imageBase_;
    std::string webBase_;
    std::string siteBase_;
};

} // namespace server
