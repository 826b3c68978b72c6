#pragma once
// Animated-emoticon message rows: the animation in the bubble's place (the bubble itself hidden) while the
// message is new on screen, its still picture once the row has scrolled away; a tap opens the emoticon alone.
// The animation comes from the cell delegate, at once from its cache or later by
// "KSChatGifCellUpdateNotification_<element id>".
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"

#include "platform/base/NotificationCenter.h"

class KSGifEmotionElement;

// The still picture, apart from the animated one so that a tap on either can be told.
class KSGifEmotionCellStaticImageView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
};

class KSGifEmotionCell : public KSBaseCell {
public:
    static constexpr std::string_view kUpdateNotificationPrefix = "KSChatGifCellUpdateNotification_";

    static gfx::EdgeInsets contentInsets() { return {11, 11, 11, 11}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage&) { return {100, 100}; }

    KSGifEmotionCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSGifEmotionCell() override;

    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& message) const override {
        return internalContentSizeForMessage(message);
    }

    std::shared_ptr<KSGifEmotionElement> element() const;
    const std::shared_ptr<KNGifImageView>& gifImageView() const { return gifImageView_; }
    const std::shared_ptr<KSGifEmotionCellStaticImageView>& staticGif() const { return staticGif_; }

    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    void setEditing(bool editing, bool animated) override;
    void playGifInFullScreen();
    void loadGifOK(const std::shared_ptr<KNGifImage>& image);

private:
    // Asks the delegate for the animation, once per message, as soon as there is a delegate.
    void requestAnimation();

    std::shared_ptr<KNGifImageView> gifImageView_;
    bool animationRequested_ = false;
    std::shared_ptr<KSGifEmotionCellStaticImageView> staticGif_;
    // Only the element shown is listened to.
    base::ObserverToken update_;
};

class KSGifEmotionReceiveCell : public KSGifEmotionCell {
public:
    static constexpr std::string_view kClassName = "KSGifEmotionReceiveCell";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSGifEmotionReceiveCell>(message, showNameLabel);
    }
    KSGifEmotionReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
};

class KSGifEmotionSendCell : public KSGifEmotionCell {
public:
    static constexpr std::string_view kClassName = "KSGifEmotionSendCell";
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);
    static double rowHeight(const KSChatMessage& message, bool showNameLabel) {
        return cellHeightForMessage<KSGifEmotionSendCell>(message, showNameLabel);
    }
    KSGifEmotionSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ui::ButtonPtr resendButton() const override { return resendButton_; }
    void setResendButton(ui::ButtonPtr button) override { resendButton_ = std::move(button); }
    void layoutSubviews() override;
    void reSend() override;

private:
    ui::ButtonPtr resendButton_;
};
