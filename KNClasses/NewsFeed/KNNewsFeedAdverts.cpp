// The adverts of the all-feeds lists: a top advert as the first row and a bottom advert as the last row, asked
// for with "user/getBar", put in once their pictures have loaded, and every impression, click, close and load
// reported with "ads/record"; and the media advert panel that an advert opens over the list.

#include "KNClasses/NewsFeed/KNNewsFeedAdverts.h"

#include "KNClasses/Floors/NewsFeedModel/KNNFeedLogPost.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/device/Device.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"

#include <algorithm>
#include <cstdio>

namespace {

// Wi-Fi 1, anything else 2.
int64_t feedAdvertAccessType() {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    // The queue's status 2 is reported as 1; any other status, or no queue at all, is reported as
    // 2.
    return queue && queue->reachabilityStatus() == 2 ? 1 : 2;
}

// 2 for the unicom network, 3 for the telecom network, 1 for every other (and no) carrier.
int64_t feedAdvertMobileOperator() {
    const auto carrier = device::Device::carrier();
    if (!carrier || carrier->mobileNetworkCode.empty()) {
        return 1;
    }
    // Parsed as decimal, so "01" and "1" both give 1, and text without digits gives 0. The name
    // has to match as well, since network codes repeat from country to country: code 1 under
    // another carrier's name ends as 1, not 2.
    const long code = std::strtol(carrier->mobileNetworkCode.c_str(), nullptr, 10);
    if (code == 1 && carrier->name == "中国联通") {
        return 2;
    }
    if (code == 3 && carrier->name == "中国电信") {
        return 3;
    }
    return 1;
}

bool feedAdvertIsAdvert(const KNModel::Row& row) {
    // The pointer form of any_cast gives null for a row of another type instead of throwing. The
    // relationship bar is a KNNAdvertFeedItem too, so it counts as an advert here; callers that
    // treat it differently compare dataType().
    const auto* feed = std::any_cast<KNNNewsFeedItemPtr>(&row);
    return feed && std::dynamic_pointer_cast<KNNAdvertFeedItem>(*feed);
}

} // namespace

// The fixed kinds end in 999, 998 or 997, while the bottom advert's slot follows the page: page 7
// ends in 007. Any other type has no slot, and getAdvertWithType then sends nothing.
std::optional<std::string> KNNewsFeedAdverts::advertSlotId(int32_t type, int32_t pageIndex) {
    switch (type) {
    case kTopAdvert:
        return std::string(kAdvertSlotPrefix) + "999";
    case kLaterTopAdvert:
        return std::string(kAdvertSlotPrefix) + "998";
    case 2:
        return std::string(kAdvertSlotPrefix) + "997";
    case kBottomAdvert: {
        // Room for any 32-bit number with its sign and terminator; pages above 999 simply take
        // more digits.
        char page[16];
        std::snprintf(page, sizeof page, "%03d", pageIndex);
        return std::string(kAdvertSlotPrefix) + page;
    }
    default:
        return std::nullopt;
    }
}

void KNNewsFeedAdverts::getAdvertWithType(int32_t type, const std::shared_ptr<KNModelDelegate>& modelDelegate) {
    sequence_.check();
    const auto userId = KCMainUser::sharedInstance()->userId();
    if (!userId) {
        return;
    }
    const auto feeds = screen_.feedModel();
    // The page only matters for the bottom slot; without a feed model it counts as page 1.
    const auto slot = advertSlotId(type, feeds ? feeds->currentPageIdx() : 1);
    if (!slot) {
        return;
    }
    // The answer does not say which kind was asked for, so advertModelDidFinish and
    // advertModelDidFail read it from here. One model serves both kinds, so the next request
    // overwrites it.
    advertType_ = type;
    // The delegate is attached only when the model is made. The first call therefore has to pass
    // it; the later bottom requests pass null and are answered to that same delegate.
    if (!getAdvertModel_) {
        getAdvertModel_ = KNNGetAdvertModel::create();
        getAdvertModel_->addDelegate(modelDelegate);
    }
    getAdvertModel_->loadWithParams(
        base::Value(base::Dictionary{{"slot_id", *slot},
                                     {"screen_scale", gfx::Screen::scale()},
                                     {"user_id", base::Value(*userId)},
                                     {"ua", "ua"},
                                     {"access_type", base::Value(feedAdvertAccessType())},
                                     {"mobile_operator", base::Value(feedAdvertMobileOperator())}}));
}

