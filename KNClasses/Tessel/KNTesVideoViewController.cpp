/*
 * Builds and lays out the video browser, and tells the message pop-ups when such a page comes and
 * goes. Either constructor posts one state and starts watching the status bar; the destructor
 * posts the other state. A turn of the device reaches the layout by two routes, the status bar
 * notice and the framework's own rotation call, and both end in the same method. That method works
 * from the screen size and not from the former frames, so running it twice for one turn gives the
 * same layout.
 */
#include "KNClasses/Tessel/KNTesVideoViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/StatusBar.h"

namespace {

void knVideoPostPopShow(int64_t state) {
    base::NotificationCenter::defaultCenter().post(KNTesVideoViewController::kMessagePopShowNotification,
                                                   std::make_shared<const base::Value>(state));
}

} // namespace

KNTesVideoViewController::KNTesVideoViewController(std::shared_ptr<TesselURLAction> action)
    : KNTesWebViewController(std::move(action)) {
    startObserving();
}

KNTesVideoViewController::KNTesVideoViewController(std::string_view urlString) : KNTesWebViewController(urlString) {
    startObserving();
}

KNTesVideoViewController::~KNTesVideoViewController() {
    // Pairs with the 13 that startObserving posts from either constructor, so a page that is built
    // and destroyed sends one of each.
    knVideoPostPopShow(12);
}

void KNTesVideoViewController::startObserving() {
    knVideoPostPopShow(13);
    // The token is a member: no call reaches a page that is gone.
    statusBarObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationWillChangeStatusBarOrientationNotification, [this](const base::Notification& notice) {
            // A notice that carries no integer under this key is passed over and the layout stays
            // as it was.
            const auto orientation = notice.userInfo()[ui::kApplicationStatusBarOrientationUserInfoKey].asInt64();
            if (orientation) {
                willAnimateRotationToInterfaceOrientation(static_cast<ui::InterfaceOrientation>(*orientation), 0);
            }
        });
}

// Registers one name in two places: the controller factory, which builds from a list of arguments,
// and TesselURLAction, which builds from an action. The dynamic_cast test also accepts subclasses.
void KNTesVideoViewController::registerClass() {
    KNControllerClass screenClass;
    screenClass.name = std::string(kClassName);
    screenClass.isInstance = [](const ui::ViewController& screen) {
        return dynamic_cast<const KNTesVideoViewController*>(&screen) != nullptr;
    };
    screenClass.initialisers.emplace("initWithURLString:", [](const base::Array& arguments) {
        // With no argument, or one that is not a string, the page starts with an empty URL.
        const std::string url(arguments.empty() ? std::string_view() : arguments.front().asString().value_or(""));
        return KNBaseViewController::make<KNTesVideoViewController>(std::string_view(url));
    });
    KNControllerFactory::registerClass(std::move(screenClass));
    TesselURLAction::registerControllerClass(std::string(kClassName), [](std::shared_ptr<TesselURLAction> action) {
        return KNBaseViewController::make<KNTesVideoViewController>(std::move(action));
    });
}

void KNTesVideoViewController::viewDidLoad() {
    KNTesWebViewController::viewDidLoad();
    const auto skin = KCResManager::sharedInstance();
    const auto& back = navBar()->backButton();
    back->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    back->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    const std::weak_ptr<KNTesVideoViewController> weak =
        std::static_pointer_cast<KNTesVideoViewController>(sharedFromThis());
    // The page holds its bar and so this button; a strong pointer here would close a cycle, and
    // the destructor with its closing post would not run.
    back->addTarget(
        this, ui::ControlEventTouchUpInside,
        [weak](ui::Control&) {
            if (const auto self = weak.lock()) {
                self->backAction();
            }
        },
        "video.back");
}

void KNTesVideoViewController::backAction() {
    if (const auto navigation = navigationController()) {
        navigation->dismissModalViewControllerAnimated(true);
    }
}

void KNTesVideoViewController::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                         double duration) {
    (void)duration;
    // An open share editor closes before the page turns.
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->dismissModelViewController(1);
    }
    portrait_ = orientation == ui::InterfaceOrientation::Portrait ||
                orientation == ui::InterfaceOrientation::PortraitUpsideDown;
    // Both sizes are taken as portrait measures, so in landscape the height becomes the distance
    // across and the width limits the page from top to bottom.
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    const double across = portrait_ ? width : height;
    navBar()->setFrame({0, 0, across, 44});
    // The three buttons are set and released together with the bar, so this one check covers them
    // too.
    if (const auto& bar = bottomToolBar()) {
        bar->setFrame({0, portrait_ ? height - 64 : width - 20 - 44, across, 44});
        gobackButton()->setFrame({5, 4.5, 35, 35});
        nextButton()->setFrame({portrait_ ? 142 : (across - 35) / 2, 4.5, 35, 35});
        refreshButton()->setFrame({portrait_ ? 279 : across - 40, 4.5, 35, 35});
    }
    if (webView()) {
        // On a 320 by 480 screen, portrait gives the page 480 - 108 = 372, so it ends at 44 + 372
        // = 416, where the tool bar begins. Landscape gives 320 - 20 - 88 = 212, ending at 256,
        // again the top of the bar.
        webView()->setFrame({0, 44, across, portrait_ ? height - 108 : width - 20 - 88});
        if (backgroundView()) {
            backgroundView()->setFrame(webView()->frame());
        }
    }
    for (const auto& button : navBar()->extendButtons()) {
        button->setEnabled(portrait_);
    }
}
