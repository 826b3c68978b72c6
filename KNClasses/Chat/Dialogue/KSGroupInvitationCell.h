#pragma once
// A received invitation to a location-based group: a fixed 220 x 116 card in an incoming bubble with the
// invitation sentence, the group's picture, name and shortened description, a separator and "查看邀请". A tap
// anywhere on the card asks the conversation screen to open the group's page.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"

class KSGroupInvitationElement;

class KSGroupInvitationCell : public KSBaseCell {
public:
    static constexpr std::string_view kClassName = "KSGroupInvitationCell";
    static constexpr std::string_view kInvitationText = "邀请你加入这个好玩的群";
    static constexpr std::string_view kActionText = "查看邀请";
    static constexpr size_t kDescriptionMaxLength = 15;

    static gfx::EdgeInsets contentInsets() { return {5, 5, 5, 5}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& /*message*/) { return {220, 116}; }
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSGroupInvitationCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    // The description as the card shows it: over 15 UTF-16 units it is cut and "..." follows.
    static std::string shortDescription(std::string_view description);

    KSGroupInvitationCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSGroupInvitationCell() override;

    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    std::shared_ptr<KSGroupInvitationElement> element() const;
    const ui::LabelPtr& messageLabel() const { return messageLabel_; }
    const ui::ImageViewPtr& groupImageView() const { return groupImageView_; }
    const ui::LabelPtr& groupNameLabel() const { return groupNameLabel_; }
    const ui::LabelPtr& groupDescriptionLabel() const { return groupDescriptionLabel_; }
    const ui::LabelPtr& groupInvitationMessageLabel() const { return groupInvitationMessageLabel_; }
    const ui::ViewPtr& groupCutLineView() const { return groupCutLineView_; }

    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;
    void showGroupInfo();

private:
    void applyBubble();

    ui::LabelPtr messageLabel_;
    ui::ImageViewPtr groupImageView_;
    ui::LabelPtr groupNameLabel_;
    ui::LabelPtr groupDescriptionLabel_;
    ui::LabelPtr groupInvitationMessageLabel_;
    ui::ViewPtr groupCutLineView_;
    std::shared_ptr<ui::GestureRecognizer> tap_;
};
