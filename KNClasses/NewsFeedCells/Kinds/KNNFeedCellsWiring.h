#pragma once
// Registers every feed kind cell with the feed cell factory under its class name, so the feed screens make
// and measure each kind's rows with its own cell. Called once by the program assembly; tests call it too.

#include <string_view>
#include <vector>

struct KNNFeedCellsWiring {
    static void install();
    // The class names install() registers.
    static const std::vector<std::string_view>& cellClassNames();
};
