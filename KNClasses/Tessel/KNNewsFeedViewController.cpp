/*
 * Runs the feed page around its web view: it picks the address to load from the menu, hands
 * scripts to the page, and opens the publisher and place screens. A pushed feed goes from the
 * dispatcher's list through filterNewsFeedData into the user defaults, then to the tip bar as a
 * count, and to the page as ids when the bar is tapped. newsFeedNotifyReset ends that path by
 * emptying both lists. Hiding the bar also switches it off until a timer switches it on again, so
 * pushes in between are stored but not shown.
 */
#include "KNClasses/Tessel/KNNewsFeedViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/IndexPath.h"

namespace {

std::string knNewsFeedDefaultHost() {
    return TesselSettings::shareInstance().defaultHost().value_or("");
}

// Text and integer ids give the same result, so "12" and 12 count as one feed when duplicates are
// sought. A message with neither gives empty text.
std::string knNewsFeedIdText(const base::Value& message) {
    const base::Value& id = message["feed"]["id"];
    if (const auto text = id.asString()) {
        return std::string(*text);
    }
    if (const auto number = id.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// The pushed feeds belong to the member who was signed in when they came.
std::optional<std::string> knNewsFeedBarKey() {
    // Member 42 gets the key "42kNewsFeedBarKey". With nobody signed in there is no key, and the
    // callers then read nothing, store nothing and remove nothing.
    const auto user = KCMainUser::sharedInstance()->userId();
    if (!user) {
        return std::nullopt;
    }
    return std::to_string(*user) + std::string(KNNewsFeedViewController::kNewsFeedBarKey);
}

// onNewsFeedNotificationTimeOut compares the bar's title with this text for 0, so a shown title
// and that check must both be built here.
std::string knNewsFeedTipTitle(int32_t count) {
    return "有" + std::to_string(count) + "条新鲜事，点击显示";
}

void knNewsFeedCount(std::string_view code) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(code);
}

} // namespace

// feedAddress is static, so it can be called for the base class before any member of this page
// exists.
KNNewsFeedViewController::KNNewsFeedViewController() : KNTesViewController(feedAddress()) {
    setNeedDragRefresh(true);
    setTitleFromDOM(false);
    setNeedQuickRefreshButton(true);
    auto& center = base::NotificationCenter::defaultCenter();
    // Pushes come from the chat dispatcher's queue; the page handles them on the main thread. The tokens are
    // members, so no handler runs once the page is gone.
    observations_.push_back(
        center.addObserver(kKNMessageNotificationName, base::mainQueue(), [this](const base::Notification& notice) {
            // The notice carries its kind as the object. A missing or non-integer kind becomes 0,
            // which matches neither the badge nor the tip bar case, so such a notice only stores
            // the feeds.
            const auto kind = notice.objectAs<const base::Value>();
            onGetNewsFeedNotification(kind ? kind->asInt64().value_or(0) : 0, notice.userInfo());
        }));
    const std::pair<std::string_view, std::string_view> scripts[] = {
        {base::kApplicationWillEnterForegroundNotification, "TES.onResume()"},
        {base::kApplicationDidEnterBackgroundNotification, "TES.onParse()"},
        {base::kApplicationWillTerminateNotification, "TES.onQuit()"}};
    for (const auto& [name, script] : scripts) {
        observations_.push_back(
            center.addObserver(name, [this, script = std::string(script)](const base::Notification&) {
                // The web view is looked up when the notice arrives, not when the handler is
                // added, because the page is built before its view. With no web view the notice is
                // dropped.
                if (webView()) {
                    webView()->stringByEvaluatingJavaScriptFromString(script);
                }
            }));
    }
    observations_.push_back(
        center.addObserver(kKNNotifyNewsFeedsBarShowing, [this](const base::Notification&) { onShowNewsFeedBar(); }));
}

void KNNewsFeedViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNewsFeedViewController>(std::string(kClassName)));
    // A feed link opens the feed page itself, whatever its address says.
    TesselURLAction::registerControllerClass(std::string(kClassName), [](const std::shared_ptr<TesselURLAction>&) {
        return KNBaseViewController::make<KNNewsFeedViewController>();
    });
}

