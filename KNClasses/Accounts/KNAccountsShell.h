#pragma once
// The shell's accounts interface (KSShellAccounts) answered by this library: the registration guide's entry
// points and both single-sign-on forms on the application delegate's root navigation controller. The program
// installs them once at launch (install()).
//
// Main thread.

#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "platform/base/SequenceChecker.h"

class KNAccountsShell final : public KSShellAccounts {
public:
    static void install();

    void continueRegGuide() override;
    void finishRegGuide() override;
    bool isRegGuiding() override;
    void openAuthorize2(const base::Value& query) override;
    void dropSingleSignOnScreens() override;

private:
    base::SequenceChecker sequence_;
};

// The shell's first single-sign-on form (KSShellAppAuthorize): the request's application id decides whether
// the authorise screen opens on the root navigation controller.
class KNAppAuthorizeShell final : public KSShellAppAuthorize {
public:
    std::optional<std::string> singleSignOnAppId(const base::Value& query) override;
    void openAuthorize1(const base::Value& query) override;
};
