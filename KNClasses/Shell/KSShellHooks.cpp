/*
 * Builds the hook table on first use; a reset overwrites it in place.
 */
#include "KNClasses/Shell/KSShellHooks.h"

#include "platform/base/NoDestructor.h"

KSShellHooks& KSShellHooks::shared() {
    static base::NoDestructor<KSShellHooks> hooks;
    return *hooks;
}

void KSShellHooks::resetForTesting() {
    shared() = KSShellHooks();
}
