/*
 * Parses JSON texts into a read-only world of applications, accounts, people, statuses and shares,
 * and looks records up in it. The built-in texts and the files of a folder take the same path
 * through fromTexts, which yields either a whole world or the reason of a failure. The order
 * inside it matters: accounts and listed people are checked against the members, so the members
 * are read first. Look-ups that return pointers point into the world's own containers, so a result
 * must not outlive the World it came from.
 */
#include "server/World.h"

#include "platform/base/Json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace server {

// The .inc text is pasted between the braces, so it must hold map entries and nothing else. The
// map is built on the first call and the reference stays good until the process exits.
const std::map<std::string, std::string>& World::builtInFiles() {
    static const std::map<std::string, std::string> files = {
#include "WorldFiles.inc"
    };
    return files;
}

base::Value World::builtInJson(std::string_view name) {
    // Read once per process: the files never change, and every stand-in a process starts (one for each test)
    // read them again, a tenth of a feature test program's time under the sanitizers. Copies share the storage.
    static const std::map<std::string, base::Value, std::less<>> roots = [] {
        std::map<std::string, base::Value, std::less<>> read;
        for (const auto& [file, text] : builtInFiles()) {
            auto root = base::Json::read(text);
            // The first call parses the whole set, whichever name was asked for, so one broken
            // file stops the process even when the caller wanted another. A root that is not an
            // object passes here, unlike in fromTexts.
            if (!root) {
                std::fprintf(stderr, "stand-in: built-in %s: %s\n", file.c_str(), root.error().message().c_str());
                std::abort();
            }
            read.emplace(file, std::move(*root));
        }
        return read;
    }();
    // The map's std::less<> compares a string_view with the keys directly, so the look-up needs no
    // temporary string.
    const auto it = roots.find(name);
    return it == roots.end() ? base::Value() : it->second;
}

namespace {

// Required files: load and fromTexts both fail when one of them is absent.
constexpr const char* kFileNames[] = {"apps.json", "accounts.json", "members.json", "statuses.json", "shares.json"};
// Read when present: the people the recommendation and nearby lists offer.
constexpr const char* kPeopleFileNames[] = {"people.json", "nearby.json"};

// A negative number is refused before the cast, because -1 would become 18446744073709551615 and
// pass for an id.
std::optional<uint64_t> idOf(const base::Value& value) {
    auto id = value.asInt64();
    if (!id || *id < 0)
        return std::nullopt;
    return static_cast<uint64_t>(*id);
}

std::string textOf(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

// Records keyed by their "id" (or "uid") field.
base::Result<void> readRecords(const base::Value& list, std::string_view idKey,
                                              std::map<uint64_t, base::Value>& out, std::string_view file) {
    // The first bad record ends the reading. Records before it are already in out, which does not
    // matter because fromTexts then gives up the whole world.
    for (const auto& record : list.asArray()) {
        auto id = idOf(record[idKey]);
        if (!record.isDictionary() || !id)
            return base::fail(base::kFormatDomain, 0, std::string(file) + ": a record without " + std::string(idKey));
        // When two records share an id, the later one replaces the earlier without an error.
        out[*id] = record;
    }
    return {};
}

// A plain member record for one entry of people.json ("user_id", "network" a text) or nearby.json ("id", "name",
// "headUrl", "school", "photo_list", the newest photos).
std::optional<std::pair<uint64_t, base::Value>> listedPerson(const base::Value& entry) {
    // The presence of "id" alone decides which of the two formats the entry is read in, and the
    // field names chosen below follow from it.
    const bool nearby = entry.contains("id");
    const auto id = idOf(entry[nearby ? "id" : "user_id"]);
    const std::string name = textOf(entry[nearby ? "name" : "user_name"]);
    if (!entry.isDictionary() || !id || name.empty()) {
        return std::nullopt;
    }
    const base::Value& head = entry[nearby ? "headUrl" : "head_url"];
    const std::string school = textOf(entry[nearby ? "school" : "network"]);
    base::Value record(base::Dictionary{});
    record.set("uid", *id);
    record.set("user_name", name);
    record.set("gender", entry["gender"].asInt64().value_or(0));
    for (auto key : {"head_url", "main_url", "tiny_url"}) {
        record.set(key, head);
    }
    // The single text is wrapped in a list: a school "X" becomes ["X"], and an empty one becomes
    // an empty list, not a list holding an empty text.
    record.set("network", school.empty() ? base::Value(base::Array{}) : base::Value(base::Array{base::Value(school)}));
    if (entry["photo_list"].isArray() && !entry["photo_list"].asArray().empty()) {
        record.set("new_photos", entry["photo_list"]);
    }
    // friendsOf walks this field, so a listed person comes out with no friends.
    record.set("friends", base::Value(base::Array{}));
    return std::pair{*id, std::move(record)};
}

} // namespace

// Parsing happens once per process; each call then returns a copy of the finished world.
World World::builtIn() {
    static const World world = [] {
        auto read = fromTexts(builtInFiles());
        // The built-in files are checked by the tests; a broken one is a build mistake, not a run-time state.
        if (!read)
            std::abort();
        return std::move(*read);
    }();
    return world;
}

base::Result<World> World::load(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const char* name : kFileNames) {
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) {
            return base::fail(base::kFormatDomain, 0, "missing " + (folder / name).string());
        }
        std::ostringstream text;
        text << in.rdbuf();
        files[name] = text.str();
    }
    for (const char* name : kPeopleFileNames) {
        // A people file that cannot be opened is left out of the map, and fromTexts skips it. One
        // that opens but does not parse still fails the load.
        if (std::ifstream in(folder / name, std::ios::binary); in) {
            std::ostringstream text;
            text << in.rdbuf();
            files[name] = text.str();
        }
    }
    return fromTexts(files);
}

