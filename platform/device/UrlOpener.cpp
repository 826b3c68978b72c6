/*
 * Decides by the scheme alone whether a URL can be opened, records those that can, and passes web
 * links on to the system opener when one is set. Schemes beyond http and https have to be
 * registered before canOpen() or open() accepts them. Both log the request before deciding, so
 * refused URLs show in the log too.
 */
#include "platform/device/UrlOpener.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

namespace device {

namespace {

struct OpenerState {
    std::mutex mutex;
    std::set<std::string> schemes{"http", "https"};
    std::vector<std::string> opened;
    std::function<void(const std::string&)> systemOpener;
    StandInLog log;
};

OpenerState& openerState() {
    static base::NoDestructor<OpenerState> instance;
    static const base::ResetRegistry::Registration reset("device::UrlOpener", [] { UrlOpener::reset(); });
    return *instance;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The scheme of "scheme:rest", lower case; empty when there is none.
std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    // A leading colon would leave an empty scheme, and the check below reads its first character.
    if (colon == std::string::npos || colon == 0) {
        return {};
    }
    const std::string scheme = url.substr(0, colon);
    // A letter first, then letters, digits, "+", "-" or ".": "Tel:5" gives "tel", while "1a:x"
    // gives none.
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                       std::all_of(scheme.begin(), scheme.end(),
                                   [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    return valid ? lower(scheme) : std::string();
}

// Locks the mutex itself, so callers must not hold it.
bool known(OpenerState& s, const std::string& url) {
    const std::string scheme = schemeOf(url);
    std::lock_guard lock(s.mutex);
    return !scheme.empty() && s.schemes.count(scheme) > 0;
}

} // namespace

void UrlOpener::registerScheme(const std::string& scheme) {
    OpenerState& s = openerState();
    std::lock_guard lock(s.mutex);
    // Stored in lower case because schemeOf() answers in lower case; otherwise "MyApp" would never
    // match.
    s.schemes.insert(lower(scheme));
}

bool UrlOpener::canOpen(const std::string& url) {
    OpenerState& s = openerState();
    s.log.append("can " + url);
    return known(s, url);
}

bool UrlOpener::open(const std::string& url) {
    OpenerState& s = openerState();
    s.log.append("open " + url);
    if (!known(s, url)) {
        return false;
    }
    std::function<void(const std::string&)> system;
    {
        std::lock_guard lock(s.mutex);
        // Recorded whether or not a system opener is set, and before it runs.
        s.opened.push_back(url);
        if (isWebLink(url)) {
            system = s.systemOpener;
        }
    }
    if (system) {
        // Called without the lock, so the opener may use this class again. Its outcome does not
        // reach the caller: open() answers true for any known scheme.
        system(url);
    }
    return true;
}

void UrlOpener::setSystemOpener(std::function<void(const std::string& url)> opener) {
    OpenerState& s = openerState();
    std::lock_guard lock(s.mutex);
    s.systemOpener = std::move(opener);
}

bool UrlOpener::isWebLink(const std::string& url) {
    const std::string scheme = schemeOf(url);
    // "mailto" counts as a web link here, yet open() passes it on only once it has been
    // registered.
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::vector<std::string> UrlOpener::opened() {
    OpenerState& s = openerState();
    std::lock_guard lock(s.mutex);
    return s.opened;
}

StandInLog& UrlOpener::log() {
    return openerState().log;
}

void UrlOpener::reset() {
    OpenerState& s = openerState();
    {
        std::lock_guard lock(s.mutex);
        // Drops the schemes registered since the start, so they have to be registered again after
        // a reset.
        s.schemes = {"http", "https"};
        s.opened.clear();
        s.systemOpener = nullptr;
    }
    s.log.clear();
}

} // namespace device
