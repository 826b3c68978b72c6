/*
 * Splits a location row into a common cell and one class for each direction. KSMapCell owns the
 * picture and its tap, while the derived classes pick their bubble through applyBubble and give
 * the table a static row height that it can ask for before a cell exists. The outgoing class is
 * built on KSResendingCell around KSMapCell, so it shares the same picture code.
 */
#pragma once
// Location messages: the map picture of the place in the bubble; a tap on it asks the conversation screen to
// show the place on the map. The outgoing row shows the send state with its resend button.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSResendingCell.h"

class KSMapCell : public KSBaseCell {
public:
    static gfx::EdgeInsets contentInsets() { return {3, 4, 5, 4}; }
    // The size is the same whatever the picture's pixels, so the row height doesn't wait for the
    // map to download.
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& /*message*/) { return {100, 100}; }

    KSMapCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSMapCell() override;

    // The virtual forms return the static ones, so the measured height and the laid-out cell
    // agree.
    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    const ui::ImageViewPtr& mapImageView() const { return mapImageView_; }

    void setObject(const KSObjectPtr& object) override;
    void mapViewClick();

protected:
    void applyBubble(std::string_view image, std::string_view pressed);

private:
    ui::ImageViewPtr mapImageView_;
    // Kept so that the destructor can remove this very recogniser from the picture.
    std::shared_ptr<ui::GestureRecognizer> tap_;
};

class KSMapReceiveCell : public KSMapCell {
public:
    static constexpr std::string_view kClassName = "KSMapReceiveCell";
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSMapReceiveCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    KSMapReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
};

class KSMapSendCell : public KSResendingCell<KSMapCell> {
public:
    static constexpr std::string_view kClassName = "KSMapSendCell";
    static constexpr std::string_view kResendTitle = "位置尚未发送，请按“重试”来重新发送此信息。";
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSMapSendCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    KSMapSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    void layoutSubviews() override;
    void reSend() override { askToResend(std::string(kResendTitle)); }
};
