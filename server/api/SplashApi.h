#pragma once
// The splash pages' methods: the list of splashes for the member's client ("activity/getSplashListByAbility":
// a greeting shown at start-up ("H", open from 2020 to 2036, 15 s), a page announced by local notices on a
// list of times and daily, and the first bundled page switched on), the confirmation of a downloaded package
// ("activity/splashDownloaded") and a subscription change ("activity/splashSubscribe": 1 on, 2 off). Every
// call is kept in the log; packages are served by the image host under "/splash/<id>.zip". The advert service's
// day strategies ("ads/getStrategies") list pictures of the image host under "/ads/" (ServerState::dailyAdverts).

#include "server/ApiRouter.h"

namespace server {

struct SplashApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
