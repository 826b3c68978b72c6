#pragma once
// The skin: every view, cell and screen takes its colours, fonts, text shadows and images from here. There are
// two skins, light (1) and night (2), each a folder in the application bundle ("skintype_light.bundle",
// "skintype_night.bundle") with a "color_font" table (style key -> entry of "name", "size", "rgb",
// "shadow_rgb", "shadow") and one PNG per image key. The night skin also dims the whole screen a little
// through a touch-transparent window at the status-bar level.
//
// A skin change shows a heads-up message, then 0.1 s later on the main queue reloads the tables, empties the
// image caches and calls every registered KCResChangeSkinProtocol object (see changeSkinWithType).
//
// Not for: pictures loaded by URL (the image cache), the application's own images outside skins beyond the
// fallback of imageForKey.
//
// Main thread, except the lookups (fonts, colours, images, strings), which may run on any thread.

#include "core/Skin/KCResChangeSkinProtocol.h"

#include "platform/base/PassKey.h"
#include "platform/base/Value.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {
class HUD;
class View;
class Window;
} // namespace ui

class KCResManager : public std::enable_shared_from_this<KCResManager> {
public:
    static constexpr int32_t kSkinTypeLight = 1;
    static constexpr int32_t kSkinTypeNight = 2;
    static constexpr std::string_view kLightBundleName = "/skintype_light.bundle";
    static constexpr std::string_view kNightBundleName = "/skintype_night.bundle";
    static constexpr std::string_view kColorFontTableName = "color_font";
    static constexpr std::string_view kAnimationTableName = "Animation";
    static constexpr std::string_view kSkinChangingText = "正在换肤中...";
    // Delay between the heads-up message and the restyling, so that the message is on screen first.
    static constexpr double kSkinChangeDelay = 0.1;
    // The dimming view is black at this alpha, and has this alpha itself in the night skin: 0.09 in all.
    static constexpr double kNightDimAlpha = 0.3;
    static constexpr std::string_view kPreloadImageKeys =
        "publish_location_bg,publish_haslocated,publish_listarrow,publish_bottom_bg,publish_audio,publish_audio_sel,"
        "publish_location,publish_location_sel,publish_picture,publish_picture_sel,publish_at,publish_at_sel,"
        "publish_expression,publish_expression_sel,btn_white_30,btn_blue_30,publisher_audio_bg,"
        "publisher_audio_state_bg,publisher_audio_state_bg_sl,publish_checkbox,publish_checkbox_sel";

    // Only sharedInstance() makes one.
    explicit KCResManager(base::PassKey<KCResManager>);
    ~KCResManager();
    KCResManager(const KCResManager&) = delete;
    KCResManager& operator=(const KCResManager&) = delete;

    // The one manager, made on first use (on the main thread: it makes a window). Never freed.
    static std::shared_ptr<KCResManager> sharedInstance();
    // For tests: forgets the manager (its window goes away with it), as a restart of the process does. The
    // pictures it kept are handed on, bounded: the next manager takes one only from the same file, unchanged.
    static void resetForTesting();

    // Where the signed-in member's night-mode flag comes from; read once, when the manager is made. The
    // accounts layer sits above this library, so it installs the source at start; without one the skin is
    // light.
    static void setNightModeSource(std::function<bool()> source);

    // The colour of a colour text: "r,g,b" (0..255), "r,g,b,a" (alpha 0..1; 0 or below is the clear colour),
    // or one hexadecimal number "RRGGBB" with an optional "0x". Nothing for two parts, five or more.
    static std::optional<gfx::Color> colorFromText(std::string_view text);

    // --- State
    int32_t skinType() const;
    // Only stores the number.
    void setSkinType(int32_t type);
    // The current skin's "color_font" table (a dictionary; empty when the skin has none).
    base::Value colorAndFontInfoDic() const;
    // The current skin's folder; nothing before a skin was read or when it is missing.
    std::optional<std::filesystem::path> skinInfoBundle() const;
    // The "Animation" table read at creation.
    const base::Value& animationDic() const { return animationDic_; }
    const std::shared_ptr<ui::Window>& brightnessWindow() const { return brightnessWindow_; }
    const std::shared_ptr<ui::View>& brightnessView() const { return brightnessView_; }
    // The skin-change heads-up display; nullptr until the first change.
    const std::shared_ptr<ui::HUD>& hud() const { return hud_; }

