#pragma once
// What the program assembly installs for the settings: the member's settings and the first-run pages behind the
// shell, the settings screen by its class name, and the settings' steps after a sign-in.
//
// Main thread, before the application launches; again after a test reset what it installed.

struct SettingsModule {
    static void install();
};
