/*
 * Keeps the current skin for the whole process: its type, its colour and font table, its pictures
 * and a window over the screen that dims it. A skin change runs on the main thread: the type is
 * set at once and a heads-up display appears, then after a delay the tables are read again, the
 * picture caches are emptied and the registered objects are told, in that order. Lookups answer
 * from parsed styles and cached pictures, both filled on demand. Disk reads happen outside the
 * lock that guards tables and caches, so pictures can be decoded ahead on a serial queue and
 * picked up by the first read.
 */
#include "core/Skin/KCResManager.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace {

// One lock covers both fields, because setUp() reads the night mode source while sharedInstance()
// holds it.
struct Instance {
    // Recursive: making the manager shows a window, and whatever hears of that may ask for the manager again
    // (it then gets the one being set up).
    std::recursive_mutex mutex;
    std::shared_ptr<KCResManager> manager;
    std::function<bool()> nightModeSource;
};

// Both statics are initialised by the first call, so the reset is registered as soon as the
// manager or its lock is first touched.
Instance& instance() {
    static base::NoDestructor<Instance> shared;
    static const base::ResetRegistry::Registration reset("KCResManager", [] { KCResManager::resetForTesting(); });
    return *shared;
}

// Skin pictures above this size (full-screen slides and guides, large backgrounds) are read again when asked
// again rather than kept for the life of the skin: each is shown once in a while, and a few of them would
// hold more memory than every icon of the skin together.
constexpr size_t kKeptImageBytes = 256 * 1024;

// Once for the process: on a memory warning the current manager drops its pictures.
void observeMemoryWarnings() {
    // A manager made after a reset calls this function again; the static keeps that from adding a
    // second observer. For the same reason the callback looks up the current manager each time
    // instead of capturing one.
    static const base::NoDestructor<base::ObserverToken> observer(base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationDidReceiveMemoryWarningNotification, [](const base::Notification&) {
            std::shared_ptr<KCResManager> current;
            {
                // The pointer is copied under the lock and used after it: the copy keeps the
                // manager alive through both calls, and the instance lock is not held while the
                // manager takes its own.
                std::lock_guard lock(instance().mutex);
                current = instance().manager;
            }
            if (current) {
                current->clearImageCache();
                current->clearEmotionCache();
            }
        }));
}

struct RequestedKeys {
    std::mutex mutex;
    std::atomic<bool> on = false; // read without the lock: off, as outside screen tests, it costs no lock
    std::set<std::string> keys;
};

RequestedKeys& requestedKeys() {
    static base::NoDestructor<RequestedKeys> shared;
    return *shared;
}

// The numeric value of a table field, as the platform's floatValue reads a text.
double numberOf(const base::Value& value) {
    // Table files hold sizes as text or as numbers, and both are accepted. A number is narrowed to
    // float precision, and a field that is missing or neither of the two reads as 0.
    if (const auto text = value.asString()) {
        return base::text::floatValue(*text);
    }
    return static_cast<float>(value.asDouble().value_or(0));
}

// The hexadecimal scan of the platform: leading white space, an optional "0x", digits up to the first other
// character; no digits read as 0 and an overflow as the largest value.
uint32_t scanHex(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    // The bound on the second character lets a lone "0" fall through to the digit loop instead of
    // being read past its end.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        at += 2;
    }
    uint64_t value = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
        const char c = text[at];
        const unsigned digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        // Clamping at each digit keeps the next step, at most UINT32_MAX * 16 + 15, well inside 64
        // bits, and once the maximum is reached further digits leave it there. "1F" gives 1, then
        // 1 * 16 + 15 = 31; "1FFFFFFFF" ends at UINT32_MAX.
        value = std::min<uint64_t>(value * 16 + digit, UINT32_MAX);
    }
    return static_cast<uint32_t>(value);
}

// Null for a file that is missing, empty or not decodable. The scale comes from the file name and
// not from the bytes, so the name has to be passed on unchanged.
gfx::ImagePtr decodeImageFile(const std::filesystem::path& file) {
    const auto bytes = base::AtomicFile::read(file);
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    return gfx::ImageDecoder::decode(*bytes, gfx::Image::scaleForName(file.filename().string()));
}

// A picture to decode ahead of its first read. Whoever starts first decodes it, the worker or that read, so a
// read never waits for the pictures queued before its own.
struct AheadPicture {
    // exchange(true) is the claim: the side that gets false back decodes. If a reader claims it,
    // the promise is never fulfilled, so nobody may wait on the picture unless the exchange
    // returned true to them.
    std::atomic<bool> started = false;
    std::promise<gfx::ImagePtr> decoded;
    // Built from the promise above, so it must stay declared after it: members are initialised in
    // order of declaration.
    std::shared_future<gfx::ImagePtr> picture = decoded.get_future().share();
};

