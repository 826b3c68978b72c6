#pragma once
// The shell's notifications interface (KSShellNotifications) as far as the signed-in member's push
// registration goes: the launch and the start-up chain register through KCMainUser. Notices, delivered pushes
// and the chat notice strip keep the interface's defaults. The program installs it once at launch.
//
// Main thread.

#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "platform/base/SequenceChecker.h"

class KNPushRegistrationShell final : public KSShellNotifications {
public:
    static void install();

    void registerPushNotification() override;

private:
    base::SequenceChecker sequence_;
};
