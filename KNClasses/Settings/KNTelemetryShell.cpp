#include "KNClasses/Settings/KNTelemetryShell.h"

#include "KNClasses/Settings/KNActionLogManager.h"

void KNTelemetryShell::install() {
    KSShellTelemetry::install(std::make_shared<KNTelemetryShell>());
}

void KNTelemetryShell::reportFirstRun() {
    KNActionLogManager::getInstance()->isFirstRun();
}

void KNTelemetryShell::uploadActionLog() {
    KNActionLogManager::getInstance()->uploadActionLog();
}