void KNNewsFeedAdverts::advertModelDidFinish(const std::shared_ptr<KNNAdvertDataManagerDelegate>& listener) {
    sequence_.check();
    hasGotAdvert_ = true;
    const auto advert = getAdvertModel_ ? getAdvertModel_->advert() : nullptr;
    // Taken before the bottom request below overwrites advertType_. A bottom answer gives false,
    // which ends the chain after two requests.
    const bool top = advertType_ != kBottomAdvert;
    if (advert) {
        // Made once and then kept with its first listener; a different listener on a later call is
        // ignored.
        if (!advertDataManager_) {
            advertDataManager_ = KNNAdvertDataManger::create();
            advertDataManager_->setDelegate(listener);
        }
        advertDataManager_->loadAdvertWithItem(advert, top);
    }
    // A top answer is always followed by the bottom request.
    if (top) {
        getAdvertWithType(kBottomAdvert, nullptr);
    }
}

bool KNNewsFeedAdverts::isAdvertModel(const KNModel& model) const {
    sequence_.check();
    // Compares addresses, so a delegate that serves several models can tell an advert answer from
    // a feed answer.
    return getAdvertModel_ && &model == getAdvertModel_.get();
}

void KNNewsFeedAdverts::advertModelDidFail() {
    sequence_.check();
    // A failed top request still leads to the bottom one, while a failed bottom request ends the
    // chain.
    if (advertType_ != kBottomAdvert) {
        hasGotAdvert_ = true;
        getAdvertWithType(kBottomAdvert, nullptr);
    }
}

void KNNewsFeedAdverts::advertDataLoadFinish(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop) {
    sequence_.check();
    const auto feeds = screen_.feedModel();
    if (!feeds) {
        return;
    }
    if (item) {
        // A newly placed advert has not been seen yet, so its impression may be reported;
        // sendAdveLog sets the mark again when it reports one.
        item->setHasSendShowLog(false);
    }
    auto& rows = feeds->resultAry();
    if (isTop) {
        // The delegate is off while the rows shift and back on before the reload, so that it is
        // not called against a half-changed list.
        screen_.setTableViewDelegate(false);
        // The old top advert goes first, so repeated loads do not pile up: A1, F1, F2 with new
        // advert A2 becomes A2, F1, F2. A null item only removes, leaving F1, F2.
        if (!rows.empty() && feedAdvertIsAdvert(rows.front())) {
            rows.erase(rows.begin());
        }
        if (item) {
            rows.insert(rows.begin(), KNNNewsFeedItemPtr(item));
        }
        screen_.setTableViewDelegate(true);
        screen_.reloadTable();
        advertAnimate();
    } else if (item && item->dataType() != kRelationshipBarType) {
        // An advert already at the end is replaced in the same way: F1, F2, B1 becomes F1, F2, B2.
        // A null item or a relationship bar does not get here and leaves the end of the list
        // alone.
        if (!rows.empty() && feedAdvertIsAdvert(rows.back())) {
            rows.pop_back();
        }
        rows.emplace_back(KNNNewsFeedItemPtr(item));
        screen_.reloadTable();
    }
    // The relationship bar is kept out of the advert log here, and likewise on closing and
    // clicking.
    if (item && item->dataType() != kRelationshipBarType) {
        sendAdveLog(item, kAdvertLogLoaded);
    }
}

// A failed load changes no rows, so an advert already in the list stays, and nothing is reported.
void KNNewsFeedAdverts::advertDataLoadFailed(const std::optional<net::Error>&, bool) {}

