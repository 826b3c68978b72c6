#pragma once
// Whether a host lies in a domain of a white list: it is the domain itself or ends with "." and the domain,
// compared by whole labels and without regard to case, so "m.kelvor.com" lies in "kelvor.com" and
// "evilkelvor.com" or "kelvor.com.evil.test" do not. The host's port is ignored unless the entry names one;
// a leading dot of the entry and a trailing dot of either are ignored. An address lies only in itself. An
// empty host or entry matches nothing.
//
// Every comparison of a host with a list of the product's hosts goes through here.

#include <string>
#include <string_view>
#include <vector>

namespace net {

bool hostInDomain(std::string_view host, std::string_view domain);
bool hostInAnyDomain(std::string_view host, const std::vector<std::string>& domains);

} // namespace net
