#pragma once
// The base of every message row: the sender's round head with the group-administrator hat, the name line,
// the speech bubble with an empty content view that each message kind fills, the send spinner, the resend
// button of outgoing rows and the long-press menu (copy, forward). Kinds supply their content size, insets
// and bubble pictures; every request of the member goes to the KSBaseCellDelegate (the conversation screen).
//
// Row heights are known without a cell: cellHeightForMessage<Cell> reads the kind's static contentInsets and
// internalContentSizeForMessage.
//
// Main thread.

#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/gfx/Geometry.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"

#include <cstdint>
#include <memory>
#include <string>

class KSBaseCell;
class KSPhotoElement;
class KSAudioElement;
class KNGifImage;

// Every operation is optional: the defaults do nothing, show no name and no hat.
class KSBaseCellDelegate {
public:
    virtual ~KSBaseCellDelegate() = default;
    virtual void messageCellRequestToDeleteMessage(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToForwardMessage(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToCopyMessage(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToResendMessage(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToShowUserProfile(KSBaseCell& /*cell*/) {}
    virtual bool messageCellShouldShowNameLabel(KSBaseCell& /*cell*/) { return false; }
    virtual void messageCellRequestToHeadViewLongPress(KSBaseCell& /*cell*/) {}
    virtual void messageCellDidTriggerMenuController(KSBaseCell& /*cell*/, ui::MenuController& /*menu*/) {}
    virtual void messageCellRequestToShowLargePhoto(KSBaseCell& /*cell*/,
                                                    const std::shared_ptr<KSPhotoElement>& /*element*/) {}
    virtual void messageCellRequestToShowFullGifEmotion(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToToggleAudioPlaying(KSBaseCell& /*cell*/,
                                                        const std::shared_ptr<KSAudioElement>& /*element*/) {}
    virtual std::shared_ptr<KNGifImage> messageCellGetGifImageView(KSBaseCell& /*cell*/, const std::string& /*file*/,
                                                                   const std::string& /*msgKey*/) {
        return nullptr;
    }
    virtual void messageCellRequestToViewPrivatePhoto(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToHidePrivatePhoto(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToShowGroupInfo(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToNameCardClick(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToShowMap(KSBaseCell& /*cell*/) {}
    virtual void messageCellRequestToBlogController(int64_t /*uid*/, int64_t /*blogId*/,
                                                    const std::string& /*userName*/, int /*feedType*/) {}
    virtual void messageCellLinkClicked(KSBaseCell& /*cell*/, const std::string& /*link*/) {}
    virtual void messageCellRequestToAlbumViewController(const base::Value& /*uid*/, const base::Value& /*aid*/,
                                                         const base::Value& /*sid*/, const base::Value& /*suid*/,
                                                         const base::Value& /*shareLikeInfo*/) {}
    virtual void messageCellRequestToPhotoViewController(const base::Value& /*uid*/, const base::Value& /*pid*/,
                                                         const base::Value& /*shareId*/,
                                                         const base::Value& /*shareUid*/,
                                                         const base::Value& /*shareLikeInfo*/,
                                                         const gfx::ImagePtr& /*photoImage*/) {}
    virtual void messageCellRequestToCommentListController(const base::Value& /*dictionary*/) {}
    virtual bool messageCellShouldShowGroupAdministratorHat(KSBaseCell& /*cell*/) { return false; }
};

// Adopted by outgoing rows: the button that offers to send a failed message again.
class KSSendCellProtocol {
public:
    virtual ~KSSendCellProtocol() = default;
    virtual ui::ButtonPtr resendButton() const { return nullptr; }
    virtual void setResendButton(ui::ButtonPtr /*button*/) {}
};

class KSBaseCell : public KSTableViewCell, public KSSendCellProtocol, public ui::MenuActionTarget {
public:
    static constexpr std::string_view kClassName = "KSBaseCell";
    static constexpr double kHeadSize = 36;
    static constexpr double kHeadTop = 10;
    static constexpr double kHeadMargin = 10;
    static constexpr double kHatSize = 22;
    static constexpr double kHatTop = 7;
    static constexpr double kHatIncomingLeft = 27;
    static constexpr double kHatOutgoingRight = 7;
    static constexpr gfx::Size kNameLabelSize{117, 15};
    static constexpr double kHeadToName = 10;
    static constexpr double kNameToBubble = 3;
    static constexpr double kBubbleInnerEdge = 50.6;
    static constexpr double kBubbleTail = 5.4;
    static constexpr double kMinContentHeight = 36;
    static constexpr double kRowMargin = 10 + 14;
    static constexpr double kResendGap = 10;
    static constexpr std::string_view kCopyAction = "copyItem:";
    static constexpr std::string_view kForwardAction = "forwardItem:";
    static constexpr std::string_view kDeleteAction = "deleteItem:";

    // The kind's layout, overridden (hidden) by each kind.
    static gfx::EdgeInsets contentInsets() { return {}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage& /*message*/) { return {}; }

    static double cellHeight(const gfx::EdgeInsets& insets, gfx::Size contentSize, bool showNameLabel);
    template <class Cell> static double cellHeightForMessage(const KSChatMessage& message, bool showNameLabel = false) {
        return cellHeight(Cell::contentInsets(), Cell::internalContentSizeForMessage(message), showNameLabel);
    }
    // The row of the table's base: a base cell has no content.
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);

    KSBaseCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSBaseCell() override;

    // The message shown, or nullptr.
    KSChatMessagePtr item() const;
    const std::weak_ptr<KSBaseCellDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KSBaseCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& headUrl() const { return headUrl_; }
    void setHeadUrl(std::string url) { headUrl_ = std::move(url); }

    const ui::ImageViewPtr& bubbleImageView() const { return bubbleImageView_; }
    const ui::ImageViewPtr& portraitMaskView() const { return portraitMaskView_; }
    const ui::ImageViewPtr& hatMaskView() const { return hatMaskView_; }
    const ui::ViewPtr& internalContentView() const { return internalContentView_; }
    const ui::ButtonPtr& portraitImageView() const { return portraitImageView_; }
    const ui::LabelPtr& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::ActivityIndicator>& activityView() const { return activityView_; }

    // This kind's insets and content size for its message.
    virtual gfx::EdgeInsets cellContentInsets() const { return contentInsets(); }
    virtual gfx::Size cellInternalContentSize(const KSChatMessage& message) const {
        return internalContentSizeForMessage(message);
    }

    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    virtual void layoutHighlighted(bool highlighted);
    void setEditing(bool editing, bool animated) override;

    void startActivityViewAnimation();
    void stopActivityViewAnimation();
    gfx::Rect bubbleFrame() const;
    gfx::Rect internalContentFrame() const;
    gfx::Size nameLabelSize();
    bool isGroupAdministrator();

    // A long press on the row at `point` (table coordinates; only x counts).
    virtual void longPressActionBegin(gfx::Point point);
    virtual void longPressActionEnd(gfx::Point /*point*/) {}
    void showUserDetail();
    void copyItem();
    void deleteItem();
    void forwardItem();

    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const ui::Responder* sender) const override;
    bool performMenuAction(std::string_view action) override;

    // A hidden resend button in the content view that calls reSend; outgoing kinds keep it.
    ui::ButtonPtr loadResendButton();
    // The member confirmed "重试".
    void resendMessage();
    // The resend button's action; outgoing kinds ask with askToResend.
    virtual void reSend() {}
    // Places the resend button and spinner beside the bubble and shows the send state.
    void layoutSendState();

    void changeSkinAction(KCResManager& manager) override;

protected:
    // The sheet that offers "重试" for a failed message (not while the table edits).
    void askToResend(std::string title);
    void applySkin(KCResManager& manager);
    template <class F> void tellDelegate(F&& f) {
        if (auto delegate = delegate_.lock()) {
            f(*delegate);
        }
    }

private:
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    KSChatMessagePtr message_;
    std::string headUrl_;
    std::weak_ptr<KSBaseCellDelegate> delegate_;
    ui::ImageViewPtr bubbleImageView_;
    ui::ImageViewPtr portraitMaskView_;
    ui::ImageViewPtr hatMaskView_;
    ui::ViewPtr internalContentView_;
    ui::ButtonPtr portraitImageView_;
    ui::LabelPtr userNameLabel_;
    std::shared_ptr<ui::ActivityIndicator> activityView_;
    std::shared_ptr<ui::ActionSheetDelegate> resendSheetListener_;
};
