/*
 * Keeps the signed-in members' sessions in memory, keyed by session key, beside a login count per
 * member. open creates a record, find and touch hand out copies of it, close and clear remove
 * records, and toValue and restore carry both maps to and from a saved value. The maps are read
 * and written under mutex_, so calls may come from several threads. Login counts outlive the
 * sessions that raised them.
 */
#include "server/SessionStore.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace server {

std::string SessionStore::randomHex(size_t bytes) {
    std::vector<unsigned char> random(bytes);
    // RAND_bytes reports success with 1 only; on any other result the whole buffer is filled again
    // from std::random_device, so the caller gets a key either way.
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        std::random_device device;
        for (auto& byte : random)
            byte = static_cast<unsigned char>(device());
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : random) {
        // High half first, two characters a byte: 0xAF becomes "af", and 16 bytes give the 32
        // characters of a secret key.
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

Session SessionStore::open(uint64_t uid) {
    Session session;
    session.uid = uid;
    // The session key names its member, as the network's keys do; the rest is random.
    session.sessionKey = randomHex(12) + "-" + std::to_string(uid);
    session.secretKey = randomHex(16);
    session.ticket = randomHex(16);
    session.webTicket = randomHex(16);
    // The random keys are made before the lock is taken, so other callers wait only for the two
    // map updates.
    std::lock_guard lock(mutex_);
    // A member without an entry starts at 0, so the first login is counted as 1.
    session.loginCount = ++logins_[uid];
    sessions_[session.sessionKey] = session;
    return session;
}

std::optional<Session> SessionStore::find(std::string_view sessionKey) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(sessionKey);
    if (it == sessions_.end())
        return std::nullopt;
    // A copy, so the caller's session stays valid when another thread closes the original.
    return it->second;
}

std::optional<Session> SessionStore::touch(std::string_view sessionKey) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(sessionKey);
    if (it == sessions_.end())
        return std::nullopt;
    // The count belongs to the member, not the session: with two sessions opened as 1 and 2,
    // touching the first makes it 3 while the second record still says 2.
    it->second.loginCount = ++logins_[it->second.uid];
    return it->second;
}

bool SessionStore::close(std::string_view sessionKey) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(sessionKey);
    if (it == sessions_.end())
        return false;
    sessions_.erase(it);
    return true;
}

void SessionStore::clear() {
    std::lock_guard lock(mutex_);
    // logins_ stays, so the next open goes on counting where the member left off.
    sessions_.clear();
}

std::vector<std::string> SessionStore::secretsOf(uint64_t uid) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> all;
    for (const auto& [key, session] : sessions_)
        if (session.uid == uid)
            all.push_back(session.secretKey);
    return all;
}

std::vector<std::string> SessionStore::secrets() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> all;
    for (const auto& [key, session] : sessions_)
        all.push_back(session.secretKey);
    return all;
}

base::Value SessionStore::toValue() const {
    std::lock_guard lock(mutex_);
    base::Array sessions;
    for (const auto& [key, session] : sessions_)
        sessions.push_back(base::Dictionary{{"uid", session.uid},
                                            {"session_key", session.sessionKey},
                                            {"secret_key", session.secretKey},
                                            {"ticket", session.ticket},
                                            {"web_ticket", session.webTicket},
                                            {"login_count", session.loginCount}});
    base::Dictionary logins;
    // Dictionary keys are text, so the uid is written in decimal here and parsed back in restore.
    for (const auto& [uid, count] : logins_)
        logins.set(std::to_string(uid), count);
    return base::Dictionary{{"sessions", std::move(sessions)}, {"logins", std::move(logins)}};
}

void SessionStore::restore(const base::Value& saved) {
    auto text = [](const base::Value& value) { return std::string(value.asString().value_or("")); };
    std::lock_guard lock(mutex_);
    for (const auto& record : saved["sessions"].asArray()) {
        Session session;
        session.uid = static_cast<uint64_t>(record["uid"].asInt64().value_or(0));
        session.sessionKey = text(record["session_key"]);
        session.secretKey = text(record["secret_key"]);
        session.ticket = text(record["ticket"]);
        session.webTicket = text(record["web_ticket"]);
        session.loginCount = static_cast<int>(record["login_count"].asInt64().value_or(0));
        // A record needs a uid, a session key and a secret key to be taken in; tickets may be
        // empty. std::move is only a cast until the assignment runs, so the key is still whole
        // when the map looks it up. A live session with the same key is replaced.
        if (session.uid != 0 && !session.sessionKey.empty() && !session.secretKey.empty())
            sessions_[session.sessionKey] = std::move(session);
    }
    for (const auto& [uid, count] : saved["logins"].asDictionary())
        logins_[std::strtoull(uid.c_str(), nullptr, 10)] = static_cast<int>(count.asInt64().value_or(0));
}

} // namespace server
