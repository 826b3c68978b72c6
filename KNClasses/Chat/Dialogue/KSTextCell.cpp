/*
 * Measures, fills and colours text bubbles, with one subclass for each direction. Heights and
 * content sizes come from static functions that need no cell, while layout reads the current
 * message again and fills the label from it. Both paths start from contentForElement, which keeps
 * the measured text and the shown text in step. Subclasses choose the bubble art in their
 * constructors and on a skin change, and supply the text colour that each layout applies.
 */
#include "KNClasses/Chat/Dialogue/KSTextCell.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Floors/RichText/Emoticons/NSStringEmojiAdditions.h"

#include "KCCommon/KSToolHelper.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"

namespace {

double KSTextCellRowHeight(ui::TableView& /*tableView*/, const KSObjectPtr& object,
                           KSChatDialogueDataSource::MessageRowHeight height) {
    // The cast also yields null for a null object, so that case, a foreign object and a row
    // without a message all get the height of a cell with empty content.
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    return row && row->message() ? height(*row->message(), false) : KSBaseCell::cellHeight({}, {}, false);
}

} // namespace

std::optional<std::string> KSTextCell::contentForElement(const KSMessageContentElement* element) {
    // A null element fails the cast too, so callers may pass the result of a missing message
    // straight in.
    if (const auto* text = dynamic_cast<const KSTextElement*>(element)) {
        return text->parsedText();
    }
    return std::nullopt;
}

gfx::Size KSTextCell::labelSizeForElement(const KSMessageContentElement* element) {
    const auto content = contentForElement(element).value_or("");
    gfx::Size size = KSToolHelper::sharedInstance().calculateSize(
        NSStringEmojiAdditions::transfomedStringForWidthCalculation(content), kMaxTextWidth,
        static_cast<int>(kFontSize));
    // The extra height is part of the reported size, so a text measured at 18 points makes a
    // 22-point label and the bubble grows with it.
    size.height += 4;
    return size;
}

gfx::Size KSTextCell::internalContentSizeForMessage(const KSChatMessage& message) {
    // Only the first element counts towards the size, matching what element() later shows. The
    // local pointer keeps it alive during the measurement.
    const auto first = message.firstElement();
    return labelSizeForElement(first.get());
}

std::optional<gfx::StyledText> KSTextCell::styledTextForContent(const std::string& content, bool links) {
    if (auto parsed = gfx::StyledText::fromXHTML(content, true, links)) {
        return std::move(*parsed);
    }
    // Second attempt with the escaped text; if that fails as well, the result is empty and the
    // label shows nothing.
    return base::optionalOf(gfx::StyledText::fromXHTML(NSStringEx::preParseER(content), true, links));
}

// The style argument is ignored and the base always gets Default.
KSTextCell::KSTextCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier), chatMessageLabel_(ui::StyledLabel::create()) {
    chatMessageLabel_->setFont(gfx::Font::systemFont(kFontSize));
    internalContentView()->addSubview(chatMessageLabel_);
    // The label lives inside the cell; the cell's destructor drops the handler.
    chatMessageLabel_->setLinkHandler([this](const std::string& link) {
        tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellLinkClicked(*this, link); });
    });
}

KSTextCell::~KSTextCell() {
    // The label is shared and may outlive the cell if someone else holds it; a handler left in
    // place would then call through a dangling this.
    chatMessageLabel_->setLinkHandler(nullptr);
}

std::shared_ptr<KSMessageContentElement> KSTextCell::element() const {
    const auto message = item();
    return message ? message->firstElement() : nullptr;
}

void KSTextCell::applyBubble(std::string_view image, std::string_view pressed) {
    const auto manager = KCResManager::sharedInstance();
    const auto normal = manager->imageForKey(image);
    const auto highlighted = manager->imageForKey(pressed);
    // A picture the skin lacks clears the old one, so art from the previous skin does not stay
    // behind. The same caps for both pictures keep the bubble's shape when it is pressed.
    bubbleImageView()->setImage(normal ? normal->stretchable(18, 29) : nullptr);
    bubbleImageView()->setHighlightedImage(highlighted ? highlighted->stretchable(18, 29) : nullptr);
}

void KSTextCell::prepareForReuse() {
    KSBaseCell::prepareForReuse();
    // Without this a recycled cell could show the previous message's text until its next layout.
    chatMessageLabel_->setStyledText(std::nullopt);
}

void KSTextCell::layoutSubviews() {
    // The base must go first, since the label takes its frame from the bounds of the internal
    // content view.
    KSBaseCell::layoutSubviews();
    const auto content = contentForElement(element().get());
    chatMessageLabel_->setFrame(internalContentView()->bounds());
    chatMessageLabel_->setStyledText(content ? styledTextForContent(*content, true) : std::nullopt);
    applyTextColor();
}

void KSTextCell::setEditing(bool editing, bool animated) {
    KSBaseCell::setEditing(editing, animated);
    // Links do not react while the table is being edited, and they work again when editing ends.
    chatMessageLabel_->setUserInteractionEnabled(!editing);
}

// --- Incoming

double KSTextReceiveCell::tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object) {
    return KSTextCellRowHeight(tableView, object, &rowHeight);
}

KSTextReceiveCell::KSTextReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTextCell(style, reuseIdentifier) {
    // Set here and not in the base constructor because the art differs by direction; the text
    // colour waits for the first layout.
    applyBubble("chat_cell_receive", "chat_cell_receive_press");
}

void KSTextReceiveCell::applyTextColor() {
    // If the skin has no such colour, the label keeps the one it had.
    if (const auto color = KCResManager::sharedInstance()->colorForKey("colorOfChatReceiveCell")) {
        chatMessageLabel()->setTextColor(*color);
    }
}

void KSTextReceiveCell::changeSkinAction(KCResManager& manager) {
    KSTextCell::changeSkinAction(manager);
    // The pictures were fetched from the old skin, so they have to be looked up again; the colour
    // is renewed at once without waiting for a layout.
    applyBubble("chat_cell_receive", "chat_cell_receive_press");
    applyTextColor();
}

// --- Outgoing

double KSTextSendCell::tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object) {
    return KSTextCellRowHeight(tableView, object, &rowHeight);
}

KSTextSendCell::KSTextSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTextCell(style, reuseIdentifier) {
    applyBubble("chat_cell_send", "chat_cell_send_press");
    // Created after the base constructors have finished, because until then a call to
    // resendButton() would not reach this class's override.
    resendButton_ = loadResendButton();
}

void KSTextSendCell::applyTextColor() {
    if (const auto color = KCResManager::sharedInstance()->colorForKey("colorOfChatSendCell")) {
        chatMessageLabel()->setTextColor(*color);
    }
}

void KSTextSendCell::layoutSubviews() {
    KSTextCell::layoutSubviews();
    // Runs after the text layout, so the send state is placed against this message's geometry and
    // not that of an earlier one.
    layoutSendState();
}

void KSTextSendCell::reSend() {
    askToResend(std::string(kResendTitle));
}

void KSTextSendCell::changeSkinAction(KCResManager& manager) {
    KSTextCell::changeSkinAction(manager);
    applyBubble("chat_cell_send", "chat_cell_send_press");
    applyTextColor();
}
