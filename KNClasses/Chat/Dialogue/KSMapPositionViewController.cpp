/*
 * Runs one map screen in two modes, chosen by setCurLocation before the view loads. In Pick mode
 * the first location update starts a one-second timer that centres the map on the member and
 * enables the send button; sendPosition then requests a static map picture for the map's centre
 * and hands its URL and the coordinates to the delegate. In View mode the screen pins the given
 * place, and navito opens a route to it outside the screen. Request replies and timer ticks hold
 * weak pointers, so they do nothing once the screen is gone.
 */
#include "KNClasses/Chat/Dialogue/KSMapPositionViewController.h"

#include "KNClasses/Floors/Location/KCPreLocate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/Categories/PercentEscape.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/device/UrlOpener.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <cstdio>

namespace {

// The map keeps panning while the screen watches the pan.
class KSMapPositionPanListener final : public ui::GestureRecognizerDelegate {
public:
    // Without this the screen's pan recogniser and the map's own would exclude each other.
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }
};

} // namespace

// Each part may be absent: the request exists only after sending, the timer only while the
// position is followed, the map only once the view has loaded.
KSMapPositionViewController::~KSMapPositionViewController() {
    if (request_) {
        request_->cancelRequest();
    }
    if (timer_) {
        timer_->stop();
    }
    if (mapView_) {
        mapView_->setDelegate({});
    }
}

// No place means Pick. loadView and viewDidLoad build the button and views from the mode, so a
// later call would leave them mismatched.
void KSMapPositionViewController::setCurLocation(std::optional<ui::MapCoordinate> place) {
    mode_ = place ? Mode::View : Mode::Pick;
    if (place) {
        deslocation_ = *place;
    }
}

const ui::ButtonPtr& KSMapPositionViewController::actionButton() const {
    return navBar()->rightButton();
}

void KSMapPositionViewController::loadView() {
    KNNavigationViewController::loadView();
    const double height = view()->bounds().height();
    const double width = view()->bounds().width();
    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    const auto& right = bar->rightButton();
    right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    KCResManager::sharedInstance()->setButton(right.get(), "3NavigationBarTitleButton", false);
    if (mode_ == Mode::Pick) {
        right->setTitle(std::string("发送"));
        right->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { sendPosition(); });
        // Stays disabled until the first timer tick after a location update.
        right->setEnabled(false);
    } else {
        right->setTitle(std::string("导航"));
        right->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { navito(); });
    }
    right->sizeToFit();
    // Room around the title inside the button picture.
    right->setFrame({right->frame().origin, {right->frame().width() + 16, right->frame().height()}});
    bar->setNeedsLayout();
    setTitle(std::string(kTitle));

    mapView_ = ui::MapView::create({{0, KNNavigationBar::kBarHeight}, {width, height - KNNavigationBar::kBarHeight}});
    mapView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    mapView_->setDelegate(std::dynamic_pointer_cast<ui::MapViewDelegate>(sharedFromThis()));
    view()->insertSubviewBelow(mapView_, bar);
    if (mode_ == Mode::Pick) {
        mapView_->setRegion({kStartCenter, {5.0, 5.0}}, false);
        // Its lower edge on the map's centre line.
        positionView_ = ui::ImageView::create({{0, 0}, {34, 34}});
        positionView_->setImage(KCResManager::sharedInstance()->imageForKey("mapositionIcon"));
        // With a view 480 high and a bar of 44, say, the map's middle is at 262; a centre at 245
        // puts the 34-high icon between 228 and 262, its foot on the point that will be sent.
        positionView_->setCenter({width / 2, (height + KNNavigationBar::kBarHeight) / 2 - 17});
        positionView_->setHidden(true);
        view()->addSubview(positionView_);
    }
}

void KSMapPositionViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    if (mode_ == Mode::Pick) {
        mapView_->setShowsUserLocation(true);
    } else {
        mapView_->removeAllAnnotations();
        auto pin = std::make_shared<ui::MapAnnotation>();
        pin->coordinate = deslocation_;
        mapView_->addAnnotation(pin);
        setCoordinateSpan(deslocation_);
    }
    panListener_ = std::make_shared<KSMapPositionPanListener>();
    auto pan = ui::PanGestureRecognizer::create([this](ui::PanGestureRecognizer& recognizer) {
        if (recognizer.state() == ui::GestureRecognizerState::Began) {
            panBegan();
        } else if (recognizer.state() == ui::GestureRecognizerState::Ended) {
            // Only marks that the member moved the map; regionDidChangeAnimated places the new
            // annotation.
            bMove_ = true;
        }
    });
    // One finger only, so a pinch isn't taken for a pan; the touches still go on to the map.
    pan->setMaximumNumberOfTouches(1);
    pan->setCancelsTouchesInView(false);
    pan->setDelegate(panListener_);
    mapView_->addGestureRecognizer(pan);
}

void KSMapPositionViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 0) {
        showHud(kNetworkFailure, 1.3);
    }
}

void KSMapPositionViewController::panBegan() {
    if (moveAnnotation_) {
        mapView_->removeAnnotation(moveAnnotation_);
    }
}

void KSMapPositionViewController::setCoordinateSpan(const ui::MapCoordinate& coordinate) {
    // A zero in either coordinate counts as no position, and the region stays as it is.
    if (coordinate.latitude == 0 || coordinate.longitude == 0) {
        return;
    }
    const auto region = ui::MapView::regionMakeWithDistance(coordinate, kSpanMetres, kSpanMetres);
    mapView_->setRegion(mapView_->regionThatFits(region), true);
}

