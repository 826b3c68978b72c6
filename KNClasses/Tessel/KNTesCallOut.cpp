/*
 * Carries out commands that a web page sends to the native app: opening screens, reading device
 * state, setting up the navigation bar and sending logs. The constructor binds command names to
 * handlers, which take a list of arguments and a dictionary of options; where a command expects a
 * reply, the first argument is the page's callback id and answer() writes the result back as
 * script. Ids and options needed after the handler returns, such as those for a later tap on the
 * right button, are kept in arguments_. Handlers check what they need first and return without a
 * reply when it is missing. A second, smaller plug-in at the end shows brief messages and
 * vibrates.
 */
#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KCCommon/KCBasePost.h"
#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/KNTesPublishing.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Keyboard.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/UrlOpener.h"
#include "platform/media/SystemSound.h"
#include "platform/net/Reachability.h"
#include "platform/ui/HUD.h"

#include <cstdio>

namespace {

constexpr std::string_view kMessageCacheClearNotification = "kKNMessageCacheClearNotification";
constexpr int64_t kFriendRelationCacheKind = 14;
constexpr std::string_view kPasswordTitle = "请输入密码";
constexpr std::string_view kDefaultButtonLabel = "~~~";
// Names the button's one action, so that addRightNavButton can remove the earlier one before
// adding the next.
constexpr std::string_view kRightButtonActionKey = "tes.rightButton";

// An index past the end, a null and a value that is not text all give nullopt, so callers need a
// single check.
std::optional<std::string> textAt(const base::Array& arguments, size_t index) {
    if (index >= arguments.size() || arguments[index].isNull()) {
        return std::nullopt;
    }
    const auto text = arguments[index].asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Turns a coordinate in millionths of a degree into text with six decimals: 39500000 becomes
// "39.500000". The buffer is large enough for the whole int64 range, which needs at most 13 digits
// before the point.
std::string degrees(int64_t millionths) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<float>(millionths) / 1000000.0f);
    return text;
}

} // namespace

// The quoted names are the contract with the web pages: renaming one here breaks pages that still
// send the old name, while the methods behind them can be renamed freely.
KNTesCallOut::KNTesCallOut(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings)
    : TesPlugin(page, std::move(settings)) {
    arguments_.reserve(20);
    registerCommand("public", &KNTesCallOut::publicCommand);
    registerCommand("collectNewsFeed", &KNTesCallOut::collectNewsFeed);
    registerCommand("callOutPasswordInput", &KNTesCallOut::callOutPasswordInput);
    registerCommand("sendCallback", &KNTesCallOut::sendCallback);
    registerCommand("openURL", &KNTesCallOut::openURL);
    registerCommand("canOpenURL", &KNTesCallOut::canOpenURL);
    registerCommand("dismiss", &KNTesCallOut::dismiss);
    registerCommand("talkTo", &KNTesCallOut::talkTo);
    registerCommand("getCurrentPosition", &KNTesCallOut::getCurrentPosition);
    registerCommand("setPOICache", &KNTesCallOut::setPOICache);
    registerCommand("getNetworkStatInfo", &KNTesCallOut::getNetworkStatInfo);
    registerCommand("getCounterSinceApplicationLoaded", &KNTesCallOut::getCounterSinceApplicationLoaded);
    registerCommand("refreshCache", &KNTesCallOut::refreshCache);
    registerCommand("addRightNavButton", &KNTesCallOut::addRightNavButton);
    registerCommand("modifyNearByMapItems", &KNTesCallOut::modifyNearByMapItems);
    registerCommand("openNearByMap", &KNTesCallOut::openNearByMapCommand);
    registerCommand("scrollTo", &KNTesCallOut::scrollTo);
    registerCommand("updateFriendRelationLoaded", &KNTesCallOut::updateFriendRelationLoaded);
    registerCommand("enterFullScreen", &KNTesCallOut::enterFullScreen);
    registerCommand("callOutPOIList", &KNTesCallOut::callOutPOIList);
    registerCommand("openMap", &KNTesCallOut::openMap);
    registerCommand("addFilterToolbar", &KNTesCallOut::addFilterToolbar);
    registerCommand("openPhotos", &KNTesCallOut::openPhotos);
    registerCommand("uploadPictures", &KNTesCallOut::uploadPictures);
    registerCommand("addArgsToBlackList", &KNTesCallOut::addArgsToBlackList);
    registerCommand("updateFeedLoaded", &KNTesCallOut::updateFeedLoaded);
    // The tokens are members: no handler runs once the plug-in is gone.
    auto& center = base::NotificationCenter::defaultCenter();
    observations_.push_back(center.addObserver(kPostTypeWebViewNotification, base::mainQueue(),
                                               [this](const base::Notification& notice) { updateComments(notice); }));
    // Showing and hiding share one handler, and the flag tells it which of the two happened.
    observations_.push_back(
        center.addObserver(ui::kKeyboardWillShowNotification, base::mainQueue(),
                           [this](const base::Notification& notice) { keyboardHeightAdjust(notice, true); }));
    observations_.push_back(
        center.addObserver(ui::kKeyboardWillHideNotification, base::mainQueue(),
                           [this](const base::Notification& notice) { keyboardHeightAdjust(notice, false); }));
}

