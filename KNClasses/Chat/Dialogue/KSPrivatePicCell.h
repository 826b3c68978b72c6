#pragma once
// Private pictures in the conversation: never the picture itself, only a lock, a line of state and, on the
// receiving side, the seconds left. The receiver holds the bubble to look (the conversation screen opens the
// viewer) and lets go to close it; the sender's row follows the picture's fate: sending, sent, destroyed or
// captured.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSResendingCell.h"

#include "platform/ui/Label.h"

class KSPrivatePhotoElement;

class KSPrivatePicCell : public KSBaseCell {
public:
    KSPrivatePicCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    // The first element of the row's message.
    std::shared_ptr<KSPrivatePhotoElement> element() const;
    const ui::ImageViewPtr& iconView() const { return iconView_; }
    const ui::LabelPtr& statusLabel() const { return statusLabel_; }

protected:
    // The label's frame in the content view and its vertical centre.
    void placeStatus(double left, double width, double centreY);

    ui::ImageViewPtr iconView_;
    ui::LabelPtr statusLabel_;
};

class KSPrivatePicReceiveCell : public KSPrivatePicCell {
public:
    static constexpr std::string_view kClassName = "KSPrivatePicReceiveCell";
    static constexpr std::string_view kHoldToView = "发来一张私密照片，按住查看";
    static constexpr std::string_view kDestroyed = "照片已经销毁";
    static gfx::EdgeInsets contentInsets() { return {0, 16, 0, 10}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& message);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSPrivatePicReceiveCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);

    KSPrivatePicReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }
    void layoutSubviews() override;
    // Holding the bubble opens the picture while seconds are left.
    void longPressActionBegin(gfx::Point point) override;
    void longPressActionEnd(gfx::Point point) override;

    const ui::LabelPtr& timeLabel() const { return timeLabel_; }

private:
    void setIconForUnread();
    void setIconForReading();
    void setIconForRead();

    ui::LabelPtr timeLabel_;
};

class KSPrivatePicSendCell : public KSResendingCell<KSPrivatePicCell> {
public:
    static constexpr std::string_view kClassName = "KSPrivatePicSendCell";
    static constexpr std::string_view kResendTitle = "图片尚未发送，请按“重试”来重新发送此信息。";
    static constexpr std::string_view kFailed = "发送私密照片失败";
    static constexpr std::string_view kSending = "正在发送私密照片";
    static constexpr std::string_view kCaptured = "私密图片被截屏";
    static constexpr std::string_view kDestroyed = "照片已经销毁";
    static constexpr std::string_view kSent = "私密照片已发送，对方查看后会自动销毁";
    static gfx::EdgeInsets contentInsets() { return {0, 10, 0, 16}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& message);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSPrivatePicSendCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);

    KSPrivatePicSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }
    void layoutSubviews() override;
    void reSend() override { askToResend(std::string(kResendTitle)); }
};
