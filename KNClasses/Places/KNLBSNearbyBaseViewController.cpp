/*
 * Drives web pages whose address must carry the member's position before they load. Opening and
 * reloading both put an answer object in the location manager's delegate slot and ask for a
 * position; either answer gives the slot up and ends in loadWithPosition, which edits the URL
 * action's query and loads from the server. Choices in the native bar pass through applyParameters
 * into that same query and then through startLoading, so they survive the next position being
 * written. The bar pointer decides the web view's layout, and the stored mode decides whether a
 * request to show a bar does anything.
 */
#include "KNClasses/Places/KNLBSNearbyBaseViewController.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/HUD.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdio>

namespace {

constexpr double kStatusAndBar = 64;

// The zero lat and lon are placeholders that loadWithPosition overwrites before a load; uid is 0
// when there is no user id.
std::string pageAddress() {
    const int64_t uid = KCMainUser::sharedInstance()->userId().value_or(0);
    return "http://" + TesselSettings::shareInstance().defaultHost().value_or("") +
           std::string(KNLBSNearbyBaseViewController::kPagePath) + "?lat=0&lon=0&uid=" + std::to_string(uid);
}

// Millionths of a degree as the page reads them: a single-precision quotient with six decimals.
std::string degreesText(int64_t micro) {
    // Single precision shows in the last digits: 500000 gives "0.500000", but 39904211 gives
    // "39.904213", because floats near 40 lie about 0.0000038 apart.
    const float degrees = static_cast<float>(micro) / 1000000.0f;
    // Dividing an int64 by a million leaves at most 13 digits before the point, so sign, point,
    // six decimals and terminator bring the text to 22 bytes at most.
    char text[48];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(degrees));
    return text;
}

// The classes a page URL-map entry may name for a nearby page; they all behave as the base.
constexpr std::string_view kNearbyPageClasses[] = {
    "KNLBSNearbyBaseViewController",     "KNLBSNearbyFriendsViewController", "KNLBSNearbyPositionViewController",
    "KNLBSNearbyActivityViewController", "KNLBSNearbyWanttoViewController",  "KNLBSNearbyFriendRecommendViewController",
    "KNLBSNearbyFeedViewController",
};

} // namespace

KNLBSNearbyBaseViewController::KNLBSNearbyBaseViewController() {
    setURLString(pageAddress());
}

KNLBSNearbyBaseViewController::~KNLBSNearbyBaseViewController() {
    delayedStop_.cancel();
    if (const auto manager = KCLBSCacheManager::sharedInstance()) {
        // Clears the slot only while it still holds this page's own object, since another page may
        // have registered in the meantime.
        if (locationAnswers_ && manager->delegate() == locationAnswers_) {
            manager->setDelegate({});
        }
        manager->setKeepLocOpening(false);
    }
}

void KNLBSNearbyBaseViewController::registerClasses() {
    for (const std::string_view name : kNearbyPageClasses) {
        KNControllerFactory::registerClass(KNControllerClass::of<KNLBSNearbyBaseViewController>(std::string(name)));
        // A linked nearby page keeps the link's own query; the position is written into it.
        TesselURLAction::registerControllerClass(std::string(name), [](std::shared_ptr<TesselURLAction> action) {
            auto page = KNBaseViewController::make<KNLBSNearbyBaseViewController>();
            if (action && action->urlString()) {
                page->setURLString(*action->urlString());
            }
            return page;
        });
    }
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNUserNearbyPageController>(std::string(KNUserNearbyPageController::kClassName)));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNPOIBaseViewController>(std::string(KNPOIBaseViewController::kClassName)));
    TesselURLAction::registerControllerClass(
        std::string(KNPOIBaseViewController::kClassName), [](std::shared_ptr<TesselURLAction> action) {
            return KNBaseViewController::make<KNPOIBaseViewController>(std::move(action));
        });
}

