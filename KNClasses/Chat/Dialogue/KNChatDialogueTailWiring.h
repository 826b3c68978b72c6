#pragma once
// What the program assembly installs of the conversation's further message rows (group invitations, shared feed items,
// name cards, locations, messages of several elements, private pictures) and the conversation's own helpers beside the
// screen. Installed after the conversation screen's wiring.

struct KNChatDialogueTailWiring {
    static void install();
    // The further message rows, with the conversation's data source.
    static void registerMessageCells();
};
