#pragma once
// The row of one chat room in the chat home's lists and search results: its picture (the composed heads of a
// discussion group's other members, or a location group's picture) and its name. Indented 40 points in
// lists, 6 in search results.
//
// Main thread only.

#include "KNClasses/Chat/Home/KSGroupImageView.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "platform/ui/Label.h"

#include <memory>

class KNChatMucGroupItemCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KNChatMucGroupItemCell";
    static constexpr double kRowHeight = 61;
    static constexpr double kListIndent = 40;
    static constexpr double kSearchIndent = 6;

    static std::shared_ptr<KNChatMucGroupItemCell> create(const std::string& reuseIdentifier) {
        return make<KNChatMucGroupItemCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    }
    static double tableViewRowHeightForObject(ui::TableView&, const KSObjectPtr&) { return kRowHeight; }
    KNChatMucGroupItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setItem(const KNChatMucRoom& room, bool isSearch = false);
    void setHighlighted(bool highlighted, bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    const std::shared_ptr<KSGroupImageView>& headView() const { return headView_; }
    const std::shared_ptr<ui::Label>& groupName() const { return groupName_; }
    const std::shared_ptr<ui::ImageView>& portraitBGImageview() const { return portraitBGImageview_; }

private:
    std::shared_ptr<KSGroupImageView> headView_;
    std::shared_ptr<ui::Label> groupName_;
    std::shared_ptr<ui::ImageView> portraitBGImageview_;
    double leftSpace_ = 0;
};

// The background of a grouped settings row by its place in the group: 0 first, 1 middle, 2 last, 4 none, any
// other value a row alone.
struct KNSettingCellBackground {
    static void setBackgroundImage(ui::TableViewCell& cell, int position);
    // The pressed look of the chat home's rows.
    static void setRowHighlighted(ui::TableViewCell& cell, bool highlighted);
};