// The observations go first, so no notification reaches the plug-in while its views are being
// taken down. The two views are removed by hand because their superview would otherwise keep them
// on screen. The location manager is a shared object that outlives the plug-in, so its delegate
// and its keep-open flag are reset as well.
KNTesCallOut::~KNTesCallOut() {
    observations_.clear();
    if (transparentView_) {
        transparentView_->removeFromSuperview();
    }
    if (miniPublisher_) {
        miniPublisher_->removeFromSuperview();
    }
    const auto location = KCLBSCacheManager::sharedInstance();
    location->setDelegate({});
    location->setKeepLocOpening(false);
}

// Works only once a shared_ptr owns the plug-in, hence not from the constructor, where
// shared_from_this() would throw.
std::weak_ptr<KNTesCallOut> KNTesCallOut::weakSelf() {
    return std::static_pointer_cast<KNTesCallOut>(shared_from_this());
}

bool KNTesCallOut::signedIn() {
    return KNTesPublishing::signedIn();
}

// Wraps the message as an OK result and writes the script that calls the page's success callback
// for this id. An id that is not text is passed on as an empty one.
void KNTesCallOut::answer(const base::Value& callbackId, base::Value message) {
    writeJavascript(TesPluginResult(TesPluginResult::kOK, std::move(message))
                        .toSuccessCallbackString(callbackId.asString().value_or("")));
}

// Keeps the first argument under the key for a later answer. When it is missing or null the id
// stored earlier stays, so the answer then goes to the last callback that was given.
void KNTesCallOut::storeId(std::string_view key, const base::Array& arguments) {
    if (!arguments.empty() && !arguments.front().isNull()) {
        arguments_.set(std::string(key), arguments.front());
    }
}

// The page's numbering differs from that of Reachability: status 2 is reported as "1", status 1 as
// "2", and other values, 0 among them, as "0".
std::string KNTesCallOut::getNetworkStatus() {
    switch (net::Reachability::sharedInstance().reachabilityStatus()) {
    case 2:
        return "1";
    case 1:
        return "2";
    default:
        return "0";
    }
}

// --- Commands

void KNTesCallOut::collectNewsFeed(base::Array&, base::Dictionary& options) {
    KNTesPublishing::collect(options);
}

void KNTesCallOut::callOutPasswordInput(base::Array& arguments, base::Dictionary& options) {
    if (!signedIn()) {
        return;
    }
    // The id is stored and also handed to the prompt, which answers with its own copy; a second
    // password command therefore cannot redirect the reply of the first.
    storeId(kPasswordKey, arguments);
    showPasswordPrompt(options, textAt(arguments, 0).value_or(""));
}

// Shows the prompt and answers the callback with the text entered. The options and the id are
// captured by value, because the page's command has long returned when the user confirms.
void KNTesCallOut::showPasswordPrompt(const base::Dictionary& options, std::string callbackId) {
    const std::string title(options.find("title").asString().value_or(kPasswordTitle));
    const auto message = options.find("message").asString();
    const std::weak_ptr<KNTesCallOut> weak = std::static_pointer_cast<KNTesCallOut>(shared_from_this());
    auto prompt = KVPromptView::passwordWithTitle(
        title, message ? std::optional<std::string>(*message) : std::nullopt,
        base::bindWeak(weak,
                       [options, callbackId](KNTesCallOut& self, KVPromptView&, const std::string& text) {
                           // Empty input is not sent to the page; a new prompt with the same
                           // options and id takes the place of this one.
                           if (text.empty()) {
                               self.showPasswordPrompt(options, callbackId);
                               return;
                           }
                           // Offline, the user sees the no-network error and the page gets no
                           // answer; the prompt is not shown again.
                           if (net::Reachability::sharedInstance().reachabilityStatus() == 0) {
                               KCError::errorWithCode(kNoNetworkCode, std::nullopt).showHUD();
                               return;
                           }
                           self.answer(base::Value(callbackId), base::Value(text));
                       }),
        [weak] {
            // The plug-in, its page or the page's navigation may be gone by the time this runs, so
            // each is checked before the page is popped.
            const auto self = weak.lock();
            const auto page = self ? self->controller() : nullptr;
            if (const auto navigation = page ? page->navigationController() : nullptr) {
                navigation->popViewControllerAnimated(true);
            }
        });
    prompt->show();
}

