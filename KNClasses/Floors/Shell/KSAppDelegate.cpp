/*
 * Turns the system's application callbacks into calls on the shell's hook interfaces and keeps the
 * little state that links one callback to the next. Launch, willEnterForeground and URL handling
 * each record in appStartUpType_ how the client came up, and didBecomeActive reads it to decide
 * how much to refresh. The background task id taken in didEnterBackground is given back by its
 * expiry handler or by didBecomeActive. A delegate has to come from create(), because the modal
 * stack and the observers reach it through weak_from_this(). The notices registered at launch go
 * through observe() to the main queue.
 */
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KNCoverWindow.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSPannableNavigation.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCUserChatServices.h"
#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/PercentEscape.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include <algorithm>

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/Device.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/IndexPath.h"

namespace {

// Compared with everything before the "?", so a link with a longer path or a trailing slash does
// not match.
constexpr std::string_view kProfileLink = "kelvor://profile";
constexpr std::string_view kGroupLink = "kelvor://group";
constexpr std::string_view kSecondSignOnScheme = "kelvorios://";
constexpr std::string_view kTipsRedDot = "kTipsRedDot";
// cleanUpOldNotify moves stored notices of this type from the reply list to the tips list.
constexpr int kNoticeTypeTips = 543;

// The pieces are views into the text, so they must not outlive it. There is at least one piece,
// even for empty text, and a separator at the end yields an empty last piece: "uid=" gives "uid"
// and "". getUid relies on these exact counts.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t found = text.find(separator, start);
        parts.push_back(text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        if (found == std::string_view::npos) {
            return parts;
        }
        start = found + 1;
    }
}

// Each key to the array of its values, decoded, from the URL's whole text as the platform's query splitter
// reads it: pieces between runs of "&" and ";", each a key "=" value, or a key alone (a null value); a piece
// with more than one "=" is dropped. The scheme and path stay glued to the first key, so the single-sign-on
// requests name their first parameter "kelvoriphone://authorize?api_key" or "kelvorios://authorize?scope".
// A key or value whose escapes do not decode counts as absent.
base::Value parseQuery(std::string_view url) {
    base::Value query{base::Dictionary{}};
    size_t start = 0;
    while (start < url.size()) {
        // Without a further separator find_first_of returns npos, which min turns into the end of
        // the text.
        const size_t stop = std::min(url.find_first_of("&;", start), url.size());
        const std::string_view piece = url.substr(start, stop - start);
        // Skips the whole run of separators, so "a=1&&b=2" gives two pieces. Only a separator at
        // the very start still produces an empty piece, which the test below drops.
        start = url.find_first_not_of("&;", stop);
        if (start == std::string_view::npos) {
            start = url.size();
        }
        if (piece.empty() || std::count(piece.begin(), piece.end(), '=') > 1) {
            continue;
        }
        const size_t equals = piece.find('=');
        const auto key = PercentEscape::decode(piece.substr(0, equals));
        if (!key) {
            continue;
        }
        // Stays null for a key without "=", while "key=" gives an empty string, so the two can be
        // told apart.
        base::Value value;
        if (equals != std::string_view::npos) {
            const auto decoded = PercentEscape::decode(piece.substr(equals + 1));
            if (!decoded) {
                continue;
            }
            value = base::Value(*decoded);
        }
        // The array is copied out, extended and stored back, so a repeated key keeps its values in
        // order: "a=1&a=2" ends as "a" with "1" and "2".
        base::Array values = query[*key].asArray().toArray();
        values.push_back(std::move(value));
        query.set(*key, base::Value(std::move(values)));
    }
    return query;
}

// A missing flag, or one that does not read as a boolean, counts as not processed, so the notice
// still gets its red dot.
bool isProcessed(const base::Value& notice) {
    return notice["processed"].asBool().value_or(false);
}

} // namespace

// Public because make_shared has to reach it; the pass key keeps the construction inside the
// class, in create().
KSAppDelegate::KSAppDelegate(base::PassKey<KSAppDelegate>) {}

// The wiring is done here and not in the constructor, because weak_from_this() is empty until a
// shared_ptr owns the object. The engine's callback holds the delegate weakly, so it does not
// prolong its life, and answers false once the delegate is gone.
std::shared_ptr<KSAppDelegate> KSAppDelegate::create() {
    auto delegate = std::make_shared<KSAppDelegate>(base::PassKey<KSAppDelegate>());
    std::weak_ptr<KSAppDelegate> weak = delegate;
    delegate->resetModalStack();
    NetvaneEngine::setNetworkIndicatorDisabledSource([weak] {
        auto self = weak.lock();
        return self && self->isDisableNetWorkIndicator();
    });
    // Also for a process whose state changes without the UI layer's application (the network tests).
    delegate->foregroundObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationWillEnterForegroundNotification,
        [](const base::Notification&) { KCConfig::globalConfig()->buildApiUrl(); });
    return delegate;
}

