#pragma once
// The small, consistent world the stand-in serves: applications (API key and secret), members with their
// profiles and friends, the accounts that sign in, statuses and shares. It is read from the JSON files of
// server/world (built into the library, or from a folder a test names) and does not change afterwards, so
// every listener thread reads it without a lock.
//
// Texts may hold the placeholders "{img}" and "{web}" for the image and web hosts, filled in per reply
// (ServerState::expandHosts), because the ports are known only once the server listens.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct WorldApp {
    std::string name;
    std::string apiKey;
    std::string secretKey;
};

struct WorldAccount {
    uint64_t uid = 0;
    std::vector<std::string> logins; // e-mail, phone number, user name: any of them signs in
    std::string password;            // plain; the client sends its lowercase MD5
    bool frozen = false;             // login answers 10003 with click_url
    std::string clickUrl;
    std::string verifyCode; // when set, login needs isverify 1 and this code (else 10006)
    int fillStage = 0;
    int isGuide = 0;
    std::string vipUrl;
};

class World {
public:
    // The files built into the library (server/world/*.json).
    static World builtIn();
    // server/world/*.json by file name, written into the build by server/CMakeLists.txt.
    static const std::map<std::string, std::string>& builtInFiles();
    // One built-in JSON file's root; null when there is no such file. The tests read every built-in file, so a
    // broken one is a build mistake: it stops the stand-in with the file's name and the reader's reason.
    static base::Value builtInJson(std::string_view name);
    // The same files from a folder; the reason when one is missing or malformed.
    static base::Result<World> load(const std::filesystem::path& folder);
    // From file name to file text ("members.json" → its JSON).
    static base::Result<World> fromTexts(const std::map<std::string, std::string>& files);

    const std::vector<WorldApp>& apps() const { return apps_; }
    const WorldApp* appByKey(std::string_view apiKey) const;
    // The application of the phone client (the first one listed).
    const WorldApp& clientApp() const { return apps_.front(); }

    // A member's record (a dictionary), nothing for an unknown id. People known only from the recommendation and
    // nearby lists have a plain record too, so that their homes open.
    const base::Value* member(uint64_t uid) const;
    // The members proper: the people of those lists are left out, since the lists offer them on their own.
    std::vector<uint64_t> memberIds() const;
    bool areFriends(uint64_t a, uint64_t b) const;
    std::vector<uint64_t> friendsOf(uint64_t uid) const;

    const WorldAccount* accountByLogin(std::string_view login) const;
    const WorldAccount* accountOf(uint64_t uid) const;
    const std::vector<WorldAccount>& accounts() const { return accounts_; }

    const base::Value* status(uint64_t id) const;
    // Every status of the world by id.
    const std::map<uint64_t, base::Value>& statuses() const { return statuses_; }
    const base::Value* share(uint64_t id) const;
    // Every share of the world by id.
    const std::map<uint64_t, base::Value>& shares() const { return shares_; }

    // A public page: the id lies in [600000000, 700000000); a member above 2^32 never counts as one.
    static bool isPage(uint64_t id);

private:
    World() = default;

    std::vector<WorldApp> apps_;
    std::vector<WorldAccount> accounts_;
    std::map<uint64_t, base::Value> members_;
    std::map<uint64_t, base::Value> listedPeople_;
    std::map<uint64_t, base::Value> statuses_;
    std::map<uint64_t, base::Value> shares_;
};

} // namespace server
