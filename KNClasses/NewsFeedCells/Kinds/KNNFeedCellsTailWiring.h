#pragma once
// Registers the album, activity, download, game, playing-apps and shared check-in cells with the feed cell
// factory under their class names. Called once by the program assembly; tests call it too.

#include <string_view>
#include <vector>

struct KNNFeedCellsTailWiring {
    static void install();
    // The class names install() registers.
    static const std::vector<std::string_view>& cellClassNames();
};
