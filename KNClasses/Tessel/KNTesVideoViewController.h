#pragma once
// The in-app browser for video pages: it may turn to landscape (the bars and the page take the wide screen,
// sharing waits for portrait), and keeps the in-app message pop-ups off while it lives.
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"

#include "platform/base/NotificationCenter.h"

class KNTesVideoViewController : public KNTesWebViewController {
public:
    static constexpr std::string_view kClassName = "KNTesVideoViewController";
    static constexpr std::string_view kMessagePopShowNotification = "kKNNotifyMessagePopShow";

    explicit KNTesVideoViewController(std::shared_ptr<TesselURLAction> action);
    explicit KNTesVideoViewController(std::string_view urlString);
    ~KNTesVideoViewController() override;
    static void registerClass();

    void viewDidLoad() override;
    void backAction();
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation != ui::InterfaceOrientation::PortraitUpsideDown;
    }
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override {
        return ui::InterfaceOrientationMaskPortrait | ui::InterfaceOrientationMaskLandscapeLeft |
               ui::InterfaceOrientationMaskLandscapeRight;
    }
    bool isPortrait() const { return portrait_; }

private:
    void startObserving();

    bool portrait_ = true;
    base::ObserverToken statusBarObservation_;
};
