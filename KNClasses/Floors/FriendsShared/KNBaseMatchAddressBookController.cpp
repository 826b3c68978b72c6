/*
 * Runs the address-book match from declaration to result. loadView lays out the bar, the progress
 * view and the declaration; viewDidLoad then creates the upload manager, hooks up buttons that
 * loadView must have made, and either starts the upload or leaves the declaration waiting. The
 * manager's reports come back through syncProgressOfAdressBookManager, which moves the progress
 * view and stores the latest reply. When the progress view finishes its animation,
 * animateEndForSync passes that stored reply to the subclass's showResult.
 */
#include "KNClasses/Floors/FriendsShared/KNBaseMatchAddressBookController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsBackButton.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

#include <system_error>

namespace {

constexpr double kRightButtonFade = 0.2;
constexpr double kDeclareFade = 0.5;

} // namespace

// The manager is handed out by adressBookMgr() and can outlive the screen, so it is left with no
// delegate.
KNBaseMatchAddressBookController::~KNBaseMatchAddressBookController() {
    if (adressBookMgr_) {
        adressBookMgr_->setDelegate({});
    }
}

std::filesystem::path KNBaseMatchAddressBookController::markerFile() {
    return base::FileLocations::sharedInstance().documents() / std::string(kMarkerFile);
}

void KNBaseMatchAddressBookController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    if (const auto& menu = extendViewController()) {
        menu->view()->removeFromSuperview();
    }
    const auto& bar = navBar();
    // The bar's back button leaves through backToSuperView, so the upload is abandoned first.
    KNFriendsScreenParts::ownBackButton(
        *bar, base::bindWeak(this, [](KNBaseMatchAddressBookController& screen) { screen.backAction(); }));
    if (bar->rightButtonEnable()) {
        const auto& skip = bar->rightButton();
        // Wide enough for its title: the bar sizes a button without a frame by its picture.
        skip->setFrame({skip->frame().x(), skip->frame().y(), 45, 44});
        // Both picture states are cleared so that the title stands alone on the stretched
        // background.
        skip->setImage(nullptr);
        skip->setImage(nullptr, ui::ControlStateHighlighted);
        skip->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
        skip->setTitle("跳过", ui::ControlStateNormal);
        skip->titleLabel()->setFont(gfx::Font::systemFont(15));
        skip->setTitleColor(gfx::Color::whiteColor());
        skip->setTitleShadowColor(gfx::Color::blackColor().withAlpha(0.25));
        skip->titleLabel()->setShadowOffset({0, -1});
        // The tap reaches the virtual navBarRightBtnAction, empty here, so a subclass decides what
        // skipping means.
        skip->addTarget(this, ui::ControlEventTouchUpInside,
                        base::bindWeak(this, [](KNBaseMatchAddressBookController& screen, ui::Control&) {
                            screen.navBarRightBtnAction();
                        }));
        bar->setNeedsLayout();
    }
    const gfx::Rect bounds = view()->bounds();
    // The 44 points of the bar are left free: a view of 320 by 460 gives a content area of 320 by
    // 416 starting at y 44.
    const gfx::Rect content{0, 44, bounds.width(), bounds.height() - 44};
    // shared_from_this needs a screen already owned by a shared_ptr. The declaration has the same
    // frame and is added later, so it covers the progress view until searchAction fades it out.
    if (!progressView_) {
        progressView_ = KNSyncProgressView::create(content, true);
        progressView_->setDelegate(std::dynamic_pointer_cast<KNSyncProgressViewDelegate>(shared_from_this()));
    }
    view()->addSubview(progressView_);
    if (!declareView_) {
        declareView_ = KNMatchDeclareView::create(content);
        view()->addSubview(declareView_);
    }
}

void KNBaseMatchAddressBookController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    // kelvorViewDidUnload drops the views but keeps the manager, so a view loaded again works with
    // the same manager and its state.
    if (!adressBookMgr_) {
        adressBookMgr_ = KNAddressBookManager::create();
        adressBookMgr_->setDelegate(std::dynamic_pointer_cast<KNAdressBookMgrDelegate>(shared_from_this()));
    }
    declareView_->bottomView()->searchBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNBaseMatchAddressBookController& screen, ui::Control&) { screen.searchAction(); }));
    progressView_->resyncBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNBaseMatchAddressBookController& screen, ui::Control&) { screen.reSyncAction(); }));
    // With the error code, a check that fails reads as "no marker" instead of throwing.
    std::error_code error;
    const bool marked = std::filesystem::exists(markerFile(), error);
    // The declaration stays up only when the feature alert is due and no marker exists. That visit
    // writes the empty marker, so the next one comes through here and starts at once.
    if (!FeatureIntroManager::sharedInstance().ifShowFeatureIntroWithKey(kFeatureKey) || marked) {
        searchAction();
        return;
    }
    // The first time, the declaration waits for the member.
    (void)base::AtomicFile::write(markerFile(), std::string_view());
}

