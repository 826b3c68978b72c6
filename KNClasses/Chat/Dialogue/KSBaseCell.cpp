/*
 * Lays out what chat rows have in common and turns touches on them into delegate calls. setObject
 * takes the message from the row object and asks for a layout; layoutSubviews then places
 * portrait, name, bubble and content in that order, since each position is derived from the one
 * before. Subclasses supply the insets and content size, and those with a send state call
 * layoutSendState afterwards. Outgoing rows mirror incoming ones, and without a message the row is
 * laid out as an empty incoming one.
 */
#include "KNClasses/Chat/Dialogue/KSBaseCell.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "core/Picwell/UIButtonWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TableView.h"

#include <cmath>

namespace {

gfx::ImagePtr KSBaseCellSkinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// Hears the resend sheet's "重试" for a cell that may be gone by then.
class KSBaseCellResendListener final : public ui::ActionSheetDelegate {
public:
    explicit KSBaseCellResendListener(std::weak_ptr<KSBaseCell> cell) : cell_(std::move(cell)) {}
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override {
        // Cancelling, or any other index, does nothing.
        if (index == sheet.firstOtherButtonIndex()) {
            // Locking keeps the cell alive for the length of the call; if it is already gone, the
            // choice is dropped.
            if (auto cell = cell_.lock()) {
                cell->resendMessage();
            }
        }
    }

private:
    std::weak_ptr<KSBaseCell> cell_;
};

} // namespace

// The minimum applies to the content before the row margin is added, so short messages share one
// height. The fraction is cut from the sum, keeping rows at whole points: a sum of 70.8 becomes
// 70.
double KSBaseCell::cellHeight(const gfx::EdgeInsets& insets, gfx::Size contentSize, bool showNameLabel) {
    const double h = (showNameLabel ? kNameLabelSize.height : 0) + insets.top + insets.bottom + contentSize.height;
    return std::trunc(std::max(kMinContentHeight, h) + kRowMargin);
}

double KSBaseCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    if (!row || !row->message()) {
        // With no insets, content or name, this comes down to the minimum height plus the margin.
        return cellHeight({}, {}, false);
    }
    return cellHeightForMessage<KSBaseCell>(*row->message());
}

KSBaseCell::KSBaseCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier), bubbleImageView_(ui::ImageView::create()),
      portraitMaskView_(ui::ImageView::create()), hatMaskView_(ui::ImageView::create()),
      internalContentView_(ui::View::create()), portraitImageView_(ui::Button::create()),
      userNameLabel_(ui::Label::create()),
      activityView_(ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto& content = contentView();
    // The order of adding is the stacking order: the bubble lies under its content, and the mask
    // over the portrait.
    content->addSubview(bubbleImageView_);
    content->addSubview(internalContentView_);
    content->addSubview(portraitImageView_);
    content->addSubview(portraitMaskView_);
    content->addSubview(hatMaskView_); // over the mask
    content->addSubview(userNameLabel_);
    content->addSubview(activityView_);
    // Mask and hat lie over the portrait button; with interaction off, its taps and long presses
    // get through to it.
    portraitMaskView_->setUserInteractionEnabled(false);
    hatMaskView_->setUserInteractionEnabled(false);
    activityView_->setHidesWhenStopped(true);

    userNameLabel_->setFont(gfx::Font::systemFont(13));
    userNameLabel_->setTextColor(gfx::Color::rgb255(143, 163, 182));
    userNameLabel_->setBackgroundColor(gfx::Color::clearColor());
    userNameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);

    portraitImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Made before the cell is owned, so the actions check a token of the cell's life instead of a weak self.
    std::weak_ptr<int> alive = lifetime_;
    portraitImageView_->addTarget(this, ui::ControlEventTouchUpInside, [this, alive](ui::Control&) {
        if (!alive.expired()) {
            showUserDetail();
        }
    });
    auto headPress = ui::LongPressGestureRecognizer::create([this, alive](ui::LongPressGestureRecognizer& gesture) {
        // A long press reports several states while the finger is down; acting on Began alone
        // gives one delegate call per press.
        if (!alive.expired() && gesture.state() == ui::GestureRecognizerState::Began) {
            tellDelegate([this](KSBaseCellDelegate& d) { d.messageCellRequestToHeadViewLongPress(*this); });
        }
    });
    headPress->setMinimumPressDuration(0.5);
    portraitImageView_->addGestureRecognizer(headPress);

    applySkin(*KCResManager::sharedInstance());
    // These frames are provisional. There is no message yet, and a virtual call made in this
    // constructor does not reach a subclass's insets; the first layoutSubviews sets the real ones.
    bubbleImageView_->setFrame(bubbleFrame());
    internalContentView_->setFrame(internalContentFrame());
}

