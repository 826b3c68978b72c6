#pragma once
// The end of the address-book sync and import: the members the upload found who are no friends yet, 20 a page,
// each with its add button (a contact is invited without a text message). "完成" closes the sync screens.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Friends/KNFoundPeopleListController.h"

#include <string_view>

class KNRmdFriendsForSyncController final : public KNFoundPeopleListController {
public:
    static constexpr std::string_view kClassName = "KNRmdFriendsForSyncController";
    static constexpr double kRowHeight = 59;

    static void registerClass();
    KNRmdFriendsForSyncController();

    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // Closes the sync screens.
    void completeAction();

protected:
    std::shared_ptr<KNRmdFriendsHeaderView> makeHeaderView() override;
    double rowHeight() const override { return kRowHeight; }
};
