/*
 * Answers the shake calls from a small in-memory state: the last shake of each member, the pending
 * friend requests and the friendships made here. Each GET goes through handle, which splits the
 * path, lets answer work out the reply and the kind of call, and then lets a switched-on fault for
 * that kind replace or delay the reply before it is logged and sent. The state is guarded by
 * mutex_, and changed_ wakes both stalled requests and the callers waiting for them. answer, card
 * and takeFault expect the mutex to be held already.
 */
#include "server/ShakeHost.h"

#include "platform/base/Json.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace server {

namespace {

// Empty segments are dropped, so a leading or doubled slash does not shift the positions answer
// relies on: "/matchs/7" gives "matchs" and "7".
std::vector<std::string> shakeSegments(std::string_view path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at) {
            parts.emplace_back(path.substr(at, end - at));
        }
        // Without a further slash, end is the path's size, so this steps past it and ends the
        // loop.
        at = end + 1;
    }
    return parts;
}

std::optional<uint64_t> shakeIdOf(const std::string& text) {
    // Digits only, because strtoull would also take a sign or leading blanks. The largest 64-bit
    // number has 20 digits; a 20-digit text above it comes back as that largest number.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::strtoull(text.c_str(), nullptr, 10);
}

std::optional<double> shakeDegreesOf(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12.5x" leaves end before the terminator, and an empty text
    // leaves it on the terminator, hence the check of its own. "nan" and "inf" parse but are not
    // finite.
    return end && *end == '\0' && !text.empty() && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

double shakeMetresBetween(double lon1, double lat1, double lon2, double lat2) {
    constexpr double kEarth = 6371000;
    const double rad = std::numbers::pi / 180;
    // Flat-map approximation, good enough within a kilometre: a degree of longitude shrinks with
    // the cosine of the mean latitude. 0.01 degrees of latitude is about 1112 m, already too far
    // to pair, while 0.01 degrees of longitude at latitude 60 is about 556 m.
    const double x = (lon2 - lon1) * rad * std::cos((lat1 + lat2) / 2 * rad);
    const double y = (lat2 - lat1) * rad;
    return std::sqrt(x * x + y * y) * kEarth;
}

base::Value shakeRetry(bool again) {
    base::Dictionary reply{{"rt", base::Value(int64_t(1))}};
    if (again) {
        reply.set("retry", base::Value(true));
        reply.set("interval", base::Value(ShakeHost::kIntervalMs));
    }
    return base::Value(std::move(reply));
}

base::Value shakeAccepted() {
    return base::Value(
        base::Dictionary{{"rt", base::Value(int64_t(0))}, {"timeval", base::Value(ShakeHost::kTimevalMs)}});
}

std::string shakeFirstOf(const base::Value& list) {
    // Takes the first entry of a list or a plain string; anything else becomes an empty string.
    return list.isArray() && !list.asArray().empty() ? std::string(list.asArray().front().asString().value_or(""))
                                                     : std::string(list.asString().value_or(""));
}

// The first member of the world, after the demo member, who is neither the demo member's friend nor a page.
uint64_t shakePartnerOf(const World& world) {
    for (const uint64_t uid : world.memberIds()) {
        if (uid != ShakeHost::kDemoMember && !World::isPage(uid) && !world.areFriends(uid, ShakeHost::kDemoMember)) {
            return uid;
        }
    }
    // 0 means no candidate; answer tests for it before it pairs the demo member.
    return 0;
}

} // namespace

// world and log are kept by reference and must outlive the host. The scripted partner is chosen
// once here, so friendships made later do not change it.
ShakeHost::ShakeHost(const World& world, RequestLog& log, Expand expandHosts)
    : world_(world), log_(log), expand_(std::move(expandHosts)), scriptedPartner_(shakePartnerOf(world)) {}

void ShakeHost::install(httplib::Server& server) {
    // The pattern takes every GET, so an unknown path also reaches handle and is logged as
    // "shake/unknown".
    server.Get(".*",
               [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
}

void ShakeHost::failNext(std::string_view kind, ShakeFault fault, int times) {
    std::lock_guard lock(mutex_);
    // One fault per kind: a new call replaces the fault and the count set before.
    faults_[std::string(kind)] = {fault, times};
}

void ShakeHost::failAlways(std::string_view kind, ShakeFault fault) {
    failNext(kind, fault, -1);
}

void ShakeHost::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void ShakeHost::releaseStalled() {
    std::lock_guard lock(mutex_);
    // A counter rather than a flag: each stalled request remembers the value it started with, so a
    // release frees those waiting now and is not saved up for a later one.
    ++releases_;
    changed_.notify_all();
}

bool ShakeHost::waitForStalled(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return stalled_ >= count; });
}

