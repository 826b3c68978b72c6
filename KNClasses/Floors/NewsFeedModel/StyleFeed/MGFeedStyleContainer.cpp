/*
 * Builds the component tree by recursion: parseComponents makes an object for each child element,
 * and a container's parse calls parseComponents again for its own children.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleContainer.h"

base::Result<void> MGFeedStyleContainer::parse(const xmlNode* element) {
    auto parsed = MGFeedStyleElement::parse(element);
    if (parsed) {
        // The base parse has already refused a null element, so its children can be read here.
        // shared_from_this needs a shared_ptr to own this container, as the make_shared in
        // parseComponents ensures.
        parseComponents(element->children, styleElements_, shared_from_this());
    }
    return parsed;
}

void MGFeedStyleContainer::parseComponents(const xmlNode* first, Elements& into,
                                           const std::shared_ptr<MGFeedStyleElement>& parent) {
    for (const xmlNode* node = first; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        std::shared_ptr<MGFeedStyleElement> component;
        if (xmlName(node->name) == "container") {
            component = std::make_shared<MGFeedStyleContainer>();
        } else {
            component = std::make_shared<MGFeedStyleElement>();
        }
        component->setParentElement(parent);
        if (component->parse(node)) {
            into.push_back(std::move(component));
        }
    }
}