    // --- Observers (not retained; see KCResChangeSkinProtocol)
    // Appends the object unless it is registered already.
    void addChangeSkinObject(const std::weak_ptr<KCResChangeSkinProtocol>& object);
    void removeChangeSkinObject(const KCResChangeSkinProtocol* object);
    // Registered objects that are still alive, in registration order.
    size_t changeSkinObjectCount() const;

    // --- Changing the skin
    // Nothing when the type is the current one. Otherwise stores it at once, shows the heads-up display, and
    // after kSkinChangeDelay on the main queue: sets the dimming, reads the skin, empties both image caches,
    // calls every observer (changeSkinAction, then its follow-up) and hides the display.
    void changeSkinWithType(int32_t type);
    // Back to light at once (logout): no heads-up display, no observer calls; the emoticon cache stays.
    void resetToSkinLight();
    // 2 reads the night skin, 0 or 1 the light one, anything else nothing.
    void readSkinResouresByType(int32_t type);
    // Reads the table of the skin folder at the application bundle's path followed by `name`.
    void readSkinInfoBySourceName(std::string_view name);
    void showHUd();
    void hideHud();

    // --- Lookups in the current skin's table. The ...WithType forms ignore the type, as the client does.
    // The font of the entry's "name" at its "size", else the system font at "size"; nothing without an entry
    // or for a name no installed face answers to.
    std::optional<gfx::Font> fontForKey(std::string_view key) const;
    // The same with the bold system font as the fallback.
    std::optional<gfx::Font> boldFontForKey(std::string_view key) const;
    std::optional<gfx::Color> colorForKey(std::string_view key) const;
    std::optional<gfx::Color> shadowColorForKey(std::string_view key) const;
    std::optional<std::string> colorStringForKey(std::string_view key) const;
    // "x,y" of the entry's "shadow"; zero without one or when it has not exactly two parts.
    gfx::Size shadowOffSetForKey(std::string_view key) const;
    // The colour of an entry's field, "rgb" or "shadow_rgb".
    std::optional<gfx::Color> colorForFontKey(std::string_view key, std::string_view colorKey, int32_t type) const;
    std::optional<gfx::Font> fontForKey(std::string_view key, int32_t type) const;
    std::optional<gfx::Font> boldFontForKey(std::string_view key, int32_t type) const;
    std::optional<gfx::Color> colorForKey(std::string_view key, int32_t type) const;
    std::optional<gfx::Color> shadowColorForKey(std::string_view key, int32_t type) const;
    gfx::Size shadowOffSetForKey(std::string_view key, int32_t type) const;

    // A label gets the entry's font, text colour, shadow colour and offset and a clear background; any other
    // view is left alone.
    void setLabel(ui::View* view, std::string_view key) const;
    // A button gets the entry's title colour and title shadow colour for the highlighted state (flag set) or
    // the normal state, and its title label the entry's shadow offset and font; any other view is left alone.
    void setButton(ui::View* view, std::string_view key, bool highlighted) const;

    // The image of the key: cached, else "<key>.png" from the skin's folder, else from the application bundle;
    // a found image is cached for the current skin. Nothing for an empty key or when neither has the file.
    // Past kImageCacheBytes, the pictures that no view holds any more go, the longest unused first.
    gfx::ImagePtr imageForKey(std::string_view key);
    gfx::ImagePtr imageForKey(std::string_view key, int32_t type);
    // An emoticon picture by file path, cached; nothing when the file does not decode.
    gfx::ImagePtr emotionForKey(const std::string& path);
    // "Group-Entry": the list of texts (animation frame names) at animationDic[Group][Entry]; empty when the
    // key has no "-" or the table has no such list.
    std::vector<std::string> stringArrayForKey(std::string_view key) const;
    void clearImageCache();
    void clearEmotionCache();
    // Bytes of pixels the skin's image cache holds.
    size_t imageCacheBytes() const;
    static constexpr size_t kImageCacheBytes = 3 << 20;
    // What resetForTesting hands on in all; the pictures of the restarts longest ago go first.
    static constexpr size_t kKeptAcrossRestartsBytes = 2 * kImageCacheBytes;
    // Loads the publisher's images into the cache ahead of use.
    void preLoadSomeImages();

