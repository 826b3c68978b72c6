#pragma once
// "推荐群组": the groups the server recommends ("lbsgroup/getRecommendGroups", asked once), opened from the
// nearby list's empty state by name with the member's position. Each group is a nearby row without its
// distance; a tap opens the group's page, counted as a recommendation.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/HUD.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>

class KNHotLBSGroupModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "lbsgroup/getRecommendGroups";
    void getHotLBSGroupList(int32_t type, const std::optional<std::string>& latitude,
                            const std::optional<std::string>& longitude);
    void didFinishLoad(const base::Value& reply) override;
    // The group dictionary of a row (null past the end).
    const base::Value& resultAt(size_t row) const;
};

class KNHotLBSGroupViewController : public KNNavigationViewController,
                                    public KNNavigationViewControllerDelegate,
                                    public KNModelDelegate,
                                    public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNHotLBSGroupViewController";
    static constexpr std::string_view kTitle = "推荐群组";
    static constexpr std::string_view kEmptyText = "当前没有推荐的群组";
    static constexpr std::string_view kLoadingText = "正在加载中...";
    static constexpr std::string_view kSource = "ggp-recommend";

    static void registerClass();
    // {latitude, longitude} as texts.
    void initWithParams(const base::Value& params) override;
    void loadView() override;
    void changeSkinAction(KCResManager& manager) override;

    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void goToGroupProfile(size_t row);
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KNHotLBSGroupModel>& hotGroupModel() const { return hotGroupModel_; }

private:
    void showEmptyTip();
    void hideLoading();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KNHotLBSGroupModel> hotGroupModel_;
    ui::HUDPtr loadingHUD_;
    std::optional<std::string> latitude_;
    std::optional<std::string> longitude_;
};