// The button is shared and may outlast the cell, so the action that points back to the cell is
// taken off it.
KSBaseCell::~KSBaseCell() {
    portraitImageView_->removeTarget(this);
}

void KSBaseCell::applySkin(KCResManager& manager) {
    portraitMaskView_->setImage(manager.imageForKey("chat_cell_head_mask"));
    hatMaskView_->setImage(manager.imageForKey("lbs_group_leader_hat"));
    const auto head = manager.imageForKey("main_head_profile");
    // The same default head is set for all three states, so the portrait's background does not
    // change when pressed.
    for (unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateSelected}) {
        portraitImageView_->setBackgroundImage(head, state);
    }
}

void KSBaseCell::changeSkinAction(KCResManager& manager) {
    KSTableViewCell::changeSkinAction(manager);
    applySkin(manager);
}

KSChatMessagePtr KSBaseCell::item() const {
    return message_;
}

void KSBaseCell::setObject(const KSObjectPtr& object) {
    KSTableViewCell::setObject(object);
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    // An object that is no message row clears the old message, so a reused cell does not go on
    // showing the previous one's name or side.
    message_ = row ? row->message() : nullptr;
    userNameLabel_->setText(message_ ? message_->fromUserName() : std::string());
    setNeedsLayout();
}

// The delegate decides. Without an answer the size stays zero, and bubbleFrame then leaves out the
// gap below the name as well.
gfx::Size KSBaseCell::nameLabelSize() {
    bool show = false;
    tellDelegate([&](KSBaseCellDelegate& d) { show = d.messageCellShouldShowNameLabel(*this); });
    return show ? kNameLabelSize : gfx::Size{};
}

bool KSBaseCell::isGroupAdministrator() {
    // Without a delegate to answer, no hat is shown.
    bool hat = false;
    tellDelegate([&](KSBaseCellDelegate& d) { hat = d.messageCellShouldShowGroupAdministratorHat(*this); });
    return hat;
}

// Reads the name label's current frame, so the label must be placed first. The width is the
// content plus both insets plus the tail: a voice with 67 points of content and no insets gets 67
// + kBubbleTail. An incoming bubble starts at kBubbleInnerEdge and grows to the right; an outgoing
// one ends that far from the right edge and grows to the left.
gfx::Rect KSBaseCell::bubbleFrame() const {
    const gfx::EdgeInsets insets = cellContentInsets();
    const gfx::Size content = message_ ? cellInternalContentSize(*message_) : gfx::Size{};
    const gfx::Rect name = userNameLabel_->frame();
    const double nameBottom = name.origin.y + name.size.height;
    gfx::Rect frame;
    frame.origin.y = name.size.height > 0 ? nameBottom + kNameToBubble : nameBottom;
    frame.size.width = insets.left + content.width + insets.right + kBubbleTail;
    frame.size.height = insets.top + content.height + insets.bottom;
    const double width = contentView()->bounds().size.width;
    frame.origin.x = message_ && message_->isSend() ? width - kBubbleInnerEdge - frame.size.width : kBubbleInnerEdge;
    return frame;
}

// The tail is on the portrait's side, right for outgoing and left for incoming, and counts as
// extra inset there so the content stays clear of it. Since bubbleFrame added the same tail and
// insets, what is left is exactly the content size: 67 + kBubbleTail becomes 67 again.
gfx::Rect KSBaseCell::internalContentFrame() const {
    gfx::EdgeInsets insets = cellContentInsets();
    if (message_ && message_->isSend()) {
        insets.right += kBubbleTail;
    } else {
        insets.left += kBubbleTail;
    }
    const gfx::Rect bubble = bubbleFrame();
    return {{bubble.origin.x + insets.left, bubble.origin.y + insets.top},
            {bubble.size.width - insets.left - insets.right, bubble.size.height - insets.top - insets.bottom}};
}

