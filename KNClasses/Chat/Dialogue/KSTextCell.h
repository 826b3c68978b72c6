#pragma once
// Message rows whose content is text: the message's markup (emoticon pictures, links) in a styled-text label
// inside the bubble, incoming on the left and outgoing on the right with the send state beside it. A link
// tap goes to the cell delegate's messageCellLinkClicked.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"

#include "platform/ui/StyledLabel.h"

#include <optional>
#include <string>

class KSMessageContentElement;

class KSTextCell : public KSBaseCell {
public:
    static constexpr double kFontSize = 15;
    static constexpr int kMaxTextWidth = 180;

    static gfx::EdgeInsets contentInsets() { return {8, 16, 8, 16}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& message);
    // The measured markup at 180 points in the 15-point font, 4 points taller.
    static gfx::Size labelSizeForElement(const KSMessageContentElement* element);
    // The display markup of a text element; nothing for another element.
    static std::optional<std::string> contentForElement(const KSMessageContentElement* element);
    // Markup the parser refuses is shown escaped, as the characters typed.
    static std::optional<gfx::StyledText> styledTextForContent(const std::string& content, bool links);

    KSTextCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSTextCell() override;

    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    const std::shared_ptr<ui::StyledLabel>& chatMessageLabel() const { return chatMessageLabel_; }
    std::shared_ptr<KSMessageContentElement> element() const;

    void prepareForReuse() override;
    void layoutSubviews() override;
    void setEditing(bool editing, bool animated) override;

protected:
    // The text colour of the kind, set at every layout.
    virtual void applyTextColor() {}
    void applyBubble(std::string_view image, std::string_view pressed);

private:
    std::shared_ptr<ui::StyledLabel> chatMessageLabel_;
};

class KSTextReceiveCell : public KSTextCell {
public:
    static constexpr std::string_view kClassName = "KSTextReceiveCell";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSTextReceiveCell>(message, showNameLabel);
    }

    KSTextReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    void changeSkinAction(KCResManager& manager) override;

protected:
    void applyTextColor() override;
};

class KSTextSendCell : public KSTextCell {
public:
    static constexpr std::string_view kClassName = "KSTextSendCell";
    static constexpr std::string_view kResendTitle = "信息尚未发送，请按“重试”来重新发送此信息。";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSTextSendCell>(message, showNameLabel);
    }

    KSTextSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ui::ButtonPtr resendButton() const override { return resendButton_; }
    void setResendButton(ui::ButtonPtr button) override { resendButton_ = std::move(button); }
    void layoutSubviews() override;
    void reSend() override;
    void changeSkinAction(KCResManager& manager) override;

protected:
    void applyTextColor() override;

private:
    ui::ButtonPtr resendButton_;
};
