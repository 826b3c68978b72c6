#pragma once
// What the program assembly installs of the conversation screen: the styled-text style sheet at launch.
// Installed after the engines' other owners, whose set-up it keeps.

struct KNChatDialogueWiring {
    static void install();
};
