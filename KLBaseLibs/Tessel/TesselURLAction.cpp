/*
 * Splits a page address into parts, matches its path against the URL map, rebuilds the address and
 * makes the screen for it. setUrlString() feeds the path and query setters; setPathString() stores
 * the map's match, which controller() later uses to pick a maker from the process-wide registry.
 * buildURLString() works from the parts, not from the old text, so changes to the parts reach
 * urlString() only after it runs. controllerByURLString() runs these steps in their order.
 */
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLMap.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/net/HostMatch.h"

#include <algorithm>
#include <map>

namespace {

// Made on the first call, so a class can register itself while static objects are still being set
// up, whichever source file comes first.
std::map<std::string, TesselURLAction::ControllerMaker, std::less<>>& controllerClasses() {
    static base::NoDestructor<std::map<std::string, TesselURLAction::ControllerMaker, std::less<>>> classes;
    static const base::ResetRegistry::Registration reset("TesselURLAction", [] { TesselURLAction::resetForTesting(); });
    return *classes;
}

bool isWebScheme(const std::optional<std::string>& scheme) {
    return TesselURLMap::schemeCouldBeMaped(scheme ? std::optional<std::string_view>(*scheme) : std::nullopt);
}

} // namespace

TesselURLAction::TesselURLAction(std::string_view urlString) {
    setUrlString(urlString);
}

std::shared_ptr<TesselURLAction> TesselURLAction::actionByURLString(std::string_view urlString) {
    return std::make_shared<TesselURLAction>(urlString);
}

std::shared_ptr<ui::ViewController> TesselURLAction::controllerByURLString(std::string_view urlString) {
    const auto action = actionByURLString(urlString);
    // Rebuilding comes before the screen is made, so the maker sees an address that already
    // carries the common query.
    action->buildURLString();
    return action->controller();
}

void TesselURLAction::registerControllerClass(std::string className, ControllerMaker maker) {
    // Registering a name again replaces its earlier maker.
    controllerClasses()[std::move(className)] = std::move(maker);
}

void TesselURLAction::resetForTesting() {
    controllerClasses().clear();
}

void TesselURLAction::setUrlString(std::string_view urlString) {
    sequence_.check();
    urlString_.reset();
    if (urlString.empty()) {
        return;
    }
    urlString_ = std::string(urlString);
    const size_t separator = urlString.find("://");
    scheme_ = std::string(separator == std::string_view::npos ? std::string_view() : urlString.substr(0, separator));
    if (!isWebScheme(scheme_)) {
        return;
    }
    // From here the text is split by its first slash and question mark: "host/a/b?x=1" gives host
    // "host", path "a/b" and query "x=1".
    const std::string_view rest = urlString.substr(separator + 3);
    if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
        // The host must be set before setPathString(), which looks the path up under this host.
        host_ = std::string(rest.substr(0, slash));
        const std::string_view remainder = rest.substr(slash + 1);
        if (remainder.empty()) {
            return;
        }
        const size_t mark = remainder.find('?');
        // Without a question mark, mark is npos and substr() takes the whole remainder as the
        // path.
        setPathString(remainder.substr(0, mark));
        if (mark != std::string_view::npos) {
            setQueryString(remainder.substr(mark + 1));
        }
        return;
    }
    // No slash at all, as in "host?x=1": there is no path, so no match is looked up.
    const size_t mark = rest.find('?');
    host_ = std::string(rest.substr(0, mark));
    if (mark != std::string_view::npos) {
        setQueryString(rest.substr(mark + 1));
    }
}

// The match is made with the scheme and host held at this moment. Changing either one later does
// not match the path again, so set them first.
void TesselURLAction::setPathString(std::optional<std::string_view> path) {
    sequence_.check();
    pathString_ = std::string(path.value_or(""));
    if (isWebScheme(scheme_)) {
        pathParseResult_ = TesselURLMap::mappingResultWithURLHost(host_.value_or(""), *pathString_);
    }
}

void TesselURLAction::setQueryString(std::optional<std::string_view> queryString) {
    sequence_.check();
    queryString_.reset();
    query_.reset();
    // Absent and empty text both leave the two query fields unset, so the text and the dictionary
    // are given or missing together.
    if (queryString && !queryString->empty()) {
        queryString_ = std::string(*queryString);
        query_ = queryDictionaryFromQueryString(queryString);
    }
}

void TesselURLAction::setQuery(std::optional<base::Dictionary> query) {
    sequence_.check();
    queryString_.reset();
    query_.reset();
    if (query && !query->empty()) {
        // The text is made before the dictionary is moved away in the next step.
        queryString_ = queryStringFromQueryDictionary(query);
        query_ = std::move(query);
    }
}

