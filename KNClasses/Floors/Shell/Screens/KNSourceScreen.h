#pragma once
// Adopted by a screen that is about one item (a feed item's comments): the notice bar keeps quiet about
// notices of what is on screen already.

#include <optional>
#include <string>

class KNSourceScreen {
public:
    virtual ~KNSourceScreen() = default;
    // The item's source id, when the screen shows one.
    virtual std::optional<std::string> shownSourceId() const = 0;
};