// Pictures being decoded ahead of their first read, by file.
struct ReadAhead {
    // Guards the map only. Decoding and waiting for a decode happen without it, so a slow picture
    // does not hold up the lookup of another.
    std::mutex mutex;
    base::DispatchQueue queue = base::DispatchQueue::createSerial("pictures ahead");
    std::map<std::filesystem::path, std::shared_ptr<AheadPicture>> pending;
};

ReadAhead& readAheadPictures() {
    static base::NoDestructor<ReadAhead> shared;
    static const base::ResetRegistry::Registration reset("KCResManager read ahead",
                                                         [] { KCResManager::dropReadAhead(); });
    return *shared;
}

using FileStamp = KCResManager::FileStamp;

// Device and inode tell a replaced file from the old one even when size and time agree. The time
// is in nanoseconds: 2 s and 5 ns become 2000000005. Without a stamp a picture is not handed on
// across resets.
std::optional<FileStamp> stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                     static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The skin pictures a manager had kept, handed on by resetForTesting to the next one: a test process restarts the
// client many times over the same bundle and would otherwise decode every icon again each time. A picture is
// taken only from the same file, unchanged since it was read.
struct KeptPicture {
    FileStamp stamp;
    gfx::ImagePtr image;
    uint64_t reset = 0; // the reset that kept it last
};

struct KeptAcrossResets {
    std::mutex mutex;
    std::map<std::filesystem::path, KeptPicture> pictures;
    // The sum of byteCount() over the pictures above; each insert, replacement and erase has to
    // adjust it, or the limit is applied to a wrong total.
    size_t bytes = 0;
    uint64_t resets = 0;
};

KeptAcrossResets& keptAcrossResets() {
    static base::NoDestructor<KeptAcrossResets> shared;
    return *shared;
}

// A changed file counts as not found, but its old entry stays until a later reset replaces it or
// drops it for space.
gfx::ImagePtr keptPicture(const std::filesystem::path& file, const FileStamp& stamp) {
    KeptAcrossResets& kept = keptAcrossResets();
    std::lock_guard lock(kept.mutex);
    const auto found = kept.pictures.find(file);
    return found != kept.pictures.end() && found->second.stamp == stamp ? found->second.image : nullptr;
}

// Taking removes the entry, so one read at most gets each picture decoded ahead; a later read of
// the same file decodes it anew or finds it in a cache. The queued job holds its own reference and
// is not disturbed.
std::shared_ptr<AheadPicture> takeReadAhead(const std::filesystem::path& file) {
    ReadAhead& pictures = readAheadPictures();
    std::lock_guard lock(pictures.mutex);
    const auto found = pictures.pending.find(file);
    if (found == pictures.pending.end()) {
        return nullptr;
    }
    std::shared_ptr<AheadPicture> ahead = std::move(found->second);
    pictures.pending.erase(found);
    return ahead;
}

gfx::ImagePtr loadImageFile(const std::filesystem::path& file) {
    const std::shared_ptr<AheadPicture> ahead = takeReadAhead(file);
    // True means the worker has claimed the picture, so this waits for its result, which may be
    // null. False means this call has just claimed it: the queued job will skip it and the file is
    // decoded here.
    if (ahead && ahead->started.exchange(true)) {
        return ahead->picture.get();
    }
    return decodeImageFile(file);
}

// A skin picture and the file it was read from.
struct SkinPicture {
    gfx::ImagePtr image;
    std::filesystem::path file;
    std::optional<FileStamp> stamp;
};

// "<name>.png" in a folder, the "@2x" file first on a screen of scale 2 or more (as the platform picks).
std::vector<std::filesystem::path> pngFiles(const std::filesystem::path& folder, std::string_view name) {
    const std::string plain = std::string(name) + ".png";
    const std::string doubled = std::string(name) + "@2x.png";
    std::vector<std::filesystem::path> files;
    const bool retina = gfx::Screen::scale() >= 2;
    for (const std::string& file : retina ? std::vector{doubled, plain} : std::vector{plain, doubled}) {
        std::error_code error;
        if (auto path = folder / file; std::filesystem::is_regular_file(path, error)) {
            files.push_back(std::move(path));
        }
    }
    return files;
}

SkinPicture loadPng(const std::filesystem::path& folder, std::string_view name) {
    for (const std::filesystem::path& path : pngFiles(folder, name)) {
        // Stamped before the read: a file replaced meanwhile is never taken for the one that was read.
        const std::optional<FileStamp> stamp = stampOf(path);
        gfx::ImagePtr image;
        // The sources go from cheap to dear: a decode the worker has begun, a picture kept across
        // a reset, then the file itself. An entry the worker has not begun is claimed by the
        // exchange even if a kept picture then answers, so the queued job does no needless work.
        if (const auto ahead = takeReadAhead(path); ahead && ahead->started.exchange(true)) {
            image = ahead->picture.get();
        } else if (stamp) {
            image = keptPicture(path, *stamp);
        }
        // Also reached when the decode ahead gave null, so the file gets a second try before the
        // next candidate is taken.
        if (!image) {
            image = decodeImageFile(path);
        }
        if (image) {
            return {std::move(image), path, stamp};
        }
    }
    return {};
}

} // namespace

