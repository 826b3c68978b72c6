#pragma once
// The shell's telemetry interface (KSShellTelemetry) answered by the action log and the usage statistics: the
// crash log's handler, the first-run report of the launch (with the upload of a crash log left by the last run),
// the upload of the action counts when the application resigns active and the start-up step that fetches the
// statistics sampling value. The program installs it once at launch, which also starts the usage uploads.
//
// Main thread.

#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "platform/base/SequenceChecker.h"

class KNTelemetryShell final : public KSShellTelemetry {
public:
    static void install();

    void installUncaughtExceptionHandler() override;
    void reportFirstRun() override;
    void uploadActionLog() override;
    void sendStatisticParaRequest(KSStepDone done) override;

private:
    base::SequenceChecker sequence_;
};