void KSBaseCell::layoutSubviews() {
    KSTableViewCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    const bool outgoing = message_ && message_->isSend();
    userNameLabel_->setHidden(false);
    portraitImageView_->setHidden(false);
    portraitMaskView_->setHidden(false);

    gfx::Rect head{{kHeadMargin, kHeadTop}, {kHeadSize, kHeadSize}};
    if (outgoing) {
        head.origin.x = width - kHeadMargin - kHeadSize;
    }
    portraitImageView_->setFrame(head);
    portraitMaskView_->setFrame(head);

    // The size is needed before the position, because an outgoing name ends at a fixed gap left of
    // the portrait and so starts further left the wider it is.
    const gfx::Size name = nameLabelSize();
    const double nameX =
        outgoing ? head.origin.x - kHeadToName - name.width : head.origin.x + head.size.width + kHeadToName;
    userNameLabel_->setTextAlignment(outgoing ? gfx::TextAlignment::Right : gfx::TextAlignment::Left);
    userNameLabel_->setFrame({{nameX, head.origin.y - 1}, name});

    // Asked at each layout and answered both ways, so a reused cell loses a hat that belonged to
    // an earlier sender.
    if (isGroupAdministrator()) {
        const double hatX = outgoing ? width - kHatOutgoingRight - kHatSize : kHatIncomingLeft;
        hatMaskView_->setFrame({{hatX, kHatTop}, {kHatSize, kHatSize}});
        hatMaskView_->setHidden(false);
    } else {
        hatMaskView_->setHidden(true);
    }

    if (message_ && message_->headUrl() && !message_->headUrl()->empty()) {
        UIButtonWebCache::setImageWithURL(portraitImageView_, *message_->headUrl(),
                                          KSBaseCellSkinImage("main_head_profile"));
    }
    // Both frames are computed from the name label's new frame, so they have to follow it.
    bubbleImageView_->setFrame(bubbleFrame());
    internalContentView_->setFrame(internalContentFrame());
}

// Call it after layoutSubviews, as it measures from the bubble's frame. The button goes left of
// the bubble at half its height, and the spinner is centred on the same spot. With a bubble at x
// 200 and a button 20 wide, the button starts at 180 - kResendGap and the spinner's centre is at
// 190 - kResendGap. Without a button the spinner centres on the gap's end.
void KSBaseCell::layoutSendState() {
    const auto button = resendButton();
    const gfx::Rect bubble = bubbleImageView_->frame();
    const double centreY = bubble.origin.y + bubble.size.height / 2;
    gfx::Rect buttonFrame{{bubble.origin.x - kResendGap, centreY}, {0, 0}};
    if (button) {
        button->sizeToFit();
        buttonFrame.size = button->frame().size;
        buttonFrame.origin = {bubble.origin.x - kResendGap - buttonFrame.size.width,
                              centreY - buttonFrame.size.height / 2};
        button->setFrame(buttonFrame);
    }
    gfx::Rect spinner = activityView_->frame();
    spinner.origin = {buttonFrame.origin.x + buttonFrame.size.width / 2 - spinner.size.width / 2,
                      centreY - spinner.size.height / 2};
    activityView_->setFrame(spinner);
    // Only the three states below change anything; with any other value spinner and button stay as
    // they were. The button shows for a failed message alone.
    const uint32_t state = message_ ? message_->messageState() : 0;
    if (state == static_cast<uint32_t>(KSMessageState::Sending)) {
        startActivityViewAnimation();
        if (button) {
            button->setHidden(true);
        }
    } else if (state == static_cast<uint32_t>(KSMessageState::Failed)) {
        stopActivityViewAnimation();
        if (button) {
            button->setHidden(false);
        }
    } else if (state == static_cast<uint32_t>(KSMessageState::Sent)) {
        stopActivityViewAnimation();
        if (button) {
            button->setHidden(true);
        }
    }
}

void KSBaseCell::setHighlighted(bool highlighted, bool /*animated*/) {
    // The base class is always told false, so the row itself does not light up; the press shows on
    // the bubble instead.
    KSTableViewCell::setHighlighted(false, false);
    layoutHighlighted(highlighted);
}

void KSBaseCell::layoutHighlighted(bool highlighted) {
    bubbleImageView_->setHighlighted(highlighted);
}

void KSBaseCell::setEditing(bool editing, bool animated) {
    // Info messages never enter editing. An empty cell is not held back, since the cast of a null
    // message is null too.
    if (std::dynamic_pointer_cast<KSChatInfoMessage>(message_)) {
        return;
    }
    KSTableViewCell::setEditing(editing, animated);
    // While rows are being edited, a tap on the portrait must not open the profile.
    portraitImageView_->setEnabled(!editing);
}

void KSBaseCell::startActivityViewAnimation() {
    activityView_->startAnimating();
}

void KSBaseCell::stopActivityViewAnimation() {
    activityView_->stopAnimating();
}