std::string KNNewsFeedViewController::feedAddress() {
    return "http://" + knNewsFeedDefaultHost() + "/feed";
}

std::string KNNewsFeedViewController::itemAddress(const KNNavigationExtendItem& item) const {
    // The item's format names the host, then the member.
    std::string address = item.actionURL;
    const auto user = KCMainUser::sharedInstance()->userId();
    const std::string values[] = {knNewsFeedDefaultHost(), user ? std::to_string(*user) : std::string("(null)")};
    // Placeholders are filled from left to right: "%@/x/%@" with host "h" and member 7 becomes
    // "h/x/%@", then "h/x/7". A format with fewer placeholders ends the loop early, and a third
    // one would stay as it is.
    size_t at = 0;
    for (const std::string& value : values) {
        at = address.find("%@", at);
        if (at == std::string::npos) {
            break;
        }
        address.replace(at, 2, value);
        // The search goes on after the inserted text, so a "%@" inside a value is not taken for
        // the next placeholder.
        at += value.size();
    }
    return address;
}

void KNNewsFeedViewController::initWithParams(const base::Value& params) {
    refreshWithParams(params);
}

void KNNewsFeedViewController::refreshWithParams(const base::Value& params) {
    const int64_t index = params["NewFeedPushTypeKey"].asInt64().value_or(-1);
    // Only 0 and 2 pass. A missing key becomes -1 and is turned away before the cast, which would
    // otherwise make it a huge index. The menu may also be shorter than the index or hold an empty
    // slot there.
    if ((index != 0 && index != 2) || static_cast<size_t>(index) >= extendItems().size() || !extendItems()[index]) {
        return;
    }
    const auto& item = *extendItems()[index];
    setTitle(item.title);
    // An item without an address still changes the title, but the page on show stays.
    if (!item.actionURL.empty()) {
        loadWithCacheThenServerByURLString(itemAddress(item));
    }
}

// --- The view

void KNNewsFeedViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    const double width = UIDeviceIdentifierAddition::screenWidth();
    webView()->setFrame({0, 44, width, UIDeviceIdentifierAddition::mainScreenHeight() - 64});
    const auto skin = KCResManager::sharedInstance();
    // The handlers below are held by views that the page itself holds, so they take a weak
    // pointer; a strong one would keep the page alive through its own buttons. sharedFromThis
    // needs a page already owned by a shared pointer, which is why this is not done in the
    // constructor.
    const std::weak_ptr<KNNewsFeedViewController> weak =
        std::static_pointer_cast<KNNewsFeedViewController>(sharedFromThis());
    // changeSkinAction sets the images again by position, so this order must match its list.
    const std::pair<std::string_view, void (KNNewsFeedViewController::*)()> buttons[] = {
        {"navigationbar_btn_camera", &KNNewsFeedViewController::photobtnClick},
        {"navigationbar_btn_status", &KNNewsFeedViewController::statusbtnClick},
        {"navigationbar_btn_locate", &KNNewsFeedViewController::localebtnClick}};
    for (const auto& [image, action] : buttons) {
        navBar()->addExtendButtonWithTarget(
            [weak, action = action](ui::Control&) {
                if (const auto page = weak.lock()) {
                    ((*page).*action)();
                }
            },
            skin->imageForKey(image), skin->imageForKey(std::string(image) + "_hl"));
    }
    setExtendItemsCode(kMenuCode);
    reloadExtendsItems();

    // The bar starts at 49 and the web view at 44, so the bar lies over the page instead of
    // pushing it down.
    notificationBtn_ = KNNewsFeedNotificationBtn::create({4, 49, 312, 32});
    notificationBtn_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto page = weak.lock()) {
            page->onClickNotifyBtn();
        }
    });
    // Alpha 0 is the bar's hidden state: showNewsFeedBar sets it to 1, the hiding animation brings
    // it back, and the timeout reads it to tell whether the bar is showing.
    notificationBtn_->setAlpha(0);
    listener_ = std::make_shared<KNNewsFeedPageListener>(weak);
    notificationBtn_->setDelegate(listener_);
    view()->addSubview(notificationBtn_);
    // Has to come after the tip bar is created, since the bar gets its background and label style
    // only there.
    changeSkinAction(*skin);
    // The last view brought forward ends on top, so the order from the bottom is tip bar, menu,
    // navigation bar. showNewsFeedBar repeats it.
    view()->bringSubviewToFront(extendViewController()->view());
    view()->bringSubviewToFront(navBar());
    showRefreshButton();

    // The flag goes up before the cache is tried, so that a server load can follow the cached
    // page. When there is no cached page nothing is left to follow, so the flag is taken back and
    // the server is asked directly, with its answer to be cached.
    setNeedLoadFromServerAfterCacheLoaded(true);
    if (!loadFromCache()) {
        setNeedLoadFromServerAfterCacheLoaded(false);
        loadFromServerShouldBeCached(true);
    }
}

