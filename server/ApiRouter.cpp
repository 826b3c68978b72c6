/*
 * Keeps one table from normalised method name to route. Registration and lookup pass names through
 * the same FaultSwitch normalisation, so spellings that normalise alike share an entry. add() and
 * addPublishing() refuse a name already present, while replace() overwrites it.
 */
#include "server/ApiRouter.h"

#include "server/FaultSwitch.h"

#include <charconv>
#include <stdexcept>

namespace server {

std::optional<uint64_t> ApiCall::id(std::string_view key) const {
    auto text = params.get(key);
    if (!text || text->empty())
        return std::nullopt;
    uint64_t value = 0;
    // from_chars accepts no leading blank or sign here, and the end check refuses trailing text:
    // "42" gives 42, while "42x", "-1" and a number past 64 bits give nothing.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

void ApiRouter::insertNew(std::string_view method, Route route) {
    auto [it, inserted] = routes_.try_emplace(FaultSwitch::normalisedMethod(method), std::move(route));
    if (!inserted)
        throw std::logic_error("stand-in method registered twice: " + it->first);
}

void ApiRouter::add(std::string_view method, Access access, Handler handler) {
    insertNew(method, Route{access, std::move(handler)});
}

void ApiRouter::addPublishing(std::string_view method, Access access, Handler handler, Identity identity) {
    insertNew(method, Route{access, std::move(handler), true, std::move(identity)});
}

void ApiRouter::replace(std::string_view method, Access access, Handler handler) {
    // The route is built afresh, so publishes goes back to false and identity to empty.
    routes_[FaultSwitch::normalisedMethod(method)] = Route{access, std::move(handler)};
}

const ApiRouter::Route* ApiRouter::find(std::string_view method) const {
    // Map nodes do not move, so the returned pointer outlasts later registrations.
    auto it = routes_.find(FaultSwitch::normalisedMethod(method));
    return it == routes_.end() ? nullptr : &it->second;
}

} // namespace server