void KNTesCallOut::sendCallback(base::Array& arguments, base::Dictionary&) {
    const auto id = textAt(arguments, 0);
    // "INVALID" or a missing id leaves the callback stored earlier untouched instead of
    // overwriting it.
    if (id && *id != "INVALID") {
        arguments_.set(std::string(kSendCallbackKey), base::Value(*id));
    }
}

void KNTesCallOut::openURL(base::Array& arguments, base::Dictionary&) {
    if (!signedIn()) {
        return;
    }
    // The address is the second argument, after the callback id; canOpenURL uses the same order.
    const auto url = textAt(arguments, 1);
    if (!url || !device::UrlOpener::canOpen(*url)) {
        return;
    }
    // The presented screen is dismissed before the address is opened, so it is not still up when
    // the user returns to the app.
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->dismissModelViewController(1);
    }
    (void)device::UrlOpener::open(*url);
    // Only splash pages log the opening, under their id plus 4: a splashId of 10 is logged as
    // "14". The log is written whether or not the opening succeeded.
    if (const auto splash = std::dynamic_pointer_cast<KNTesSplashPage>(controller())) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(std::to_string(splash->splashId() + 4));
    }
}

// Replies 1 or 0. A missing address counts as 0, but with no arguments there is no callback id to
// reply to, so nothing is sent.
void KNTesCallOut::canOpenURL(base::Array& arguments, base::Dictionary&) {
    if (arguments.empty()) {
        return;
    }
    const auto url = textAt(arguments, 1);
    answer(arguments.front(), base::Value(int64_t{url && device::UrlOpener::canOpen(*url) ? 1 : 0}));
}

void KNTesCallOut::dismiss(base::Array&, base::Dictionary&) {
    if (const auto page = controller()) {
        page->dismissModalViewControllerAnimated(true);
    }
}

void KNTesCallOut::talkTo(base::Array&, base::Dictionary& options) {
    if (!signedIn()) {
        return;
    }
    if (auto dialogue = talkToDialogue(options)) {
        ChatRoutes::kDialogue.push(*dialogue);
    }
}

// Returns nullopt unless user_id, user_name and head_url are all present. The head_url is only
// required, not carried into the dialogue. The name is converted like the id, so a numeric name of
// 42 becomes "42".
std::optional<ChatRoutes::Dialogue> KNTesCallOut::talkToDialogue(const base::Dictionary& options) {
    const base::Value& uid = options.find("user_id");
    const base::Value& name = options.find("user_name");
    if (uid.isNull() || name.isNull() || options.find("head_url").isNull()) {
        return std::nullopt;
    }
    // Pages give a member's id as text or as a number; the conversation takes it as decimal text.
    const auto text = [](const base::Value& value) -> std::optional<std::string> {
        if (const auto found = value.asString()) {
            return std::string(*found);
        }
        if (value.isNumber()) {
            return std::to_string(value.asInt64().value_or(0));
        }
        return std::nullopt;
    };
    return ChatRoutes::Dialogue{text(uid).value_or(""), text(name), std::nullopt, ChatRoutes::Dialogue::talkDomain()};
}

