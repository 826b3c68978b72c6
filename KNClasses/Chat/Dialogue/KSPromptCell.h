#pragma once
// The server's notices in the conversation (info messages): a centred grey box of small text, without head,
// name or menu, e.g. "没有更早的聊天记录".
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSTextCell.h"

class KSPromptCell : public KSTextCell {
public:
    static constexpr std::string_view kClassName = "KSPromptCell";
    static constexpr std::string_view kNoEarlierMessages = "没有更早的聊天记录";
    static constexpr double kFontSize = 12;
    static constexpr int kMaxTextWidth = 200;

    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    // The name line never shows.
    static double rowHeight(const KSChatMessage& message, bool showNameLabel);
    // The measured markup at 200 points in the 12-point font; at least 1 x 1.
    static gfx::Size labelSizeForElement(const KSMessageContentElement* element);

    KSPromptCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    void applySkinColors();
};
