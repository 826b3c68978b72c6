#pragma once
// Text put into markup, as element text or an attribute value: the characters that could open a tag or an
// entity, or end a quoted value, written as entities. Pages name the apostrophe by number (HTML 4 has no
// &apos;); stanzas use XML's own name, as the client's stanzas do.

#include <string>
#include <string_view>

namespace server {

std::string escapedForHtml(std::string_view text);
std::string escapedForXml(std::string_view text);

} // namespace server
