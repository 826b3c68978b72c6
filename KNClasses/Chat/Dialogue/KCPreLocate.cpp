/*
 * Builds the query for a map picture from the stored coordinates and passes the reply or the error
 * to the matching callback, if one is set. Coordinates count as they stand at the send.
 */
#include "KNClasses/Chat/Dialogue/KCPreLocate.h"

#include "KCCommon/KCMainUser.h"

#include <cmath>

KCPreLocate::KCPreLocate() {
    // The map screen says itself what went wrong.
    setAutoShowError(false);
    setOnCompletion([this](const base::Value& reply) {
        if (success_) {
            success_(reply);
        }
    });
    setOnError([this](const KCError& error) {
        if (failure_) {
            failure_(error);
        }
    });
}

void KCPreLocate::sendStaticMapRequest() {
    // Rounds to the nearest millionth instead of cutting off: 31.2304167 becomes "31230417", not
    // "31230416".
    const auto micro = [](double degrees) { return std::to_string(std::llround(degrees * 1e6)); };
    base::Dictionary params;
    params.set("session_key", KCMainUser::getInstance()->sessionKey());
    params.set("latitude", micro(latitude_));
    params.set("longitude", micro(longitude_));
    params.set("width", std::to_string(kMapSide));
    params.set("height", std::to_string(kMapSide));
    params.set("zoom", std::to_string(kZoom));
    sendQuery(params, "lbs/getStaticMap");
}