void KNNewsFeedViewController::kelvorViewDidUnload() {
    if (notificationBtn_) {
        notificationBtn_->removeFromSuperview();
    }
    // Methods that use the tip bar test it for null because notices and the timer can still arrive
    // after this.
    notificationBtn_.reset();
    // viewDidLoad adds its three buttons each time it runs, so they must go here or a reloaded
    // view would show them twice.
    navBar()->cleanExtendButtons();
    KNTesViewController::kelvorViewDidUnload();
}

void KNNewsFeedViewController::changeSkinAction(KCResManager& manager) {
    KNTesViewController::changeSkinAction(manager);
    const auto& buttons = navBar()->extendButtons();
    // The skin can change while the three buttons are not there, before viewDidLoad or after the
    // unload. The check keeps the indexes 0 to 2 within the list.
    if (buttons.size() > 2) {
        const std::string_view images[] = {"navigationbar_btn_camera", "navigationbar_btn_status",
                                           "navigationbar_btn_locate"};
        for (size_t i = 0; i < 3; ++i) {
            buttons[i]->setImage(manager.imageForKey(images[i]), ui::ControlStateNormal);
            buttons[i]->setImage(manager.imageForKey(std::string(images[i]) + "_hl"), ui::ControlStateHighlighted);
        }
    }
    navBar()->setNeedsLayout();
    if (notificationBtn_) {
        for (const auto& [key, state] :
             {std::pair<std::string_view, ui::ControlState>{"newsfeed_notify", ui::ControlStateNormal},
              {"newsfeed_notify_hl", ui::ControlStateHighlighted}}) {
            if (const auto image = manager.imageForKey(key)) {
                // The caps are half the image's size, rounded down, so only the middle stretches:
                // an image 31 wide gets a cap of 15. If the skin has no such image, the earlier
                // background stays.
                notificationBtn_->setBackgroundImage(image->stretchable(static_cast<int>(image->size().width / 2),
                                                                        static_cast<int>(image->size().height / 2)),
                                                     state);
            }
        }
        manager.setButton(notificationBtn_.get(), "60PushLabel", false);
        manager.setButton(notificationBtn_.get(), "60PushLabel", true);
    }
}

// --- The menu and loading

void KNNewsFeedViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                            uint32_t index) {
    KNTesViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    // An index past the menu or an empty slot ends here, before the tip bar is touched.
    if (index >= extendItems().size() || !extendItems()[index]) {
        return;
    }
    const auto& item = *extendItems()[index];
    if (!item.actionURL.empty()) {
        loadWithCacheThenServerByURLString(itemAddress(item));
    }
    // Choosing this list switches the tip bar on at once. Any other choice hides it and leaves it
    // off until the timer set by hideNewsFeedNotificationBar runs out.
    if (item.ID == kTipBarItemID) {
        if (notificationBtn_) {
            notificationBtn_->setBFunctionEnabled(true);
        }
    } else {
        hideNewsFeedNotificationBar();
    }
}