KCResManager::KCResManager(base::PassKey<KCResManager>) {}

KCResManager::~KCResManager() {
    if (brightnessWindow_) {
        brightnessWindow_->setHidden(true);
    }
}

std::shared_ptr<KCResManager> KCResManager::sharedInstance() {
    std::lock_guard lock(instance().mutex);
    if (!instance().manager) {
        observeMemoryWarnings();
        instance().manager = std::make_shared<KCResManager>(base::PassKey<KCResManager>());
        // The manager is stored before it is set up. A call that comes back into sharedInstance()
        // on this thread then finds it and does not make a second one, while other threads wait at
        // the lock until the setup is done.
        instance().manager->setUp();
    }
    return instance().manager;
}

// The pointer is moved out under the lock, which leaves null for the next sharedInstance() to
// fill. Handing on the pictures, and the old manager's destruction if this was the last reference,
// happen after the lock is released. The night mode source stays installed.
void KCResManager::resetForTesting() {
    std::shared_ptr<KCResManager> old;
    {
        std::lock_guard lock(instance().mutex);
        old = std::move(instance().manager);
    }
    if (old) {
        old->keepPicturesForNextManager();
    }
}

void KCResManager::keepPicturesForNextManager() {
    KeptAcrossResets& kept = keptAcrossResets();
    // Both locks are taken in one step, which rules out a deadlock whatever order other code takes
    // them in.
    std::scoped_lock lock(mutex_, kept.mutex);
    const uint64_t reset = ++kept.resets;
    for (const auto& [key, cached] : imageCache_) {
        // Without a stamp a later read could not tell whether the file has changed, so the picture
        // is not handed on.
        if (!cached.stamp) {
            continue;
        }
        auto [entry, added] = kept.pictures.try_emplace(cached.file);
        // Only a replaced entry has a picture whose size was counted. A new one still holds a null
        // image and must not be asked for its size.
        if (!added) {
            kept.bytes -= entry->second.image->byteCount();
        }
        entry->second = {*cached.stamp, cached.image, reset};
        kept.bytes += cached.image->byteCount();
    }
    if (kept.bytes <= kKeptAcrossRestartsBytes) {
        return;
    }
    // Over the limit, the pictures that went longest without being kept go first: entries of
    // resets 3, 1, 3 and 2 are dropped in the order 1, 2, 3, 3 until the total fits. Erasing from
    // a std::map leaves the other collected iterators valid.
    std::vector<std::map<std::filesystem::path, KeptPicture>::iterator> oldestFirst;
    for (auto it = kept.pictures.begin(); it != kept.pictures.end(); ++it) {
        oldestFirst.push_back(it);
    }
    std::stable_sort(oldestFirst.begin(), oldestFirst.end(),
                     [](const auto& a, const auto& b) { return a->second.reset < b->second.reset; });
    for (const auto& it : oldestFirst) {
        if (kept.bytes <= kKeptAcrossRestartsBytes) {
            break;
        }
        kept.bytes -= it->second.image->byteCount();
        kept.pictures.erase(it);
    }
}

// Takes effect when the next manager is set up; one that already exists does not ask the source
// again.
void KCResManager::setNightModeSource(std::function<bool()> source) {
    std::lock_guard lock(instance().mutex);
    instance().nightModeSource = std::move(source);
}

void KCResManager::setUp() {
    const gfx::Rect screen = gfx::Screen::bounds();
    brightnessWindow_ = ui::Window::create(screen);
    brightnessWindow_->setWindowLevel(ui::kWindowLevelStatusBar);
    brightnessWindow_->setBackgroundColor(gfx::Color::clearColor());
    brightnessWindow_->setOpaque(false);
    // The window covers the whole screen above the application's own, so it must not take touches
    // meant for the windows below.
    brightnessWindow_->setUserInteractionEnabled(false);
    brightnessView_ = ui::View::create(screen);
    brightnessView_->setBackgroundColor(gfx::Color::blackColor().withAlpha(kNightDimAlpha));
    brightnessView_->setUserInteractionEnabled(false);
    brightnessWindow_->addSubview(brightnessView_);

    // The overlay is shown key (as the platform wants a window shown), then the main window gets the key back.
    const std::shared_ptr<ui::Window> mainWindow = ui::Application::sharedInstance().keyWindow();
    // mainWindow has to be read before this call, which takes the key: read afterwards it would be
    // the overlay itself.
    brightnessWindow_->makeKeyAndVisible();
    if (mainWindow) {
        mainWindow->makeKeyWindow();
    }

    // Read once for the life of the manager and not again on a skin change. A table that is
    // missing or not a dictionary leaves the member as it was constructed.
    if (const auto path = KLBundle::pathForResource(kAnimationTableName, "plist")) {
        if (auto table = KLPropertyList::readFile(*path); table && table->isDictionary()) {
            animationDic_ = std::move(*table);
        }
    }

    // Called inside getInstance's lock: the source is read directly.
    const bool night = instance().nightModeSource && instance().nightModeSource();
    // Without a source the client starts in the light skin.
    const int32_t type = night ? kSkinTypeNight : kSkinTypeLight;
    setSkinType(type);
    setDimming(type);
    readSkinResouresByType(type);
}

