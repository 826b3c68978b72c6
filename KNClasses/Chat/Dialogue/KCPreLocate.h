#pragma once
// Asks the server for the static map picture of a place ("lbs/getStaticMap", 200 x 200 at zoom 8, the
// coordinates in millionths of a degree). The success callback hears the reply; the address of the picture
// is its "static_MapUrl".
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"

#include <functional>
#include <memory>

class KCPreLocate : public KCBaseRequest {
public:
    using Success = std::function<void(const base::Value& reply)>;
    using Failure = std::function<void(const KCError& error)>;
    static constexpr int kMapSide = 200;
    static constexpr int kZoom = 8;

    KCPreLocate();
    static std::shared_ptr<KCPreLocate> create() { return std::make_shared<KCPreLocate>(); }

    void setLatitude(double latitude) { latitude_ = latitude; }
    void setLongitude(double longitude) { longitude_ = longitude; }
    void setSuccess(Success success) { success_ = std::move(success); }
    void setFailure(Failure failure) { failure_ = std::move(failure); }
    void sendStaticMapRequest();

private:
    double latitude_ = 0;
    double longitude_ = 0;
    Success success_;
    Failure failure_;
};
