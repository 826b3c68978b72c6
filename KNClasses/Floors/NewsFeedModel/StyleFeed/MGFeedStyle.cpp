/*
 * Turns one parsed XML document into a style: the root's attributes give the name, colours and
 * base font, and its children give the components, read by MGFeedStyleContainer. Attributes with
 * other names are ignored, and only a missing document or root fails the parse.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyle.h"

base::Result<void> MGFeedStyle::parseStyle(const xmlDoc* document) {
    if (!document) {
        return base::fail(base::kFormatDomain, 0, "style: no document");
    }
    const xmlNode* root = xmlDocGetRootElement(document);
    if (!root) {
        return base::fail(base::kFormatDomain, 0, "style: no root element");
    }
    using Element = MGFeedStyleElement;
    for (const xmlAttr* attribute = root->properties; attribute; attribute = attribute->next) {
        const std::string_view name = Element::xmlName(attribute->name);
        if (name == "name") {
            name_ = Element::attributeValue(attribute);
        } else if (name == "foreground") {
            foreground_ = base::optionalOf(Element::parseColorAttribute(Element::attributeValue(attribute)));
        } else if (name == "background") {
            background_ = base::optionalOf(Element::parseColorAttribute(Element::attributeValue(attribute)));
        } else if (name == "font") {
            baseFont_ = base::optionalOf(Element::parseFontAttribute(Element::attributeValue(attribute)));
        }
    }
    // The null parent marks these as top-level components. They are appended to the list, so parse
    // into a fresh style.
    MGFeedStyleContainer::parseComponents(root->children, styleElements_, nullptr);
    return {};
}