void KNLBSNearbyBaseViewController::becomeLocationDelegate() {
    // Built once and reused, because leaveLocationDelegate and the destructor recognise this page
    // by the object's identity. The callbacks hold the page weakly: the page owns the object, so
    // strong references would form a cycle.
    if (!locationAnswers_) {
        const std::weak_ptr<KNLBSNearbyBaseViewController> weak =
            std::dynamic_pointer_cast<KNLBSNearbyBaseViewController>(sharedFromThis());
        locationAnswers_ = std::make_shared<KCLBSCacheAnswers>(
            base::bindWeak(weak, [](KNLBSNearbyBaseViewController& page,
                                    const KCLocationCache& location) { page.preLocateFinished(location); }),
            base::bindWeak(
                weak, [](KNLBSNearbyBaseViewController& page, const KCError& error) { page.preLocateFailed(error); }));
    }
    KCLBSCacheManager::sharedInstance()->setDelegate(locationAnswers_);
}

// Called first by both answers, so the page listens for one answer per request; viewDidLoad and
// startLoading register again before they ask.
void KNLBSNearbyBaseViewController::leaveLocationDelegate() {
    const auto manager = KCLBSCacheManager::sharedInstance();
    if (locationAnswers_ && manager->delegate() == locationAnswers_) {
        manager->setDelegate({});
    }
}

void KNLBSNearbyBaseViewController::loadView() {
    KNTesViewController::loadView();
    if (auto items = extendItemsForCode(kExtendItemsCode); items && !items->empty()) {
        setExtendItems(std::move(*items));
    }
}

// Goes by the bar object, not the mode: a mode other than 1 or 2 is stored as shown but has no bar
// and no height.
double KNLBSNearbyBaseViewController::barHeight() const {
    return topTitleBar_ ? kTopTitleBarHeight : 0;
}

// Top edge and height change by the same amount, so the bottom edge stays put. On a screen 568
// high the web view is 504 high without a bar and 433.988 with one.
void KNLBSNearbyBaseViewController::layoutWebView() {
    const double bar = barHeight();
    webView()->setFrame(
        gfx::Rect(0, KNNavigationBar::kBarHeight + bar, screenWidth(), screenHeight() - kStatusAndBar - bar));
}

void KNLBSNearbyBaseViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    layoutWebView();
    if (isOffline()) {
        setOverlayStatus(KNOverlayView::kStatusError);
        return;
    }
    becomeLocationDelegate();
    KCLBSCacheManager::sharedInstance()->getLocCache();
}

// Only asks for a position; the page load follows from preLocateFinished or preLocateFailed. The
// right button stays disabled until webViewDidFinishLoad.
void KNLBSNearbyBaseViewController::startLoading() {
    gfx::Rect frame = webView()->frame();
    frame.size.height = screenHeight() - kStatusAndBar;
    webView()->setFrame(frame);
    if (const auto& right = navBar()->rightButton()) {
        right->setEnabled(false);
    }
    becomeLocationDelegate();
    KCLBSCacheManager::sharedInstance()->updateLocation(true);
    setIsLoading(true);
}

void KNLBSNearbyBaseViewController::preLocateFinished(const KCLocationCache& location) {
    leaveLocationDelegate();
    // Tests presence, not value, so 0 degrees counts as a position. If either coordinate is
    // missing, the other is dropped too.
    if (location.latitude() && location.longitude()) {
        loadWithPosition(std::pair{degreesText(*location.latitude()), degreesText(*location.longitude())});
    } else {
        loadWithPosition(std::nullopt);
    }
}

// A failed fix still loads the page, with the no-position mark. Cancelling the earlier timer first
// leaves just one pending stopLoading after repeated failures.
void KNLBSNearbyBaseViewController::preLocateFailed(const KCError&) {
    leaveLocationDelegate();
    delayedStop_.cancel();
    const std::weak_ptr<KNLBSNearbyBaseViewController> weak =
        std::dynamic_pointer_cast<KNLBSNearbyBaseViewController>(sharedFromThis());
    delayedStop_ = base::RunLoop::main().performAfterDelay(
        kStopDelay, base::bindWeak(weak, [](KNLBSNearbyBaseViewController& page) { page.stopLoading(); }));
    loadWithPosition(std::nullopt);
}

