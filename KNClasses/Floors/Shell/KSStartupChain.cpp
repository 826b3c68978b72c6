/*
 * Starts the chain by passing the type to the application context's KCStartup, after a sequence
 * check.
 */
#include "KNClasses/Floors/Shell/KSStartupChain.h"

#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"

void KSStartupChain::startupForType(int type) {
    sequence_.check();
    KSAppContext::shareAppContext()->startup()->startupForType(type);
}
