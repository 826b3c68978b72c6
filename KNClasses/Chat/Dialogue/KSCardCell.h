#pragma once
// Name-card messages (a person, a page or a location-based group): the card's picture, name and description
// in the bubble; a tap anywhere on the card asks the conversation screen to open what the card names. The
// outgoing row shows the send state with its resend button against the bubble.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSResendingCell.h"

class KSNameCardElement;

class KSCardCell : public KSBaseCell {
public:
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& /*message*/) { return {191.5, 72.5}; }

    KSCardCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSCardCell() override;

    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    const ui::ImageViewPtr& headView() const { return headView_; }
    const ui::LabelPtr& namelabel() const { return namelabel_; }
    const ui::LabelPtr& infolabel() const { return infolabel_; }

    void setObject(const KSObjectPtr& object) override;
    void headViewClick();

protected:
    // The kind's bubble pictures, stretched as every bubble.
    void applyBubble(std::string_view image, std::string_view pressed);

private:
    ui::ImageViewPtr headView_;
    ui::LabelPtr namelabel_;
    ui::LabelPtr infolabel_;
    std::shared_ptr<ui::GestureRecognizer> tap_;
};

class KSCardReceiveCell : public KSCardCell {
public:
    static constexpr std::string_view kClassName = "KSCardReceiveCell";
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSCardReceiveCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    KSCardReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
};

class KSCardSendCell : public KSResendingCell<KSCardCell> {
public:
    static constexpr std::string_view kClassName = "KSCardSendCell";
    static constexpr std::string_view kResendTitle = "名片尚未发送，请按“重试”来重新发送此信息。";
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSCardSendCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    KSCardSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    void layoutSubviews() override;
    void reSend() override { askToResend(std::string(kResendTitle)); }
};
