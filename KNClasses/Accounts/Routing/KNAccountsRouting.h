#pragma once
// Wires the accounts screens into the shell's top: registers their screen classes with the screen registry
// (so the guide's step names open them), installs the shell's navigation behind them (KNAccountsNavigation),
// gives the application delegate the guide's entry points and the second sign-on form (KNAccountsShell), and
// starts reading the pinyin table, and installs the photo upload manager for the send queue, and the action log's
// telemetry and the push registration for the shell.
// The program calls install() once at launch, before the named screens are bound (KNMainShell::install).
//
// A library of its own because it needs the registry, which sits above the accounts screens.
//
// Main thread.

struct KNAccountsRouting {
    static constexpr const char* kLoginScreen = "login";
    static constexpr const char* kLoginGuideScreen = "loginGuide";
    static constexpr const char* kWebScreen = "KNWebViewController";

    static void registerScreenClasses();
    static void install();
};
