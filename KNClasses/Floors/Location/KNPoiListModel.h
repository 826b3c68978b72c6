#pragma once
// Places around a point from "place/poiList", 20 a page, browsing or by keyword (`k`). The screen puts
// `lon_gps` and `lat_gps` (millionths of a degree) and, for a search, `k` into the query and sets isSearch;
// every load sends `page_size` 20, `d` 0 (unless the screen put one) and `radius` 100 beside them. Replies are appended to the rows the
// model holds, first page or not: a screen that puts rows in itself (the cached first page, local matches)
// empties them itself. A first-page load makes paging possible again.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNPageModel.h"
#include "platform/base/SequenceChecker.h"

#include <string_view>

class KNPoiListModel final : public KNPageModel {
public:
    static constexpr std::string_view kMethod = "place/poiList";
    static constexpr int32_t kPoiPageSize = 20;
    static constexpr int64_t kRadius = 100;

    static std::shared_ptr<KNPoiListModel> create() { return std::make_shared<KNPoiListModel>(); }
    KNPoiListModel();

    void load(bool more) override;
    // Without touching the base's loading flag.
    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;

private:
    base::SequenceChecker sequence_;
};

// The fixed list of the quick check-in picker: places of the location cache, never from the network. Each
// entry is copied with "isSelected" and "isAppeared" cleared.
class KNQuickReportModel final : public KNModel {
public:
    static std::shared_ptr<KNQuickReportModel> create() { return std::make_shared<KNQuickReportModel>(); }

    // Nothing drops the list (poiList() then answers nothing).
    void setPoiList(const std::optional<base::Array>& places);
    std::optional<base::Array>& poiList() { return poiList_; }
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    void resetData();
    void load(bool more) override;

private:
    std::optional<base::Array> poiList_ = base::Array{};
    int32_t type_ = 0;
};

// One row of the quick check-in picker, from a place entry.
struct KNQuickReportTableItem {
    std::string locName;
    std::optional<std::string> locDetail; // "%d次到访"
    bool isSelected = false;              // the member checked in here
    bool isAppeared = false;
    bool isInfo = false; // the entry has no place id

    static KNQuickReportTableItem fromPlace(const base::Value& place);
    // The icon is lit for an appeared place or the site entry.
    bool highlighted() const { return isAppeared || isInfo; }
};