std::optional<gfx::Color> KCResManager::colorFromText(std::string_view text) {
    const std::vector<std::string> parts = base::text::split(text, ",");
    switch (parts.size()) {
    case 1: {
        // Only the low 24 bits count: "FF8000" and "80FF8000" both give 255, 128 and 0, that is
        // 1.0, about 0.5 and 0.
        const uint32_t rgb = scanHex(parts[0]);
        return gfx::Color::rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    }
    case 3:
        return gfx::Color::rgba(base::text::floatValue(parts[0]) / 255.0, base::text::floatValue(parts[1]) / 255.0,
                                base::text::floatValue(parts[2]) / 255.0);
    case 4: {
        // The fourth part is a fraction and not a value up to 255: "0,0,0,0.5" is half transparent
        // black. Zero or less gives the clear colour whatever the other parts say.
        const double alpha = base::text::floatValue(parts[3]);
        if (alpha <= 0) {
            return gfx::Color::clearColor();
        }
        return gfx::Color::rgba(base::text::floatValue(parts[0]) / 255.0, base::text::floatValue(parts[1]) / 255.0,
                                base::text::floatValue(parts[2]) / 255.0, alpha);
    }
    // Two parts, or five and more, are no colour; callers then fall back as they do for a missing
    // key.
    default:
        return std::nullopt;
    }
}

// --- State

int32_t KCResManager::skinType() const {
    std::lock_guard lock(mutex_);
    return skinType_;
}

void KCResManager::setSkinType(int32_t type) {
    std::lock_guard lock(mutex_);
    skinType_ = type;
}

base::Value KCResManager::colorAndFontInfoDic() const {
    std::lock_guard lock(mutex_);
    return colorAndFontInfoDic_;
}

std::optional<std::filesystem::path> KCResManager::skinInfoBundle() const {
    std::lock_guard lock(mutex_);
    return skinInfoBundle_;
}

// --- Observers

void KCResManager::addChangeSkinObject(const std::weak_ptr<KCResChangeSkinProtocol>& object) {
    base::assertMainThread();
    // Held to the end of the function, so the address compared and stored below belongs to a
    // living object.
    const std::shared_ptr<KCResChangeSkinProtocol> alive = object.lock();
    if (!alive) {
        return;
    }
    std::lock_guard lock(observersMutex_);
    // An entry whose object died without unregistering could share the address of a new object.
    std::erase_if(observers_, [](const Observer& entry) { return entry.object.expired(); });
    const bool known = std::any_of(observers_.begin(), observers_.end(),
                                   [&](const Observer& entry) { return entry.identity == alive.get(); });
    if (!known) {
        // The weak pointer is what gets called; the raw address serves only to recognise the
        // object again when it registers twice or unregisters.
        observers_.push_back({object, alive.get()});
    }
}

// Takes the plain address because it is called from destructors, where a weak pointer to the
// object has already expired and could not be matched.
void KCResManager::removeChangeSkinObject(const KCResChangeSkinProtocol* object) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [&](const Observer& entry) { return entry.identity == object; });
}

// Dead entries stay in the list until the next registration sweeps them out, so they are left out
// of the count here.
size_t KCResManager::changeSkinObjectCount() const {
    std::lock_guard lock(observersMutex_);
    return static_cast<size_t>(std::count_if(observers_.begin(), observers_.end(),
                                             [](const Observer& entry) { return !entry.object.expired(); }));
}

// --- Changing the skin

void KCResManager::changeSkinWithType(int32_t type) {
    base::assertMainThread();
    if (type == skinType()) {
        return;
    }
    // Set before the delay, so a second request for the same type returns early. Until
    // applySkinChange() runs, skinType() already answers the new type while the lookups still
    // answer from the old tables.
    setSkinType(type);
    showHUd();
    // The reading and restyling occupy the main thread, so the delay gives the display a chance to
    // be drawn first. The weak pointer lets a manager that is reset meanwhile go, and then nothing
    // is applied.
    base::mainQueue().after(kSkinChangeDelay, [weak = weak_from_this(), type] {
        if (const auto self = weak.lock()) {
            self->applySkinChange(type);
        }
    });
}