void KNNewsFeedAdverts::advertAnimate() {
    sequence_.check();
    const auto table = screen_.tableView();
    if (!table) {
        return;
    }
    gfx::Rect frame = table->frame();
    // Moves the table up and makes it 50 taller, then slides it down to 88 and takes the 50 off
    // again. A height of 300 goes to 350 and back to 300, so repeated runs do not change it. The
    // block reads the frame anew because it has to start from the enlarged height.
    table->setFrame({0, 38, frame.width(), frame.height() + 50});
    // Weak references, so the animation does not keep the views alive and skips any that are gone.
    const std::weak_ptr<ui::TableView> weakTable = table;
    const std::weak_ptr<KNNPublishView> weakBar = screen_.publishView();
    ui::View::animate(0.5, [weakTable, weakBar] {
        if (const auto shown = weakTable.lock()) {
            const gfx::Rect current = shown->frame();
            shown->setFrame({0, 88, current.width(), current.height() - 50});
        }
        if (const auto bar = weakBar.lock()) {
            gfx::Rect barFrame = bar->frame();
            barFrame.origin.y = 44;
            bar->setFrame(barFrame);
        }
    });
}

void KNNewsFeedAdverts::closeAdvertWithId(int64_t advertId) {
    sequence_.check();
    const auto feeds = screen_.feedModel();
    if (!feeds) {
        return;
    }
    screen_.setTableViewDelegate(false);
    auto& rows = feeds->resultAry();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const auto* feed = std::any_cast<KNNNewsFeedItemPtr>(&*it);
        const auto advert = feed ? std::dynamic_pointer_cast<KNNAdvertFeedItem>(*feed) : nullptr;
        // Only the first row with this id is removed. The loop has to stop after the erase, which
        // invalidates the iterator.
        if (advert && advert->advertId() == advertId) {
            if (advert->dataType() != kRelationshipBarType) {
                sendAdveLog(advert, kAdvertLogClose);
            }
            rows.erase(it);
            break;
        }
    }
    screen_.setTableViewDelegate(true);
    screen_.reloadTable();
    // An emptied list shows overlay status 3 in place of a blank table.
    if (rows.empty()) {
        screen_.showOverlayViewWithStatus(3);
    }
}

void KNNewsFeedAdverts::cleanAllAdver() {
    sequence_.check();
    const auto feeds = screen_.feedModel();
    if (!feeds) {
        return;
    }
    screen_.setTableViewDelegate(false);
    auto& rows = feeds->resultAry();
    // Takes out adverts wherever they stand, the relationship bar included, and keeps the feeds in
    // order: A, F1, F2, B becomes F1, F2. Unlike closeAdvertWithId, it reports no close.
    rows.erase(std::remove_if(rows.begin(), rows.end(), feedAdvertIsAdvert), rows.end());
    screen_.setTableViewDelegate(true);
    screen_.reloadTable();
    // The overlay is changed only if one is there with status 1; an emptied list in any other
    // state keeps what it shows.
    if (rows.empty() && screen_.overlayView() && screen_.overlayView()->status() == 1) {
        screen_.showOverlayViewWithStatus(3);
    }
}

void KNNewsFeedAdverts::sendAdveLog(const std::shared_ptr<KNNAdvertFeedItem>& advert, int32_t logType) {
    sequence_.check();
    if (!advert) {
        return;
    }
    // Marked before the post goes out, so the advert counts as reported whether or not the post
    // succeeds.
    if (logType == kAdvertLogShown) {
        advert->setHasSendShowLog(true);
    }
    base::Dictionary params{{"action_type", base::Value(int64_t{logType})},
                            {"access_type", base::Value(feedAdvertAccessType())},
                            {"mobile_operator", base::Value(feedAdvertMobileOperator())},
                            {"ua", "ua"}};
    // Empty texts, a zero id and a missing time are left out of the report instead of being sent
    // as blank values.
    if (!advert->slotId().empty()) {
        params.set("slot_id", advert->slotId());
    }
    if (advert->advertId() != 0) {
        params.set("ads_id", base::Value(advert->advertId()));
    }
    if (!advert->requestId().empty()) {
        params.set("ads_request_id", advert->requestId());
    }
    if (const auto& time = advert->time()) {
        params.set("ads_delivered_time", base::Value(time->timeNum()));
    }
    std::make_shared<KNNAidPost>()->requestWithParams(base::Value(std::move(params)));
}

