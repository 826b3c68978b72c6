#pragma once
// One place: the place of the current location that the member last published with. KCPhotoLocationPOICache
// has the same layout for the place of the last photo published with its own position. Coordinates are in
// millionths of a degree; a fresh record holds empty texts and no numbers.
//
// Archive keys: "longtitude" (sic, as the client has always written it), "latitude", "poiName", "poiAddress",
// "pid".

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KCCurrentLocationPOICache : public base::Archivable {
public:
    KCCurrentLocationPOICache() = default;
    ~KCCurrentLocationPOICache() override = default;

    const std::string& pid() const { return pid_; }
    void setPid(std::string value) { pid_ = std::move(value); }
    const std::string& poiName() const { return poiName_; }
    void setPoiName(std::string value) { poiName_ = std::move(value); }
    const std::string& poiAddress() const { return poiAddress_; }
    void setPoiAddress(std::string value) { poiAddress_ = std::move(value); }
    const std::optional<int64_t>& longitude() const { return longitude_; }
    void setLongitude(std::optional<int64_t> value) { longitude_ = value; }
    const std::optional<int64_t>& latitude() const { return latitude_; }
    void setLatitude(std::optional<int64_t> value) { latitude_ = value; }

    std::string archiveClassName() const override { return "KCCurrentLocationPOICache"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    // initWithCoder: each field from its key only.
    void decodeWithCoder(base::KeyedUnarchiver& coder);

private:
    std::string pid_;
    std::string poiName_;
    std::string poiAddress_;
    std::optional<int64_t> longitude_;
    std::optional<int64_t> latitude_;
};
