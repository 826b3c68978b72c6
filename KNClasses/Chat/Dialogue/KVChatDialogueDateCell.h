#pragma once
// The date row of a conversation's time group: a rounded, translucent pill with the group's date, centred.

#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "platform/ui/Label.h"

class KVChatDialogueDateCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KVChatDialogueDateCell";
    static constexpr double kRowHeight = 42;

    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);

    KVChatDialogueDateCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    const ui::LabelPtr& dateLabel() const { return dateLabel_; }

    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;
    // The row ignores editing mode.
    void setEditing(bool editing, bool animated) override;

private:
    void applySkin(KCResManager& manager);

    ui::LabelPtr dateLabel_;
};