void KCResManager::applySkinChange(int32_t type) {
    base::assertMainThread();
    setDimming(type);
    // The new folder and table must be in place before the caches are emptied, and both before the
    // observers run: an observer asking for a picture in changeSkinAction() has to miss the cache
    // and read from the new folder.
    readSkinResouresByType(type);
    clearImageCache();
    clearEmotionCache();
    notifyObservers();
    hideHud();
}

void KCResManager::notifyObservers() {
    base::assertMainThread();
    // The observers are called outside the lock: an observer may make or drop other observers while it
    // restyles. Those made now already see the new skin; those dropped (or unregistered) now are not called.
    std::vector<Observer> pass;
    {
        std::lock_guard lock(observersMutex_);
        pass = observers_;
    }
    for (const Observer& entry : pass) {
        // The strong reference lasts until the follow-up below is done, so an observer whose owner
        // drops it during its own changeSkinAction() is not destroyed in the middle of it.
        const std::shared_ptr<KCResChangeSkinProtocol> observer = entry.object.lock();
        if (!observer) {
            continue;
        }
        {
            // Checked again for each entry, since an earlier observer may have unregistered this
            // one after the copy was made. The lock is released before the call because the
            // observer may register or unregister objects, which takes the same lock.
            std::lock_guard lock(observersMutex_);
            const bool registered = std::any_of(observers_.begin(), observers_.end(),
                                                [&](const Observer& e) { return e.identity == entry.identity; });
            if (!registered) {
                continue;
            }
        }
        observer->changeSkinAction(*this);
        switch (observer->skinFollowUp()) {
        case KCResChangeSkinProtocol::SkinFollowUp::Layout:
            // The protocol is no view itself, so this casts across to the object's other base. An
            // observer that answers Layout without being a view gets null here and is left alone.
            if (auto* view = dynamic_cast<ui::View*>(observer.get())) {
                view->setNeedsLayout();
                // Lays out now and not in the next pass, so the views are in their new shape
                // before the display is hidden.
                view->layoutIfNeeded();
            }
            break;
        case KCResChangeSkinProtocol::SkinFollowUp::Reappear:
            if (auto* screen = dynamic_cast<ui::ViewController*>(observer.get())) {
                screen->viewWillAppear(false);
            }
            break;
        case KCResChangeSkinProtocol::SkinFollowUp::None:
            break;
        }
    }
}

void KCResManager::setDimming(int32_t type) {
    if (brightnessView_) {
        brightnessView_->setAlpha(type == kSkinTypeLight ? 0.0 : kNightDimAlpha);
    }
}

// Works at once and quietly: no display, no delay, and no observer is called, so views already
// styled keep their look until something restyles them.
void KCResManager::resetToSkinLight() {
    if (skinType() == kSkinTypeLight) {
        return;
    }
    readSkinResouresByType(kSkinTypeLight);
    clearImageCache();
    setSkinType(kSkinTypeLight);
    setDimming(kSkinTypeLight);
}

void KCResManager::readSkinResouresByType(int32_t type) {
    // Type 0 reads the light skin too. Any other unknown type reads nothing and leaves the present
    // tables in place.
    if (type == kSkinTypeNight) {
        readSkinInfoBySourceName(kNightBundleName);
    } else if (type == 0 || type == kSkinTypeLight) {
        readSkinInfoBySourceName(kLightBundleName);
    }
}

void KCResManager::readSkinInfoBySourceName(std::string_view name) {
    // The name is joined as plain text, with no separator added, so one has to come from the name
    // or from the end of the resource path. readAhead() builds the same path and must stay in
    // step.
    const std::filesystem::path folder(KLBundle::resourcePath().string() + std::string(name));
    std::error_code error;
    std::optional<std::filesystem::path> bundle;
    if (std::filesystem::is_directory(folder, error)) {
        bundle = folder;
    }
    // If the folder or the table is missing the skin is empty, not the previous one: styles then
    // answer with nothing and pictures come from the resource folder.
    base::Value table = base::Value(base::Dictionary{});
    if (bundle) {
        auto read = KLPropertyList::readFile(*bundle / (std::string(kColorFontTableName) + ".plist"));
        if (read && read->isDictionary()) {
            table = std::move(*read);
        }
    }
    // Taken only after the disk reads, so lookups are not held up by them. The three members
    // change together; the parsed styles come from the old table and would outlive it if they were
    // not cleared here.
    std::lock_guard lock(mutex_);
    skinInfoBundle_ = std::move(bundle);
    colorAndFontInfoDic_ = std::move(table);
    styles_.clear();
}

// --- Lookups

base::Value KCResManager::entryForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return colorAndFontInfoDic_.find(key);
}

