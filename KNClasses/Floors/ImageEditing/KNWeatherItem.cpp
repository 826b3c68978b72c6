/*
 * Turns a weather code into a title and an icon, and fills, stores and restores the weather record
 * built on them. Parallel tables are joined into underscore-separated texts, which are split again
 * into rows, and the lookups index those rows by code. A record made from a reply takes its
 * caption from that lookup, while a restored one keeps the caption it was stored with.
 */
#include "KNClasses/Floors/ImageEditing/KNWeatherItem.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Text.h"

#include <array>
#include <random>

namespace {

// The position in this table is the weather code, and both icon tables use the same positions.
// Code 19, for example, is 粉尘 with the icon wind in style 1 and haze in style 2. A table with too
// few entries still compiles but ends in null pointers, which the string building cannot take.
constexpr std::array<const char*, KNWeatherItem::kTypeCount> kTitles = {
    "龙卷风", "热带风", "暴风", "雷雨",   "雷阵雨", "雨夹雪", "雨夹雹", "雪夹雹", "冻雾雨", "细雨",   "冻雨", "阵雨",
    "阵雨",   "阵雪",   "阵雪", "高吹雪", "雪",     "冰雹",   "雨凇",   "粉尘",   "雾",     "薄雾",   "烟雾", "大风",
    "风",     "冷",     "阴",   "多云",   "多云",   "多云",   "多云",   "晴",     "晴",     "转晴",   "转晴", "雨加雹",
    "热",     "雷雨",   "雷雨", "雷雨",   "阵雨",   "大雪",   "阵雨",   "大雪",   "多云",   "雷阵雨", "阵雪", "雷阵雨"};

// The icon file of each code in the two icon styles.
constexpr std::array<const char*, KNWeatherItem::kTypeCount> kIconsStyle1 = {
    "tornado",  "tornado",    "wind2",         "thundershower", "thundershower", "rainsnow",     "hailrain",
    "snow2",    "freezerain", "rain",          "freezerain",    "rain",          "rain",         "snow2",
    "snow",     "snow2",      "snow",          "freezerain",    "hailrain",      "wind",         "wind",
    "wind",     "wind",       "wind2",         "wind",          "cloudy",        "cloudy",       "cloudy",
    "cloudy",   "cloudy",     "cloudy",        "sunny",         "sunny",         "suncloud",     "suncloud",
    "hailrain", "sunny",      "thundershower", "thundershower", "thundershower", "rain",         "snow2",
    "rain",     "snow",       "cloudy",        "thundershower", "snow",          "thundershower"};
constexpr std::array<const char*, KNWeatherItem::kTypeCount> kIconsStyle2 = {
    "wind",   "wind",  "wind",  "rain",     "rain",     "rain",   "rain",   "snow",   "rain",   "rain",
    "rain",   "rain",  "rain",  "snow",     "snow",     "snow",   "snow",   "rain",   "rain",   "haze",
    "haze",   "haze",  "haze",  "wind",     "wind",     "cloudy", "cloudy", "cloudy", "cloudy", "cloudy",
    "cloudy", "sunny", "sunny", "suncloud", "suncloud", "rain",   "sunny",  "rain",   "rain",   "rain",
    "rain",   "snow",  "rain",  "snow",     "cloudy",   "rain",   "snow",   "rain"};

constexpr std::array<const char*, 4> kShortWords = {"早起的viz有主人疼", "这张照片不错呀", "世界这么大，你猜我在哪",
                                                    "生活这么灿烂，不微笑怎么办"};

// Code 0 in style 1 becomes "0_龙卷风_tornado.png_1". Titles and icon names must hold no underscore,
// or the later split would shift the fields. A style other than 2 gives the first table.
std::vector<std::string> tableTexts(int style) {
    const bool second = style == 2;
    const auto& icons = second ? kIconsStyle2 : kIconsStyle1;
    std::vector<std::string> texts;
    texts.reserve(KNWeatherItem::kTypeCount);
    for (int32_t code = 0; code < KNWeatherItem::kTypeCount; ++code) {
        texts.push_back(std::to_string(code) + "_" + kTitles[size_t(code)] + "_" + icons[size_t(code)] + ".png_" +
                        (second ? "2" : "1"));
    }
    return texts;
}

// Empty parts are kept, so "a__b" gives "a", "" and "b". A text without the separator comes back
// whole, and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

KNWeatherItem::KNWeatherItem() : caption(titleForWeatherType(kClearType)), shortWords(randomShortWord()) {}

// The default constructor runs first, so a field the reply lacks starts from a usable value.
KNWeatherItem::KNWeatherItem(const base::Value& d) : KNWeatherItem() {
    using D = NSDictionaryKNAdditions;
    cityName = D::stringForKey(d, "city", "");
    // The temperature is left unset when the reply has none, which keeps it apart from an empty
    // one.
    if (d.contains("temp")) {
        temperatureString = D::stringForKey(d, "temp", "");
    }
    // A reply without a type is clear weather, not the table's first row.
    weatherType = d.contains("weather") ? D::intValueForKey(d, "weather", kClearType) : kClearType;
    shortWords = D::stringForKey(d, "shortwords", randomShortWord());
    // The default above covers a missing saying; this covers one that is present but empty.
    if (shortWords.empty()) {
        shortWords = randomShortWord();
    }
    // This must follow the type. A code outside the table stays in weatherType as it came, but its
    // caption is that of clear weather and it has no icon.
    caption = titleForWeatherType(weatherType);
    pmValue = D::intForKey(d, "pm", 0);
}

gfx::ImagePtr KNWeatherItem::weatherIconImageForWeatherType(int32_t type, int style) {
    // The code can come straight from a reply, so it is checked before it is used as an index.
    if (type < 0 || type >= kTypeCount) {
        return nullptr;
    }
    const base::Array rows = iconNamesAndTitlesArrayForStyle(style);
    const auto name = rows[size_t(type)][kWeatherIconName].asString();
    if (!name) {
        return nullptr;
    }
    const gfx::ImagePtr image = KCResManager::bundleImageNamed(*name);
    const gfx::Size size = style == 1 ? gfx::Size(58.0, 45.5) : gfx::Size(52.5, 49.0);
    return image ? UIImageKNAdditions::scaleImage(image, size) : nullptr;
}

std::string KNWeatherItem::titleForWeatherType(int32_t type) {
    if (type < 0 || type >= kTypeCount) {
        return kTitles[size_t(kClearType)];
    }
    // Titles are the same in both styles, so either table would do. The whole table is rebuilt on
    // each call, which counts if this is called often.
    const base::Array rows = iconNamesAndTitlesArrayForStyle(1);
    return std::string(rows[size_t(type)][kWeatherTitle].asString().value_or(kTitles[size_t(kClearType)]));
}

base::Array KNWeatherItem::iconNamesAndTitlesArrayForStyle(int style) {
    const int chosen = style == 2 ? 2 : 1;
    return dealIconNameTitlesArray(tableTexts(chosen), chosen);
}

base::Array KNWeatherItem::dealIconNameTitlesArray(const std::vector<std::string>& texts, int style) {
    base::Array rows;
    rows.reserve(texts.size());
    // Each text gives a row, even when it has too few parts, so that a row's index stays equal to
    // its code.
    for (const std::string& text : texts) {
        const std::vector<std::string> parts = split(text, '_');
        base::Value row{base::Dictionary()};
        // A field is taken only when another part follows it: "3_雷雨" would give the type alone,
        // without title or icon.
        if (parts.size() >= 2) {
            row.set(std::string(kWeatherType), int64_t(base::text::intValue(parts[0])));
        }
        if (parts.size() >= 3) {
            row.set(std::string(kWeatherTitle), parts[1]);
        }
        if (parts.size() >= 4) {
            // The ending is cut off and the style picks the suffix, so "haze.png" in style 2
            // becomes "watermark_haze_icon_b". The style comes from the argument; the text's own
            // last part is not read.
            std::string icon = parts[2];
            if (const size_t png = icon.find(".png"); png != std::string::npos) {
                icon.erase(png, 4);
            }
            row.set(std::string(kWeatherIconName), "watermark_" + icon + (style == 1 ? "_icon_a" : "_icon_b"));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string KNWeatherItem::randomShortWord() {
    // Each thread seeds its own generator once, so calls need no lock. With four sayings the
    // remainder favours none, as the generator's 2^32 values divide evenly by 4. The same saying
    // can come twice running.
    static thread_local std::mt19937 random{std::random_device{}()};
    return kShortWords[random() % kShortWords.size()];
}

void KNWeatherItem::encodeWithCoder(base::KeyedArchiver& coder) const {
    coder.encodeString(cityName, "cityName");
    // Date, temperature and pm are written only when set, so that a restored record can tell an
    // unset value from a zero or an empty text. The keys must match those in decode.
    if (date) {
        coder.encodeDouble(*date, "date");
    }
    if (temperatureString) {
        coder.encodeString(*temperatureString, "temperatureString");
    }
    coder.encodeString(caption, "caption");
    if (pmValue) {
        coder.encodeInt64(*pmValue, "pmValue");
    }
    coder.encodeInt64(weatherType, "weatherType");
    coder.encodeString(shortWords, "shortWords");
    coder.encodeString(poiName, "poiName");
}

struct KNWeatherItemArchive {
    static std::shared_ptr<base::Archivable> decode(base::KeyedUnarchiver& coder) {
        auto item = std::shared_ptr<KNWeatherItem>(new KNWeatherItem(KNWeatherItem::Decoded{}));
        item->cityName = coder.decodeStringForKey("cityName").value_or("");
        // The check leaves the date unset when the archive has none, instead of giving it a value
        // that would be shown as a day.
        if (coder.decodeValueForKey("date").isNumber()) {
            item->date = coder.decodeDoubleForKey("date");
        }
        item->temperatureString = coder.decodeStringForKey("temperatureString");
        item->caption = coder.decodeStringForKey("caption").value_or("");
        if (coder.decodeValueForKey("pmValue").isNumber()) {
            item->pmValue = coder.decodeInt64ForKey("pmValue");
        }
        item->weatherType = int32_t(coder.decodeInt64ForKey("weatherType"));
        // Unlike a record made from a reply, a restored one may have an empty saying, as no random
        // one is put in here.
        item->shortWords = coder.decodeStringForKey("shortWords").value_or("");
        item->poiName = coder.decodeStringForKey("poiName").value_or("");
        return item;
    }
};

namespace {
// Registers the decoder during static initialisation. The name ties stored records to it, so
// changing it would cut off records archived under the old one.
const base::ArchiveRegistration weatherRegistration("KNWeatherItem", KNWeatherItemArchive::decode);
} // namespace