void KSMapPositionViewController::addAnnotationWithTitle(const std::string& title) {
    const double height = view()->bounds().height();
    // This lies 30 points above the icon's centre: in the example from loadView, y 215, which is
    // 13 points over the icon's top at 228. The point belongs to the screen's view, so it is
    // converted to the map view before it becomes a coordinate.
    const gfx::Point inView{view()->bounds().width() / 2, (height + KNNavigationBar::kBarHeight) / 2 - 17 - 30};
    auto annotation = std::make_shared<ui::MapAnnotation>();
    annotation->coordinate = mapView_->convertPointToCoordinate(mapView_->convertPointFrom(inView, view().get()));
    annotation->title = title;
    moveAnnotation_ = annotation;
    mapView_->addAnnotation(annotation);
}

std::optional<ui::MapPinStyle> KSMapPositionViewController::viewForAnnotation(ui::MapView& /*mapView*/,
                                                                              const ui::MapAnnotationPtr& /*a*/) {
    return ui::MapPinStyle{mode_ == Mode::View, true};
}

void KSMapPositionViewController::didAddAnnotationViews(ui::MapView& mapView,
                                                        const std::vector<ui::MapAnnotationPtr>& added) {
    for (const auto& annotation : added) {
        // Selecting the annotation opens its title at once, without a tap.
        mapView.selectAnnotation(annotation, true);
    }
}

void KSMapPositionViewController::regionDidChangeAnimated(ui::MapView& /*mapView*/, bool /*animated*/) {
    // Region changes made by the timer also arrive here; the flag lets only a member's pan add an
    // annotation, and clearing it keeps one pan from adding several.
    if (bMove_ && mode_ == Mode::Pick) {
        addAnnotationWithTitle(std::string(kSendHere));
        bMove_ = false;
    }
}

void KSMapPositionViewController::didUpdateUserLocation(ui::MapView& /*mapView*/, const ui::MapCoordinate& location) {
    curlocation_ = location;
    if (mode_ != Mode::Pick) {
        return;
    }
    // Updates can keep coming, so the timer starts only if none is running and the following
    // hasn't already finished.
    if (!timer_ && tickCount_ != kFollowTicks) {
        showHud(kLocating, 4.0);
        timer_ = std::make_unique<base::Timer>();
        std::weak_ptr<KSMapPositionViewController> weak =
            std::static_pointer_cast<KSMapPositionViewController>(sharedFromThis());
        timer_->start(1.0, true, [weak] {
            if (const auto screen = weak.lock()) {
                screen->tick();
            }
        });
    }
    positionView_->setHidden(false);
}

void KSMapPositionViewController::tick() {
    // If kFollowTicks were 3, ticks one to three would centre the map and the fourth would stop
    // the timer. The count stays at the limit, which keeps didUpdateUserLocation from starting
    // another.
    if (tickCount_ == kFollowTicks) {
        if (timer_) {
            timer_->stop();
            timer_.reset();
        }
        mapView_->setShowsUserLocation(false);
        return;
    }
    ++tickCount_;
    setCoordinateSpan(curlocation_);
    actionButton()->setEnabled(true);
}

void KSMapPositionViewController::sendPosition() {
    const auto& button = actionButton();
    // Prevents a second request while one is under way; both failure paths enable the button
    // again.
    button->setEnabled(false);
    // Taken once, so the coordinates sent belong to the picture requested even if the map moves
    // meanwhile.
    const ui::MapCoordinate center = mapView_->centerCoordinate();
    request_ = KCPreLocate::create();
    request_->setLatitude(center.latitude);
    request_->setLongitude(center.longitude);
    std::weak_ptr<KSMapPositionViewController> weak =
        std::static_pointer_cast<KSMapPositionViewController>(sharedFromThis());
    request_->setOnPreLocateFinished([weak, center](const base::Value& reply) {
        const auto screen = weak.lock();
        if (!screen) {
            return;
        }
        const std::string url(reply.isDictionary() ? reply["static_MapUrl"].asString().value_or("") : "");
        if (url.empty()) {
            // Nothing to send: say so and let the member try again.
            screen->showHud(kNetworkFailure, 1.3);
            screen->actionButton()->setEnabled(true);
            return;
        }
        const auto delegate = screen->delegate_.lock();
        if (const auto navigation = screen->navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
        if (delegate) {
            delegate->sendPosition({url, center});
        }
    });
    request_->setOnPrelocateFailed([weak](const KCError&) {
        if (const auto screen = weak.lock()) {
            screen->showHud(kNetworkFailure, 1.3);
            screen->actionButton()->setEnabled(true);
        }
    });
    request_->sendStaticMapRequest();
}

void KSMapPositionViewController::navito() {
    char query[160];
    // A place at 31.230416, 121.473701 gives "daddr=31.230416,121.473701&saddr=" followed by the
    // words for the current location. With coordinates in range the text stays under 50 bytes.
    std::snprintf(query, sizeof query, "daddr=%.6f,%.6f&saddr=%s", deslocation_.latitude, deslocation_.longitude,
                  "当前位置");
    // The whole address escaped as UTF-8, its own punctuation kept.
    const std::string url = "http://maps.kelvor.com/maps?" + std::string(query);
    // An address that can't be escaped is opened as it stands.
    device::UrlOpener::open(PercentEscape::encode(url, "!#$&'()*+,-./:;=?@_~%").value_or(url));
}

void KSMapPositionViewController::showHud(std::string_view text, double seconds) {
    const auto hud = ui::HUD::showHUDAddedTo(view(), true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(std::string(text));
    // Taken out of the view once hidden, so repeated messages don't pile up.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, seconds);
}