// The stack gets a way to ask for the window, not the window itself. That is why it can be made
// while window_ is still null, in create() and early in the launch, and still finds the window
// assigned later.
void KSAppDelegate::resetModalStack() {
    std::weak_ptr<KSAppDelegate> weak = weak_from_this();
    modalStack_ = KSModalViewStack::create([weak]() -> std::shared_ptr<ui::Window> {
        auto self = weak.lock();
        return self ? self->window_ : nullptr;
    });
}

// Null when the application has no delegate or one of another class, so callers have to check.
std::shared_ptr<KSAppDelegate> KSAppDelegate::sharedInstance() {
    return std::dynamic_pointer_cast<KSAppDelegate>(ui::Application::sharedInstance().delegate());
}

// Keeps the token in observers_, which ties the registration to this delegate. The callback holds
// the delegate weakly; a strong pointer would let the registration keep alive the object that owns
// its token.
void KSAppDelegate::observe(std::string_view name,
                            std::function<void(KSAppDelegate&, const base::Notification&)> action) {
    std::weak_ptr<KSAppDelegate> weak = weak_from_this();
    // The delegate lives on the main loop; some of these are posted from a store's queue.
    observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, base::mainQueue(),
        base::bindWeak(weak, [action = std::move(action)](KSAppDelegate& self, const base::Notification& notice) {
            action(self, notice);
        })));
}

