/*
 * Sends the stored position to the server in one of two queries and passes the outcome to the
 * caller's blocks. The position is read when a query is sent, so it has to be set first; otherwise
 * 0, 0 goes out.
 */
#include "KNClasses/Floors/Location/KCPreLocate.h"

#include "KCCommon/KCMainUser.h"

#include <cmath>
#include <limits>

KCPreLocate::KCPreLocate() {
    // The screens that ask say themselves what went wrong.
    setAutoShowError(false);
    // The block is looked up when the reply arrives, so it may be set after construction, and an
    // unset one is skipped.
    setOnCompletion([this](const base::Value& reply) {
        if (finished_) {
            finished_(reply);
        }
    });
    setOnError([this](const KCError& error) {
        if (failed_) {
            failed_(error);
        }
    });
}

int32_t KCPreLocate::microDegrees(double degrees) {
    const double micro = std::trunc(degrees * 1000000.0);
    // NaN and infinity have no integer form and become 0.
    if (!std::isfinite(micro)) {
        return 0;
    }
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // Limits before the cast, which is undefined outside the range. Real positions are untouched:
    // 180 degrees is 180000000, far below 2147483647.
    return static_cast<int32_t>(micro < kLow ? kLow : micro > kHigh ? kHigh : micro);
}

void KCPreLocate::sendRequest() {
    sequence_.check();
    base::Dictionary params;
    params.set("lon_gps", base::Value(int64_t{microDegrees(longitude_)}));
    params.set("lat_gps", base::Value(int64_t{microDegrees(latitude_)}));
    params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    params.set("d", base::Value(int64_t{1}));
    sendQuery(params, "place/preLocate");
}

void KCPreLocate::sendStaticMapRequest() {
    sequence_.check();
    base::Dictionary params;
    // This call spells its position keys differently from place/preLocate, so the two parameter
    // sets cannot be shared.
    params.set("longitude", base::Value(int64_t{microDegrees(longitude_)}));
    params.set("latitude", base::Value(int64_t{microDegrees(latitude_)}));
    params.set("height", base::Value(int64_t{kMapSide}));
    params.set("width", base::Value(int64_t{kMapSide}));
    params.set("zoom", base::Value(int64_t{kZoom}));
    params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    sendQuery(params, "lbs/getStaticMap");
}
