#pragma once
// "weather/get": the weather at the member's coordinate ("lat", "lon", as the location cache gives them) for
// the photo watermarks. Every place on land has the same fair day, the sea at 0, 0 none; without a coordinate the call
// is refused.

#include "server/ApiRouter.h"

namespace server {

struct WeatherApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
