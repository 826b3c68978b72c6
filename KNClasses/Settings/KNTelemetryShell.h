#pragma once
// The shell's telemetry interface (KSShellTelemetry) answered by the action log: the crash log's handler, the
// first-run report of the launch (with the upload of a crash log left by the last run) and the upload of the
// action counts when the application resigns active. The statistics parameters keep the interface's default.
// The program installs it once at launch.
//
// Main thread.

#include "KNClasses/Shell/KSShellWiring.h"

class KNTelemetryShell final : public KSShellTelemetry {
public:
    static void install();

    void installUncaughtExceptionHandler() override;
    void reportFirstRun() override;
    void uploadActionLog() override;
};