void KNNewsFeedViewController::navigationBar(KNNavigationBar& bar, bool didClickExpand) {
    KNTesViewController::navigationBar(bar, didClickExpand);
    knNewsFeedCount("10160");
}

void KNNewsFeedViewController::startLoading() {
    KNTesViewController::startLoading();
    // A new load drops the feeds still waiting to be shown, from the dispatcher and the user
    // defaults alike, and hides the bar.
    newsFeedNotifyReset(true);
}

void KNNewsFeedViewController::webViewDidFinishLoad(web::WebView& webView) {
    const auto config = KCConfig::globalConfig();
    // This text goes into the script without quotes, so it must already be a JavaScript
    // expression; an empty one is replaced by the literal null to keep the assignment valid. The
    // application id below is put in quotes instead.
    const std::string clientInfo = config && !config->clientInfo().empty() ? config->clientInfo() : "null";
    webView.stringByEvaluatingJavaScriptFromString("(function(){window.ClientInfo=" + clientInfo + "})()");
    webView.stringByEvaluatingJavaScriptFromString("(function(){window.AppId=\"" +
                                                   (config ? config->appId() : std::string()) + "\"})()");
    // The badge set by a notice of kind 11 is cleared once its own list has finished loading. The
    // index is checked first because the menu may be empty.
    if (currentExtendItemIndex() < extendItems().size() && extendItems()[currentExtendItemIndex()] &&
        extendItems()[currentExtendItemIndex()]->ID == kBadgeItemID) {
        setBadgeOfItem(kBadgeItemID, 0);
    }
    KNTesViewController::webViewDidFinishLoad(webView);
}

bool KNNewsFeedViewController::shouldFinishLoadWithTesselJS(web::WebView& webView) {
    updateNavigatorIndex();
    // The first finish is the launch's own; the location is refreshed by later ones.
    bUpdateLocationSignal_ = false;
    return KNTesViewController::shouldFinishLoadWithTesselJS(webView);
}

// Changes only the title, not the selected menu item. The first item's title comes back for the
// path "feed" or "/feed" without a "type" in the query; "feed/12" or a query with a type leaves
// the title alone.
void KNNewsFeedViewController::updateNavigatorIndex() {
    const auto& action = urlAction();
    if (!action || action->pathString().value_or("").find("feed") == std::string::npos || extendItems().empty() ||
        !extendItems().front()) {
        return;
    }
    const std::string path = action->pathString().value_or("");
    const bool plainFeed = path == "feed" || path == "/feed";
    if (plainFeed && (!action->query() || action->query()->find("type").isNull())) {
        setTitle(extendItems().front()->title);
    }
}

// The table is reloaded because changing the item alone does not redraw its row. An id that is not
// in the menu changes nothing.
void KNNewsFeedViewController::setBadgeOfItem(int32_t id, int32_t badge) {
    if (const auto item = extendItemForID(id)) {
        item->badgeNumber = badge;
        extendViewController()->tableView()->reloadData();
    }
}

// --- The bar's buttons

void KNNewsFeedViewController::presentPublisher(const base::Value& info, int32_t publishType) {
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(info);
    publisher->setPublishType(publishType);
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(publisher, 1);
    }
}

