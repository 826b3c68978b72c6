/*
 * Answers lookups from the recorded changes together with the world's accounts, and turns the
 * whole record into one dictionary and back. toValue and restore take the mutex themselves while
 * the two lookups rely on the caller's lock, so code that already holds the mutex must not call
 * the first two: std::mutex is not recursive. Uids are written as decimal text where they are keys
 * and as signed 64-bit integers where they are values.
 */
#include "server/MemberChanges.h"

namespace server {

bool MemberChanges::isKnownNumber(const World& world, std::string_view number) const {
    return world.accountByLogin(number) || registeredByNumber.count(number);
}

std::optional<std::string> MemberChanges::passwordOf(const World& world, uint64_t uid) const {
    // A recorded password wins over the world's, which stays as it is; nothing comes back only
    // when neither knows the uid.
    if (auto it = passwords.find(uid); it != passwords.end())
        return it->second;
    if (const WorldAccount* account = world.accountOf(uid))
        return account->password;
    return std::nullopt;
}

base::Value MemberChanges::toValue() {
    std::lock_guard lock(mutex);
    base::Dictionary codes;
    for (const auto& [number, code] : sentCodes)
        codes.set(number, code);
    base::Dictionary registered;
    for (const auto& [number, uid] : registeredByNumber)
        registered.set(number, static_cast<int64_t>(uid));
    base::Dictionary changed;
    for (const auto& [uid, password] : passwords)
        changed.set(std::to_string(uid), password);
    base::Dictionary filled;
    for (const auto& [uid, info] : filledInfo)
        filled.set(std::to_string(uid), info);
    base::Array bound;
    for (const uint64_t uid : boundMobiles)
        bound.push_back(base::Value(static_cast<int64_t>(uid)));
    return base::Dictionary{{"sent_codes", std::move(codes)},      {"bound_mobiles", std::move(bound)},
                            {"registered", std::move(registered)}, {"passwords", std::move(changed)},
                            {"filled_info", std::move(filled)},    {"next_uid", static_cast<int64_t>(nextUid)}};
}

// Merges into what is there: saved entries are added or replace those of the same key, and no
// entry is removed first.
void MemberChanges::restore(const base::Value& saved) {
    if (!saved.isDictionary())
        return;
    // strtoull needs a terminated string, hence the copy; text that starts with no number gives
    // uid 0.
    auto uidOf = [](std::string_view text) { return std::strtoull(std::string(text).c_str(), nullptr, 10); };
    std::lock_guard lock(mutex);
    for (const auto& [number, code] : saved["sent_codes"].asDictionary())
        sentCodes[number] = std::string(code.asString().value_or(""));
    for (const auto& [number, uid] : saved["registered"].asDictionary())
        registeredByNumber[number] = static_cast<uint64_t>(uid.asInt64().value_or(0));
    for (const auto& [uid, password] : saved["passwords"].asDictionary())
        passwords[uidOf(uid)] = std::string(password.asString().value_or(""));
    for (const auto& [uid, info] : saved["filled_info"].asDictionary())
        filledInfo[uidOf(uid)] = info;
    for (const auto& uid : saved["bound_mobiles"].asArray())
        boundMobiles.insert(static_cast<uint64_t>(uid.asInt64().value_or(0)));
    // The counter never moves down: at 500, a saved 300 is ignored and a saved 700 is taken.
    if (auto next = saved["next_uid"].asInt64(); next && static_cast<uint64_t>(*next) > nextUid)
        nextUid = static_cast<uint64_t>(*next);
}

} // namespace server
