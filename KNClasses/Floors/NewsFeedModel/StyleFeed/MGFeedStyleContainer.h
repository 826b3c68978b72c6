#pragma once
// A component that holds components ("container" elements, to any depth), in document order. Its children
// point back to it as their parent element.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleElement.h"

#include <memory>
#include <vector>

class MGFeedStyleContainer : public MGFeedStyleElement {
public:
    using Elements = std::vector<std::shared_ptr<MGFeedStyleElement>>;

    // Its own attributes as any component, then one component per child element.
    base::Result<void> parse(const xmlNode* element) override;

    const Elements& styleElements() const { return styleElements_; }
    Elements& styleElements() { return styleElements_; }

    // One component per element among the nodes from `first` on (text and comments are skipped): a
    // "container" element becomes a container, any other a plain component whose own children are ignored.
    static void parseComponents(const xmlNode* first, Elements& into,
                                const std::shared_ptr<MGFeedStyleElement>& parent);

private:
    Elements styleElements_;
};
