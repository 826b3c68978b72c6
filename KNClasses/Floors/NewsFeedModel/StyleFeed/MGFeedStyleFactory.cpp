/*
 * Takes a style from file to object: the file is read whole into memory, parsed by libxml2 and
 * passed to MGFeedStyle::parseStyle. A failure at any of these steps comes back as a null pointer,
 * so callers have one thing to check.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleFactory.h"

#include "platform/base/SharedInstance.h"
#include "platform/base/XmlDocument.h"

#include <libxml/parser.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {} // namespace

std::shared_ptr<MGFeedStyleFactory> MGFeedStyleFactory::sharedInstance() {
    return base::SharedInstance<MGFeedStyleFactory>::get([] { return std::make_shared<MGFeedStyleFactory>(); });
}

std::shared_ptr<MGFeedStyle> MGFeedStyleFactory::loadFeedStyleFromFile(const std::filesystem::path& path) const {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return nullptr;
    }
    return loadFeedStyleFromData(contents);
}

std::shared_ptr<MGFeedStyle> MGFeedStyleFactory::loadFeedStyleFromData(std::string_view xml) const {
    static std::once_flag initialised;
    // The parser's set-up runs once, before the first parse, even when several threads load
    // styles.
    std::call_once(initialised, [] { xmlInitParser(); });
    // xmlReadMemory takes the length as an int, so longer input is refused before the cast could
    // change its size.
    if (xml.size() > static_cast<size_t>(INT_MAX)) {
        return nullptr;
    }
    const base::XmlDocument document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document || !xmlDocGetRootElement(document.get())) {
        return nullptr;
    }
    auto style = std::make_shared<MGFeedStyle>();
    return style->parseStyle(document.get()) ? style : nullptr;
}