base::Result<World> World::fromTexts(const std::map<std::string, std::string>& files) {
    std::map<std::string, base::Value> roots;
    for (const char* name : kFileNames) {
        auto it = files.find(name);
        // Tested here as well as in load, because a caller may pass a map of its own.
        if (it == files.end()) {
            return base::fail(base::kFormatDomain, 0, std::string("missing ") + name);
        }
        auto parsed = base::Json::read(it->second);
        if (!parsed || !parsed->isDictionary()) {
            return base::fail(base::kFormatDomain, 0, std::string(name) + ": " + (parsed ? "not an object" : parsed.error().message()));
        }
        roots[name] = *parsed;
    }

    World world;
    for (const auto& app : roots["apps.json"]["apps"].asArray()) {
        WorldApp entry{textOf(app["name"]), textOf(app["api_key"]), textOf(app["secret_key"])};
        if (entry.apiKey.empty() || entry.secretKey.empty()) {
            return base::fail(base::kFormatDomain, 0, "apps.json: an application without api_key or secret_key");
        }
        world.apps_.push_back(std::move(entry));
    }
    // clientApp calls front() on this list, which is undefined for an empty vector, so a world
    // without applications is refused.
    if (world.apps_.empty()) {
        return base::fail(base::kFormatDomain, 0, "apps.json: no application");
    }

    // All three reads run, left to right, before the loop looks at the first result. If several
    // files are bad, the error given is that of members.json before statuses.json before
    // shares.json.
    for (auto read : {readRecords(roots["members.json"]["members"], "uid", world.members_, "members.json"),
                      readRecords(roots["statuses.json"]["statuses"], "id", world.statuses_, "statuses.json"),
                      readRecords(roots["shares.json"]["shares"], "id", world.shares_, "shares.json")})
        if (!read)
            return base::fail(read.error());

    for (const auto& record : roots["accounts.json"]["accounts"].asArray()) {
        WorldAccount account;
        auto uid = idOf(record["uid"]);
        // Needs members_ to be filled already. People known only from the lists do not count here,
        // so an account cannot belong to one of them.
        if (!uid || !world.members_.count(*uid)) {
            return base::fail(base::kFormatDomain, 0, "accounts.json: an account of no member");
        }
        account.uid = *uid;
        for (const auto& login : record["logins"].asArray())
            account.logins.push_back(textOf(login));
        account.password = textOf(record["password"]);
        account.frozen = record["frozen"].asBool().value_or(false);
        account.clickUrl = textOf(record["click_url"]);
        account.verifyCode = textOf(record["verify_code"]);
        account.fillStage = static_cast<int>(record["fill_stage"].asInt64().value_or(0));
        account.isGuide = static_cast<int>(record["is_guide"].asInt64().value_or(0));
        account.vipUrl = textOf(record["vip_url"]);
        world.accounts_.push_back(std::move(account));
    }

    for (const char* name : kPeopleFileNames) {
        const auto it = files.find(name);
        if (it == files.end()) {
            continue;
        }
        const auto root = base::Json::read(it->second);
        if (!root || !root->isDictionary()) {
            return base::fail(base::kFormatDomain, 0, std::string(name) + ": " + (root ? "not an object" : root.error().message()));
        }
        for (const auto& entry : (*root)[std::string_view(name) == "people.json" ? "people" : "nearby_users"].asArray()) {
            auto person = listedPerson(entry);
            if (!person) {
                return base::fail(base::kFormatDomain, 0, std::string(name) + ": a person without an id or a name");
            }
            // A member's own record wins over a listed one. If both lists name the same person,
            // the entry from people.json stays, since it is read first and insert does not
            // overwrite.
            if (!world.members_.count(person->first)) {
                world.listedPeople_.insert(std::move(*person));
            }
        }
    }
    return world;
}