// Replies from the cached location without starting a new fix. The id is stored first, so when the
// cache is empty or lacks a coordinate the command ends with no reply but the id stays under
// kPositionKey.
void KNTesCallOut::getCurrentPosition(base::Array& arguments, base::Dictionary&) {
    storeId(kPositionKey, arguments);
    const auto cache = KCLBSCacheManager::sharedInstance()->locCache();
    if (!cache || !cache->latitude() || !cache->longitude()) {
        return;
    }
    base::Dictionary position{{"lat", base::Value(degrees(*cache->latitude()))},
                              {"lon", base::Value(degrees(*cache->longitude()))}};
    // The uid is added only when the user is known; a page has to expect a position without it.
    if (const auto user = KCMainUser::sharedInstance(); user && user->userId()) {
        position.set("uid", base::Value(*user->userId()));
    }
    // Read back from the store rather than from the arguments, so a call without an id replies to
    // the one stored earlier, if there is one.
    const base::Value& id = arguments_.find(kPositionKey);
    if (!id.isNull()) {
        answer(id, base::Value(std::move(position)));
    }
}

void KNTesCallOut::setPOICache(base::Array&, base::Dictionary& options) {
    if (!options.empty()) {
        KCLBSCacheManager::sharedInstance()->dealPOIPageDataResponse(options);
    }
}

void KNTesCallOut::getNetworkStatInfo(base::Array& arguments, base::Dictionary&) {
    if (arguments.empty()) {
        return;
    }
    // Both fields are text, and mobileOperator is a fixed "0" whatever the network.
    answer(arguments.front(), base::Value(base::Dictionary{{"netStat", base::Value(getNetworkStatus())},
                                                           {"mobileOperator", base::Value("0")}}));
}

// Replies with the count before this call and then leaves it one higher: at 3, the page gets 3 and
// the next call gets 4. A call without a callback id is counted too. The count lives in the shared
// app context, so it runs on across pages.
void KNTesCallOut::getCounterSinceApplicationLoaded(base::Array& arguments, base::Dictionary&) {
    const auto context = KSAppContext::shareAppContext();
    const int32_t counter = context->webCounterSinceApplicationLoaded();
    context->setWebCounterSinceApplicationLoaded(counter + 1);
    if (!arguments.empty()) {
        answer(arguments.front(), base::Value(int64_t{counter}));
    }
}

void KNTesCallOut::refreshCache(base::Array&, base::Dictionary&) {
    // The cache fetches in the background by itself.
    if (const auto page = controller()) {
        page->refreshCache();
    }
}

// Sets up the page's right navigation button. The arguments and options are stored because the
// action runs at the tap, long after this command has returned, and rightButtonTapped and checkIn
// replay them.
void KNTesCallOut::addRightNavButton(base::Array& arguments, base::Dictionary& options) {
    arguments_.set(std::string(kRightButtonArgumentsKey), base::Value(arguments));
    const auto page = std::dynamic_pointer_cast<KNTesViewController>(controller());
    if (!page) {
        return;
    }
    const auto& bar = page->navBar();
    const int64_t type = options.find("buttonType").asInt64().value_or(0);
    // A missing or non-numeric type counts as 0 and disables the button. The function returns
    // before the options are stored, so those of an earlier command remain.
    if (type == 0) {
        bar->setRightButtonEnable(false);
        return;
    }
    const std::string label(options.find("buttonLabel").asString().value_or(kDefaultButtonLabel));
    bar->setRightButtonEnable(true);
    const auto& button = bar->rightButton();
    // Only the size is changed; the button keeps the origin the bar gave it.
    gfx::Rect frame = button->frame();
    frame.size = {50, 44};
    button->setFrame(frame);
    const auto manager = KCResManager::sharedInstance();
    if (const auto background = manager->imageForKey("navigationbar_btn_bg")) {
        // The stretch caps are half the image's size, so the corners keep their shape and just the
        // middle is stretched: an image of 60 by 44 gets caps of 30 and 22.
        button->setBackgroundImage(background->stretchable(static_cast<int>(background->size().width / 2),
                                                           static_cast<int>(background->size().height / 2)),
                                   ui::ControlStateNormal);
    }
    button->setTitle(label, ui::ControlStateNormal);
    manager->setButton(button.get(), "3NavigationBarTitleButton", false);
    arguments_.set(std::string(kRightButtonOptionsKey), base::Value(options));
    // One action: a later command replaces the earlier one's.
    button->removeTarget(this, ui::ControlEventAllEvents, kRightButtonActionKey);
    // Types 1 to 3 match the branches in rightButtonTapped. Other non-zero types still show the
    // styled button, but a tap on it does nothing, since the earlier action has just been removed.
    if (type >= 1 && type <= 3) {
        // The button belongs to the page's bar and may outlive the plug-in, so the action holds
        // the plug-in weakly.
        const std::weak_ptr<KNTesCallOut> weak = std::static_pointer_cast<KNTesCallOut>(shared_from_this());
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          base::bindWeak(weak, [](KNTesCallOut& self, ui::Control&) { self.rightButtonTapped(); }),
                          std::string(kRightButtonActionKey));
    }
}

