/*
 * Passes the shell's telemetry calls on to the action log and the crash handler. It keeps no
 * state, and the launch report calls uploadCrashLog before isFirstRun.
 */
#include "KNClasses/Settings/KNTelemetryShell.h"

#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Settings/UncaughtExceptionHandler.h"

void KNTelemetryShell::install() {
    KSShellTelemetry::install(std::make_shared<KNTelemetryShell>());
}

void KNTelemetryShell::installUncaughtExceptionHandler() {
    UncaughtExceptionHandler::InstallUncaughtExceptionHandler();
}

void KNTelemetryShell::reportFirstRun() {
    const auto manager = KNActionLogManager::getInstance();
    manager->uploadCrashLog();
    manager->isFirstRun();
}

void KNTelemetryShell::uploadActionLog() {
    KNActionLogManager::getInstance()->uploadActionLog();
}