KCResManager::Style KCResManager::styleOf(const base::Value& entry) {
    Style style;
    // A key the table does not have ends here with an empty style, which the lookups pass on as no
    // font and no colour.
    if (!entry.isDictionary()) {
        return style;
    }
    const double size = numberOf(entry.find("size"));
    if (const auto name = entry.find("name").asString()) {
        // A named font stands for both weights; only the system font has a bold variant here.
        style.font = style.boldFont = gfx::Font::fontWithName(*name, size);
    } else {
        style.font = gfx::Font::systemFont(size);
        style.boldFont = gfx::Font::boldSystemFont(size);
    }
    if (const auto text = entry.find("rgb").asString()) {
        style.colour = colorFromText(*text);
    }
    if (const auto text = entry.find("shadow_rgb").asString()) {
        style.shadowColour = colorFromText(*text);
    }
    if (const auto text = entry.find("shadow").asString()) {
        const std::vector<std::string> parts = base::text::split(*text, ",");
        // "1,-1" gives an offset of 1 and -1; any other number of parts keeps the default offset.
        if (parts.size() == 2) {
            style.shadowOffset = {base::text::floatValue(parts[0]), base::text::floatValue(parts[1])};
        }
    }
    return style;
}

KCResManager::Style KCResManager::style(std::string_view key) const {
    // Keys are the code's own, but some come from server data: past this many the kept ones start over.
    constexpr size_t kMostStyles = 1024;
    std::lock_guard lock(mutex_);
    auto found = styles_.find(key);
    if (found == styles_.end()) {
        // With 1024 styles kept, the next new key empties the map and is then its only entry. The
        // iterator found above is invalid after that, but it is assigned anew just below.
        if (styles_.size() >= kMostStyles) {
            styles_.clear();
        }
        // A key without an entry is kept as an empty style, so asking for it again costs no second
        // parse.
        found = styles_.emplace(std::string(key), styleOf(colorAndFontInfoDic_.find(key))).first;
    }
    // Returned as a copy, because another thread may clear the map as soon as the lock is
    // released.
    return found->second;
}

std::optional<gfx::Font> KCResManager::fontForKey(std::string_view key) const {
    return style(key).font;
}

std::optional<gfx::Font> KCResManager::boldFontForKey(std::string_view key) const {
    return style(key).boldFont;
}

std::optional<gfx::Color> KCResManager::colorForFontKey(std::string_view key, std::string_view colorKey,
                                                        int32_t type) const {
    (void)type;
    if (colorKey == "rgb") {
        return style(key).colour;
    }
    if (colorKey == "shadow_rgb") {
        return style(key).shadowColour;
    }
    // Only "rgb" and "shadow_rgb" are kept parsed with the style; any other field is read from the
    // table and parsed at each call.
    const base::Value entry = entryForKey(key);
    const auto text = entry.find(colorKey).asString();
    if (!text) {
        return std::nullopt;
    }
    return colorFromText(*text);
}

std::optional<gfx::Color> KCResManager::colorForKey(std::string_view key) const {
    return style(key).colour;
}

std::optional<gfx::Color> KCResManager::shadowColorForKey(std::string_view key) const {
    return style(key).shadowColour;
}