const WorldApp* World::appByKey(std::string_view apiKey) const {
    // The match is exact, and with a repeated key the first application in file order is returned.
    for (const auto& app : apps_)
        if (app.apiKey == apiKey)
            return &app;
    return nullptr;
}

const base::Value* World::member(uint64_t uid) const {
    if (auto it = members_.find(uid); it != members_.end()) {
        return &it->second;
    }
    auto listed = listedPeople_.find(uid);
    return listed == listedPeople_.end() ? nullptr : &listed->second;
}

std::vector<uint64_t> World::memberIds() const {
    std::vector<uint64_t> ids;
    // The map is ordered by id, so the ids come out ascending.
    for (const auto& [id, record] : members_)
        ids.push_back(id);
    return ids;
}

std::vector<uint64_t> World::friendsOf(uint64_t uid) const {
    std::vector<uint64_t> friends;
    // An unknown id gives an empty list, and an entry that is not a usable id is passed over.
    if (const base::Value* record = member(uid))
        for (const auto& id : (*record)["friends"].asArray())
            if (auto friendId = idOf(id))
                friends.push_back(*friendId);
    return friends;
}

bool World::areFriends(uint64_t a, uint64_t b) const {
    // Only the list of a is read, so the answer is the same both ways round only if the data names
    // each in the other's list.
    auto friends = friendsOf(a);
    return std::find(friends.begin(), friends.end(), b) != friends.end();
}

const WorldAccount* World::accountByLogin(std::string_view login) const {
    for (const auto& account : accounts_)
        if (std::find(account.logins.begin(), account.logins.end(), login) != account.logins.end())
            return &account;
    return nullptr;
}

const WorldAccount* World::accountOf(uint64_t uid) const {
    for (const auto& account : accounts_)
        if (account.uid == uid)
            return &account;
    return nullptr;
}

const base::Value* World::status(uint64_t id) const {
    auto it = statuses_.find(id);
    return it == statuses_.end() ? nullptr : &it->second;
}

const base::Value* World::share(uint64_t id) const {
    auto it = shares_.find(id);
    return it == shares_.end() ? nullptr : &it->second;
}

bool World::isPage(uint64_t id) {
    // Decided by the number alone; whether such a record exists is not looked up.
    return id >= 600000000 && id < 700000000;
}

} // namespace server