// The order matters in several places: the modal stack and the overlays come first, the page query
// and cache are set up before a root screen opens, and the main window is made key after the
// overlays.
bool KSAppDelegate::didFinishLaunching(ui::Application& application, const ui::LaunchOptions& options) {
    initClientUA();
    KSShellTelemetry::get()->installUncaughtExceptionHandler();
    pushType_.reset();
    setPushTypeByLanuchOption(options);
    checkVersion();
    KSShellEngines::get()->setupAudio();
    KSShellEngines::get()->installStyleSheet();

    isPublishShow_ = false;
    application.setApplicationIconBadgeNumber(0);
    // Tells the first didBecomeActive that the launch has already opened a root and, for a
    // signed-in user, sent the background requests, so neither is done twice.
    appStartUpType_ = kColdLaunch;
    resetModalStack();
    window_ = ui::Window::create(gfx::Screen::bounds());

    const gfx::Rect strip(0, 0, gfx::Screen::size().width, kOverlayHeight);
    // The hook may return nothing, and then there is no send-queue strip. The result is typed as
    // the notify interface, so it is cast to a window before it can be made key.
    sendQueueNotifyWnd_ = KSShellContent::get()->makeSendQueueNotifyWindow(strip);
    if (sendQueueNotifyWnd_) {
        KCSendQueueNotifyWindow::install(sendQueueNotifyWnd_);
        if (auto shown = std::dynamic_pointer_cast<ui::Window>(sendQueueNotifyWnd_)) {
            shown->makeKeyWindow();
        }
    }
    chatNotifyWindow_ = KSShellNotifications::get()->makeChatNotifyWindow(strip);
    // A plain window stands in when the hook makes none, so chatNotifyWindow_ is set from here on.
    if (!chatNotifyWindow_) {
        chatNotifyWindow_ = ui::Window::create(strip);
    }
    // Each overlay takes the key status in turn; every branch below ends with the main window
    // taking it over through makeKeyAndVisible().
    chatNotifyWindow_->makeKeyWindow();
    coverWindow_ = KNCoverWindow::create(strip);
    coverWindow_->makeKeyWindow();
    taskID_ = ui::kInvalidBackgroundTask;

    const auto config = KCConfig::globalConfig();
    // A reference to the shared settings' own dictionary: the values set here and the "sid" added
    // further down go straight into it. An empty client info or app id leaves its key out
    // altogether.
    base::Dictionary& pageQuery = TesselSettings::shareInstance().additionalQuery();
    if (!config->clientInfo().empty()) {
        pageQuery.set("client_info", base::Value(config->clientInfo()));
    }
    if (!config->appId().empty()) {
        pageQuery.set("appid", base::Value(config->appId()));
    }
    // Name and version are joined without a space, so "iPhone OS" and "6.0" give "iPhone OS6.0".
    pageQuery.set("os_version", base::Value(device::Device::systemName() + device::Device::systemVersion()));

    KSAppContext::shareAppContext()->setWebCounterSinceApplicationLoaded(0);
    const auto user = KCMainUser::sharedInstance();
    // Without a page cache from the hook, the stock cache with its default memory and disk sizes
    // is used.
    auto pageCache = KSShellPages::get()->makePageCache();
    TesselURLCache::setSharedURLCache(pageCache
                                          ? pageCache
                                          : std::make_shared<TesselURLCache>(TesselURLCache::kDefaultMemoryCapacity,
                                                                             TesselURLCache::kDefaultDiskCapacity));
    // Done before any branch below opens a root screen.
    KSShellScreens::get()->registerViewControllerURLs();
    KSShellTelemetry::get()->reportFirstRun();

    // Only the signed-out branch tests this; a signed-in user past the introduction has the
    // options passed on even when they are empty.
    const bool hasLaunchOptions =
        options.url || options.sourceApplication || options.remoteNotification || options.localNotification;
    // Four ways to start: a new user goes back into the registration guide, a user who has seen
    // the introduction goes to the launch handler, one who has not gets the introduction, and a
    // signed-out one gets the login guide.
    if (user->checkLoginInfo()) {
        backgroundRequest();
        if (user->ticket()) {
            // Only set when there is a ticket; a signed-out start leaves "sid" unset.
            pageQuery.set("sid", base::Value(*user->ticket()));
        }
        if (user->checkIsNewUser()) {
            application.setStatusBarHidden(false);
            KSShellAccounts::get()->continueRegGuide();
            window_->makeKeyAndVisible();
        } else if (KSShellSettings::get()->featuresShowedValue()) {
            application.setStatusBarHidden(false);
            window_->makeKeyAndVisible();
            KSShellScreens::get()->operatorOnApplicationLaunch(options);
        } else {
            window_->makeKeyAndVisible();
            // The introduction needs something to stand on; the real main root is opened later by
            // startExperience().
            KSShellScreens::get()->openEmptyRoot();
            showFeatureIntro();
        }
    } else {
        // The guide is the root before the window shows, and the launch options are handled on top
        // of it.
        KSShellScreens::get()->openLoginGuideRoot();
        window_->makeKeyAndVisible();
        if (hasLaunchOptions) {
            application.setStatusBarHidden(false);
            KSShellScreens::get()->operatorOnApplicationLaunch(options);
        }
    }
    KSShellSplash::get()->loadSplashAdView();

    // A repeated launch call starts again from an empty list instead of reacting twice to each
    // notice. foregroundObserver_ is a separate member so that this line does not drop the API URL
    // reset made in create().
    observers_.clear();
    observe(kNotificationShowLoginGuide, [](KSAppDelegate& self, const base::Notification&) { self.showLogGuide(); });
    observe(kSystemTimeZoneDidChangeNotification,
            [](KSAppDelegate&, const base::Notification&) { KSShellSettings::get()->changeTimeZone(); });
    observe(kFeatureIntroNotification, [](KSAppDelegate& self, const base::Notification&) { self.showFeatureIntro(); });
    observe(kNavRedDotNotification,
            [](KSAppDelegate& self, const base::Notification& notice) { self.showRedDot(notice); });
    observe(kNotificationUserLoginSuccess,
            [](KSAppDelegate& self, const base::Notification&) { self.updateFriendPhotoTips(); });
    return true;
}

void KSAppDelegate::initClientUA() {
    const std::string webAgent = KSShellPages::get()->webViewUserAgent();
    const std::string version = KCConfig::globalConfig()->version();
    base::UserDefaults::standardUserDefaults().registerDefaults(
        base::Dictionary{{std::string(kUserAgentKey),
                          base::Value(base::text::format("%s KelVoriPhone/%s", webAgent.c_str(), version.c_str()))}});
}

// A start without a remote notification clears the type, so that one from an earlier notification
// does not linger.
void KSAppDelegate::setPushTypeByLanuchOption(const ui::LaunchOptions& options) {
    if (!options.remoteNotification) {
        pushType_.reset();
        return;
    }
    // The null test comes first because stringForKey returns its default for a missing key;
    // without it "no type" would turn into an empty type.
    const base::Value& type = (*options.remoteNotification)["type"];
    pushType_ = type.isNull() ? std::nullopt
                              : std::optional<std::string>(NSDictionaryKNAdditions::stringForKey(
                                    *options.remoteNotification, "type", std::string_view()));
}

