#pragma once
// The shell's accounts interface (KSShellAccounts) answered by this library: the registration guide's entry
// points and the second single-sign-on form on the application delegate's root navigation controller. The
// program installs it once at launch (install()).
//
// Main thread.

#include "KNClasses/Shell/KSShellWiring.h"

class KNAccountsShell final : public KSShellAccounts {
public:
    static void install();

    void continueRegGuide() override;
    bool isRegGuiding() override;
    void openAuthorize2(const base::Value& query) override;
    void dropSingleSignOnScreens() override;
};
