/*
 * Passes the shell's telemetry calls on to the crash handler, the action log manager and the usage
 * recorder, checking the calling sequence first. Its own state is just that sequence checker; what
 * has to outlive a call, the pending start-up step, lives in a separate delegate object.
 */
#include "KNClasses/Floors/Settings/KNTelemetryShell.h"

#include "KNClasses/Floors/Settings/KCStatisticParaRequest.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Settings/UncaughtExceptionHandler.h"

#include <utility>

void KNTelemetryShell::install() {
    KSShellTelemetry::install(std::make_shared<KNTelemetryShell>());
    KNStatistician::sharedStatistican()->setUploadsEnabled(true);
}

void KNTelemetryShell::installUncaughtExceptionHandler() {
    sequence_.check();
    UncaughtExceptionHandler::InstallUncaughtExceptionHandler();
}

void KNTelemetryShell::reportFirstRun() {
    sequence_.check();
    const auto manager = KNActionLogManager::sharedInstance();
    manager->uploadCrashLog();
    manager->isFirstRun();
}

void KNTelemetryShell::uploadActionLog() {
    sequence_.check();
    KNActionLogManager::sharedInstance()->uploadActionLog();
}

namespace {

// Hands the end of the request to the start-up chain, once; keeps itself alive until then.
class StatisticParaStep final : public StatisticParaDelegate {
public:
    explicit StatisticParaStep(KSStepDone done) : done_(std::move(done)) {}
    void statisticParaRequestFinished() override {
        // Moving self_ into a local breaks the self-reference but keeps the object alive until
        // this method returns. done_ is emptied before it is called, so a second finish does
        // nothing.
        const auto keep = std::move(self_);
        if (auto done = std::exchange(done_, nullptr)) {
            done();
        }
    }
    std::shared_ptr<StatisticParaStep> self_;

private:
    KSStepDone done_;
};

} // namespace

void KNTelemetryShell::sendStatisticParaRequest(KSStepDone done) {
    sequence_.check();
    auto step = std::make_shared<StatisticParaStep>(std::move(done));
    // The step owns itself, so it survives this method however the request holds its delegate; the
    // cycle ends when the request reports its end.
    step->self_ = step;
    const auto request = KCStatisticParaRequest::create();
    request->setDelegate(step);
    request->sendStatisticPraraRequest();
}