// Compares for equality only, so a downgrade is treated like an upgrade. With "5.0" stored and
// "5.1" running, the introduction counter is reset, "5.1" is stored and the caches are cleaned;
// the next start finds them equal and returns at once.
void KSAppDelegate::checkVersion() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const std::string running = KCConfig::globalConfig()->version();
    const std::optional<std::string> stored = defaults.stringForKey(kAppVersionKey);
    // An empty optional never equals a string, so a first install goes on past this test.
    if (stored == running) {
        return;
    }
    if (stored) {
        KSShellSettings::get()->resetFeatureItemShowedNum();
    }
    defaults.setObject(base::Value(running), kAppVersionKey);
    // A first install has nothing to clean up, and nothing to lose when the process ends before the value is
    // written behind: the next start is a first install again. An update is written before its clean-up.
    if (stored) {
        (void)defaults.synchronize();
        // If the process ends in here, the next start does not take the clean-up up again, because
        // the version is already stored.
        removeCacheNoUIIndicator();
    }
}

// Only the page and voice files are deleted on a background queue, since that can take long; the
// stored lists are cleaned before this returns. The block holds its own reference to the pages
// hook.
void KSAppDelegate::removeCacheNoUIIndicator() {
    const auto pages = KSShellPages::get();
    if (pages->deletableCacheFileCount() != 0) {
        base::DispatchQueue::global().async([pages] { pages->clearPageAndVoiceCaches({}); });
    }
    KSShellContent::get()->cleanAllNewsfeedRecords();
    cleanUpOldNotify();
    KCDataPersistenceAssistant::clearLBSGroupList();
}

// Walks the stored replies once and makes two independent decisions for each: which red dot it
// earns, if any, and whether it belongs in the tips list or stays a reply.
void KSAppDelegate::cleanUpOldNotify() {
    const base::Value replies = KCDataPersistenceAssistant::getReplyMessageList();
    // Null means that no list is stored, and then the tips and the red dots are left as they are.
    if (replies.isNull()) {
        return;
    }
    const auto notices = KSShellNotifications::get();
    base::Array friendRequestDots;
    base::Array tipsDots;
    base::Array replyDots;
    base::Array tips;
    base::Array kept;
    for (const base::Value& notice : replies.asArray()) {
        const int type = NSDictionaryKNAdditions::intForKey(notice, "type", 0);
        // The flag is read both as a number and as a boolean, so either form marks the notice as
        // liked.
        const base::Value& likeMsg = notice["likeMsg"];
        const bool liked =
            NSDictionaryKNAdditions::intForKey(notice, "likeMsg", 0) != 0 || likeMsg.asBool().value_or(false);
        // Tested before the general message types, so a type that both tests accept gets a
        // friend-request dot only.
        if (notices->isSupportFriendsRequestMessage(type)) {
            if (!notice["user_id"].isNull() && !isProcessed(notice)) {
                // A dot is the id followed by a colon: user 42 becomes "42:". Notices without an
                // id or already processed earn none.
                friendRequestDots.push_back(
                    base::Value(NSDictionaryKNAdditions::stringForKey(notice, "user_id", "") + ":"));
            }
        } else if (notices->isSupportMessage(type)) {
            if (!notice["source_id"].isNull() && !isProcessed(notice)) {
                // Tips and liked notices share the tips dots; all other supported messages count
                // as replies.
                base::Value dot(NSDictionaryKNAdditions::stringForKey(notice, "source_id", "") + ":");
                (notices->isTipsMessage(type) || liked ? tipsDots : replyDots).push_back(std::move(dot));
            }
        }
        // Decides the list and not the dot, so it applies to processed and unsupported notices
        // too. Each notice goes to exactly one of the two lists, and none is dropped.
        if (NSDictionaryKNAdditions::intForKey(notice, "likeMsg", 0) == 1 || type == kNoticeTypeTips) {
            tips.push_back(notice);
        } else {
            kept.push_back(notice);
        }
    }
    // Overwrites the reply list, so the moved notices are not found there a second time.
    KCDataPersistenceAssistant::saveReplyMessageList(base::Value(std::move(kept)));
    const base::Value storedTips = KCDataPersistenceAssistant::getTipsList();
    // The moved notices come first and the tips stored earlier follow, each group in its old
    // order.
    for (const base::Value& old : storedTips.asArray()) {
        tips.push_back(old);
    }
    KCDataPersistenceAssistant::saveTipsList(base::Value(std::move(tips)));

    const auto assistant = KCDataPersistenceAssistant::sharedInstance();
    // The removal is queued on the store's queue: the new reply dots go after it on the same queue, or the
    // removal could wipe them.
    assistant->removeAllRedDotValue(KCDataPersistenceAssistant::kRedDotReplyMessage);
    // Added one by one; the other two kinds go in as arrays, and nothing here empties their keys
    // beforehand.
    for (const base::Value& dot : replyDots) {
        assistant->addRedDotValue(std::string(dot.asString().value_or("")),
                                  KCDataPersistenceAssistant::kRedDotReplyMessage);
    }
    if (!tipsDots.empty()) {
        assistant->addRedDotValueWithArray(tipsDots, KCDataPersistenceAssistant::kRedDotTips);
    }
    if (!friendRequestDots.empty()) {
        assistant->addRedDotValueWithArray(friendRequestDots, KCDataPersistenceAssistant::kRedDotFriendRequest);
    }
}

