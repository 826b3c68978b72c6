#pragma once
// "ads/getWatermark": the advert watermarks of the photo editor for the watermark zone ("adzone_id"): a seal
// on the second page, an advert layout on the fifth, and a seal whose last day has passed; each picture is
// drawn by the image host.

#include "server/ApiRouter.h"

namespace server {

struct WatermarkApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