void KNNewsFeedViewController::photobtnClick() {
    knNewsFeedCount("10305");
    // The helper is a member because it must outlive this call: the sheet's buttons run later. It
    // is dropped when a photo arrives or the sheet is cancelled, and another tap on the camera
    // button replaces it.
    iphotocon_ = std::make_shared<KNPickPhotoHelper>(KNPublisherViewController::kPhoto);
    if (!listener_) {
        listener_ = std::make_shared<KNNewsFeedPageListener>(
            std::static_pointer_cast<KNNewsFeedViewController>(sharedFromThis()));
    }
    iphotocon_->setDelegate(listener_);
    const std::weak_ptr<KNNewsFeedViewController> weak =
        std::static_pointer_cast<KNNewsFeedViewController>(sharedFromThis());
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    // Builds the handler for one source. The helper is tested as well as the page, since it may
    // have been dropped by the time the button runs.
    auto pick = [weak](int32_t source) {
        return [weak, source] {
            if (const auto page = weak.lock(); page && page->iphotocon_) {
                page->iphotocon_->pickPhotoWithSoureType(source);
            }
        };
    };
    // A device without a camera gets only the library choice.
    if (device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
        sheet->addButtonWithTitle("立刻拍照", pick(KNPickPhotoHelper::kSourceCamera));
    }
    sheet->addButtonWithTitle("相册选择", pick(KNPickPhotoHelper::kSourceLibrary));
    sheet->setCancelButtonWithTitle("取消", [weak] {
        if (const auto page = weak.lock()) {
            page->iphotocon_.reset();
        }
    });
    sheet->showInView(view());
}

void KNNewsFeedViewController::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) {
    base::Dictionary info = photoInfoDic.asDictionary();
    // With no image, or one that cannot be encoded, the "publisherimage" entry is left out and the
    // publisher still opens with the rest of the photo's details.
    if (const auto jpeg = image ? gfx::ImageEncoder::jpeg(*image, 1.0) : std::nullopt) {
        info.set("publisherimage", base::Value(*jpeg));
    }
    // The details were copied and the image encoded above, so nothing after this point reads data
    // that the helper may own.
    iphotocon_.reset();
    presentPublisher(base::Value(std::move(info)), KNPublisherViewController::kPhoto);
}

void KNNewsFeedViewController::pickPhotoCanceled() {}

void KNNewsFeedViewController::statusbtnClick() {
    knNewsFeedCount("10304");
    presentPublisher(base::Value(), KNPublisherViewController::kStatus);
}

void KNNewsFeedViewController::localebtnClick() {
    knNewsFeedCount("10306");
    // The place list is looked up by its registered name. The tap has already been counted, even
    // when no screen can be opened.
    const KNControllerClass* places = KNControllerFactory::classNamed("KNPoiListViewController");
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!places || !delegate) {
        return;
    }
    if (auto screen = places->make()) {
        delegate->presentModelViewController(std::move(screen), 1);
    }
}

void KNNewsFeedViewController::quickReportSendPOIInfo(const base::Dictionary& place) {
    const auto plugin = std::dynamic_pointer_cast<KNTesCallOut>(getPluginInstance("com.tessel.tes"));
    if (!plugin) {
        return;
    }
    // The id under this key names the page's waiting callback. The place is dropped when the
    // plugin is missing or no callback id is stored as text.
    const auto id = plugin->storedArguments().find(KNTesCallOut::kPOIListKey).asString();
    if (!id) {
        return;
    }
    (void)plugin->writeJavascript(
        TesPluginResult(TesPluginResult::kOK, base::Value(place)).toSuccessCallbackString(std::string(*id)));
}

// --- The tip bar

std::optional<base::Array> KNNewsFeedViewController::filterNewsFeedData(const base::Array& messages) {
    // An empty input gives no list at all. Any other input gives at least one message, because the
    // last one has nothing after it to replace it.
    if (messages.empty()) {
        return std::nullopt;
    }
    base::Array kept;
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::string id = knNewsFeedIdText(messages[i]);
        bool later = false;
        // A message is dropped when the same id comes again later, so ids 5, 7, 5 become 7, 5.
        // Messages without an id all share the empty text, so only the last of them stays.
        for (size_t j = i + 1; j < messages.size() && !later; ++j) {
            later = knNewsFeedIdText(messages[j]) == id;
        }
        if (!later) {
            kept.push_back(messages[i]);
        }
    }
    return kept;
}