void KSAppDelegate::backgroundRequest() {
    KSShellSplash::get()->updateSplashResources();
    startup(KCStartup::kStartupTypeAuto);
}

// The type tells the chain what set it off: kStartupTypeAuto from backgroundRequest(),
// kStartupTypeFromLogin from startExperience().
void KSAppDelegate::startup(int32_t type) {
    KSStartupChain::get()->startupForType(type);
}

void KSAppDelegate::showLogGuide() {
    KSShellScreens::get()->showLoginGuide();
}

void KSAppDelegate::showFeatureIntro() {
    KSShellSettings::get()->showFeatureIntro();
}

// The flag is set first, so that launch and didBecomeActive treat the introduction as seen from
// now on. The main root is opened before the start-up chain runs and before the IM navigator is
// shown.
void KSAppDelegate::startExperience() {
    KSShellSettings::get()->setFeaturesShowedValue(true);
    loginSuccessAndShowedFeature();
    startup(KCStartup::kStartupTypeFromLogin);
    KSShellScreens::get()->showIMNavigator();
}

void KSAppDelegate::loginSuccessAndShowedFeature() {
    KSShellScreens::get()->openDefaultMainRoot();
    KSShellChat::get()->popMessageShowAgain();
}

void KSAppDelegate::setRootNavViewController(std::shared_ptr<ui::NavigationController> controller) {
    // Nothing lies behind the root stack: a drag must not slide it away.
    if (const auto pannable = std::dynamic_pointer_cast<KSPannableNavigation>(controller)) {
        pannable->setPanGestureType(KSPannableNavigation::kPanGestureOff);
    }
    rootNavViewController_ = std::move(controller);
    // Before the launch has made the window, only the field is set and the controller is not
    // attached to anything.
    if (window_) {
        window_->setRootViewController(rootNavViewController_);
    }
}

// --- Life cycle

void KSAppDelegate::willResignActive(ui::Application&) {
    KSShellTelemetry::get()->uploadActionLog();
}

void KSAppDelegate::didEnterBackground(ui::Application& application) {
    // A sign-on flow never survives going to the background.
    KSShellAccounts::get()->dropSingleSignOnScreens();
    KSShellPages::get()->dismissFinishedAppModal();
    KSShellPages::get()->savePageCacheMap();
    const bool signedIn = KCMainUser::sharedInstance()->checkLoginInfo();
    // A signed-out client shows no badge, whatever the store still holds.
    application.setApplicationIconBadgeNumber(
        signedIn ? static_cast<int>(KCDataPersistenceAssistant::getAppIconBadgeNumber()) : 0);
    // 1 reports the move to the background; didBecomeActive sends 0 for the way back.
    KSShellChat::get()->sendBackgroundOrForegroundMsg(1);
    if (!signedIn) {
        return;
    }
    std::weak_ptr<KSAppDelegate> weak = weak_from_this();
    // Asks the system for extra running time. The handler runs when that time is up, and it hops
    // to the main queue because taskID_ belongs to the main thread.
    taskID_ = application.beginBackgroundTask([weak] {
        base::mainQueue().async([weak] {
            auto self = weak.lock();
            // By the time this block runs, didBecomeActive may already have ended the task, and an
            // id must not be ended twice.
            if (!self || self->taskID_ == ui::kInvalidBackgroundTask) {
                return;
            }
            // Saved before the task ends, since the process may be suspended right afterwards and
            // later killed without notice.
            KCMainSendQueue::sharedMainQueue()->saveSendQueue();
            self->endBackgroundTask();
        });
    });
}

// Callers check taskID_ first. Resetting it afterwards is what makes their checks work the next
// time.
void KSAppDelegate::endBackgroundTask() {
    ui::Application::sharedInstance().endBackgroundTask(taskID_);
    taskID_ = ui::kInvalidBackgroundTask;
}

void KSAppDelegate::willEnterForeground(ui::Application& application) {
    KCConfig::globalConfig()->buildApiUrl();
    // 1 then 0 clears the delivered notifications too.
    application.setApplicationIconBadgeNumber(1);
    application.setApplicationIconBadgeNumber(0);
    // Comes before didBecomeActive. A sign-on URL that opens the client overwrites it with
    // kFromSingleSignOn in between.
    appStartUpType_ = kFromBackground;
    KSAppContext::shareAppContext()->setWebCounterSinceApplicationLoaded(1);
    KSShellPages::get()->dismissFinishedAppModal();
}

