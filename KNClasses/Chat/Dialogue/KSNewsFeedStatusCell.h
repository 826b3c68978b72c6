#pragma once
// A news-feed item shared into a chat, in both directions: a card in the bubble with the header line (owner
// and what was shared), a separator and, by the feed type, a picture, a text or both. A tap on the card asks
// the conversation screen to open the shared item. Direction and send state come from the shared element.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"

#include "platform/ui/StyledLabel.h"

class KSNewsFeedStatusElement;

class KSNewsFeedStatusCell : public KSBaseCell {
public:
    // How the card shows a feed type.
    enum class Group { Photo, Blog, Status, Link, Video, Other };
    static Group groupOfType(int32_t type);
    static bool isAlbumType(int32_t type) { return type == 709 || type == 2013; }

    static gfx::EdgeInsets contentInsets() { return {5, 5, 5, 5}; }
    static std::optional<std::string> contentForElement(const KSMessageContentElement* element);

    using KSBaseCell::KSBaseCell;
    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    std::shared_ptr<KSNewsFeedStatusElement> element() const;
};

class KSNewsFeedStatusSendCell : public KSNewsFeedStatusCell {
public:
    static constexpr std::string_view kClassName = "KSNewsFeedStatusSendCell";
    static constexpr std::string_view kResendTitle = "信息尚未发送，请按“重试”来重新发送此信息。";
    static constexpr double kFontSize = 15;
    static constexpr int kMaxTextWidth = 200;

    static gfx::Size internalContentSizeForMessage(const KSChatMessage& message);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSNewsFeedStatusSendCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    // The measured height of a shared text (0 x 0 measures as 1 high).
    static double textHeight(const std::optional<std::string>& text);
    // { gid, is_like, like_count } of the shared item.
    static base::Value likeInfo(const KSNewsFeedStatusElement& element);

    KSNewsFeedStatusSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSNewsFeedStatusSendCell() override;

    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }
    ui::ButtonPtr resendButton() const override { return resendButton_; }
    void setResendButton(ui::ButtonPtr button) override { resendButton_ = std::move(button); }

    const std::shared_ptr<ui::StyledLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::StyledLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::StyledLabel>& descriptionLabel() const { return descriptionLabel_; }
    const ui::ViewPtr& cutLineView() const { return cutLineView_; }
    const ui::ImageViewPtr& newsFeedImageView() const { return newsFeedImageView_; }
    const ui::ImageViewPtr& iconImageView() const { return iconImageView_; }
    const ui::LabelPtr& imageIconLabel() const { return imageIconLabel_; }

    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
    void reSend() override;
    // The card's tap: opens the shared item.
    void showGroupInfo();

private:
    void addBubbleImage(bool isSend);
    void addClick();
    std::shared_ptr<ui::StyledLabel> addStyledLabel(const std::string& text, gfx::Color color);
    void addCutLine();
    void addImageView(const std::string& url);
    void addIconImage(std::string_view name);
    void addImageIconLabel(const std::string& text);
    void addSendButton();

    ui::ButtonPtr resendButton_;
    std::shared_ptr<ui::StyledLabel> descriptionLabel_;
    std::shared_ptr<ui::StyledLabel> titleLabel_;
    ui::ViewPtr cutLineView_;
    ui::ImageViewPtr newsFeedImageView_;
    std::shared_ptr<ui::StyledLabel> nameLabel_;
    ui::ImageViewPtr iconImageView_;
    std::shared_ptr<ui::GestureRecognizer> tap_;
    ui::LabelPtr imageIconLabel_;
};
