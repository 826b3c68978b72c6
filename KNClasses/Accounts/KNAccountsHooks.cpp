/*
 * Creates one instance on first use; resetting assigns over it, so references stay valid.
 */
#include "KNClasses/Accounts/KNAccountsHooks.h"

KNAccountsHooks& KNAccountsHooks::shared() {
    static KNAccountsHooks hooks;
    return hooks;
}

void KNAccountsHooks::resetForTesting() {
    shared() = KNAccountsHooks();
}
