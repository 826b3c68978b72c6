#pragma once
// The weather the watermark templates show: the stored weather of today when there is one, else the weather
// at the current place (the location cache, then the weather parser). The place found is kept for the next
// editor.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNWeatherItem.h"
#include "KNClasses/Floors/ImageEditing/KNWeatherPaser.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string_view>

class KNWaterMarkWeather final : public KNWeatherPaserDelegate,
                                 public KCLBSCacheManagerDelegate,
                                 public std::enable_shared_from_this<KNWaterMarkWeather> {
public:
    static constexpr std::string_view keyForLoacationCache = "keyForLoacationCache";

    struct Events {
        // Asking began: the pager shows that it is loading.
        std::function<void()> asking;
        // The weather came (none when the parser found none).
        std::function<void(std::shared_ptr<KNWeatherItem>)> answered;
    };

    explicit KNWaterMarkWeather(Events events) : events_(std::move(events)) {}
    ~KNWaterMarkWeather() override;
    // The parser tells this part; made once the part is shared.
    void start();

    // Asks, unless the pager has its weather already.
    void update(bool haveWeather);
    KNWeatherPaser& parser() { return *parser_; }

    static void saveLocationCacheToUserDefault(const KCLocationCache& cache);
    static std::shared_ptr<KCLocationCache> readLoacationCacheFromUserDefault();

    void weatherParseSuccessed(KNWeatherPaser& parser) override;
    void weatherParseFaild(KNWeatherPaser& parser, const base::Status& why) override;
    void preLocateFinished(const KCLocationCache& location) override;
    void preLocateFailed(const KCError& error) override;

private:
    void take();

    Events events_;
    std::shared_ptr<KNWeatherPaser> parser_ = std::make_shared<KNWeatherPaser>();
    bool askedLocation_ = false;
    base::SequenceChecker sequence_;
};
