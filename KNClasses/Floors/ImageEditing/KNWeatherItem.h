#pragma once
// The weather a watermark shows: a type out of the fixed table of 48 (title and icon), the temperature, PM2.5,
// the city or the chosen place, and a short sentence. A fresh record is clear weather ("晴") with a sentence,
// so a watermark always has something to show. Kept, archived, as the last weather for an hour.
//
// Any thread for the records and the table; the icons are drawn on the main thread.

#include "platform/base/KeyedArchiver.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <optional>
#include <string>

class KNWeatherItem : public base::Archivable {
public:
    static constexpr int32_t kTypeCount = 48;
    static constexpr int32_t kClearType = 31;
    // Row keys of the weather-type table.
    static constexpr std::string_view kWeatherType = "kWeatherType";
    static constexpr std::string_view kWeatherTitle = "kWeatherTitle";
    static constexpr std::string_view kWeatherIconName = "kWeatherIconName";

    // Clear weather and a random sentence.
    KNWeatherItem();
    // One entry of the reply's "weather_list".
    explicit KNWeatherItem(const base::Value& dictionary);

    // The type's icon drawn at the watermark's size for the style (1, else 2); nothing outside the table.
    static gfx::ImagePtr weatherIconImageForWeatherType(int32_t type, int style);
    // "晴" outside the table.
    static std::string titleForWeatherType(int32_t type);
    // The 48 rows of the table of that style (2, else 1), in code order.
    static base::Array iconNamesAndTitlesArrayForStyle(int style);
    static base::Array dealIconNameTitlesArray(const std::vector<std::string>& texts, int style);
    static std::string randomShortWord();

    // Only a record with a temperature is shown as weather.
    bool isDataLegal() const { return temperatureString.has_value(); }

    std::string archiveClassName() const override { return "KNWeatherItem"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;

    std::string caption;
    int32_t weatherType = kClearType;
    std::string cityName;
    // Shown in place of the city when set.
    std::string poiName;
    // Seconds since 1970 the watermark shows; set by the page that takes the record.
    std::optional<double> date;
    // None on a record that came from no reply.
    std::optional<int64_t> pmValue;
    // Without unit.
    std::optional<std::string> temperatureString;
    std::string shortWords;

private:
    struct Decoded {};
    explicit KNWeatherItem(Decoded) {}
    friend struct KNWeatherItemArchive;
};