// --- Codes 19 and 20: an advert and the relationship bar

void KNNewsFeedAdverts::advertAction(const KNNFeedItemPtr& item) {
    sequence_.check();
    const auto advert = std::dynamic_pointer_cast<KNNAdvertFeedItem>(item);
    if (!advert) {
        return;
    }
    // Joined without a separator, so with a host set the click URL has to bring its own leading
    // slash. With no default host the click URL directly follows the scheme.
    const std::string address =
        "http://" + TesselSettings::shareInstance().defaultHost().value_or("") + advert->clickUrl();
    // Type 0 stays in the app: flag 0 opens a web screen, any other flag opens the panel and
    // doubles as its size type. Type 1 hands the address to the system. Any other type opens
    // nothing, yet the click is still reported below.
    if (advert->clickUrlType() == 0) {
        KNNewsFeedNativeViewController::stopVoicePlayback();
        if (advert->flag() == 0) {
            screen_.openWebViewWithUrl(address);
        } else {
            openMediaWebView(address, advert->flag());
        }
    } else if (advert->clickUrlType() == 1) {
        ui::Application::sharedInstance().openURL(address);
        KNNewsFeedNativeViewController::stopVoicePlayback();
    }
    if (advert->dataType() != kRelationshipBarType) {
        sendAdveLog(advert, kAdvertLogClick);
    }
}

void KNNewsFeedAdverts::relationshipBarAction(const KNNFeedItemPtr& item) {
    sequence_.check();
    const auto advert = std::dynamic_pointer_cast<KNNAdvertFeedItem>(item);
    if (!advert) {
        return;
    }
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "relationBar",
        base::Array{KNPageIdentity::pageIDWithSource(KNNewsFeedNativeViewController::kClassName), std::to_string(advert->advertId()), "0", "0"},
        std::nullopt, false);
    KNNewsFeedNativeViewController::stopVoicePlayback();
    // The bar is removed before its link is examined, so one tap uses it up even if nothing can be
    // opened.
    closeRelationShipViewBar();
    // The row holding this item has just been erased, but the local advert pointer still owns the
    // item, so its link can be read.
    const std::string& link = advert->clickUrl();
    // Both links open a screen of the app with a "type" parameter: 2 with the school route for
    // filling in details, 1 with the group route for joining.
    if (link == kFreshmanFillInfoLink || link == kFreshmanJoinGroupLink) {
        const std::string route(link == kFreshmanFillInfoLink ? kFreshmanSchoolRoute : kFreshmanGroupRoute);
        const auto screen =
            KNControllerFactory::createControllerWithInfo(KNControllerInitInfo::controllerInitInfoWithClassURL(
                route, std::string(KNControllerInitInfo::kInitWithParams),
                base::Array{base::Value(
                    base::Dictionary{{"type", base::Value(int64_t{link == kFreshmanFillInfoLink ? 2 : 1})}})},
                KNControllerInitInfo::kModeNew));
        // If the factory gives no controller, nothing is presented, and the return below keeps the
        // link from reaching the web view.
        if (screen) {
            auto wrapper = KNNavigationController::createWithCustomRoot(screen);
            wrapper->setPanGestureType(1);
            KNNewsFeedNativeViewController::presentOnRoot(wrapper, true);
        }
        return;
    }
    if (link == kMatchAddressBookLink) {
        if (const KNControllerClass* match = KNControllerFactory::classNamed(kMatchAddressBookClass)) {
            // The class, its make function and the navigation controller may each be missing; the
            // tap then ends here without a screen.
            if (const auto navigation = screen_.navigationController(); navigation && match->make) {
                navigation->pushViewController(match->make(), true);
            }
        }
        return;
    }
    if (link == kHeadPhotoLink) {
        // A native link never falls back to a web page.
        KNHeadPhotoChange::get()->changeHeadView();
        return;
    }
    // An address in the settings takes precedence over the bar's own link. It is trimmed first, so
    // one made of spaces counts as unset. No host is put in front, unlike in advertAction.
    std::string address = NSStringEx::trim(KNSettingManager::relationShipBarClickURL().value_or(""));
    if (address.empty()) {
        address = link;
    }
    screen_.openWebViewWithUrl(address);
}

