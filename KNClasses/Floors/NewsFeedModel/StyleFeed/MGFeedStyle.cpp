#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyle.h"

bool MGFeedStyle::parseStyle(const xmlDoc* document) {
    if (!document) {
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(document);
    if (!root) {
        return false;
    }
    using Element = MGFeedStyleElement;
    for (const xmlAttr* attribute = root->properties; attribute; attribute = attribute->next) {
        const std::string_view name = Element::xmlName(attribute->name);
        if (name == "name") {
            name_ = Element::attributeValue(attribute);
        } else if (name == "foreground") {
            foreground_ = Element::parseColorAttribute(Element::attributeValue(attribute));
        } else if (name == "background") {
            background_ = Element::parseColorAttribute(Element::attributeValue(attribute));
        } else if (name == "font") {
            baseFont_ = Element::parseFontAttribute(Element::attributeValue(attribute));
        }
    }
    MGFeedStyleContainer::parseComponents(root->children, styleElements_, nullptr);
    return true;
}