void KNBaseMatchAddressBookController::kelvorViewDidUnload() {
    progressView_.reset();
    declareView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Only the progress view is reset here; giving up the upload is left to backToSuperView. The view
// may already be gone after an unload.
void KNBaseMatchAddressBookController::viewWillDisappear(bool animated) {
    if (progressView_) {
        progressView_->resetForSyncState(false);
    }
    KNNavigationViewController::viewWillDisappear(animated);
}

// Does not leave the screen itself. The back button and the right swipe both arrive here, so an
// override should call this before it navigates.
void KNBaseMatchAddressBookController::backToSuperView() {
    if (adressBookMgr_) {
        adressBookMgr_->resetPersonCardManager();
    }
}

// Fades the button instead of removing it, so its frame and action remain for the next call.
void KNBaseMatchAddressBookController::setRightBtnActive(bool active) {
    const auto& bar = navBar();
    if (!bar || !bar->rightButtonEnable()) {
        return;
    }
    const std::weak_ptr<ui::View> button = bar->rightButton();
    ui::View::animate(kRightButtonFade, [button, active] {
        if (const auto shown = button.lock()) {
            shown->setAlpha(active ? 1.0 : 0.0);
        }
    });
}

// Runs from the button, from viewDidLoad and again from the access callback. While access is
// undecided the first run returns with the declaration still showing; a grant then repeats the
// whole method, log entry included, and this time passes the check.
void KNBaseMatchAddressBookController::searchAction() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10355");
    if (!KNAddressBookManager::canAccessAdressBook(
            base::bindWeak(this, [](KNBaseMatchAddressBookController& screen) { screen.searchAction(); }))) {
        return;
    }
    // Weak: the views' own animations hold these blocks.
    const std::weak_ptr<ui::View> declare = declareView_;
    const std::weak_ptr<ui::View> progress = progressView_;
    ui::View::animate(
        kDeclareFade,
        [declare, progress] {
            if (const auto shown = declare.lock()) {
                shown->setAlpha(0);
            }
            if (const auto shown = progress.lock()) {
                shown->setAlpha(1);
            }
        },
        [declare](bool) {
            // Full opacity is restored only after the removal, so the declaration does not flash
            // back and is visible if it is added again.
            if (const auto shown = declare.lock()) {
                shown->removeFromSuperview();
                shown->setAlpha(1);
            }
        });
    if (adressBookMgr_) {
        adressBookMgr_->startSendSyncRequest();
    }
    setRightBtnActive(false);
}

void KNBaseMatchAddressBookController::reSyncAction() {
    setRightBtnActive(false);
    // Cleared before the start, so that progress reported during the start is not wiped.
    progressView_->resetForSyncState(false);
    if (adressBookMgr_) {
        adressBookMgr_->startSendSyncRequest();
    }
}

void KNBaseMatchAddressBookController::syncProgressOfAdressBookManager(KNAddressBookManager&, int state, float progress,
                                                                       const std::string& description,
                                                                       const KNAddressBookResult& result) {
    if (!progressView_) {
        return;
    }
    // Neither failure touches the stored reply or the progress value. State 8 resets the view only
    // from the alert's callback, which may run after the view or the screen is gone; state 9
    // resets it at once without an alert.
    if (state == KNAddressBookManager::kStateFailed) {
        KVAlertView::alertViewWith(std::string(kFailedTitle), std::nullopt,
                                   base::bindWeak(this,
                                                  [](KNBaseMatchAddressBookController& screen) {
                                                      if (screen.progressView_) {
                                                          screen.progressView_->resetForSyncState(true);
                                                      }
                                                  }),
                                   nullptr)
            ->show();
        setRightBtnActive(true);
        return;
    }
    if (state == KNAddressBookManager::kStateNoNetwork) {
        progressView_->resetForSyncState(true);
        return;
    }
    progressView_->updateWithProgress(progress, description);
    // A failed result is stored as a null value. The reply has to be kept because
    // animateEndForSync brings none with it.
    resultData_ = result.value_or(base::Value());
}

void KNBaseMatchAddressBookController::animateEndForSync() {
    setepToFriendRecommendCtl(resultData_);
}

// After stopSyncProgress both the result screen and the return of the right button are skipped.
void KNBaseMatchAddressBookController::setepToFriendRecommendCtl(const base::Value& reply) {
    if (cancelProgress_) {
        return;
    }
    showResult(reply);
    setRightBtnActive(true);
}

// Swaps the last entry of a copied stack: [home, find, match] becomes [home, find, result], so
// going back from the result leads to "find". Without a navigation controller or with an empty
// stack nothing happens, as back() needs an element.
void KNBaseMatchAddressBookController::replaceTopWith(std::shared_ptr<ui::ViewController> screen) {
    const auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty()) {
        return;
    }
    auto stack = navigation->viewControllers();
    stack.back() = std::move(screen);
    navigation->setViewControllers(std::move(stack), true);
}
