#pragma once
// What the program assembly installs of the conversation screen: the screen under its class name (the route
// "chatDialogueViewController" names it) and how the pickers open it with a message to forward, its message rows, the
// styled-text style sheet and where the styled-text labels find their inline pictures. Installed after the engines'
// other owners, whose set-up it keeps.

struct KNChatDialogueWiring {
    static void install();
    // The message rows of each kind, with the conversation's data source.
    static void registerMessageCells();
};
