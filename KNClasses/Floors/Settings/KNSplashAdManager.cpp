/*
 * Shows the day's full-screen advert from what is already on disk, and refreshes that stock for
 * later showings. The manager hands a completion to the controller, which looks in the stored list
 * for an entry dated today, puts its picture in a window above the status bar and fades it out
 * when a timer ends. After a delay the controller asks the server for a new list; the reply is
 * filed on a serial queue, which saves the list, prunes the picture folder and starts the
 * downloads. List and folder are therefore the only link between a refresh and a later showing.
 */
#include "KNClasses/Floors/Settings/KNSplashAdManager.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Picwell/PicwellManager.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/FileManager.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/Device.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/net/Reachability.h"

#include <algorithm>
#include <cctype>
#include <span>

// --- NSSplashItem

NSSplashItem NSSplashItem::initItem(const base::Value& entry) {
    // Fields missing from the entry, or of another type, keep their defaults, so a reply that is
    // only partly usable still gives an item. An entry that is no dictionary gives a wholly
    // default item, with no date to match and no picture to fetch.
    NSSplashItem item;
    if (!entry.isDictionary()) {
        return item;
    }
    const base::Value& day = entry["datetime"];
    if (const auto text = day.asString()) {
        item.dateTime = std::string(*text);
    } else if (day.isNumber()) {
        // The day may come as a number: 20240105 becomes "20240105", the same form as the yyyyMMdd
        // text it is compared with.
        item.dateTime = std::to_string(day.asInt64().value_or(0));
    }
    const auto number = [&entry](std::string_view key, int64_t& field) {
        if (entry[key].isNumber()) {
            field = entry[key].asInt64().value_or(0);
        }
    };
    number("adgroup_id", item.groupId);
    number("creative_id", item.creativeId);
    number("distime", item.disTime);
    if (entry["show_time"].isNumber()) {
        // The entry gives milliseconds and the close timer counts seconds: 3000 becomes 3.0.
        item.showTime = entry["show_time"].asDouble().value_or(0) / 1000.0;
    }
    for (const auto& [key, field] :
         {std::pair{"pic_url", &item.picUrl}, std::pair{"ext1", &item.ext1}, std::pair{"ext2", &item.ext2}}) {
        if (const auto text = entry[key].asString()) {
            *field = std::string(*text);
        }
    }
    if (!item.picUrl.empty()) {
        const size_t slash = item.picUrl.rfind('/');
        // The file name is what follows the last slash: "a/b/c.jpg" gives "c.jpg", and a text
        // without a slash is taken whole. A text ending in a slash gives an empty name, which
        // counts as no picture.
        item.picName = slash == std::string::npos ? item.picUrl : item.picUrl.substr(slash + 1);
        item.isPicExsit = !item.picName.empty() && base::FileManager::fileExists(
                                                       KNSplashAdViewController::pictureFolder() / item.picName)
                              ? 1
                              : 0;
    }
    return item;
}

// --- KNSplashAdView

std::shared_ptr<KNSplashAdView> KNSplashAdView::create(const gfx::Rect& frame) {
    // The button's handler needs a weak pointer to the view, which exists only once a shared
    // pointer owns it, so the button is wired here and not in the constructor. The reference is
    // weak because the view owns the button, and a strong one would keep both alive for ever.
    auto view = std::make_shared<KNSplashAdView>(frame);
    view->closeBth_ = ui::Button::create(kCloseFrame);
    view->closeBth_->setImage(KCResManager::sharedInstance()->imageForKey("splashclosebtn"), ui::ControlStateNormal);
    view->closeBth_->addTarget(
        view.get(), ui::ControlEventTouchUpInside,
        base::bindWeak(std::weak_ptr(view), [](KNSplashAdView& self, ui::Control&) { self.closeBtnClick(); }));
    view->addSubview(view->closeBth_);
    return view;
}

