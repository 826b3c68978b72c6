/*
 * Puts one record to show into weatherItemsArray_, then tells the delegate, which reads it from
 * there during the call. parseCachWeather works from the user defaults alone and reports failure
 * when a request is still worthwhile. startAsyncParse empties the array and sends that request;
 * its reply is stored for later calls, and its error falls back on the stored record.
 */
#include "KNClasses/Floors/ImageEditing/KNWeatherPaser.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/Clock.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <cmath>

KNWeatherPaser::~KNWeatherPaser() {
    if (request_) {
        request_->cancelRequest();
    }
}

void KNWeatherPaser::tellSuccess() {
    if (const auto delegate = delegate_.lock()) {
        delegate->weatherParseSuccessed(*this);
    }
}

void KNWeatherPaser::tellFailure(const base::Status& why) {
    if (const auto delegate = delegate_.lock()) {
        delegate->weatherParseFaild(*this, why);
    }
}

// The date and the record are read separately, so age can be set while the returned record is
// null. A date later than the present clock gives a negative age, which is why callers compare its
// absolute value.
std::shared_ptr<KNWeatherItem> KNWeatherPaser::cachedItem(std::optional<double>* age) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const base::Value stored = defaults.objectForKey(keyForLastCampDate);
    if (age) {
        *age = stored.isNumber() ? std::optional<double>(base::Clock::currentNow() - stored.asDouble().value_or(0))
                                 : std::nullopt;
    }
    const auto data = defaults.dataForKey(keyForLastCampWeatherItem);
    return data ? base::KeyedUnarchiver::unarchiveObjectWithData<KNWeatherItem>(*data) : nullptr;
}

base::Result<void> KNWeatherPaser::parseCachWeather() {
    sequence_.check();
    std::optional<double> age;
    const auto cached = cachedItem(&age);
    // A missing or non-numeric date counts as nothing stored, even if a record could be read.
    // Clear weather is shown meanwhile, and the failure result still sends the caller on to a
    // request.
    if (!age) {
        weatherItemsArray_.push_back(std::make_shared<KNWeatherItem>());
        tellSuccess();
        return base::fail(WeatherCacheMiss::NotCached);
    }
    if (!cached) {
        return base::fail(WeatherCacheMiss::Unreadable);
    }
    weatherItemsArray_.clear();
    weatherItemsArray_.push_back(cached);
    // The delegate gets the cached record before its age is judged, so old weather is on show
    // while a request runs. At 3599 seconds with a temperature the call succeeds; at 3600 it
    // empties the array and fails.
    tellSuccess();
    if (std::fabs(*age) < kFreshSeconds && cached->isDataLegal()) {
        return {};
    }
    weatherItemsArray_.clear();
    return base::fail(WeatherCacheMiss::Stale, cached->isDataLegal() ? "an hour old or more" : "no temperature");
}

void KNWeatherPaser::startAsyncParse() {
    sequence_.check();
    weatherItemsArray_.clear();
    queryWeather();
}

void KNWeatherPaser::queryWeather() {
    sequence_.check();
    if (latitude.isNull() || longitude.isNull()) {
        tellFailure(base::Status(WeatherFailure::NoCoordinate, "no coordinate to ask for"));
        return;
    }
    // A newer query replaces the running one, whose late reply could otherwise overwrite the newer
    // record.
    if (request_) {
        request_->cancelRequest();
    }
    request_ = KCBaseRequest::create();
    // The request lives in this parser, which its callbacks cannot outlive: cancelling on destruction drops them.
    request_->setOnCompletion([this](const base::Value& reply) {
        weatherItemsArray_.clear();
        const base::Value& list = reply["weather_list"];
        if (list.isArray() && !list.asArray().empty() && list.asArray().front().isDictionary()) {
            auto item = std::make_shared<KNWeatherItem>(list.asArray().front());
            weatherItemsArray_.push_back(item);
            saveWeatherToCach(*item);
            tellSuccess();
            return;
        }
        KLUtility::showSimpleHudInCenter(kUnsupportedCity, ui::Application::sharedInstance().keyWindow());
        // Clear weather stands in for display only and isn't saved, so the last real report stays
        // stored.
        weatherItemsArray_.push_back(std::make_shared<KNWeatherItem>());
        tellFailure(base::Status(WeatherFailure::NoReport, std::string(kUnsupportedCity)));
    });
    request_->setOnError([this](const KCError& error) {
        weatherItemsArray_.clear();
        std::optional<double> age;
        const auto cached = cachedItem(&age);
        // The limit is wider than for sparing a request: a record 5 hours old (18000 s) is stale
        // for parseCachWeather but passes here, under 86400 s.
        if (cached && age && std::fabs(*age) < kFallbackSeconds) {
            weatherItemsArray_.push_back(cached);
            tellSuccess();
            return;
        }
        weatherItemsArray_.push_back(std::make_shared<KNWeatherItem>());
        tellFailure(error);
    });
    base::Dictionary params;
    const std::string& session = KCMainUser::sharedInstance()->sessionKey();
    if (!session.empty()) {
        params.set("session_key", base::Value(session));
    }
    params.set("lon", longitude);
    params.set("lat", latitude);
    request_->sendQuery(params, kMethod);
}

// Record and date must be written together, because cachedItem judges the record by that date.
void KNWeatherPaser::saveWeatherToCach(const KNWeatherItem& item) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.setObject(base::Value(base::KeyedArchiver::archivedData(item)), keyForLastCampWeatherItem);
    defaults.setDouble(base::Clock::currentNow(), keyForLastCampDate);
    (void)defaults.synchronize();
}