// Without an action that has a query, the address is loaded as it stands. With user 42 and no
// position, lat=0, lon=0 and uid=0 become 255, 255 and 42.
void KNLBSNearbyBaseViewController::loadWithPosition(std::optional<std::pair<std::string, std::string>> position) {
    const auto& action = urlAction();
    if (action && action->query()) {
        base::Dictionary query = *action->query();
        // No latitude or longitude reaches 255 degrees, so the mark cannot be mistaken for a
        // place.
        query.set("lat", base::Value(position ? position->first : std::string(kNoPosition)));
        query.set("lon", base::Value(position ? position->second : std::string(kNoPosition)));
        if (query.contains("uid")) {
            query.set("uid", base::Value(std::to_string(KCMainUser::sharedInstance()->userId().value_or(0))));
        }
        action->setQuery(std::move(query));
        action->buildURLString();
    }
    loadFromServerShouldBeCached(true);
}

void KNLBSNearbyBaseViewController::webViewDidFinishLoad(web::WebView& page) {
    showTopTitleBar(0, std::nullopt, base::Value(), base::Value(), 0, 0);
    KNTesViewController::webViewDidFinishLoad(page);
    if (const auto& right = navBar()->rightButton()) {
        right->setEnabled(true);
    }
    // Takes away the indicator that applyParameters put on the web view; didFailLoadWithError does
    // the same.
    ui::HUD::hideAllHUDsForView(*webView(), true);
}

void KNLBSNearbyBaseViewController::didFailLoadWithError(web::WebView& page, const net::Error& error) {
    ui::HUD::hideAllHUDsForView(*webView(), true);
    KNTesViewController::didFailLoadWithError(page, error);
}

void KNLBSNearbyBaseViewController::showTopTitleBar(int64_t mode, const std::optional<std::string>& title,
                                                    const base::Value& leftItems, const base::Value& rightItems,
                                                    int64_t leftSelected, int64_t rightSelected) {
    // Returns before looking at title or items, so new contents for the mode on show take effect
    // only after another mode. webViewDidFinishLoad provides that by asking for mode 0.
    if (mode == topTitleBarShow_) {
        return;
    }
    topTitleBarShow_ = mode;
    if (topTitleBar_) {
        topTitleBar_->removeFromSuperview();
    }
    topTitleBarBackground_ = nullptr;
    const gfx::Rect frame(0, KNNavigationBar::kBarHeight, screenWidth(), kTopTitleBarHeight);
    const std::string text = title.value_or("");
    if (mode == 1) {
        auto bar = KNNNearByFilterToolbar::create(frame, text, leftItems, rightItems);
        bar->setSelectedItem(static_cast<int32_t>(leftSelected), static_cast<int32_t>(rightSelected));
        bar->setDelegate(std::dynamic_pointer_cast<KCComboBoxListDelegate>(sharedFromThis()));
        const double listHeight = screenHeight() - kStatusAndBar - kTopTitleBarHeight;
        bar->setMaxHeight(listHeight, listHeight);
        topTitleBar_ = std::move(bar);
    } else if (mode == 2) {
        auto bar = KNNNearBySelectedToolbar::create(frame, text, leftItems);
        bar->changeSelectedButton(static_cast<int32_t>(leftSelected));
        bar->setDelegate(std::dynamic_pointer_cast<KNNNearBySelectedToolbarDelegate>(sharedFromThis()));
        topTitleBar_ = std::move(bar);
    } else {
        topTitleBar_ = nullptr;
    }
    if (topTitleBar_) {
        view()->addSubview(topTitleBar_);
        view()->bringSubviewToFront(topTitleBar_);
    }
    // Must follow the assignment of topTitleBar_, which barHeight reads.
    layoutWebView();
}

void KNLBSNearbyBaseViewController::hideAllComboBox() {
    if (const auto bar = std::dynamic_pointer_cast<KNNNearByFilterToolbar>(topTitleBar_)) {
        bar->hideAllComboBox();
    }
}