// Runs the action chosen by the stored buttonType, then logs it once: 1 opens the map, 2 checks in
// and 3 opens the publisher. A new type needs a branch here and a wider range in
// addRightNavButton.
void KNTesCallOut::rightButtonTapped() {
    // A copy, so the publishertype read after publicCommand does not depend on what that call does
    // to arguments_.
    const base::Value options = arguments_.find(kRightButtonOptionsKey);
    const int64_t type = options["buttonType"].asInt64().value_or(0);
    std::string action;
    if (type == 1) {
        openNearByMap();
        action = "MAP";
    } else if (type == 2) {
        checkIn();
        action = "CHECKIN";
    } else if (type == 3) {
        // publicCommand takes its parameters by mutable reference, so it gets copies and the
        // stored values stay as they were for the next tap.
        base::Array arguments = arguments_.find(kRightButtonArgumentsKey).asArray().toArray();
        base::Dictionary publishOptions = options.asDictionary();
        publicCommand(arguments, publishOptions);
        action = "PUBLIC";
        // The log tells publisher types apart by a suffix: a publishertype of 2 gives "PUBLIC2",
        // and none gives plain "PUBLIC".
        if (!options["publishertype"].isNull()) {
            action += std::to_string(options["publishertype"].asInt64().value_or(0));
        }
    } else {
        return;
    }
    sendLBSLog(base::Dictionary{{"action_type", base::Value(action)}});
}

// Shared by the button and the page's openNearByMap command. It does not log, because each caller
// sends its own "MAP" entry; logging here would count a tap twice.
void KNTesCallOut::openNearByMap() {
    const auto page = std::dynamic_pointer_cast<KNTesViewController>(controller());
    const KNControllerClass* map = KNControllerFactory::classNamed("KNNNearByMapViewController");
    if (!page || !map) {
        return;
    }
    // The values must follow the order of the selector's parts: first the items, then the title.
    if (auto screen = KNControllerFactory::invoke(
            *map, "initWithItems:title:", {base::Value(page->nearByMapItems()), base::Value(page->title())})) {
        page->pushViewController(std::move(screen), true);
    }
}

void KNTesCallOut::openNearByMapCommand(base::Array&, base::Dictionary&) {
    openNearByMap();
    sendLBSLog(base::Dictionary{{"action_type", base::Value("MAP")}});
}

// With place_data in the stored options the place is already known, so the publisher opens
// directly with the stored arguments. Otherwise the user first picks a place from a list, and only
// that path logs the action below.
void KNTesCallOut::checkIn() {
    const base::Value options = arguments_.find(kRightButtonOptionsKey);
    if (!options["place_data"].isNull()) {
        base::Array arguments = arguments_.find(kRightButtonArgumentsKey).asArray().toArray();
        base::Dictionary publishOptions = options.asDictionary();
        publicCommand(arguments, publishOptions);
        return;
    }
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10306");
    const KNControllerClass* places = KNControllerFactory::classNamed("KNPoiListViewController");
    const auto delegate = KSAppDelegate::sharedInstance();
    if (places && delegate) {
        if (auto screen = places->make()) {
            delegate->presentModelViewController(std::move(screen), 1);
        }
    }
}

void KNTesCallOut::modifyNearByMapItems(base::Array&, base::Dictionary& options) {
    const auto page = std::dynamic_pointer_cast<KNTesViewController>(controller());
    if (!page) {
        return;
    }
    // Clearing comes before adding, so one command can replace the whole list. With three items on
    // the page and two sent, clearAll set to 1 leaves at most two, and without it the list can
    // grow to five.
    if (options.find("clearAll").asInt64().value_or(0) == 1) {
        page->resetNearByMapItems(std::nullopt);
    }
    for (const base::Value& place : options.find("locateInfos").asArray()) {
        (void)page->addNearByMapItem(place);
    }
}