std::optional<base::Array> KNNewsFeedViewController::newsFeedBarData() const {
    const auto key = knNewsFeedBarKey();
    if (!key) {
        return std::nullopt;
    }
    const base::Value stored = base::UserDefaults::standardUserDefaults().objectForKey(*key);
    // A stored value of another type is treated as nothing stored.
    return stored.isArray() ? std::optional(stored.asArray().toArray()) : std::nullopt;
}

void KNNewsFeedViewController::setNewsFeedBarData(const std::optional<base::Array>& data) {
    const auto key = knNewsFeedBarKey();
    // No data leaves the stored list as it was; removing it is the work of clearNewsFeedBarData.
    if (data && key) {
        base::UserDefaults::standardUserDefaults().setObject(base::Value(*data), *key);
    }
}

void KNNewsFeedViewController::clearNewsFeedBarData() {
    if (const auto key = knNewsFeedBarKey()) {
        base::UserDefaults::standardUserDefaults().removeObjectForKey(*key);
    }
}

void KNNewsFeedViewController::onGetNewsFeedNotification(int64_t kind, const base::Value& userInfo) {
    // The list is stored whatever the kind and even when the bar is off or not built, so
    // onShowNewsFeedBar can offer it later. It replaces the stored list as a whole.
    const auto filtered = filterNewsFeedData(KNDispatchCenter::sharedInstance()->newsFeedData());
    if (filtered && !filtered->empty()) {
        setNewsFeedBarData(filtered);
    }
    if (kind == 11) {
        setBadgeOfItem(kBadgeItemID, 1);
    } else if (kind == 2 && userInfo.isDictionary() && !userInfo.asDictionary().empty()) {
        // The details of the notice only have to be present; the number shown is the length of the
        // filtered list, not a figure from the notice.
        if (notificationBtn_ && notificationBtn_->bFunctionEnabled() && filtered && !filtered->empty()) {
            showNewsFeedBar(static_cast<int32_t>(filtered->size()));
        }
    }
}

void KNNewsFeedViewController::onShowNewsFeedBar() {
    const auto stored = newsFeedBarData();
    if (stored && !stored->empty() && notificationBtn_ && notificationBtn_->bFunctionEnabled()) {
        // showNewsFeedBar counts the showing itself.
        showNewsFeedBar(static_cast<int32_t>(stored->size()));
    }
}

void KNNewsFeedViewController::showNewsFeedBar(int32_t count) {
    if (!notificationBtn_) {
        return;
    }
    knNewsFeedCount("10168");
    notificationBtn_->setTitle(knNewsFeedTipTitle(count), ui::ControlStateNormal);
    notificationBtn_->setHidden(false);
    notificationBtn_->setAlpha(1);
    // Above the page, under the menu and the bar.
    view()->bringSubviewToFront(notificationBtn_);
    view()->bringSubviewToFront(extendViewController()->view());
    view()->bringSubviewToFront(navBar());
    // Announces the count for section 0, row 0. hideNewsFeedNotificationBar posts the matching
    // clear for the same row.
    base::NotificationCenter::defaultCenter().post(kMainCatalogTipNumNotification,
                                                   std::make_shared<const ui::IndexPath>(ui::IndexPath::forRow(0, 0)),
                                                   base::Value(base::Dictionary{{"tipNum", base::Value(count)}}));
}

void KNNewsFeedViewController::onClickNotifyBtn() {
    knNewsFeedCount("10169");
    // The list must be read before newsFeedNotifyReset below, which removes it.
    const auto stored = newsFeedBarData();
    if (!stored) {
        return;
    }
    std::string ids;
    for (const base::Value& message : *stored) {
        // The comma goes before each id but the first, so ids 42 and 43 reach the page as [42,43].
        ids += (ids.empty() ? "" : ",") + knNewsFeedIdText(message);
    }
    if (webView()) {
        webView()->stringByEvaluatingJavaScriptFromString("TES.updateFeed([" + ids + "])");
    }
    // The bar stays visible with the updating title, which replaces the count, until something
    // hides it.
    newsFeedNotifyReset(false);
}

