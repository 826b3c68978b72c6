#pragma once
// The step of group creation that says where the group is: the places of a kind (1 school, 2 office building,
// 3 residence; -1 any) around the member, paged; typing filters them, the search button asks the server by
// keyword, and a name no place has can be made a new place at the member's position. The chosen place opens
// the one creation form the list keeps, so that texts typed there survive a change of place.
//
// The place list's kind, opened by class name ("groupCategory", "groupPoiCategoryType" and the qualification).
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Location/KNPlaceListViewController.h"
#include "KNClasses/Groups/KNGroupCreationPoiListModel.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNGroupCreationViewController;
class KVAlertView;
class KVActionSheet;

class KNGroupPlaceList final : public KNPlaceListKind, public KNGroupCreationLocateManagerDelegate {
public:
    static constexpr std::string_view kClassName = "KNGroupPoiListViewController";
    static constexpr std::string_view kTitle = "选择群的位置";
    static constexpr std::string_view kLocateFailedTitle = "定位失败，请检查网络";
    static constexpr std::string_view kCreatePlaceTitle = "创建地点";
    static constexpr double kRowHeight = 40;

    static void registerClass();
    // The list screen for a new group of the category.
    static std::shared_ptr<KNPlaceListViewController>
    make(int32_t groupCategory, std::shared_ptr<KNGroupCreationGuideItem> guideItem, int32_t groupPoiCategoryType = -1);
    // The kind of a group place list; nothing for another screen.
    static KNGroupPlaceList* of(const ui::ViewController& screen) {
        return KNPlaceListViewController::kindOf<KNGroupPlaceList>(screen);
    }

    KNGroupPlaceList();
    ~KNGroupPlaceList() override;

    void initWithParams(const base::Value& params);
    void initWithGroupCategory(int32_t groupCategory, std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                               int32_t groupPoiCategoryType = -1);
    // "没有找到“<text>” 点击创建"
    static std::string createRowText(std::string_view text);

    void getPoiListWithGivenPoint();
    // Opens the kept form with the place (made the first time).
    void choose(const base::Value& place);
    // The create row's choice: the typed name at the member's position.
    void createTypedPlace();

    // --- What the list holds
    const std::optional<int64_t>& latitude() const { return search().latitude(); }
    const std::optional<int64_t>& longitude() const { return search().longitude(); }
    void setPid(std::string pid) { search().setPid(std::move(pid)); }
    int32_t groupPoiCategoryType() const { return groupPoiCategoryType_; }
    const std::shared_ptr<KNGroupCreationGuideItem>& groupCreationGuideItem() const { return groupCreationGuideItem_; }
    std::shared_ptr<KNGroupCreationPoiListModel> listModel() const;
    bool alertShowing() const { return alertShowing_; }
    const std::shared_ptr<KVAlertView>& locateAlert() const { return locateAlert_; }
    const std::shared_ptr<KVActionSheet>& createSheet() const { return createSheet_; }
    const std::shared_ptr<KNGroupCreationViewController>& groupCreationViewController() const {
        return groupCreationViewController_;
    }

    // --- Locating
    void GroupCreationLocateSuccessed(int64_t latitude, int64_t longitude) override;
    void GroupCreationLocateFailed(const KCError& error) override;

    // --- The list's kind
    std::shared_ptr<KNModel> makeModel() const override;
    void viewLoaded() override;
    void viewDidLoad() override;
    bool writeListQuery(KNModel& list) override;
    bool refresh() override;
    bool loadsEndRefresh() const override { return true; }
    int rowCount(bool mainTable) const override;
    ui::TableViewCellPtr cell(ui::TableView& table, bool mainTable, size_t row) override;
    void selectInList(size_t row) override;
    void selectInResults(size_t row) override;
    // Pops the list.
    void leave() override;

private:
    KNPlaceListSearch& search() const { return screen().search(); }
    bool searchFailed() const;
    void offerCreate();
    void forgetLocateManager();

    int32_t groupCategory_ = 1;
    std::shared_ptr<KNGroupCreationGuideItem> groupCreationGuideItem_;
    int32_t groupPoiCategoryType_ = -1;
    bool alertShowing_ = false;
    std::shared_ptr<KVAlertView> locateAlert_;
    std::shared_ptr<KVActionSheet> createSheet_;
    std::shared_ptr<KNGroupCreationViewController> groupCreationViewController_;
};
