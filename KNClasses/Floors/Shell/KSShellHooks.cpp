/*
 * Lists the shell's hook interfaces, in the order of their declarations, as entries that pair each
 * interface's type with its name as text.
 */
#include "KNClasses/Floors/Shell/KSShellHooks.h"

std::vector<KCHookSlotEntry> KSShellHooks::slots() {
    // The type and the text are written separately, so the compiler accepts a mismatch; an
    // interface without a line here is absent from the list. KSShellNotificationsChain needs none,
    // since it derives from KSShellNotifications.
    return {KCHookSlotEntry::of<KSShellScreens>("KSShellScreens"),
            KCHookSlotEntry::of<KSShellSettings>("KSShellSettings"),
            KCHookSlotEntry::of<KSShellAccounts>("KSShellAccounts"),
            KCHookSlotEntry::of<KSShellAppAuthorize>("KSShellAppAuthorize"),
            KCHookSlotEntry::of<KSShellContent>("KSShellContent"),
            KCHookSlotEntry::of<KSShellChat>("KSShellChat"),
            KCHookSlotEntry::of<KSShellNotifications>("KSShellNotifications"),
            KCHookSlotEntry::of<KSShellContacts>("KSShellContacts"),
            KCHookSlotEntry::of<KSShellTelemetry>("KSShellTelemetry"),
            KCHookSlotEntry::of<KSShellSplash>("KSShellSplash"),
            KCHookSlotEntry::of<KSShellPages>("KSShellPages"),
            KCHookSlotEntry::of<KSShellProfiles>("KSShellProfiles"),
            KCHookSlotEntry::of<KSShellEngines>("KSShellEngines")};
}
