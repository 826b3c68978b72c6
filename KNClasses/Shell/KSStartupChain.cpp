/*
 * Passes the start-up type unchanged to the application context's own start-up object.
 */
#include "KNClasses/Shell/KSStartupChain.h"

#include "KNClasses/Shell/KCStartup.h"
#include "KNClasses/Shell/KSAppContext.h"

void KSStartupChain::startupForType(int type) {
    KSAppContext::shareAppContext()->startup()->startupForType(type);
}
