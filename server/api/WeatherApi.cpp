#include "server/api/WeatherApi.h"

#include "server/ApiError.h"

namespace server {

namespace {

base::Value weather(ApiCall& call) {
    if (call.params.value("lat").empty() || call.params.value("lon").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 lat");
    }
    base::Value reply;
    // Null island lies in the sea: no city reports its weather.
    if (call.params.value("lat") == "0" && call.params.value("lon") == "0") {
        reply.set("weather_list", base::Value(base::Array()));
        return reply;
    }
    base::Value report(base::Dictionary{{"city", base::Value("北京")},
                                        {"temp", base::Value("23")},
                                        {"weather", base::Value(int64_t{33})},
                                        {"shortwords", base::Value("秋高气爽，出去走走")},
                                        {"pm", base::Value("75")}});
    reply.set("weather_list", base::Value(base::Array{std::move(report)}));
    return reply;
}

} // namespace

void WeatherApi::registerIn(ApiRouter& router) {
    router.add("weather/get", ApiRouter::Access::Session, weather);
}

} // namespace server
