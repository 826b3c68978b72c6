/*
 * Passes push registration from the shell's interface on to KCMainUser, after checking the calling
 * sequence.
 */
#include "KNClasses/Accounts/KNPushRegistrationShell.h"

#include "KCCommon/KCMainUser.h"

void KNPushRegistrationShell::install() {
    KSShellNotifications::install(std::make_shared<KNPushRegistrationShell>());
}

void KNPushRegistrationShell::registerPushNotification() {
    sequence_.check();
    KCMainUser::registerPushNotification();
}
