#pragma once
// What a part of the message centre (answering requests, deleting and clearing) may ask of the screen that
// holds it: the lists' model, the table, where to show alerts, and the lists again from the stores. The screen
// owns its parts, so a part keeps the host by reference; replies hold the part weakly.
//
// Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyModel.h"

#include "platform/base/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>

class KNMessageNotifyHost {
public:
    // The three lists.
    static constexpr int32_t kNotices = 1;
    static constexpr int32_t kFriends = 2;
    static constexpr int32_t kBirthdays = 3;

    virtual ~KNMessageNotifyHost() = default;

    virtual KNMessageNotifyModel& notices() = 0;
    virtual const std::shared_ptr<ui::TableView>& table() const = 0;
    virtual ui::ViewPtr hostView() = 0;
    virtual std::shared_ptr<ui::NavigationController> navigation() const = 0;
    // The record under an item's row; null when the row is gone.
    virtual base::Value recordAt(int row) const = 0;
    // The current tab again from the stores.
    virtual void refreshData() = 0;
    // The current tab applied again after it was cleared.
    virtual void showCurrentTab() = 0;
    virtual void showLoadingView(const std::string& text) = 0;
    virtual void hideLoadingView() = 0;
};
