#pragma once
// The modal screen on which the member chooses a place: the places around the current location (the location
// cache's first page, its site first) or around a given point, more pages from "place/poiList" on the
// more-places row, a local filter with a server search by keyword over it, and rows that open the create form.
// The chosen place goes to the delegate as a picked-place dictionary ("gps_longitude", "gps_latitude",
// "place_name", "place_id"); the delegate closes the picker. Leaving without a choice tells it nothing (null).
//
// The place list's kind, opened by class name ("KNPoiListViewController") through the homes' face. Main
// thread only.

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KNPlaceListViewController.h"
#include "KNClasses/Floors/Location/KNPoiList.h"
#include "KNClasses/Floors/Location/KNPoiListModel.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNPlacePicker final : public KNPlaceListKind,
                            public KNPoiList,
                            public KCLBSCacheManagerDelegate,
                            public createPOIViewDelegate {
public:
    static constexpr std::string_view kClassName = HomeRoutes::kPlaceListClass;
    static constexpr std::string_view kTitle = "选择地点";
    static constexpr std::string_view kCreateText = "没有想要的地点？立即创建";
    static constexpr std::string_view kNoResultText = "没有找到相关结果，您可以换个词语搜索";
    static constexpr std::string_view kResultsTitle = "搜索结果";
    static constexpr double kPlaceRowHeight = 60;

    static void registerClass();
    // A picker around the current location.
    static std::shared_ptr<KNPlaceListViewController> make();
    // The picker of a place list; nothing for another screen.
    static KNPlacePicker* of(const ui::ViewController& screen) {
        return KNPlaceListViewController::kindOf<KNPlacePicker>(screen);
    }
    // The screen when it is a picker; nothing for another screen.
    static std::shared_ptr<KNPlaceListViewController> screenOf(const std::shared_ptr<ui::ViewController>& screen) {
        auto list = std::dynamic_pointer_cast<KNPlaceListViewController>(screen);
        return list && of(*list) ? list : nullptr;
    }

    KNPlacePicker();
    ~KNPlacePicker() override;
    // Around the point (millionths of a degree), with the caller's current place marked.
    void initWithLongitude(int64_t longitude, int64_t latitude);
    void initWithLongitude(int64_t longitude, int64_t latitude, std::string pid);
    void setPid(std::string pid) override { screen().search().setPid(std::move(pid)); }
    void setCentre(int64_t longitude, int64_t latitude) override { initWithLongitude(longitude, latitude); }
    // Shown first (the watermark editor's city).
    void setFirstPoiItemDic(base::Dictionary place) { firstPoiItemDic_ = std::move(place); }
    void setDelegate(std::weak_ptr<KNPoiListDelegate> delegate) override { delegate_ = std::move(delegate); }

    // The picked-place dictionary of a place entry: only the keys the entry has.
    static base::Dictionary pickedPlace(const base::Value& place);

    void getPoiListFromCache(bool force);
    void getPoiListWithGivenPoint();
    // Closes the picker and tells the delegate there was no choice.
    void dismissSelf();
    std::shared_ptr<KNPoiListModel> listModel() const;

    // --- Location cache
    void preLocateFinished(const KCLocationCache& location) override;
    void preLocateFailed(const KCError& error) override;

    // --- The create form's place
    void enterPublisherView(const base::Value& place) override;

    // --- The list's kind
    std::shared_ptr<KNModel> makeModel() const override;
    void viewLoaded() override;
    void viewDidUnload() override;
    bool writeListQuery(KNModel& list) override;
    bool refresh() override;
    bool loadsEndRefresh() const override { return isGivenPoints_; }
    int rowCount(bool mainTable) const override;
    ui::TableViewCellPtr cell(ui::TableView& table, bool mainTable, size_t row) override;
    void selectInList(size_t row) override;
    void selectInResults(size_t row) override;
    // Closes the picker without a choice.
    void leave() override { dismissSelf(); }

private:
    KNPlaceListSearch& search() const { return screen().search(); }
    void openCreateForm(bool withTypedName);
    void pick(const base::Value& place);
    void forgetCacheManager();

    bool isGivenPoints_ = false;
    std::weak_ptr<KNPoiListDelegate> delegate_;
    base::Array poiItemsCache_;
    base::Dictionary firstPoiItemDic_;
};
