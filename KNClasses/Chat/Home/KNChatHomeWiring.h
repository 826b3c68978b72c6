#pragma once
// What the program assembly installs of the chat home: its screen classes by name, and the chat home as the
// root of the talk list (with the session list brought forward and the open conversation's id for the
// shell). The other screen kinds stay with whoever installed them before.

struct KNChatHomeWiring {
    static void install();
};