// Works as a series of early exits: the splash, the news feed bar and the send queue are handled
// every time, the tips and requests only for a signed-in user, and the screen layout only on a
// return from the background.
void KSAppDelegate::didBecomeActive(ui::Application&) {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    KSShellSplash::get()->splashBackgroundToForeground();
    base::NotificationCenter::defaultCenter().post(kKNNotifyNewsFeedsBarShowing);
    queue->notifyToStatusBarResult();

    // Without a login there are no tips or requests to fetch, so only push registration is left to
    // do.
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        KSShellNotifications::get()->registerPushNotification();
        return;
    }
    // The sign-on URL has just put its own screen up; the refreshes and root changes below would
    // get in its way.
    if (appStartUpType_ == kFromSingleSignOn) {
        return;
    }
    updateAppGamesTips();
    updateFriendPhotoTips();
    if (KSShellChat::get()->isSocketConnected()) {
        KSShellChat::get()->sendBackgroundOrForegroundMsg(0);
    }
    // On a cold launch didFinishLaunching has already sent these. Before the introduction has been
    // seen they wait for startExperience(), which starts the chain itself.
    if (appStartUpType_ != kColdLaunch && KSShellSettings::get()->featuresShowedValue()) {
        backgroundRequest();
    }
    KSShellNotifications::get()->registerFriendLocalNotification();
    if (taskID_ != ui::kInvalidBackgroundTask) {
        endBackgroundTask();
    }
    KSShellChat::get()->popMessageShowAgain();
    // appStartUpType_ changes only at launch, in willEnterForeground and in selfHandleOpenURL.
    // After a short interruption that never reached the background it therefore still holds its
    // earlier value; following a cold launch that means stopping here.
    if (appStartUpType_ != kFromBackground) {
        return;
    }
    // The introduction is on screen, and opening a main root would replace what lies under it.
    if (!KSShellSettings::get()->featuresShowedValue() && KSShellSettings::get()->isFeatureIntroPresented()) {
        return;
    }
    if (KSShellScreens::get()->hasMainViewController()) {
        const std::optional<double> left = KSShellScreens::get()->activeContentLeft();
        // No position means there is nothing to settle.
        if (!left) {
            return;
        }
        // With the limits 145 and 290, a view left at 100 is first put at 290 and then slid back
        // over the menu, while one left at 200 goes on to reveal the menu. At exactly 0 or 290 it
        // is already at rest and neither branch runs.
        if (*left > 0 && *left < kHalfOpenContent) {
            KSShellScreens::get()->setActiveContentLeft(kOpenContent);
            KSShellScreens::get()->revealContentView();
        } else if (*left >= kHalfOpenContent && *left < kOpenContent) {
            KSShellScreens::get()->revealCatalogView();
        }
        return;
    }
    // Signed in but without a main screen: one is opened, unless the registration guide is still
    // running and owns the root.
    if (!KSShellAccounts::get()->isRegGuiding()) {
        KSShellScreens::get()->openDefaultMainRoot();
    }
}

void KSAppDelegate::didReceiveMemoryWarning(ui::Application&) {
    KCResManager::sharedInstance()->clearImageCache();
}

// --- URLs

std::optional<bool> KSAppDelegate::openURL(ui::Application&, const std::string& url, const std::string&) {
    return selfHandleOpenURL(url);
}

int64_t KSAppDelegate::getUid(std::string_view url) {
    // Exactly one "?" is required, so a link with a second one gives 0.
    const auto parts = split(url, '?');
    if (parts.size() != 2 || (parts[0] != kProfileLink && parts[0] != kGroupLink)) {
        return 0;
    }
    // Exactly one "=" is required, and uid has to be the only parameter: "uid=42" gives 42,
    // "uid=42&from=1" splits into three pieces and gives 0.
    const auto pair = split(parts[1], '=');
    if (pair.size() != 2 || pair[0] != "uid") {
        return 0;
    }
    return base::text::longLongValue(pair[1]);
}

std::optional<std::string> KSAppDelegate::getUidType(std::string_view url) {
    const std::string_view head = url.substr(0, url.find('?'));
    if (head == kGroupLink) {
        return "group";
    }
    if (head == kProfileLink) {
        return "profile";
    }
    return std::nullopt;
}

