/*
 * Splits photo rows into a common base, which owns the thumbnail, its caption label and the size
 * rule, and one subclass for each direction, which adds the bubble picture and the sending
 * display. The size rule is static so that a table can ask for a row's height without a cell; the
 * virtual overrides forward to the same functions, which keeps measured and displayed content in
 * step.
 */
#pragma once
// Photo message rows: the thumbnail in the bubble (60 to 100 points a side, kept in proportion), a tap on it
// asks for the large photo; the outgoing row shows the upload progress over the thumbnail and the send state.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"

class KSPhotoCell : public KSBaseCell {
public:
    // Limits in points for each side of the thumbnail. The minimum is applied last, so a very long
    // or very wide picture gives up its proportions: 1000 x 200 scales to 100 x 20 and ends as 100
    // x 60.
    static constexpr double kMaxSide = 100;
    static constexpr double kMinSide = 60;

    static gfx::EdgeInsets contentInsets() { return {6, 6, 7, 6}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& message);
    static gfx::Size imageSizeForElement(const KSPhotoElement* element);

    KSPhotoCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSPhotoCell() override;

    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    // Null when the row has no message or its first element is not a photo, so callers must check.
    std::shared_ptr<KSPhotoElement> element() const;
    const ui::ImageViewPtr& photoView() const { return photoView_; }
    const ui::LabelPtr& label() const { return label_; }

    void prepareForReuse() override;
    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
    void setEditing(bool editing, bool animated) override;
    void gotoOriginalPicture();
    void startLoadingAnimation();
    void stopLoadingAnimation();
    void changeCaption(const std::string& text);

protected:
    // Called from the subclass constructors with skin keys for the normal and the highlighted
    // bubble.
    void applyBubble(std::string_view image, std::string_view pressed);

private:
    ui::ImageViewPtr photoView_;
    ui::LabelPtr label_;
};

class KSPhotoReceiveCell : public KSPhotoCell {
public:
    static constexpr std::string_view kClassName = "KSPhotoReceiveCell";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    // Passes its own type to the template, so each direction is measured as itself; the table's
    // entry point calls this without the name label.
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSPhotoReceiveCell>(message, showNameLabel);
    }
    KSPhotoReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    void layoutSubviews() override;
};

class KSPhotoSendCell : public KSPhotoCell {
public:
    static constexpr std::string_view kClassName = "KSPhotoSendCell";
    static constexpr std::string_view kResendTitle = "图片尚未发送，请按“重试”来重新发送此信息。";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSPhotoSendCell>(message, showNameLabel);
    }
    KSPhotoSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    // The base class reaches the button through this pair, while the storage stays in the outgoing
    // cell.
    ui::ButtonPtr resendButton() const override { return resendButton_; }
    void setResendButton(ui::ButtonPtr button) override { resendButton_ = std::move(button); }
    void layoutSubviews() override;
    void reSend() override;

private:
    ui::ButtonPtr resendButton_;
};
