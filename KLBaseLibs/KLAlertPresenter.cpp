/*
 * Keeps one process-wide presenter behind a mutex and hands it out as a shared pointer. Installing
 * swaps the pointer, and asking for the current one fills an empty slot with a presenter that
 * writes to the log, so callers need no null check. The lock covers only the slot, not the show
 * calls made on the presenter.
 */
#include "KLBaseLibs/KLAlertPresenter.h"

#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

class LoggingPresenter final : public KLAlertPresenter {
public:
    void showHeadsUp(const KLHeadsUp& headsUp) override {
        base::log(base::LogLevel::Info, "heads-up: " + headsUp.text);
    }
    void showAlert(const KLAlert& alert) override {
        base::log(base::LogLevel::Info, "alert: " + alert.title + (alert.message ? " / " + *alert.message : ""));
    }
};

struct InstalledPresenter {
    std::mutex mutex;
    std::shared_ptr<KLAlertPresenter> presenter;
};

InstalledPresenter& installedPresenter() {
    static base::NoDestructor<InstalledPresenter> instance;
    static const base::ResetRegistry::Registration reset("KLAlertPresenter", [] {
        std::lock_guard lock(instance->mutex);
        instance->presenter = nullptr;
    });
    return *instance;
}

} // namespace

void KLAlertPresenter::install(std::shared_ptr<KLAlertPresenter> presenter) {
    std::lock_guard lock(installedPresenter().mutex);
    installedPresenter().presenter = std::move(presenter);
}

std::shared_ptr<KLAlertPresenter> KLAlertPresenter::current() {
    // The returned copy shares ownership, so a presenter that install replaces lives on until its
    // last holder lets go.
    std::lock_guard lock(installedPresenter().mutex);
    if (!installedPresenter().presenter) {
        installedPresenter().presenter = std::make_shared<LoggingPresenter>();
    }
    return installedPresenter().presenter;
}