// Both offsets and the animated flag must be present, or the page does not move. An animated value
// of 0 jumps straight to the offset and another number scrolls there.
void KNTesCallOut::scrollTo(base::Array&, base::Dictionary& options) {
    const base::Value& x = options.find("offsetX");
    const base::Value& y = options.find("offsetY");
    const base::Value& animated = options.find("animated");
    const auto page = controller();
    const auto scroll = page ? page->webScrollView() : nullptr;
    if (x.isNull() || y.isNull() || animated.isNull() || !scroll) {
        return;
    }
    scroll->setContentOffset({x.asDouble().value_or(0), y.asDouble().value_or(0)}, animated.asInt64().value_or(0) != 0);
}

// Pages opt in by implementing KNTesFullScreenPage; on others the command is ignored.
void KNTesCallOut::enterFullScreen(base::Array&, base::Dictionary&) {
    if (const auto page = std::dynamic_pointer_cast<KNTesFullScreenPage>(controller())) {
        page->enterFullScreen();
    }
}

void KNTesCallOut::callOutPOIList(base::Array& arguments, base::Dictionary&) {
    if (!signedIn()) {
        return;
    }
    // Stored before the screen opens, because the reply can only follow once the user has chosen a
    // place.
    storeId(kPOIListKey, arguments);
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("12006");
    const auto delegate = KSAppDelegate::sharedInstance();
    // The page answers its waiting command with the chosen place.
    auto screen =
        PlacesRoutes::makeQuickReport(std::dynamic_pointer_cast<KNQuickReportViewControllerDelegate>(controller()));
    if (screen && delegate) {
        delegate->presentModelViewController(std::move(screen), 1);
    }
}

void KNTesCallOut::openMap(base::Array&, base::Dictionary& options) {
    if (!signedIn()) {
        return;
    }
    const base::Value& lat = options.find("lat");
    const base::Value& lon = options.find("lon");
    const base::Value& title = options.find("title");
    const base::Value& subtitle = options.find("subtitle");
    const auto page = controller();
    const auto navigation = page ? page->navigationController() : nullptr;
    const KNControllerClass* map = KNControllerFactory::classNamed("KNMapViewController");
    // A map needs all four fields, a navigation controller and a registered map class; they are
    // checked together so that nothing is half built.
    if (lat.isNull() || lon.isNull() || title.isNull() || subtitle.isNull() || !navigation || !map) {
        return;
    }
    // The coordinates pass through float, so they carry single precision even though they are
    // stored as doubles: 39.9075 arrives as about 39.907501.
    const base::Value annotation(base::Dictionary{
        {"latitude", base::Value(static_cast<double>(static_cast<float>(lat.asDouble().value_or(0))))},
        {"longitude", base::Value(static_cast<double>(static_cast<float>(lon.asDouble().value_or(0))))},
        {"title", title},
        {"subtitle", subtitle}});
    if (auto screen = KNControllerFactory::invoke(*map, "initWithAnnotation:", {annotation})) {
        navigation->pushViewController(std::move(screen), true);
    }
}

void KNTesCallOut::addFilterToolbar(base::Array&, base::Dictionary& options) {
    const auto page = std::dynamic_pointer_cast<KNTesNearbyPage>(controller());
    if (!page) {
        return;
    }
    const auto title = options.find("title").asString();
    // Missing numbers fall back to 0, so a command without "show" passes 0 and one without a
    // selection passes index 0 for that side. The item lists go through unchecked, null included.
    page->showTopTitleBar(options.find("show").asInt64().value_or(0),
                          title ? std::optional<std::string>(*title) : std::nullopt, options.find("leftItems"),
                          options.find("rightItems"), options.find("leftSelected").asInt64().value_or(0),
                          options.find("rightSelected").asInt64().value_or(0));
}

void KNTesCallOut::openPhotos(base::Array&, base::Dictionary& options) {
    const auto page = controller();
    const KNControllerClass* viewer = KNControllerFactory::classNamed("KNPhotoViewController");
    if (!page || !viewer) {
        return;
    }
    // Without an index the viewer starts at the first photo, page 0.
    auto screen = KNControllerFactory::invoke(
        *viewer, "initWithPhotoUrlStrings:initialPageIndex:",
        {options.find("photoUrls"), base::Value(options.find("index").asInt64().value_or(0))});
    if (!screen) {
        return;
    }
    // The viewer gets its own navigation controller so it can be presented modally. The bar is
    // hidden without animation before that, so it is not seen sliding away.
    auto navigation = KNNavigationController::create(std::move(screen));
    navigation->setNavigationBarHidden(true, false);
    page->presentModalScreen(std::move(navigation), true);
}