KNSplashAdView::KNSplashAdView(const gfx::Rect& frame) : ui::ImageView(frame), showRect_(frame) {
    setUserInteractionEnabled(true);
}

// Gives the largest centred part of the picture that has the frame's proportions, in the picture's
// own units. All four lengths must be positive, since the ratios divide by them; setAdPicture
// checks this before calling.
gfx::Rect KNSplashAdView::centreCrop(gfx::Size picture, gfx::Size frame) {
    const double w = picture.width;
    const double h = picture.height;
    const double r = w / h;
    const double R = frame.width / frame.height;
    if (r > R) {
        // Picture too wide: cut d from the left and the right. A 400 x 300 picture for a square
        // frame has r = 1.333 and R = 1, so d = 300 * 0.333 / 2 = 50 and the crop is {50, 0, 300,
        // 300}.
        const double d = h * (r - R) / 2;
        return {d, 0, w - 2 * d, h};
    }
    if (r < R) {
        // Picture too tall: cut d from the top and the bottom. 300 x 400 for a square frame gives
        // d = 300 * (1.333 - 1) / 2 = 50 and the crop {0, 50, 300, 300}.
        const double d = w * (1 / r - 1 / R) / 2;
        return {0, d, w, h - 2 * d};
    }
    return {0, 0, w, h};
}

// The result decides whether the splash is shown at all: true only when a picture was read,
// decoded and set. The empty name is tested on its own because the path would then be the folder
// itself.
bool KNSplashAdView::setAdPicture(const std::string& name) {
    const auto path = KNSplashAdViewController::pictureFolder() / name;
    if (name.empty() || !base::FileManager::fileExists(path)) {
        adPicturePath_.clear();
        setImage(nullptr);
        return false;
    }
    adPicturePath_ = path.string();
    const auto bytes = base::AtomicFile::read(path);
    const auto picture = bytes ? gfx::ImageDecoder::decode(std::span<const uint8_t>(*bytes)) : nullptr;
    if (!picture) {
        return false;
    }
    const gfx::Size size = picture->size();
    if (showRect_.width() <= 0 || showRect_.height() <= 0 || size.width <= 0 || size.height <= 0) {
        return false;
    }
    const gfx::Rect crop = centreCrop(size, showRect_.size);
    if (crop == gfx::Rect(0, 0, size.width, size.height)) {
        setImage(picture);
        return true;
    }
    // The crop was worked out in the units of size(), while the cut is made in pixels: at scale 2
    // an offset of 50 becomes 100. Should the cut fail, the whole picture is shown instead.
    const double scale = picture->scale();
    const auto cropped =
        picture->cropped({crop.x() * scale, crop.y() * scale, crop.width() * scale, crop.height() * scale}, scale);
    setImage(cropped ? cropped : picture);
    return true;
}

void KNSplashAdView::closeBtnClick() {
    if (const auto delegate = delegate_.lock()) {
        delegate->closeSplashAd();
    }
}

// --- KNSplashAdViewController

std::shared_ptr<KNSplashAdViewController> KNSplashAdViewController::create() {
    return std::make_shared<KNSplashAdViewController>();
}

// The queue is serial so that two replies are filed one after the other and never prune or fill
// the folder at the same time.
KNSplashAdViewController::KNSplashAdViewController()
    : movePlateQueue_(base::DispatchQueue::createSerial("movePlates")),
      showRect_(gfx::Rect(gfx::Point(), gfx::Screen::size())) {}

// The one definition of the folder, used by the existence checks, the view, the downloads and the
// clean-up. Being static, it also serves a download that finishes after the controller is gone.
std::filesystem::path KNSplashAdViewController::pictureFolder() {
    return KCMainUser::documentPath() / std::string(kFolderName);
}

void KNSplashAdViewController::loadView() {
    auto view = KNSplashAdView::create(showRect_);
    view->setDelegate(std::dynamic_pointer_cast<KNSplashAdViewDelegate>(shared_from_this()));
    setView(view);
}

