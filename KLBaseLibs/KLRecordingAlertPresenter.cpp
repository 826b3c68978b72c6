/*
 * Appends each request to a list, in order, under one mutex; the getters return copies, so a
 * caller can examine them while further requests arrive, and clear empties both lists in one step.
 */
#include "KLBaseLibs/KLRecordingAlertPresenter.h"

void KLRecordingAlertPresenter::showHeadsUp(const KLHeadsUp& headsUp) {
    std::lock_guard lock(mutex_);
    headsUps_.push_back(headsUp);
}

void KLRecordingAlertPresenter::showAlert(const KLAlert& alert) {
    std::lock_guard lock(mutex_);
    alerts_.push_back(alert);
}

std::vector<KLHeadsUp> KLRecordingAlertPresenter::headsUps() const {
    std::lock_guard lock(mutex_);
    return headsUps_;
}

std::vector<KLAlert> KLRecordingAlertPresenter::alerts() const {
    std::lock_guard lock(mutex_);
    return alerts_;
}

void KLRecordingAlertPresenter::clear() {
    std::lock_guard lock(mutex_);
    headsUps_.clear();
    alerts_.clear();
}
