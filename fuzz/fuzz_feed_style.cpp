// Arbitrary bytes as a feed style file, and as a feed object for the style-driven feed records. Besides
// crashes, it stops on broken promises: a component of an unknown kind number, a container's component that
// does not point back to it, a top-level component with a parent.
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleFactory.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MNewsFeedItem.h"

#include "platform/base/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

void walk(const MGFeedStyleContainer::Elements& elements, const std::shared_ptr<MGFeedStyleElement>& parent) {
    for (const auto& element : elements) {
        check(element != nullptr);
        check(element->type() >= 0 && element->type() <= 12 && element->type() != 8);
        check(element->parentElement() == parent);
        if (auto container = std::dynamic_pointer_cast<MGFeedStyleContainer>(element)) {
            check(container->type() == MGFeedStyleElement::kContainerType);
            walk(container->styleElements(), container);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto style = MGFeedStyleFactory::sharedInstance()->loadFeedStyleFromData(input)) {
        walk(style->styleElements(), nullptr);
    }
    (void)MGFeedStyleElement::parseColorAttribute(input);
    (void)MGFeedStyleElement::parseFontAttribute(input);
    MGFeedStyleElement::parseMarginAttribute(input);

    const auto json = base::Json::read(input);
    if (json) {
        MNewsFeedItem item(*json);
        check(!json->isDictionary() || item.userName().has_value());
        item.toAttr(*json);
    }
    return 0;
}