std::optional<std::string> KCResManager::colorStringForKey(std::string_view key) const {
    const base::Value entry = entryForKey(key);
    if (const auto text = entry.find("rgb").asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}

gfx::Size KCResManager::shadowOffSetForKey(std::string_view key) const {
    return style(key).shadowOffset;
}

// The overloads that take a type ignore it: they answer from the skin that is loaded now,
// whichever type is asked for.
std::optional<gfx::Font> KCResManager::fontForKey(std::string_view key, int32_t) const {
    return fontForKey(key);
}

std::optional<gfx::Font> KCResManager::boldFontForKey(std::string_view key, int32_t) const {
    return boldFontForKey(key);
}

std::optional<gfx::Color> KCResManager::colorForKey(std::string_view key, int32_t) const {
    return colorForKey(key);
}

std::optional<gfx::Color> KCResManager::shadowColorForKey(std::string_view key, int32_t) const {
    return shadowColorForKey(key);
}

gfx::Size KCResManager::shadowOffSetForKey(std::string_view key, int32_t) const {
    return shadowOffSetForKey(key);
}

void KCResManager::setLabel(ui::View* view, std::string_view key) const {
    base::assertMainThread();
    // A null view, or one that is not a label, is left untouched.
    auto* label = dynamic_cast<ui::Label*>(view);
    if (!label) {
        return;
    }
    // Where the skin has nothing, the label takes what the platform gives for none: its defaults.
    label->setFont(fontForKey(key).value_or(gfx::Font::systemFont(17)));
    label->setTextColor(colorForKey(key).value_or(gfx::Color::blackColor()));
    label->setShadowColor(shadowColorForKey(key));
    label->setShadowOffset(shadowOffSetForKey(key));
    label->setBackgroundColor(gfx::Color::clearColor());
}

void KCResManager::setButton(ui::View* view, std::string_view key, bool highlighted) const {
    base::assertMainThread();
    auto* button = dynamic_cast<ui::Button*>(view);
    if (!button) {
        return;
    }
    const unsigned state = highlighted ? ui::ControlStateHighlighted : ui::ControlStateNormal;
    button->setTitleColor(colorForKey(key), state);
    button->setTitleShadowColor(shadowColorForKey(key), state);
    // The offset and the font belong to the title label and not to a control state, so after calls
    // for both states those of the last call hold for both.
    button->titleLabel()->setShadowOffset(shadowOffSetForKey(key));
    button->titleLabel()->setFont(fontForKey(key).value_or(gfx::Font::boldSystemFont(15)));
}

gfx::ImagePtr KCResManager::imageForKey(std::string_view key) {
    // Keys name files of the skin folder; some come from server data, so none may leave the folder.
    if (key.empty() || key.find('/') != std::string_view::npos) {
        return nullptr;
    }
    {
        // Noted before the cache is consulted, so keys answered from the cache are recorded as
        // well. The first look at the flag is only a cheap filter; it is looked at again under the
        // lock because noting may have been turned off in between.
        auto& noted = requestedKeys();
        if (noted.on.load(std::memory_order_relaxed)) {
            std::lock_guard lock(noted.mutex);
            if (noted.on) {
                noted.keys.emplace(key);
            }
        }
    }
    std::optional<std::filesystem::path> bundle;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = imageCache_.find(key); found != imageCache_.end()) {
            // The running number marks this picture as the most recently used, which puts it last
            // in line when trimImageCache() drops some.
            found->second.used = ++imageUses_;
            return found->second.image;
        }
        // Copied so that the files are read without the lock.
        bundle = skinInfoBundle_;
    }
    // The skin's own picture wins, and the resource folder serves what the skin lacks. A key found
    // in neither is not remembered and is looked up on disk again next time.
    SkinPicture picture = bundle ? loadPng(*bundle, key) : SkinPicture{};
    if (!picture.image) {
        picture = loadPng(KLBundle::resourcePath(), key);
    }
    const gfx::ImagePtr& image = picture.image;
    if (image && image->byteCount() <= kKeptImageBytes) {
        std::lock_guard lock(mutex_);
        auto [entry, added] = imageCache_.try_emplace(std::string(key));
        // Two threads can miss the same key and both load it. The later one replaces the entry, so
        // the size of the earlier picture has to be taken off first.
        if (!added) {
            imageCacheBytes_ -= entry->second.image->byteCount();
        }
        entry->second = {image, ++imageUses_, std::move(picture.file), picture.stamp};
        imageCacheBytes_ += image->byteCount();
        // The picture just stored cannot be dropped here, since the local reference to it makes it
        // count as held.
        trimImageCache();
    }
    return image;
}

// Expects the caller to hold mutex_. The cache can stay above its limit when everything left in it
// is held elsewhere.
void KCResManager::trimImageCache() {
    if (imageCacheBytes_ <= kImageCacheBytes) {
        return;
    }
    // A picture a view still shows (itself, or stretched or cut from its pixels) would only be read a second
    // time if it went: those stay.
    std::vector<decltype(imageCache_)::iterator> unheld;
    for (auto it = imageCache_.begin(); it != imageCache_.end(); ++it) {
        if (it->second.image.use_count() == 1 && it->second.image->bitmap().use_count() == 1) {
            unheld.push_back(it);
        }
    }
    // Least recently used first: pictures with the use numbers 7, 3 and 9 go in the order 3, 7, 9,
    // and only as many as it takes to get back to the limit.
    std::sort(unheld.begin(), unheld.end(),
              [](const auto& a, const auto& b) { return a->second.used < b->second.used; });
    for (const auto& it : unheld) {
        if (imageCacheBytes_ <= kImageCacheBytes) {
            break;
        }
        imageCacheBytes_ -= it->second.image->byteCount();
        imageCache_.erase(it);
    }
}

size_t KCResManager::imageCacheBytes() const {
    std::lock_guard lock(mutex_);
    return imageCacheBytes_;
}

gfx::ImagePtr KCResManager::imageForKey(std::string_view key, int32_t) {
    return imageForKey(key);
}

gfx::ImagePtr KCResManager::emotionForKey(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (const auto found = emotionCache_.find(path); found != emotionCache_.end()) {
            return found->second;
        }
    }
    // The argument is the path of a file and not a key, so neither the skin folder nor an "@2x"
    // variant is tried. A failed load is not kept and is tried again at the next call.
    gfx::ImagePtr image = path.empty() ? nullptr : loadImageFile(path);
    if (image) {
        std::lock_guard lock(mutex_);
        emotionCache_.insert_or_assign(path, image);
    }
    return image;
}