    // An image file of the application bundle by name ("name" for "name.png", or with its extension), the
    // "@2x" file first on a screen of scale 2 or more. Nothing when no such file decodes.
    static gfx::ImagePtr bundleImageNamed(std::string_view name);

    // Starts decoding the picture of `key` on a worker, from the file imageForKey() reads it from in the light
    // skin: a screen's large picture (a guide's full-screen slide) is then ready by the time the screen asks.
    // The first read of that same file, by imageForKey() or bundleImageNamed(), takes the decoded picture;
    // a picture read from another file (another skin) is decoded as ever. dropReadAhead() lets go of what
    // nobody took.
    static void readAhead(std::string_view key);
    static void dropReadAhead();
    // How many pictures read ahead no read has taken yet.
    static size_t readAheadPending();

    // A file as it is on disk: one written again or replaced since has another stamp.
    struct FileStamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t modified = 0; // nanoseconds
        bool operator==(const FileStamp&) const = default;
    };

    // For tests: while on, every key asked of imageForKey is noted, so that a screen test can check that both
    // skins carry each picture its screens ask for. Switching it on or off forgets the keys noted so far.
    static void setNotesRequestedImageKeys(bool on);
    static std::set<std::string> requestedImageKeys();

private:
    struct Observer {
        std::weak_ptr<KCResChangeSkinProtocol> object;
        const KCResChangeSkinProtocol* identity = nullptr;
    };

    void setUp();
    // At a reset: hands the cached pictures on to the next manager (see resetForTesting).
    void keepPicturesForNextManager();
    void applySkinChange(int32_t type);
    void notifyObservers();
    void setDimming(int32_t type);
    base::Value entryForKey(std::string_view key) const;

    // An entry of the table as its lookups give it, parsed once and kept until the table is read again: cells
    // ask for the same few entries at every fill.
    struct Style {
        std::optional<gfx::Font> font, boldFont;
        std::optional<gfx::Color> colour, shadowColour;
        gfx::Size shadowOffset;
    };
    static Style styleOf(const base::Value& entry);
    Style style(std::string_view key) const;

    mutable std::mutex mutex_; // skin type, table, folder and caches
    int32_t skinType_ = kSkinTypeLight;
    base::Value colorAndFontInfoDic_;
    mutable std::map<std::string, Style, std::less<>> styles_; // of colorAndFontInfoDic_, by key
    std::optional<std::filesystem::path> skinInfoBundle_;
    struct CachedImage {
        gfx::ImagePtr image;
        uint64_t used = 0; // imageUses_ when last asked for
        std::filesystem::path file;
        std::optional<FileStamp> stamp; // the file as it was when read
    };
    // Under mutex_: past the bound, lets go of the pictures held by the cache alone, the longest unused first.
    void trimImageCache();
    // Hashed: every fill of a feed cell asks for a few dozen pictures by key.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, CachedImage, KeyHash, std::equal_to<>> imageCache_;
    size_t imageCacheBytes_ = 0;
    uint64_t imageUses_ = 0;
    std::map<std::string, gfx::ImagePtr, std::less<>> emotionCache_;
    base::Value animationDic_;

    mutable std::mutex observersMutex_;
    std::vector<Observer> observers_;

    std::shared_ptr<ui::Window> brightnessWindow_;
    std::shared_ptr<ui::View> brightnessView_;
    std::shared_ptr<ui::HUD> hud_;
};
