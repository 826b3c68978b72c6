#pragma once
// A row of the settings' people lists (hidden-feed friends, the blacklist): the head in its frame, the name
// ("未知用户" without one) and one blue button at the right. The head opens the person's home, or the public
// page's for a page id. A record is a reply dictionary {uid, name, tinyurl}; ids are 64-bit.
//
// The screens hold the loading display of the same lists here too. Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNUserHead;
class KCResManager;

namespace ui {
class TableView;
}

class KNRelationPersonCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kNoName = "未知用户";
    static constexpr double kRowHeight = 48;

    explicit KNRelationPersonCell(const std::string& reuseIdentifier);

    // The record's name and head; the button is made anew with the title (a null record changes nothing).
    void setRecord(const base::Value& record, std::string_view buttonTitle);
    void layoutSubviews() override;
    void headImageClicked();

    int64_t userId() const { return userId_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::ButtonPtr& actionButton() const { return actionButton_; }

    // The 140-point "加载中..." display of the lists, centred in the view and shown.
    static ui::HUDPtr showLoading(const ui::ViewPtr& view);
    static void hideLoading(ui::HUDPtr& hud);
    // The lists' background colour of the skin; false without a table.
    static bool paintList(const std::shared_ptr<ui::TableView>& table, KCResManager& manager);

protected:
    // Called for a tap on the button made by setRecord.
    virtual void buttonClicked() = 0;

private:
    void build();

    std::shared_ptr<KNUserHead> headImageView_;
    ui::ImageViewPtr headBackGroundImageView_;
    ui::LabelPtr nameLabel_;
    ui::ButtonPtr actionButton_;
    int64_t userId_ = 0;
};
