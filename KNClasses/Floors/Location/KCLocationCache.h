#pragma once
// The last pre-location answer: the position as the server had it (millionths of a degree), the site and the
// first page of nearby places, and when it was filled (every freshness test reads cacheTimeStamp). A fresh
// record holds no numbers, empty texts and lists, and no time stamp.
//
// Archive keys, in order: "longtitude" (sic), "latitude", "gateSite", "poiListFirstPage", "cacheTimeStamp",
// "quickReportFlag", "activitiesOfferedCount", "gateInfo"; reading sets each field from its key only.

#include "platform/base/Date.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class KCLocationCache final : public base::Archivable {
public:
    const std::optional<int64_t>& longitude() const { return longitude_; }
    void setLongitude(std::optional<int64_t> value) { longitude_ = value; }
    const std::optional<int64_t>& latitude() const { return latitude_; }
    void setLatitude(std::optional<int64_t> value) { latitude_ = value; }
    const std::string& gateSite() const { return gateSite_; }
    void setGateSite(std::string value) { gateSite_ = std::move(value); }
    const base::Array& poiListFirstPage() const { return poiListFirstPage_; }
    void setPoiListFirstPage(base::Array value) { poiListFirstPage_ = std::move(value); }
    // Carried through archiving only; no reply fills them.
    const base::Value& quickReportFlag() const { return quickReportFlag_; }
    void setQuickReportFlag(base::Value value) { quickReportFlag_ = std::move(value); }
    const base::Value& activitiesOfferedCount() const { return activitiesOfferedCount_; }
    void setActivitiesOfferedCount(base::Value value) { activitiesOfferedCount_ = std::move(value); }
    const std::optional<base::Date>& cacheTimeStamp() const { return cacheTimeStamp_; }
    void setCacheTimeStamp(std::optional<base::Date> value) { cacheTimeStamp_ = value; }
    const base::Dictionary& gateInfo() const { return gateInfo_; }
    void setGateInfo(base::Dictionary value) { gateInfo_ = std::move(value); }

    std::string archiveClassName() const override { return "KCLocationCache"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

private:
    std::optional<int64_t> longitude_;
    std::optional<int64_t> latitude_;
    std::string gateSite_;
    base::Array poiListFirstPage_;
    base::Value quickReportFlag_;
    base::Value activitiesOfferedCount_;
    std::optional<base::Date> cacheTimeStamp_;
    base::Dictionary gateInfo_;
};