// Tries the profile and group links first and treats everything else as a sign-on request. The
// result is true on every path, even when no screen was opened.
bool KSAppDelegate::selfHandleOpenURL(const std::string& url) {
    const int64_t uid = getUid(url);
    // A profile or group page needs a navigation stack to open on. Without one, or with an id of
    // 0, control goes on to the sign-on part.
    if (uid != 0 && window_ && std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController())) {
        // A non-zero id means that getUid matched one of the two links, so one of the branches
        // below applies.
        const auto type = getUidType(url);
        if (type == "group") {
            KSShellProfiles::get()->openGroupProfile(uid);
        } else if (type == "profile") {
            KSShellProfiles::get()->openUserHome(uid);
        }
        return true;
    }
    // Makes the next didBecomeActive stop before its refreshes and root changes.
    appStartUpType_ = kFromSingleSignOn;
    // Clears the root's modal before a sign-on screen is opened.
    KSShellScreens::get()->dismissRootModal();
    const base::Value query = parseQuery(url);
    // The bare scheme carries no request and only brings the client to the front. It has to be
    // tested before the prefix test, which it would also pass.
    if (url == kSecondSignOnScheme) {
        return true;
    }
    if (url.starts_with(kSecondSignOnScheme)) {
        KSShellAccounts::get()->openAuthorize2(query);
        return true;
    }
    // This older form is recognised by the app id in its query and not by its scheme. Without an
    // app id no screen opens.
    if (KSShellAppAuthorize::get()->singleSignOnAppId(query)) {
        KSShellAppAuthorize::get()->openAuthorize1(query);
    }
    return true;
}

// --- Push

void KSAppDelegate::didRegisterForRemoteNotifications(ui::Application&, const base::Bytes& deviceToken) {
    std::string token;
    for (uint8_t byte : deviceToken) {
        // Two digits per byte keep the leading zero, so the bytes 0a and ff give "0aff" and the
        // text is twice as long as the token.
        token += base::text::format("%02x", byte);
    }
    KSShellNotifications::get()->loadDeviceToken(token);
}

void KSAppDelegate::didFailToRegisterForRemoteNotifications(ui::Application&, const std::string& error) {
    base::log(base::LogLevel::Warning, "push registration failed: " + error);
}

void KSAppDelegate::didReceiveRemoteNotification(ui::Application& application, const base::Value& payload) {
    // Acted on only when the user opened the client from the notification.
    if (application.applicationState() != base::ApplicationState::Inactive) {
        return;
    }
    KSShellScreens::get()->dismissRootModal();
    // Stored before the payload is handed on, so that whatever the handler starts already finds
    // the type. A null type is kept apart from an empty one, as at launch.
    pushType_ = payload["type"].isNull()
                    ? std::nullopt
                    : std::optional<std::string>(NSDictionaryKNAdditions::stringForKey(payload, "type", ""));
    application.setStatusBarHidden(false);
    KSShellNotifications::get()->operatorOnBackgroundReceiveRemoteNotification(payload);
}

void KSAppDelegate::didReceiveLocalNotification(ui::Application& application,
                                                const device::LocalNotification& notification) {
    // The same condition as for remote notifications: Inactive is the state between background and
    // active, in which a tapped notification arrives. pushType_ is left alone here.
    if (application.applicationState() != base::ApplicationState::Inactive) {
        return;
    }
    KSShellScreens::get()->dismissRootModal();
    application.setStatusBarHidden(false);
    KSShellNotifications::get()->operatorOnBackgroundReceiveLocalNotification(notification);
}

// --- Tips and red dots