void ShakeHost::setStopping(bool stopping) {
    std::lock_guard lock(mutex_);
    stopping_ = stopping;
    changed_.notify_all();
}

void ShakeHost::setScriptedPartnerEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    scriptedPartnerEnabled_ = enabled;
}

bool ShakeHost::addedFriends(uint64_t a, uint64_t b) const {
    std::lock_guard lock(mutex_);
    // Pairs are stored with the smaller uid first, so the order of the arguments does not matter.
    return friends_.contains({std::min(a, b), std::max(a, b)});
}

std::optional<ShakeFault> ShakeHost::takeFault(const std::string& kind) {
    const auto found = faults_.find(kind);
    if (found == faults_.end()) {
        return std::nullopt;
    }
    const ShakeFault fault = found->second.first;
    // A positive count runs down and the entry goes with its last use: with times 2 the first call
    // leaves 1 and the second erases it. The -1 of failAlways is not touched.
    if (found->second.second > 0 && --found->second.second == 0) {
        faults_.erase(found);
    }
    return fault;
}

base::Value ShakeHost::card(uint64_t uid, uint64_t viewer) const {
    base::Dictionary reply{{"rt", base::Value(int64_t(0))}, {"user_id", base::Value(static_cast<int64_t>(uid))}};
    // A uid the world does not know still gets a card, holding only rt, user_id and isfriend.
    if (const base::Value* member = world_.member(uid)) {
        const base::Value& network = (*member)["network"];
        reply.set("user_name", base::Value(std::string((*member)["user_name"].asString().value_or(""))));
        reply.set("head_url", base::Value(expand_((*member)["head_url"].asString().value_or(""))));
        reply.set("network", base::Value(shakeFirstOf(network)));
        reply.set("school_info", base::Value(shakeFirstOf(network)));
        reply.set("work_place", base::Value(shakeFirstOf((*member)["work_place"])));
        reply.set("phone_num", base::Value(""));
    }
    const bool friends =
        world_.areFriends(uid, viewer) || friends_.contains({std::min(uid, viewer), std::max(uid, viewer)});
    reply.set("isfriend", base::Value(friends));
    return base::Value(std::move(reply));
}

base::Value ShakeHost::answer(const std::vector<std::string>& parts, std::string& kind) {
    const auto now = std::chrono::steady_clock::now();
    if (parts.size() == 7 && parts[0] == "shake" && parts[4] == "poi") {
        kind = "shake";
        const auto uid = shakeIdOf(parts[2]);
        const auto longitude = shakeDegreesOf(parts[5]);
        const auto latitude = shakeDegreesOf(parts[6]);
        if (parts[1].empty() || !uid || !world_.member(*uid) || !longitude || !latitude) {
            return shakeRetry(false);
        }
        Shake shake{*uid, *longitude, *latitude, now, std::nullopt, 0};
        // The first fitting shake in uid order wins, not the nearest. Both sides are marked, so
        // either member's next poll finds the other, and a shake that already has a partner is
        // passed over.
        for (auto& [other, held] : shakes_) {
            if (other != *uid && !held.partner && now - held.at <= kWindow &&
                shakeMetresBetween(held.longitude, held.latitude, *longitude, *latitude) <= kMaxMeters) {
                held.partner = *uid;
                shake.partner = other;
                break;
            }
        }
        // Replaces the member's earlier shake, which also resets its partner and its poll count.
        shakes_[*uid] = shake;
        return shakeAccepted();
    }
    if (parts.size() == 2 && parts[0] == "matchs") {
        kind = "matchs";
        const auto uid = shakeIdOf(parts[1]);
        const auto held = uid ? shakes_.find(*uid) : shakes_.end();
        if (held == shakes_.end()) {
            return shakeRetry(false);
        }
        Shake& shake = held->second;
        ++shake.polls;
        // With kPartnerPolls at 2, polls 1 and 2 of a lone demo shake find nobody and the third (3
        // > 2) meets the scripted partner.
        if (!shake.partner && *uid == kDemoMember && scriptedPartnerEnabled_ && scriptedPartner_ &&
            shake.polls > kPartnerPolls) {
            shake.partner = scriptedPartner_;
        }
        if (shake.partner) {
            return card(*shake.partner, *uid);
        }
        // "retry" is sent only while the shake can still be paired; a partner already found is
        // returned above even after the window.
        return shakeRetry(now - shake.at <= kWindow);
    }
    if (parts.size() == 4 && parts[0] == "friends" && (parts[1] == "add" || parts[1] == "result")) {
        kind = "friends/" + parts[1];
        const auto uid = shakeIdOf(parts[2]);
        const auto other = shakeIdOf(parts[3]);
        const auto held = uid ? shakes_.find(*uid) : shakes_.end();
        // Only the partner of the member's current shake can be added. An empty partner compares
        // unequal to any uid, so an unpaired shake is turned away too.
        if (!other || held == shakes_.end() || held->second.partner != *other) {
            return shakeRetry(false);
        }
        const std::pair pair{*uid, *other};
        if (parts[1] == "add") {
            // Adding again starts the count over.
            addPolls_[pair] = 0;
            return shakeAccepted();
        }
        const auto polls = addPolls_.find(pair);
        if (polls == addPolls_.end()) {
            return shakeRetry(false);
        }
        // The partner takes a poll to accept.
        if (++polls->second < 2) {
            // The first result poll raises the count to 1 and is told to retry; the second reaches
            // 2 and makes the friendship.
            return shakeRetry(true);
        }
        friends_.insert({std::min(*uid, *other), std::max(*uid, *other)});
        return card(*other, *uid);
    }
    kind = "unknown";
    return shakeRetry(false);
}

