/*
 * Reads one XML element into a component: parse takes the kind from the element's name, then hands
 * each known attribute to the parser for its value. Colours, fonts and margins are found by
 * regular expressions that are not anchored, so text around a match is ignored. A value that does
 * not match affects just its own property and does not fail the element.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleElement.h"

#include "platform/base/Regex.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

// The leading ASCII digits of a run as an integer, saturating; 0 for none.
int32_t leadingInteger(std::string_view digits) {
    int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            break;
        }
        // value is at most INT32_MAX before this step, so the product fits in 64 bits; 2147483648
        // is caught by the check below and comes back as 2147483647.
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) {
            return INT32_MAX;
        }
    }
    return static_cast<int32_t>(value);
}

// A run of digits as a component value; very long runs only need to stay above 1, where colours clamp.
double leadingNumber(std::string_view digits) {
    return static_cast<double>(leadingInteger(digits));
}

// Keeps the low 16 bits as a signed number, so values above 32767 wrap: 70000 becomes 4464.
int16_t low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

// A digit run may be empty and then counts as 0, as in "rgba(1,,0,1)", but a space or a decimal
// point between the brackets stops the match.
const base::Regex& colorPattern() {
    static const base::Regex pattern(R"(rgba\((\d*),(\d*),(\d*),(\d*)\))", base::Regex::CaseInsensitive);
    return pattern;
}

const base::Regex& fontPattern() {
    static const base::Regex pattern(R"((\w*)-(\d*))", base::Regex::CaseInsensitive);
    return pattern;
}

const base::Regex& marginPattern() {
    static const base::Regex pattern(R"((\d*),(\d*),(\d*),(\d*))", base::Regex::CaseInsensitive);
    return pattern;
}

} // namespace

// The view points into the document's own memory, so it must not outlive the document; a null name
// reads as empty.
std::string_view MGFeedStyleElement::xmlName(const xmlChar* name) {
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

std::string MGFeedStyleElement::attributeValue(const xmlAttr* attribute) {
    // The call returns a new buffer that must go back through xmlFree, so the text is copied
    // first. An empty attribute has no child nodes and gives null, read here as an empty text.
    xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

base::Result<gfx::Color> MGFeedStyleElement::parseColorAttribute(std::string_view value) {
    const auto match = colorPattern().findFirst(value);
    if (!match) {
        return base::fail(base::kFormatDomain, 0, "style colour: no rgba(r,g,b,a)");
    }
    return gfx::Color(leadingNumber(match->group(1)), leadingNumber(match->group(2)), leadingNumber(match->group(3)),
                      leadingNumber(match->group(4)));
}

base::Result<gfx::Font> MGFeedStyleElement::parseFontAttribute(std::string_view value) {
    const auto match = fontPattern().findFirst(value);
    if (!match) {
        return base::fail(base::kFormatDomain, 0, "style font: no name-size");
    }
    // "Arial-12" asks for the face Arial at size 12. The name part is made of word characters
    // only, so it cannot hold a space.
    auto font = gfx::Font::fontWithName(match->group(1), leadingInteger(match->group(2)));
    if (!font) {
        return base::fail(base::kFormatDomain, 0, "style font: no face named " + std::string(match->group(1)));
    }
    return std::move(*font);
}

MGFeedStyleElement::Rect MGFeedStyleElement::parseMarginAttribute(std::string_view value) {
    Rect margin;
    if (const auto match = marginPattern().findFirst(value)) {
        // Assigned by name because Rect declares left second while the text gives right second:
        // "1,2,3,4" is top 1, right 2, bottom 3, left 4.
        margin.top = low16(leadingInteger(match->group(1)));
        margin.right = low16(leadingInteger(match->group(2)));
        margin.bottom = low16(leadingInteger(match->group(3)));
        margin.left = low16(leadingInteger(match->group(4)));
    }
    return margin;
}

int MGFeedStyleElement::parseTypeFromElementName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, int>, 11> kinds{{{"header", 0},
                                                                             {"footer", 1},
                                                                             {"textContent", 2},
                                                                             {"location", 3},
                                                                             {"comments", 4},
                                                                             {"author", 5},
                                                                             {"photo", 6},
                                                                             {"photoDescription", 7},
                                                                             {"audio", 9},
                                                                             {"video", 10},
                                                                             {"container", kContainerType}}};
    for (const auto& [kindName, type] : kinds) {
        if (kindName == name) {
            return type;
        }
    }
    // Number 8 belongs to no name. A name in other letter case also ends here, so "Photo" is 12
    // while "photo" is 6.
    return kUnknownType;
}

bool MGFeedStyleElement::parseFlagAttribute(std::string_view value) {
    // The length is checked first because the loop indexes three characters; it also turns away
    // "yes" with a trailing space.
    if (value.size() != 3) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        const char c = value[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != "yes"[i]) {
            return false;
        }
    }
    return true;
}

base::Result<void> MGFeedStyleElement::parse(const xmlNode* element) {
    if (!element) {
        return base::fail(base::kFormatDomain, 0, "style: no element");
    }
    // An unknown element name is no error: the component gets kUnknownType and its attributes are
    // still read.
    type_ = parseTypeFromElementName(xmlName(element->name));
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        const std::string_view name = xmlName(attribute->name);
        if (name == "foreground") {
            // A failed colour is stored as no colour instead of ending the loop, so the attributes
            // after it still count.
            foreground_ = base::optionalOf(parseColorAttribute(attributeValue(attribute)));
        } else if (name == "background") {
            background_ = base::optionalOf(parseColorAttribute(attributeValue(attribute)));
        } else if (name == "font") {
            font_ = base::optionalOf(parseFontAttribute(attributeValue(attribute)));
        } else if (name == "margin") {
            margin_ = parseMarginAttribute(attributeValue(attribute));
        } else if (name == "likeButton") {
            hasLikeButton_ = parseFlagAttribute(attributeValue(attribute));
        } else if (name == "shareButton") {
            hasShareButton_ = parseFlagAttribute(attributeValue(attribute));
        } else if (name == "commentButton") {
            hasCommentButton_ = parseFlagAttribute(attributeValue(attribute));
        }
    }
    return {};
}
