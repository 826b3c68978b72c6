#pragma once
// Face to face: two members who meet shake their phones together and the shake service pairs the two shakes.
// The screen locates the member, counts the detector's shakes (none while a search, an add or a focus change
// waits, or while the open-location alert is up), sends the shake with the position and polls as the service
// says, each wait set by the reply; a 10 s time-out shows "none found" over the own card and "time-out" over a
// matched one, and polling goes on. A match slides the person's card in with its add button, or for a friend
// special focus, chat and home. Every outcome, including a reply the service does not define, ends the
// overlay or the progress display.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Location/KCLocationManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Places/KNMotionShakeManager.h"
#include "KNClasses/Places/KNMotionShakeViews.h"

#include "platform/base/Timer.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KCShakePostRequest;

class KNMotionShakeViewController : public KNNavigationViewController,
                                    public KNNavigationViewControllerDelegate,
                                    public KNMotionShakeDelegate,
                                    public KNMotionShakeTargetViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNMotionShakeViewController";
    static constexpr double kProfileDelay = 1.0;
    static constexpr double kStatusSeconds = 5.0;
    static constexpr double kPollTimeout = 10.0;
    static constexpr double kCardSlide = 1.0;
    static constexpr double kOverlaySlide = 0.4;
    enum Mode { Intro = 0, OwnCard = 1, MatchedCard = 2 };

    KNMotionShakeViewController();
    ~KNMotionShakeViewController() override;

    void initWithParams(const base::Value&) override {}
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool canBecomeFirstResponder() const override { return false; }
    void motionEnded(ui::EventSubtype motion, const ui::Event& event) override;

    // The location manager's fix (through the screen's listener).
    void KCLocMgrNewLocation(const KCLocationReport& report);
    void didShake(KNMotionShakeManager& manager) override;
    void processAction(int action) override;
    // The location alert's button (through the screen's listener).
    bool commonAlertViewDone(KVAlertView& alert);

    int type() const { return type_; }
    bool canResponseShake() const { return canResponseShake_; }
    bool canLocate() const { return canLocate_; }
    const base::Dictionary& friendData() const { return friendData_; }
    const std::shared_ptr<KNMotionShakePreView>& preView() const { return preView_; }
    const std::shared_ptr<KNMotionShakeProfileView>& profileView() const { return profileView_; }
    const std::shared_ptr<KNMotionShakeTargetView>& targetView() const { return targetView_; }
    const std::shared_ptr<KNMotionShakeLookingView>& lookingView() const { return lookingView_; }
    const std::shared_ptr<KCLocationManager>& locManager() const { return locManager_; }
    KNMotionShakeManager& shakeManager() { return *shakeManager_; }
    bool isPollTimeoutRunning() const { return timeoutTimer_.isValid(); }

private:
    // Hears the location manager and the alert for the screen, which it holds weakly.
    class Listener;
    std::shared_ptr<Listener> listener();
    gfx::Rect contentFrame() const;
    void profileViewAction();
    void changeView(const ui::ViewPtr& from, const ui::ViewPtr& to);
    void getUserCoverRequest();
    void applyCover(const base::Value& reply, int forType);
    void startLocating();
    void acceptShake(bool withSound);
    void startTimeoutTimer();
    void pollTimeoutAction();
    void startMatchRequest();
    void startPollMatchRequest();
    void startAddFriendRequest();
    void startPollAddFriendRequest();
    void after(double milliseconds, void (KNMotionShakeViewController::*call)());
    void enterFriendView();
    void refreshFriendView();
    void startAddFocusRequest();
    void enterChatView();
    void enterProfilePage();
    void showLookingView();
    void hideLookingView();
    void changeLookingViewStatus(int status);
    void startStatusTimer();
    void showOpenLocationAlertView();
    void showLoadingView(std::string text);
    void hideLoadingView();
    void say(std::string_view text);
    int64_t friendId() const;
    // The card on show: the own card in mode 1, the matched one in mode 2.
    std::shared_ptr<KNMotionShakeCardBase> shownCard() const;
    std::shared_ptr<KCShakePostRequest> request();
    void playAlert(uint32_t sound);

    std::shared_ptr<KNMotionShakePreView> preView_;
    std::shared_ptr<KNMotionShakeProfileView> profileView_;
    std::shared_ptr<KNMotionShakeTargetView> targetView_;
    std::shared_ptr<KNMotionShakeLookingView> lookingView_;
    std::shared_ptr<ui::ImageView> backgroundView_;
    int type_ = Intro;
    base::Timer timer_;
    base::Timer timeoutTimer_;
    base::Timer profileTimer_;
    double latitude_ = 0;
    double longitude_ = 0;
    std::shared_ptr<KCLocationManager> locManager_;
    base::Dictionary friendData_;
    bool canResponseShake_ = true;
    bool canLocate_ = false;
    bool hasFix_ = false;
    bool canShowAlertView_ = true;
    bool isDisAppear_ = false;
    std::unique_ptr<KNMotionShakeManager> shakeManager_;
    std::shared_ptr<KVAlertView> alertView_;
    // The shake and the match.
    uint32_t shakeSound_ = 0;
    uint32_t matchSound_ = 0;
    std::shared_ptr<Listener> listener_;
};