void KNNewsFeedAdverts::closeRelationShipViewBar() {
    sequence_.check();
    const auto feeds = screen_.feedModel();
    if (!feeds) {
        return;
    }
    screen_.setTableViewDelegate(false);
    auto& rows = feeds->resultAry();
    // Looks for the bar by its data type, so ordinary adverts stay. Only the first match is
    // removed, without a report, and the table is reloaded even if there is none.
    const auto bar = std::find_if(rows.begin(), rows.end(), [](const KNModel::Row& row) {
        const auto* feed = std::any_cast<KNNNewsFeedItemPtr>(&row);
        const auto advert = feed ? std::dynamic_pointer_cast<KNNAdvertFeedItem>(*feed) : nullptr;
        return advert && advert->dataType() == kRelationshipBarType;
    });
    if (bar != rows.end()) {
        rows.erase(bar);
    }
    screen_.setTableViewDelegate(true);
    screen_.reloadTable();
}

// --- The media advert panel over the list

void KNNewsFeedAdverts::openMediaWebView(const std::string& url, int32_t sizeType) {
    sequence_.check();
    const auto table = screen_.tableView();
    if (!table) {
        return;
    }
    // The panel starts 2 above the table, so the extra 2 brings its lower edge level with the
    // table's. For a table 400 high the target is 402; size type 1 takes 66 percent of it, 265.32,
    // cut to 265.
    int32_t target = static_cast<int32_t>(table->frame().height() + 2);
    if (sizeType == 1) {
        target = static_cast<int32_t>(target * 0.66);
    }
    const gfx::Rect start{0, table->frame().y() - 2, 320, 50};
    // A panel that is still open goes back to its starting frame and is used again, so a second
    // one is not stacked on it.
    if (advertWebView_) {
        advertWebView_->setFrame(start);
    } else {
        advertWebView_ = KNMediaAdvertWebView::create(start);
    }
    screen_.view()->addSubview(advertWebView_);
    const auto closeImage = KCResManager::sharedInstance()->imageForKey("feed_adver_close");
    const gfx::Size closeSize = closeImage ? closeImage->size() : gfx::Size{};
    auto close = ui::Button::create({320 - closeSize.width, 0, closeSize.width, closeSize.height});
    close->setBackgroundColor(gfx::Color::clearColor());
    close->setImage(closeImage, ui::ControlStateNormal);
    close->addTarget(this, ui::ControlEventTouchUpInside,
                     base::bindWeak(this, [](KNNewsFeedAdverts& adverts, ui::Control&) {
                         adverts.closeAdvertWebView();
                     }));
    advertWebView_->addSubview(close);
    // The weak reference leaves closeAdvertWebView free to release the panel during the animation;
    // a step that then finds it gone does nothing.
    const std::weak_ptr<KNMediaAdvertWebView> panel = advertWebView_;
    ui::View::animate(
        0.5,
        [panel, target] {
            if (const auto shown = panel.lock()) {
                gfx::Rect frame = shown->frame();
                frame.size.height = target;
                shown->setFrame(frame);
            }
        },
        [panel, url](bool) {
            // The page is loaded only after the growing has ended. The flag passed in is ignored,
            // so an interrupted animation still loads it.
            if (const auto shown = panel.lock()) {
                shown->loadRequestWithUrl(url);
            }
        });
}

void KNNewsFeedAdverts::closeAdvertWebView() {
    sequence_.check();
    if (advertWebView_) {
        // The superview holds the panel as well, so it has to be detached before the member is
        // cleared. With the member empty, the next openMediaWebView makes a new panel, and a
        // second close does nothing.
        advertWebView_->removeFromSuperview();
        advertWebView_.reset();
    }
}
