#pragma once
// Asks "weather/get" for the weather at a coordinate and always hands its delegate a record to show: the
// reply's first report (kept for an hour as the last weather), else the last weather of the past day after a
// failed request, else clear weather. The watermark pager owns one and is its delegate.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Status.h"

#include "KNClasses/Floors/ImageEditing/KNWeatherItem.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNWeatherPaser;

// Why the cached weather does not spare a request.
enum class WeatherCacheMiss {
    NotCached = 1, // nothing stored yet
    Unreadable,    // a date without a record that reads
    Stale,         // an hour old or more, or without a temperature
};
constexpr std::string_view statusDomain(WeatherCacheMiss) {
    return "weather cache";
}

// Why no report came: the request's own failure is a KCError of the API's domain.
enum class WeatherFailure {
    NoCoordinate = 1, // latitude or longitude unknown
    NoReport,         // the reply has no report for the place
};
constexpr std::string_view statusDomain(WeatherFailure) {
    return "weather";
}

class KNWeatherPaserDelegate {
public:
    virtual ~KNWeatherPaserDelegate() = default;
    // The record is at index 0 of the parser's weatherItemsArray.
    virtual void weatherParseSuccessed(KNWeatherPaser& parser) = 0;
    virtual void weatherParseFaild(KNWeatherPaser& parser, const base::Status& why) = 0;
};

// A plain city record; nothing here fills it.
struct KNWeatherCityItem {
    std::string cityCode;
    std::string cityName;
};

class KNWeatherPaser {
public:
    static constexpr std::string_view kMethod = "weather/get";
    static constexpr std::string_view keyForLastCampWeatherItem = "keyForLastCampWeatherItem";
    static constexpr std::string_view keyForLastCampDate = "keyForLastCampDate";
    static constexpr double kFreshSeconds = 3600;
    // A failed request shows the last weather only while it is this young; older weather would be a lie.
    static constexpr double kFallbackSeconds = 24 * 3600;
    static constexpr std::string_view kUnsupportedCity = "抱歉，暂不支持该城市天气预报";

    KNWeatherPaser() = default;
    ~KNWeatherPaser();
    KNWeatherPaser(const KNWeatherPaser&) = delete;
    KNWeatherPaser& operator=(const KNWeatherPaser&) = delete;

    void setDelegate(std::weak_ptr<KNWeatherPaserDelegate> delegate) { delegate_ = std::move(delegate); }
    // As the location cache gives them, sent unchanged; null while unknown.
    base::Value latitude;
    base::Value longitude;
    KNWeatherCityItem cityItem;

    // Succeeds when weather of the past hour was handed over and no request is needed.
    base::Result<void> parseCachWeather();
    void startAsyncParse();
    void queryWeather();
    static void saveWeatherToCach(const KNWeatherItem& item);

    // At most one record after a delivery: the one to show.
    const std::vector<std::shared_ptr<KNWeatherItem>>& weatherItemsArray() const { return weatherItemsArray_; }
    const std::shared_ptr<KCBaseRequest>& reqeust() const { return request_; }

private:
    void tellSuccess();
    void tellFailure(const base::Status& why);
    // The stored record and the seconds since it was stored; nothing when none can be read.
    static std::shared_ptr<KNWeatherItem> cachedItem(std::optional<double>* age);

    std::weak_ptr<KNWeatherPaserDelegate> delegate_;
    std::vector<std::shared_ptr<KNWeatherItem>> weatherItemsArray_;
    std::shared_ptr<KCBaseRequest> request_;
    base::SequenceChecker sequence_;
};