// The cast is unchecked: it holds as long as loadView installs a KNSplashAdView.
std::shared_ptr<KNSplashAdView> KNSplashAdViewController::adView() {
    return std::static_pointer_cast<KNSplashAdView>(view());
}

// Starts the one-shot timer that ends the showing. A second call while it runs changes nothing, so
// the advert's time is not extended.
void KNSplashAdViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (closeTimer_.isValid()) {
        return;
    }
    closeTimer_.start(timeout(), false,
                      base::bindWeak(this, [](KNSplashAdViewController& self) { self.closeSplash(); }));
}

// Ends in one of two ways: the advert is up and the completion waits for unLoadSplashAdView, or
// there is nothing to show and the completion runs before this returns. It also runs at once when
// the close timer is still going from an earlier call.
void KNSplashAdViewController::loadSplashAdView() {
    isTodayShow_ = isTodayShowAdvertisement();
    const auto tell = [this] {
        // The callback is taken out and the member cleared before the call, so it runs once at
        // most, and one that installs a new completion does not have it wiped afterwards.
        if (auto completion = std::move(onCompletion_)) {
            onCompletion_ = nullptr;
            completion(false);
        }
    };
    if (isTodayShow_ && !closeTimer_.isValid()) {
        if (!net::Reachability::sharedInstance().isReachable()) {
            // No network: no advert, and no refresh in this launch.
            tell();
            return;
        }
        if (!splashWindow_) {
            splashWindow_ = ui::Window::create(showRect_);
            splashWindow_->setWindowLevel(ui::kWindowLevelStatusBar + 1);
            splashWindow_->addSubview(view());
        }
        // The window and view are kept between showings; the last fade left the view at alpha 0
        // and the window hidden, and these two lines undo that.
        view()->setAlpha(1);
        splashWindow_->makeKeyAndVisible();
        // Called by hand because the view is put straight into the window; this is what starts the
        // close timer.
        viewDidAppear(false);
    } else {
        tell();
    }
    // One refresh per controller, however often the splash is loaded.
    if (!refreshScheduled_) {
        refreshScheduled_ = true;
        updateTimer_.start(kRefreshDelay, false, base::bindWeak(this, [](KNSplashAdViewController& self) {
                               self.updateTimer_.stop();
                               self.updateAdPictures();
                           }));
    }
}

// Needs both a stored entry for today and its picture on disk. The first entry with today's date
// decides; later ones for the same day are not tried. It also sets the showing time, cut to
// kLongestShow.
bool KNSplashAdViewController::isTodayShowAdvertisement() {
    const base::Value list = KCDataPersistenceAssistant::getAdertisementList();
    if (!list.isArray() || list.asArray().empty()) {
        return false;
    }
    // Only with adverts stored: the date formatter is a good part of a fresh start's launch.
    const std::string today = base::Date::now().format("yyyyMMdd");
    for (const base::Value& entry : list.asArray()) {
        const NSSplashItem item = NSSplashItem::initItem(entry);
        if (item.dateTime == today) {
            timeout_ = std::min(item.showTime, kLongestShow);
            return adView()->setAdPicture(item.picName);
        }
    }
    return false;
}

void KNSplashAdViewController::closeSplash() {
    closeTimer_.stop();
    unLoadSplashAdView();
}

// The completion runs as the fade begins, not when it ends, and also when no window was ever made.
void KNSplashAdViewController::unLoadSplashAdView() {
    if (auto completion = std::move(onCompletion_)) {
        onCompletion_ = nullptr;
        completion(false);
    }
    if (!splashWindow_ || !isViewLoaded()) {
        return;
    }
    const auto shown = view();
    shown->setAlpha(1);
    ui::View::animate(
        kFadeDuration, [shown] { shown->setAlpha(0); }, base::bindWeak(this, [](KNSplashAdViewController& self, bool) {
            self.splashWindow_->setHidden(true);
            // The splash window had become the key window, so the role is handed back to the
            // application's own.
            if (const auto delegate = KSAppDelegate::sharedInstance(); delegate && delegate->window()) {
                delegate->window()->makeKeyWindow();
            }
        }));
}