void TesselURLAction::buildURLString() {
    sequence_.check();
    // Without a host or a web scheme the address stays as it was set.
    if (!scheme_ || !host_ || !isWebScheme(scheme_)) {
        return;
    }
    TesselSettings& settings = TesselSettings::shareInstance();
    const base::Dictionary& common = settings.additionalQuery();
    const std::string head = *scheme_ + "://" + *host_ + "/" + pathString_.value_or("");
    // Nothing to append from either side, so the address ends after the path.
    if (!query_ && common.empty()) {
        urlString_ = head;
        return;
    }
    const std::vector<std::string>& hosts = settings.hostArray();
    // The member's ticket rides in the common query: only the product's own hosts get it.
    if (net::hostInDomain(*host_, kProductWebDomain) || net::hostInAnyDomain(*host_, hosts)) {
        if (!query_) {
            query_ = common;
        } else {
            // The common values win over the page's own: {a: 1, sid: x} with a common {sid: y}
            // becomes {a: 1, sid: y}. The result stays in query_, so a second build sets the same
            // keys again instead of repeating them.
            for (const auto& [key, value] : common) {
                query_->set(key, value);
            }
        }
    }
    // A query text such as "&" parses to an empty dictionary, which encodes to nothing; the
    // address then gets no "?".
    const std::optional<std::string> encoded = queryStringFromQueryDictionary(query_);
    urlString_ = encoded ? head + "?" + *encoded : head;
}

std::shared_ptr<ui::ViewController> TesselURLAction::controller() {
    sequence_.check();
    if (!pathParseResult_ || pathParseResult_->empty()) {
        return nullptr;
    }
    const std::string_view name = pathParseResult_->find("controllerName").asString().value_or(kDefaultControllerName);
    const auto& classes = controllerClasses();
    const auto found = classes.find(name);
    if (found == classes.end()) {
        return nullptr;
    }
    // The maker shares ownership of the action, so the action must itself be held by a shared_ptr;
    // shared_from_this() throws otherwise.
    return found->second(shared_from_this());
}

std::optional<std::string>
TesselURLAction::queryStringFromQueryDictionary(const std::optional<base::Dictionary>& query) {
    if (!query || query->empty()) {
        return std::nullopt;
    }
    // The dictionary hands its keys out in literal order.
    std::string text;
    // Each pair starts with "&", and the first one is cut off after the loop: {a: 1, b: 2} gives
    // "&a=1&b=2", then "a=1&b=2". Keys are written as they are; only values are encoded.
    for (const auto& [key, value] : *query) {
        text.append("&").append(key).append("=").append(
            NSStringEx::urlEncode2(NSObjectKNAdditions::description(value)).value_or(""));
    }
    text.erase(0, 1);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<base::Dictionary> TesselURLAction::queryDictionaryFromQueryString(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    base::Dictionary query;
    size_t start = 0;
    // For "a=1&&b" the parts are "a=1", an empty one that is skipped, and "b", which gets an empty
    // value. The last part sets start to size + 1, which ends the loop.
    while (start <= text->size()) {
        const size_t amp = std::min(text->find('&', start), text->size());
        const std::string_view part = text->substr(start, amp - start);
        start = amp + 1;
        if (part.empty()) {
            continue;
        }
        const size_t equals = part.find('=');
        if (equals == std::string_view::npos) {
            query.set(std::string(part), base::Value(""));
            continue;
        }
        // Everything after the first "=" is the value: values may hold "=" themselves.
        const std::string_view raw = part.substr(equals + 1);
        const auto decoded = NSStringEx::urlDecode(raw);
        // A value that fails to decode, or decodes to nothing, is kept in its raw form. Keys are
        // not decoded.
        query.set(std::string(part.substr(0, equals)),
                  base::Value(decoded && !decoded->empty() ? std::string_view(*decoded) : raw));
    }
    return query;
}

TesselURLAction& TesselURLAction::applyParentURLString(std::optional<std::string> text) {
    setParentURLString(std::move(text));
    return *this;
}

// Host and scheme are only stored; in a chain, call both before applyPathString(), which makes the
// match.
TesselURLAction& TesselURLAction::applyHost(std::optional<std::string> host) {
    setHost(std::move(host));
    return *this;
}

TesselURLAction& TesselURLAction::applyScheme(std::optional<std::string> scheme) {
    setScheme(std::move(scheme));
    return *this;
}

TesselURLAction& TesselURLAction::applyPathString(std::optional<std::string_view> path) {
    setPathString(path);
    return *this;
}

TesselURLAction& TesselURLAction::applyQureyString(std::optional<std::string_view> queryString) {
    setQueryString(queryString);
    return *this;
}

TesselURLAction& TesselURLAction::applyQuery(std::optional<base::Dictionary> query) {
    setQuery(std::move(query));
    return *this;
}

TesselURLAction& TesselURLAction::applyAnimated(bool animated) {
    setAnimated(animated);
    return *this;
}

TesselURLAction& TesselURLAction::applySouceRect(gfx::Rect rect) {
    setSourceRect(rect);
    return *this;
}

TesselURLAction& TesselURLAction::applySouceView(std::shared_ptr<ui::View> view) {
    setSourceView(std::move(view));
    return *this;
}

TesselURLAction& TesselURLAction::applyTransition(int transition) {
    setTransition(transition);
    return *this;
}