void ShakeHost::handle(const httplib::Request& request, httplib::Response& response) {
    ReceivedRequest received;
    received.endpoint = Endpoint::Shake;
    received.httpMethod = request.method;
    received.target = request.target;
    received.path = request.path;
    std::string kind;
    base::Value reply;
    std::optional<ShakeFault> fault;
    {
        std::unique_lock lock(mutex_);
        // answer runs before the fault is looked up because it sets kind. Its effects therefore
        // stand even when a fault replaces the reply: a shake answered with NoPartner is still
        // stored and can be paired.
        reply = answer(shakeSegments(request.path), kind);
        fault = takeFault(kind);
        if (fault == ShakeFault::Stall) {
            ++stalled_;
            changed_.notify_all();
            const uint64_t releases = releases_;
            // Waiting gives up the mutex, so other requests go on and releaseStalled and
            // setStopping can get in. The reply worked out before the stall is sent afterwards.
            changed_.wait(lock, [&] { return stopping_ || releases_ != releases; });
            --stalled_;
        }
    }
    received.method = "shake/" + kind;
    std::string body;
    // No fault and a stall that has ended share one branch, which leaves the reply as it is.
    switch (fault.value_or(ShakeFault::Stall)) {
    case ShakeFault::RetryForever:
        reply = shakeRetry(true);
        break;
    case ShakeFault::NoPartner:
        reply = shakeRetry(false);
        break;
    case ShakeFault::Refused:
        reply = base::Value(base::Dictionary{{"rt", base::Value(int64_t(2))}});
        break;
    case ShakeFault::UnknownRt:
        reply = base::Value(base::Dictionary{{"rt", base::Value(int64_t(7))}});
        break;
    case ShakeFault::MissingRt:
        reply = base::Value(base::Dictionary{});
        break;
    case ShakeFault::ErrorCode:
        reply = base::Value(
            base::Dictionary{{"error_code", base::Value(int64_t(20000))}, {"error_msg", base::Value("服务暂不可用")}});
        break;
    case ShakeFault::NonUtf8Body:
        body = "{\"rt\":0,\"user_name\":\"\xff\xfe";
        break;
    case ShakeFault::MacRomanBody:
        // A lone byte that is no UTF-8 makes the whole body readable only byte by byte.
        {
            base::Dictionary padded = reply.asDictionary();
            // An empty "note" is written first to mark the place for the stray byte, which the
            // JSON text gets only after it is written.
            padded.set("note", base::Value(""));
            body = base::Json::write(base::Value(std::move(padded)));
        }
        if (const size_t at = body.find("\"note\":\""); at != std::string::npos) {
            // The searched text is 8 characters long, so the byte lands between the quotes of the
            // value.
            body.insert(at + 8, "\xa0");
        }
        break;
    case ShakeFault::Stall:
        break;
    }
    // Only the two body faults have filled the text by now; the others changed reply, which is
    // written here.
    if (body.empty()) {
        body = base::Json::write(reply);
    }
    received.fault = std::nullopt;
    // The status is 200 for faults as well: what goes wrong shows in the body alone.
    received.status = 200;
    received.reply = body;
    log_.append(std::move(received));
    response.set_content(body, "application/json; charset=utf-8");
}

} // namespace server
