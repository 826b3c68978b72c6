#pragma once
// The two location calls of the server: "place/preLocate", which turns a position into the places and site
// around it (the location cache sends it), and "lbs/getStaticMap", whose reply's "static_MapUrl" is a 200 x 200
// map picture at zoom 8. Positions go out in millionths of a degree, truncated toward zero. No failure is shown
// by the request itself; only the failure block hears of it.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>

class KCPreLocate : public KCBaseRequest {
public:
    using Finished = std::function<void(const base::Value& reply)>;
    using Failed = std::function<void(const KCError& error)>;
    static constexpr int kMapSide = 200;
    static constexpr int kZoom = 8;

    KCPreLocate();
    static std::shared_ptr<KCPreLocate> create() { return std::make_shared<KCPreLocate>(); }

    double latitude() const { return latitude_; }
    void setLatitude(double latitude) { latitude_ = latitude; }
    double longitude() const { return longitude_; }
    void setLongitude(double longitude) { longitude_ = longitude; }
    void setOnPreLocateFinished(Finished finished) { finished_ = std::move(finished); }
    void setOnPrelocateFailed(Failed failed) { failed_ = std::move(failed); }

    void sendRequest();
    void sendStaticMapRequest();

    // Degrees to the wire's millionths, toward zero (-0.0000019 is -1).
    static int32_t microDegrees(double degrees);

private:
    double latitude_ = 0;
    double longitude_ = 0;
    Finished finished_;
    Failed failed_;
    base::SequenceChecker sequence_;
};