std::vector<std::string> KCResManager::stringArrayForKey(std::string_view key) const {
    const std::vector<std::string> parts = base::text::split(key, "-");
    std::vector<std::string> names;
    // The client indexes the second part blindly; a key without "-" gives nothing here.
    if (parts.size() < 2) {
        return names;
    }
    // "walk-left" reads the list "left" inside the table "walk"; parts after the second are
    // ignored, and so are items that are not text. No lock is needed because the table is not
    // changed after setUp().
    for (const base::Value& item : animationDic_.find(parts[0]).find(parts[1]).asArray()) {
        if (const auto text = item.asString()) {
            names.emplace_back(*text);
        }
    }
    return names;
}

void KCResManager::clearImageCache() {
    std::lock_guard lock(mutex_);
    imageCache_.clear();
    // Reset together with the map to stay the sum of its pictures. Views that still show a picture
    // hold their own reference and keep it.
    imageCacheBytes_ = 0;
}

void KCResManager::clearEmotionCache() {
    std::lock_guard lock(mutex_);
    emotionCache_.clear();
}

void KCResManager::preLoadSomeImages() {
    for (const std::string& key : base::text::split(kPreloadImageKeys, ",")) {
        // The result is dropped on purpose: the call is made to fill the cache. A picture above
        // kKeptImageBytes gains nothing from it, as it is not kept.
        imageForKey(key);
    }
}

gfx::ImagePtr KCResManager::bundleImageNamed(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    const std::filesystem::path file(name);
    // What follows the last dot counts as an extension, so "v1.5" is read as a file of exactly
    // that name, while "icon" goes through the search for .png files. Neither way puts the picture
    // in the image cache.
    if (file.has_extension()) {
        return loadImageFile(KLBundle::resourcePath() / file);
    }
    return loadPng(KLBundle::resourcePath(), name).image;
}

void KCResManager::readAhead(std::string_view key) {
    if (key.empty() || key.find('/') != std::string_view::npos) {
        return;
    }
    // The file imageForKey() reads first in the light skin.
    std::vector<std::filesystem::path> files =
        pngFiles(std::filesystem::path(KLBundle::resourcePath().string() + std::string(kLightBundleName)), key);
    if (files.empty()) {
        files = pngFiles(KLBundle::resourcePath(), key);
    }
    if (files.empty()) {
        return;
    }
    ReadAhead& pictures = readAheadPictures();
    std::lock_guard lock(pictures.mutex);
    // Already queued, or decoded and not yet read: a second entry would decode the same file
    // twice.
    if (pictures.pending.contains(files.front())) {
        return;
    }
    auto ahead = std::make_shared<AheadPicture>();
    // Stored under the very path loadPng() will look for; a path written differently would never
    // be found and the decode would be wasted.
    pictures.pending.emplace(files.front(), ahead);
    // The job owns a reference to the entry and a copy of the path, so it can still run after the
    // entry has been taken out of the map.
    pictures.queue.async([ahead, file = files.front()] {
        if (!ahead->started.exchange(true)) {
            ahead->decoded.set_value(decodeImageFile(file));
        }
    });
}

void KCResManager::dropReadAhead() {
    std::map<std::filesystem::path, std::shared_ptr<AheadPicture>> dropped;
    {
        ReadAhead& pictures = readAheadPictures();
        std::lock_guard lock(pictures.mutex);
        // Swapped out under the lock and waited for outside it, so reads of other pictures go on
        // meanwhile.
        dropped.swap(pictures.pending);
    }
    // A decode still running ends before its picture goes; one not started yet never starts.
    for (auto& [file, ahead] : dropped) {
        // A reader takes an entry out of the map before claiming it, so true here can only mean
        // the worker, which will fulfil the promise. False claims the entry, the queued job then
        // skips it, and there is nothing to wait for.
        if (ahead->started.exchange(true)) {
            ahead->picture.wait();
        }
    }
}

// Counts entries no read has taken yet, including those whose decode is already finished.
size_t KCResManager::readAheadPending() {
    ReadAhead& pictures = readAheadPictures();
    std::lock_guard lock(pictures.mutex);
    return pictures.pending.size();
}

void KCResManager::setNotesRequestedImageKeys(bool on) {
    auto& noted = requestedKeys();
    std::lock_guard lock(noted.mutex);
    noted.on = on;
    // Both turning on and turning off start from an empty set, so the keys have to be fetched
    // before noting is turned off.
    noted.keys.clear();
}

std::set<std::string> KCResManager::requestedImageKeys() {
    auto& noted = requestedKeys();
    std::lock_guard lock(noted.mutex);
    return noted.keys;
}

// --- Heads-up display

void KCResManager::showHUd() {
    if (!hud_) {
        // Made at the first skin change and reused after that. It lives in the overlay window, so
        // setUp() must have run before.
        hud_ = ui::HUD::create(*brightnessWindow_);
        hud_->setMode(ui::HUD::Mode::Indeterminate);
        hud_->setLabelText(std::string(kSkinChangingText));
        brightnessWindow_->addSubview(hud_);
    }
    hud_->show(true);
}

void KCResManager::hideHud() {
    if (hud_) {
        hud_->hide(true);
    }
}