// The bar's own frame grows by the list height on opening and shrinks by it on closing, for
// example from 70.012 to 504 with a 433.988 list and back.
void KNLBSNearbyBaseViewController::comboBoxList(KCComboBoxView& box, bool isOpend) {
    if (!topTitleBar_) {
        return;
    }
    gfx::Rect frame = topTitleBar_->frame();
    if (isOpend) {
        // Placed at the bar's height before it grows, which is where the list area begins, so this
        // must precede the change to the frame.
        topTitleBarBackground_ = ui::ImageView::create(gfx::Rect(0, frame.height(), frame.width(), box.maxHeight()));
        topTitleBarBackground_->setBackgroundColor(gfx::Color::white(0.5, kDimAlpha));
        topTitleBarBackground_->setUserInteractionEnabled(true);
        const std::weak_ptr<KNLBSNearbyBaseViewController> weak =
            std::dynamic_pointer_cast<KNLBSNearbyBaseViewController>(sharedFromThis());
        topTitleBarBackground_->addGestureRecognizer(
            ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
                if (const auto page = weak.lock()) {
                    page->hideAllComboBox();
                }
            }));
        frame.size.height += box.maxHeight();
        topTitleBar_->setFrame(frame);
        topTitleBar_->insertSubview(topTitleBarBackground_, 0);
    } else if (topTitleBarBackground_) {
        // Closing shrinks the bar only if a dimming view shows that it was grown; a second close
        // changes nothing.
        topTitleBarBackground_->removeFromSuperview();
        topTitleBarBackground_ = nullptr;
        frame.size.height -= box.maxHeight();
        topTitleBar_->setFrame(frame);
    }
}

void KNLBSNearbyBaseViewController::didSelectComboBoxWithItem(const KCComboBoxItemPtr& item) {
    if (item && item->itemInfo()) {
        applyParameters(item->itemInfo()->find("parameters"), true);
    }
}

void KNLBSNearbyBaseViewController::toolbarClicked(const base::Value& itemInfo) {
    applyParameters(itemInfo.find("parameters"), false);
}

// Merges one choice over the current query and reloads. With type=1 in the query, parameters of
// type=2 and a null sort give type=2 and leave any existing sort alone.
void KNLBSNearbyBaseViewController::applyParameters(const base::Value& parameters, bool filterBar) {
    if (!parameters.isDictionary()) {
        return;
    }
    const auto& action = urlAction();
    if (action) {
        base::Dictionary query = action->query().value_or(base::Dictionary{});
        for (const auto& [key, value] : parameters.asDictionary()) {
            if (!value.isNull()) {
                query.set(key, value);
            }
        }
        action->setQuery(std::move(query));
    }
    if (filterBar && topTitleBar_) {
        const ui::ViewPtr bar = topTitleBar_;
        bar->removeFromSuperview();
        view()->addSubview(bar);
        view()->bringSubviewToFront(bar);
    }
    auto hud = ui::HUD::showHUDAddedTo(webView(), true);
    (void)hud;
    // Comes last, so the position request starts with the choice already in the query.
    startLoading();
}

void KNUserNearbyPageController::viewDidInside() {
    KNLBSNearbyBaseViewController::viewDidInside();
    const auto badge = KNSettingManager::tipNumWithIndexPath(kMenuSection, kMenuRow);
    // A missing or non-numeric count is taken as 0 and leaves the stored date alone; the
    // notification below is posted in either case.
    if (badge && badge->find("tipNumInfoKeyNum").asInt64().value_or(0) > 0) {
        KNSettingManager::setLastNotificationDateForLBS(base::Date::now().timeIntervalSince1970());
    }
    base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                   std::make_shared<const ui::IndexPath>(ui::IndexPath::forRow(
                                                       static_cast<int>(kMenuRow), static_cast<int>(kMenuSection))));
}

void KNPOIBaseViewController::initWithParams(const base::Value& params) {
    setURLString(PlacesRoutes::PlacePage::fromValue(params).url);
}

void KNPOIBaseViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    setShouldBeCached(true);
    loadWithCacheThenServer();
}
