#pragma once
// The shell's telemetry interface (KSShellTelemetry) answered by the action log: the first-run report of the
// launch and the upload of the action counts when the application resigns active. The crash log and the
// statistics parameters keep the interface's defaults. The program installs it once at launch.
//
// Main thread.

#include "KNClasses/Shell/KSShellWiring.h"

class KNTelemetryShell final : public KSShellTelemetry {
public:
    static void install();

    void reportFirstRun() override;
    void uploadActionLog() override;
};
