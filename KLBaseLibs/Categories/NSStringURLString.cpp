/*
 * Decides whether two addresses name the same page by reducing both to one comparable form and
 * testing those for equality; an absent second address equals nothing.
 */
#include "KLBaseLibs/Categories/NSStringURLString.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/Text.h"

namespace {

std::string comparable(std::string_view url) {
    std::string text = base::text::toLower(url.substr(0, url.find('?')));
    // Each mark is tried once, in this order: "/a/#" loses both and becomes "/a", while "/a//"
    // keeps one slash.
    for (const char trailing : {'#', '&', '?', '/'}) {
        if (!text.empty() && text.back() == trailing) {
            text.pop_back();
        }
    }
    return text;
}

} // namespace

bool NSStringURLString::isEqualToURLString(std::string_view url, std::optional<std::string_view> other) {
    return other && comparable(url) == comparable(*other);
}

std::optional<std::string> NSStringURLString::md5(std::string_view text) {
    return NSStringEx::md5(text);
}