// Stores the page's options for the upload before opening the image picker. Empty options do not
// overwrite the stored ones, so those of an earlier command stay in force.
void KNTesCallOut::uploadPictures(base::Array&, base::Dictionary& options) {
    if (!options.empty()) {
        arguments_.set(std::string(kPublicOptionsKey), base::Value(options));
    }
    const KNControllerClass* picker = KNControllerFactory::classNamed(KNNavigation::kImagePickerClass);
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!picker || !delegate) {
        return;
    }
    if (auto screen = KNControllerFactory::invoke(*picker, "initWithDefaultAsset", {})) {
        delegate->presentModelViewController(std::move(screen), 1);
    }
}

void KNTesCallOut::addArgsToBlackList(base::Array&, base::Dictionary& options) {
    const base::Value& value = options.find("isAddToBlackList");
    const auto splash = std::dynamic_pointer_cast<KNTesSplashPage>(controller());
    if (options.empty() || value.isNull() || !splash) {
        return;
    }
    // The flag is compared as text: "YES" passes true, while other text such as "yes" or "NO"
    // passes false. A null value has already ended the command above.
    splash->addSelfToBlackList(value.asString().value_or("") == "YES");
}

void KNTesCallOut::updateFeedLoaded(base::Array&, base::Dictionary&) {
    // Held weakly across the hop to the main queue, so a pending update does not keep a closed
    // page alive. The type is tested twice: here to skip pages without a feed, and in the block
    // because the page may be gone by then.
    const std::weak_ptr<TesselBaseViewController> page = controller();
    if (!std::dynamic_pointer_cast<KNTesFeedPage>(page.lock())) {
        return;
    }
    base::mainQueue().async([page] {
        if (const auto feed = std::dynamic_pointer_cast<KNTesFeedPage>(page.lock())) {
            feed->hideNewsFeedNotificationBar();
        }
    });
}

// Clears nothing itself. Observers receive the cache kind as the notification's object and the
// page's options as its info.
void KNTesCallOut::updateFriendRelationLoaded(base::Array&, base::Dictionary& options) {
    base::NotificationCenter::defaultCenter().post(
        kMessageCacheClearNotification, std::make_shared<base::Value>(kFriendRelationCacheKind), base::Value(options));
}

// Sends one log entry with the page's address, the user's identity as far as it is known, and the
// caller's fields. No result is awaited, so a failed request does not affect the command that
// logged.
void KNTesCallOut::sendLBSLog(const base::Dictionary& entries) {
    base::Dictionary params;
    const auto page = controller();
    params.set("url", base::Value(page ? page->urlString() : std::string()));
    if (const auto user = KCMainUser::sharedInstance()) {
        if (user->userId()) {
            params.set("user_id", base::Value(*user->userId()));
        }
        if (!user->sessionKey().empty()) {
            params.set("session_key", base::Value(user->sessionKey()));
        }
    }
    // Copied in last, so a caller's field replaces a common one of the same name, such as "url".
    for (const auto& [key, value] : entries) {
        params.set(key, value);
    }
    KCBaseRequest::create()->sendQuery(params, kPlaceLogMethod);
}

// --- Heads-up messages and the vibration

KNTesNotification::KNTesNotification(const std::shared_ptr<TesselBaseViewController>& page,
                                     std::optional<base::Value> settings)
    : TesPlugin(page, std::move(settings)) {
    // The message is attached to the app's window and not to the page, so it stays up when the
    // page is left. The title comes from the options and the details from the second argument;
    // either may be empty.
    registerCommand("alert", [](base::Array& arguments, base::Dictionary& options) {
        const auto delegate = KSAppDelegate::sharedInstance();
        const auto window = delegate ? delegate->window() : nullptr;
        if (!window) {
            return;
        }
        const auto hud = ui::HUD::showHUDAddedTo(window, true);
        hud->setMode(ui::HUD::Mode::Text);
        hud->setLabelText(std::string(options.find("title").asString().value_or("")));
        hud->setDetailsLabelText(textAt(arguments, 1).value_or(""));
        hud->setMargin(10);
        // Takes the HUD out of the window once it has faded; otherwise each alert would leave a
        // hidden view behind.
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hide(true, kHUDSeconds);
    });
    registerCommand("prompt", [](base::Array&, base::Dictionary&) {});
    registerCommand("vibrate",
                    [](base::Array&, base::Dictionary&) { media::SystemSound::play(media::SystemSound::kVibrate); });
}