void KSAppDelegate::updateAppGamesTips() {
    auto request = KCBaseRequest::create();
    // This runs on activation without the user asking for it, so a failure goes to the log and not
    // to the screen.
    request->setAutoShowError(false);
    request->setOnCompletion([](const base::Value& reply) {
        const int64_t count = NSDictionaryKNAdditions::longLongForKey(reply, "count", 0);
        // A count of 0 posts nothing, so a number shown earlier is not taken back here.
        if (count >= 1) {
            // Posted from the main queue, because the observers update the menu. They get the
            // row's index path as the object and the count under "tipNum".
            base::mainQueue().async([count] {
                base::NotificationCenter::defaultCenter().post(
                    kMainCatalogTipNumNotification,
                    std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(kAppGamesRow, 0)),
                    base::Value(base::Dictionary{{"tipNum", base::Value(count)}}));
            });
        }
    });
    request->setOnError([](const KCError& error) {
        base::log(base::LogLevel::Info, "app/getCount failed: " + std::to_string(error.code()));
    });
    request->sendQuery(base::Dictionary{{"os", base::Value(int64_t{1})},
                                        {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                       "app/getCount");
}

// The notice's object names the dot to update. A notice without a string object is treated as an
// empty name and takes the chat branch.
void KSAppDelegate::showRedDot(const base::Notification& notice) {
    base::assertMainThread();
    const auto object = notice.objectAs<std::string>();
    std::string name = object ? *object : std::string();
    int64_t count = 0;
    if (name == kMessageRedDot) {
        const auto assistant = KCDataPersistenceAssistant::sharedInstance();
        // Messages and friend requests are added up, and tips count only when both are 0. With 3
        // and 2 the dot shows 5 under its own name; with 0, 0 and 4 tips it shows 4 under
        // kTipsRedDot.
        count = assistant->getMessageRedDotNum() + assistant->getFriendRequestRedDotNum();
        if (count == 0) {
            count = assistant->getTipsRedDotNum();
            if (count > 0) {
                name = kTipsRedDot;
            }
        }
    } else if (const auto chat = KCUserChatServices::current()) {
        // Any other name shows the unread chat messages; without a current chat service the count
        // stays 0.
        count = static_cast<int64_t>(chat->totalUnreadMessageCount());
    }
    // Always passed on, a count of 0 included, so that the icon can also be cleared. It runs after
    // the current notice has been dealt with.
    base::mainQueue().async([count, name] { KSShellScreens::get()->showNewsFeedTipIcon(count, name); });
}

// --- Diagnostics

void KSAppDelegate::refreshMemoryMonitor() {
    // The window is built on the first call only; later calls just measure again and replace the
    // text.
    if (!memoryMonitorWnd_) {
        // 460 plus the height of 20 is 480, the lower edge of a 320 by 480 screen; the position
        // does not adapt to other sizes.
        memoryMonitorWnd_ = ui::Window::create(gfx::Rect(0, 460.0, 320.0, kOverlayHeight));
        memoryMonitorWnd_->setWindowLevel(ui::kWindowLevelStatusBar);
        // Lets touches through to the window below.
        memoryMonitorWnd_->setUserInteractionEnabled(false);
        memoryMonitorLabel_ = ui::Label::create();
        memoryMonitorLabel_->setFont(gfx::Font::systemFont(12.0));
        memoryMonitorLabel_->setTextColor(gfx::Color::rgba(0, 1, 0));
        memoryMonitorLabel_->setBackgroundColor(gfx::Color::rgba(0, 0, 0, 0.7));
        memoryMonitorWnd_->addSubview(memoryMonitorLabel_);
        memoryMonitorWnd_->setHidden(false);
    }
    const uint64_t used = UIDeviceIdentifierAddition::usedMemory();
    const uint64_t free = UIDeviceIdentifierAddition::freeMemory();
    // The highest value seen at any call; a peak between two calls goes unnoticed.
    memoryPeak_ = std::max(memoryPeak_, used);
    // Divided by 1024 and padded to seven characters, so 1048576 prints as " 1024.0kb" and the
    // columns stay in place.
    memoryMonitorLabel_->setText(base::text::format("used:%7.1fkb free:%7.1fkb peak:%7.1fkb", used / 1024.0,
                                                    free / 1024.0, memoryPeak_ / 1024.0));
    // The huge width limit lets the label measure its text on a single line, and the frame is then
    // cut to that width.
    const double width = memoryMonitorLabel_->sizeThatFits({1e6, kOverlayHeight}).width;
    memoryMonitorLabel_->setFrame(gfx::Rect(0, 0, width, kOverlayHeight));
}

// --- Modal stack

KSModalViewStack::ViewControllerPtr KSAppDelegate::currentModelViewContrller() const {
    // create() sets modalStack_ and launch replaces it, so the calls below need no null check. A
    // stack fetched before the launch is no longer the one they use.
    return modalStack_->currentModelViewContrller();
}

void KSAppDelegate::presentModelViewController(const KSModalViewStack::ViewControllerPtr& screen, int animationType) {
    modalStack_->presentModelViewController(screen, animationType);
}

void KSAppDelegate::presentModelViewController(const KSModalViewStack::ViewControllerPtr& screen,
                                               const KSModalViewStack::DelegatePtr& delegate, int animationType) {
    modalStack_->presentModelViewController(screen, delegate, animationType);
}

void KSAppDelegate::dismissModelViewController(int animationType) {
    modalStack_->dismissModelViewController(animationType);
}

void KSAppDelegate::dismissAllModelViewControllersWithAnimation(int animationType) {
    modalStack_->dismissAllModelViewControllersWithAnimation(animationType);
}

void KSAppDelegate::setModelViewControllers(const std::vector<KSModalViewStack::ViewControllerPtr>& screens,
                                            const std::vector<KSModalViewStack::DelegatePtr>& delegates,
                                            int animationType) {
    modalStack_->setModelViewControllers(screens, delegates, animationType);
}
