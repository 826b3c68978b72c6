#pragma once
// The card a feed screen shows before it shares a feed item into a chat: the item's preview (header, the
// blog's title, the picture with its link frame or play mark, the text or the album's count), a comment field
// and "取消" / "发送". "发送" sends the item as a shared-feed message and, when a comment was typed, the comment
// as an ordinary text one second later; the feed screen hears the local id of each so that it can follow its
// sending. The card drops onto the shared dimming window (BlockBackground) and keeps itself alive while shown.
//
// Not for: confirmations with a title and a message only (KVAlertView).
//
// Main thread; the send job runs on the global queue with what the card read on the main thread.

#include "KNClasses/Chat/ChatRoutes.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StyledLabel.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSChatNewsFeedAlert : public KNChatFeedShareCard,
                            public ui::TextFieldDelegate,
                            public std::enable_shared_from_this<KSChatNewsFeedAlert> {
public:
    using Block = std::function<void()>;
    struct Button {
        Block block;
        std::string title;
        std::string color;
    };

    static constexpr double kSideMargin = 14;
    static constexpr double kTitleHeight = 20;
    static constexpr double kNameHeight = 15;
    static constexpr double kPictureSide = 100;
    static constexpr double kCommentHeight = 35;
    static constexpr double kButtonHeight = 44;
    static constexpr double kButtonRow = 54;
    static constexpr double kBounce = 20;
    static constexpr double kTextBlockHeight = 75;
    static constexpr size_t kMaxCommentLength = 2000;
    static constexpr double kCommentDelay = 1.0;
    static constexpr std::string_view kPlaceholder = " 给好友留言";

    static gfx::Font buttonFont() { return gfx::Font::boldSystemFont(18); }

    // The card with "取消" and "发送", neither with an action.
    static std::shared_ptr<KSChatNewsFeedAlert> alertViewWith(const std::string& title,
                                                              const std::optional<std::string>& messageTitle,
                                                              const std::optional<std::string>& message,
                                                              const std::optional<std::string>& imageUrl, int type);
    // Builds the card and puts it, still invisible, on the dimming window.
    KSChatNewsFeedAlert(const std::string& title, const std::optional<std::string>& messageTitle,
                        const std::optional<std::string>& message, const std::optional<std::string>& imageUrl,
                        int type);
    ~KSChatNewsFeedAlert() override;

    void addButtonWithTitle(std::string title, std::string color, Block block);
    void setCancelButtonWithTitle(std::string title, Block block);
    void setDestructiveButtonWithTitle(std::string title, Block block);

    // Lays out the buttons and drops the card into the middle of the window with a small bounce.
    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    // "发送" (tag 2) starts the send job; every button closes the card.
    void buttonClicked(int tag);
    // Back to the middle after editing.
    void resumeView();
    void changeSkin();

    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;

    // The shared element (a KSNewsFeedStatusElement), prepared by the feed screen.
    const KSChatMessagePtr& chatMessage() const override { return chatMessage_; }
    void setChatMessage(KSChatMessagePtr message) { chatMessage_ = std::move(message); }
    const KSChatMessagePtr& chatTextMessage() const override { return chatTextMessage_; }
    void setNewsFeedDelegate(std::shared_ptr<KSChatNewsFeedAlertDelegate> delegate) {
        newsFeedDelegate_ = std::move(delegate);
    }
    // The card; null once it is gone.
    const ui::ViewPtr& view() const { return view_; }
    const std::vector<Button>& blocks() const { return blocks_; }
    double height() const { return height_; }
    const std::shared_ptr<ui::TextField>& chatText() const { return chatText_; }
    const std::shared_ptr<ui::StyledLabel>& titleLabel() const { return titleLabel_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::StyledLabel>& descriptionLabel() const { return descriptionLabel_; }
    const ui::ImageViewPtr& pictureView() const { return pictureView_; }
    const ui::ImageViewPtr& iconView() const { return iconView_; }

private:
    // What the send job needs, taken on the main thread.
    struct Job {
        KSChatMessagePtr element;
        std::string comment;
        std::weak_ptr<KSChatNewsFeedAlertDelegate> delegate;
    };
    void send(const Job& job);
    void addCutLine();
    void addIcon(const gfx::Rect& picture, int type);
    void cleanUp();
    void dropToMiddle();

    ui::ViewPtr view_;
    std::vector<Button> blocks_;
    double height_ = 16;
    KSChatMessagePtr chatMessage_;
    KSChatMessagePtr chatTextMessage_;
    std::shared_ptr<ui::TextField> chatText_;
    std::shared_ptr<ui::StyledLabel> titleLabel_;
    ui::LabelPtr nameLabel_;
    std::shared_ptr<ui::StyledLabel> descriptionLabel_;
    ui::ImageViewPtr pictureView_;
    ui::ImageViewPtr iconView_;
    // Not retained: the delegate (the feed screen) keeps this alert.
    std::weak_ptr<KSChatNewsFeedAlertDelegate> newsFeedDelegate_;
    bool shown_ = false;
};
