#pragma once
// A presenter that keeps what it was asked to show, for tests and for the headless host.
//
//     auto shown = std::make_shared<KLRecordingAlertPresenter>();
//     KLAlertPresenter::install(shown);
//     ... error.showHUD();
//     EXPECT_EQ(shown->headsUps().back().text, "网络不给力");

#include "KLBaseLibs/KLAlertPresenter.h"

#include <mutex>
#include <vector>

class KLRecordingAlertPresenter final : public KLAlertPresenter {
public:
    void showHeadsUp(const KLHeadsUp& headsUp) override;
    void showAlert(const KLAlert& alert) override;

    std::vector<KLHeadsUp> headsUps() const;
    std::vector<KLAlert> alerts() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<KLHeadsUp> headsUps_;
    std::vector<KLAlert> alerts_;
};
