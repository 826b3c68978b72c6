#pragma once
// Voice message rows: a bubble as wide as the message is long, the speaker icon that animates while it plays
// and the seconds still to hear; a tap plays or stops it. Incoming rows mark a voice not yet heard; outgoing
// rows show the send state.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"

class KSAudioCell : public KSBaseCell {
public:
    static constexpr double kContentHeight = 42;

    static gfx::EdgeInsets contentInsets() { return {}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& message);
    // The bubble's width for a duration in seconds on a screen of that width; 1 s below, 60 s above.
    static int widthForDuration(int seconds, double screenWidth);
    // The seconds left to hear, at least 1, as "7''".
    static std::string remainingText(const KSAudioElement& element);

    KSAudioCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSAudioCell() override;

    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    std::shared_ptr<KSAudioElement> element() const;
    const ui::LabelPtr& detailMsgLabel() const { return detailMsgLabel_; }
    const ui::ImageViewPtr& previewImgV() const { return previewImgV_; }

    void layoutSubviews() override;
    void togglePlay();
    virtual void startPlayingAnimation();
    virtual void stopPlayingAnimation();

protected:
    // The kind's pictures and colour: bubble, animation frames, still icon.
    void applyLook(bool outgoing);
    // Lays out the label and plays or stops by the element's state; the spinner for loading.
    void layoutPlayState();

private:
    ui::LabelPtr detailMsgLabel_;
    ui::ImageViewPtr previewImgV_;
    bool outgoing_ = false;
};

class KSAudioReceiveCell : public KSAudioCell {
public:
    static constexpr std::string_view kClassName = "KSAudioReceiveCell";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSAudioReceiveCell>(message, showNameLabel);
    }
    KSAudioReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    const ui::ImageViewPtr& readFlagView() const { return readFlagView_; }
    void layoutSubviews() override;
    void startPlayingAnimation() override;
    void stopPlayingAnimation() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    ui::ImageViewPtr readFlagView_;
};

class KSAudioSendCell : public KSAudioCell {
public:
    static constexpr std::string_view kClassName = "KSAudioSendCell";
    static constexpr std::string_view kResendTitle = "语音尚未发送，请按“重试”来重新发送此信息。";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSAudioSendCell>(message, showNameLabel);
    }
    KSAudioSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ui::ButtonPtr resendButton() const override { return resendButton_; }
    void setResendButton(ui::ButtonPtr button) override { resendButton_ = std::move(button); }
    void layoutSubviews() override;
    void stopPlayingAnimation() override;
    void reSend() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    ui::ButtonPtr resendButton_;
};