// The cell has to become first responder, because the menu's commands are sent to it; this is
// tried before the other checks. The point must be in the content view's coordinates, like the
// bubble's frame. Only x is compared, so a press above or below the bubble but within its width
// still opens the menu.
void KSBaseCell::longPressActionBegin(gfx::Point point) {
    if (!becomeFirstResponder() || !message_ || std::dynamic_pointer_cast<KSChatInfoMessage>(message_)) {
        return;
    }
    const gfx::Rect bubble = bubbleImageView_->frame();
    if (point.x < bubble.origin.x || point.x > bubble.origin.x + bubble.size.width) {
        return;
    }
    auto& menu = ui::MenuController::sharedInstance();
    // A menu still open from another row is closed before its items are replaced.
    menu.setMenuVisible(false);
    std::vector<ui::MenuItem> items;
    if (message_->canCopy()) {
        items.push_back({"复制", std::string(kCopyAction)});
    }
    if (message_->canForward()) {
        items.push_back({"转发", std::string(kForwardAction)});
    }
    // The list may be empty when the message allows neither action; the delegate is told all the
    // same and receives the menu.
    menu.setMenuItems(std::move(items));
    // A target without width at half the bubble's width points the menu at the middle: for a
    // bubble 120 wide, x is 60.
    menu.setTargetRect({{bubble.size.width / 2, bubble.origin.y}, {0, bubble.size.height}}, bubbleImageView_);
    menu.setMenuVisible(true, true);
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellDidTriggerMenuController(*this, menu); });
}

// Allows the two actions that longPressActionBegin offers. Whether this message permits them was
// settled when the items were built, so it is not asked again here.
bool KSBaseCell::canPerformAction(std::string_view action, const ui::Responder* /*sender*/) const {
    return action == kCopyAction || action == kForwardAction;
}

bool KSBaseCell::performMenuAction(std::string_view action) {
    if (action == kCopyAction) {
        copyItem();
    } else if (action == kForwardAction) {
        forwardItem();
    } else if (action == kDeleteAction) {
        deleteItem();
    } else {
        // False tells the caller that the action was not one of the cell's own.
        return false;
    }
    return true;
}

void KSBaseCell::showUserDetail() {
    tellDelegate([this](KSBaseCellDelegate& d) { d.messageCellRequestToShowUserProfile(*this); });
}

void KSBaseCell::copyItem() {
    tellDelegate([this](KSBaseCellDelegate& d) { d.messageCellRequestToCopyMessage(*this); });
}

void KSBaseCell::deleteItem() {
    // First responder is given up before the delegate acts on the row, as in forwardItem; copyItem
    // keeps it.
    resignFirstResponder();
    tellDelegate([this](KSBaseCellDelegate& d) { d.messageCellRequestToDeleteMessage(*this); });
}

void KSBaseCell::forwardItem() {
    resignFirstResponder();
    tellDelegate([this](KSBaseCellDelegate& d) { d.messageCellRequestToForwardMessage(*this); });
}

// The button is added hidden, and layoutSendState reveals it after a failure. It is returned, not
// stored, so the subclass must keep it. Subclass constructors call this while no shared pointer to
// the cell exists yet, hence the lifetime token in the action; reSend is virtual, so the tap
// reaches the subclass's wording.
ui::ButtonPtr KSBaseCell::loadResendButton() {
    auto button = ui::Button::create();
    button->setImage(KSBaseCellSkinImage("chat_cell_resend"));
    std::weak_ptr<int> alive = lifetime_;
    button->addTarget(this, ui::ControlEventTouchUpInside, [this, alive](ui::Control&) {
        if (!alive.expired()) {
            reSend();
        }
    });
    button->setHidden(true);
    contentView()->addSubview(button);
    return button;
}

void KSBaseCell::resendMessage() {
    tellDelegate([this](KSBaseCellDelegate& d) { d.messageCellRequestToResendMessage(*this); });
    // The delegate may have changed the message's state, so the row is laid out again to show it.
    setNeedsLayout();
}

// Does nothing while the row is being edited. The cell must already be owned by a shared pointer,
// as shared_from_this needs one, so this cannot run from a constructor.
void KSBaseCell::askToResend(std::string title) {
    if (isEditing()) {
        return;
    }
    // Kept in a member so the listener outlives this call and is there when the sheet is answered;
    // asking again replaces it.
    resendSheetListener_ =
        std::make_shared<KSBaseCellResendListener>(std::static_pointer_cast<KSBaseCell>(shared_from_this()));
    auto sheet = ui::ActionSheet::create(std::move(title), resendSheetListener_, "取消", std::nullopt, {"重试"});
    sheet->setActionSheetStyle(ui::ActionSheet::Style::BlackTranslucent);
    sheet->showInView(window());
}