// The code is compared as a number and the name then has to agree: "01" with 中国联通 gives 2, but 1
// with another name. A missing or empty code gives 0, an unlisted one 1.
int KNSplashAdViewController::mobileOperator(std::optional<std::string_view> networkCode,
                                             std::string_view carrierName) {
    if (!networkCode || networkCode->empty()) {
        return 0;
    }
    switch (base::text::intValue(*networkCode)) {
    case 0:
        return carrierName == "中国电信" ? 0 : 1;
    case 1:
        return carrierName == "中国联通" ? 2 : 1;
    case 3:
        return carrierName == "中国电信" ? 3 : 1;
    default:
        return 1;
    }
}

std::string KNSplashAdViewController::macaddress() {
    const auto address = device::Device::hardwareAddress("en0");
    if (!address || address->empty()) {
        base::log(base::LogLevel::Info, "Error: if_nametoindex error/n");
        return "-1";
    }
    std::string upper = *address;
    // The characters pass as unsigned char because toupper is undefined for negative values.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

base::Dictionary KNSplashAdViewController::strategyParameters() {
    const gfx::Size screen = gfx::Screen::size();
    const auto carrier = device::Device::carrier();
    base::Dictionary params{
        {"ua", base::Value(base::text::replaceAll(UIDeviceIdentifierAddition::machineModelName(), " ", "_"))},
        {"access_type", base::Value(int64_t{net::Reachability::sharedInstance().isReachableViaWiFi() ? 1 : 2})},
        {"mobile_operator",
         base::Value(int64_t{carrier ? mobileOperator(carrier->mobileNetworkCode, carrier->name) : 0})},
        {"screen_width", base::Value(screen.width)},
        {"screen_length", base::Value(screen.height)},
        {"mac_address", base::Value(macaddress())},
        {"adzone_id", base::Value(std::string(kAdZoneId))},
        {"slot_id", base::Value(int64_t{1})}};
    // The key is left out when there is none, so the request can also be sent while nobody is
    // signed in.
    if (const std::string& key = KCMainUser::sharedInstance()->sessionKey(); !key.empty()) {
        params.set("session_key", base::Value(key));
    }
    return params;
}

void KNSplashAdViewController::updateAdPictures() {
    (void)base::FileManager::createDirectories(pictureFolder());
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    const std::weak_ptr<KNSplashAdViewController> weak =
        std::static_pointer_cast<KNSplashAdViewController>(shared_from_this());
    assistant->setOnCompletion([weak](const base::Value& reply) {
        if (const auto self = weak.lock()) {
            // Filing lists and deletes files, so it is moved to the controller's own queue. The
            // block holds only a weak pointer while it waits and takes a strong one just for the
            // work.
            self->movePlateQueue_.async([weak, reply] {
                if (auto again = weak.lock()) {
                    again->fileStrategies(reply);
                    // The screen may have let it go meanwhile: it ends on the main thread, window and all.
                    base::mainQueue().async([last = std::move(again)] {});
                }
            });
        }
    });
    assistant->setOnError([weak](const KCError&) {
        if (const auto self = weak.lock()) {
            self->isTodayShow_ = false;
        }
    });
    assistant->sendQuery(strategyParameters(), "ads/getStrategies");
}

// An absent or empty list leaves the stored adverts and pictures as they are. Otherwise the order
// matters: the clean-up runs before the downloads, so it cannot delete a picture that has just
// been fetched.
void KNSplashAdViewController::fileStrategies(const base::Value& reply) {
    const base::Value& list = reply["daily_list"];
    if (!list.isArray() || list.asArray().empty()) {
        return;
    }
    std::vector<NSSplashItem> items;
    bool clearAll = false;
    for (const base::Value& entry : list.asArray()) {
        NSSplashItem item = NSSplashItem::initItem(entry);
        if (item.ext1 == NSSplashItem::kClearAllPictures) {
            // The clean-up will delete this entry's picture along with the rest, so it is marked
            // as absent to be fetched again.
            item.isPicExsit = 0;
            clearAll = true;
        }
        items.push_back(std::move(item));
    }
    KCDataPersistenceAssistant::saveAdertisementList(list);
    checkUrl(items, clearAll);
    for (const NSSplashItem& item : items) {
        if (item.isPicExsit == 0 && !item.picName.empty() &&
            !base::FileManager::fileExists(pictureFolder() / item.picName)) {
            downloadPicture(item);
        }
    }
}

void KNSplashAdViewController::checkUrl(const std::vector<NSSplashItem>& items, bool clearAll) {
    std::error_code ignored;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception.
    for (const auto& file : std::filesystem::directory_iterator(pictureFolder(), ignored)) {
        const std::string name = file.path().filename().string();
        const bool listed =
            std::any_of(items.begin(), items.end(), [&name](const NSSplashItem& item) { return item.picName == name; });
        if (clearAll || !listed) {
            (void)base::FileManager::remove(file.path());
        }
    }
}

void KNSplashAdViewController::downloadPicture(const NSSplashItem& item) {
    // The picture downloader answers whoever asked; this controller asks for itself.
    struct Asker : PicwellManagerDelegate {};
    const std::weak_ptr<KNSplashAdViewController> weak =
        std::static_pointer_cast<KNSplashAdViewController>(shared_from_this());
    // This runs on the filing queue, so the request is moved to the main one. The url and name are
    // copied because the item belongs to a list that may be gone by then.
    base::mainQueue().async([weak, url = item.picUrl, name = item.picName] {
        const auto asker = std::make_shared<Asker>();
        PicwellManager::sharedManager()->downloadWithURL(
            url, asker, 0,
            [asker, name](const gfx::ImagePtr& image) {
                const auto jpeg = image ? gfx::ImageEncoder::jpeg(*image, 1.0) : std::nullopt;
                if (jpeg) {
                    (void)base::AtomicFile::write(pictureFolder() / name, std::span<const uint8_t>(*jpeg));
                }
            },
            [asker, weak](const std::optional<net::Error>&) {
                if (const auto self = weak.lock()) {
                    self->isTodayShow_ = false;
                }
            });
    });
}

// --- KNSplashAdManager

KNSplashAdManager& KNSplashAdManager::sharedInstance() {
    // The manager is never destroyed, so nothing is torn down at exit while timers or callbacks
    // may still refer to it.
    static base::NoDestructor<KNSplashAdManager> manager;
    static const base::ResetRegistry::Registration reset("KNSplashAdManager", [] { manager->resetForTesting(); });
    return *manager;
}

KNSplashAdManager::KNSplashAdManager() : controller_(KNSplashAdViewController::create()) {}

void KNSplashAdManager::loadSplashAdView(KNSplashAdViewController::Completion completion) {
    sequence_.check();
    if (!controller_) {
        return;
    }
    // Set before loading, because loading may answer at once. It replaces a completion that is
    // still waiting.
    controller_->setOnCompletion(std::move(completion));
    controller_->loadSplashAdView();
    isLoadAdvertisement_ = true;
}

void KNSplashAdManager::unloadSplashAdView() {
    sequence_.check();
    if (controller_ && !isLoadAdvertisement_) {
        controller_->unLoadSplashAdView();
        isLoadAdvertisement_ = false;
    }
}

// The window is hidden before its controller is dropped. A new controller also starts with no
// timer running and its refresh not yet scheduled.
void KNSplashAdManager::resetForTesting() {
    if (controller_ && controller_->splashWindow()) {
        controller_->splashWindow()->setHidden(true);
    }
    controller_ = KNSplashAdViewController::create();
    isLoadAdvertisement_ = false;
}
