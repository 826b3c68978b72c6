#pragma once
// Messages of several elements (texts, photos and voices in any order): one block per element stacked from
// the top of one bubble, left-aligned, the bubble as wide as the widest block; the blocks' taps become the
// row's requests. Elements of other kinds add nothing.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSMessageContentElementView.h"
#include "KNClasses/Chat/Dialogue/KSResendingCell.h"

class KSDialogueCell : public KSBaseCell,
                       public KSTextElementViewDelegate,
                       public KSPhotoElementViewDelegate,
                       public KSAudioElementViewDelegate {
public:
    // The element's block, or nullptr for a kind without one.
    static std::shared_ptr<KSMessageContentElementView> viewForElement(const KSElementPtr& element);
    // The element's block size; 0 x 0 for a kind without one.
    static gfx::Size sizeForElement(const KSElementPtr& element);
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& message);

    KSDialogueCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;

    void textElementViewLinkClicked(KSTextElementView& view, const std::string& link) override;
    void photoElementViewRequestToShowLargePhoto(KSPhotoElementView& view) override;
    void audioElementViewRequestToToggleAudioPlaying(KSAudioElementView& view) override;
};

class KSDialogueReceiveCell : public KSDialogueCell {
public:
    static constexpr std::string_view kClassName = "KSDialogueReceiveCell";
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSDialogueReceiveCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    KSDialogueReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
};

class KSDialogueSendCell : public KSResendingCell<KSDialogueCell> {
public:
    static constexpr std::string_view kClassName = "KSDialogueSendCell";
    static constexpr std::string_view kResendTitle = "信息尚未发送，请按“重试”来重新发送此信息。";
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSDialogueSendCell>(message, showNameLabel);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    KSDialogueSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    void layoutSubviews() override;
    void reSend() override { askToResend(std::string(kResendTitle)); }
};