void KNNewsFeedViewController::newsFeedNotifyReset(bool hide) {
    if (hide) {
        hideNewsFeedNotificationBar();
    } else if (notificationBtn_) {
        notificationBtn_->setTitle(std::string(kUpdatingTitle), ui::ControlStateNormal);
    }
    // Both lists have to be emptied. If the dispatcher kept its feeds, the next notice would copy
    // them back into the user defaults and the bar would offer them again.
    KNDispatchCenter::sharedInstance()->clearNewsFeedData();
    clearNewsFeedBarData();
    if (notificationBtn_) {
        notificationBtn_->setNotificationCountBackup(0);
    }
}

void KNNewsFeedViewController::hideNewsFeedNotificationBar() {
    if (!notificationBtn_) {
        return;
    }
    // The view can be unloaded during the half second of the fade, so the animation does not hold
    // the bar.
    const std::weak_ptr<KNNewsFeedNotificationBtn> bar = notificationBtn_;
    ui::View::animate(0.5, [bar] {
        if (const auto view = bar.lock()) {
            view->setAlpha(0);
        }
    });
    // While this is off, pushes are stored but neither onGetNewsFeedNotification nor
    // onShowNewsFeedBar shows the bar.
    notificationBtn_->setBFunctionEnabled(false);
    base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                   std::make_shared<const ui::IndexPath>(ui::IndexPath::forRow(0, 0)));
    // Each hiding starts the wait afresh: hidden at 0 and again at 100 seconds, the bar is
    // switched on at 280, not at 180.
    tipBarTimeOut_.cancel();
    const std::weak_ptr<KNNewsFeedViewController> weak =
        std::static_pointer_cast<KNNewsFeedViewController>(sharedFromThis());
    tipBarTimeOut_ = base::RunLoop::main().performAfterDelay(kTipBarTimeOut, [weak] {
        if (const auto page = weak.lock()) {
            page->onNewsFeedNotificationTimeOut();
        }
    });
}

void KNNewsFeedViewController::onNewsFeedNotificationTimeOut() {
    if (!notificationBtn_) {
        return;
    }
    // This only allows the bar to show again; the next push or request to show it brings it up.
    notificationBtn_->setBFunctionEnabled(true);
    const auto stored = newsFeedBarData();
    const int32_t count = stored ? static_cast<int32_t>(stored->size()) : 0;
    const std::string title = notificationBtn_->titleForState(ui::ControlStateNormal).value_or("");
    // The menu is redrawn only if the bar is hidden, has been given a title before, and more feeds
    // are stored than at the last check. With a backup of 0 and 3 feeds stored, the menu reloads
    // and the backup becomes 3; another timeout with the same 3 does nothing.
    if (notificationBtn_->alpha() == 0 && title != knNewsFeedTipTitle(0) && !title.empty() &&
        count > notificationBtn_->notificationCountBackup()) {
        extendViewController()->tableView()->reloadData();
    }
    notificationBtn_->setNotificationCountBackup(count);
}

// --- The listener

void KNNewsFeedPageListener::onClickNotificationCancelButton() {
    // Locking keeps the page alive for the length of the call; once the page is gone, the event is
    // ignored. The photo callbacks below work the same way.
    if (const auto page = page_.lock()) {
        page->onClickNotificationCancelButton();
    }
}

void KNNewsFeedPageListener::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) {
    if (const auto page = page_.lock()) {
        page->pickPhotoFinished(image, photoInfoDic);
    }
}

void KNNewsFeedPageListener::pickPhotoCanceled() {
    if (const auto page = page_.lock()) {
        page->pickPhotoCanceled();
    }
}
