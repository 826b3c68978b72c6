/*
 * Sizes and lays out a notice as a small centred box. The table asks for the row height first, and
 * layout later measures the same element again through labelSizeForElement, so both must keep
 * using that one measurement. Outside the fixed-height case the row is 22 points taller than the
 * box. The skin supplies only colours here, never bubble pictures.
 */
#include "KNClasses/Chat/Dialogue/KSPromptCell.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Floors/RichText/Emoticons/NSStringEmojiAdditions.h"

#include "KCCommon/KSToolHelper.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "core/Skin/KCResManager.h"

gfx::Size KSPromptCell::labelSizeForElement(const KSMessageContentElement* element) {
    const auto content = contentForElement(element).value_or("");
    gfx::Size size = KSToolHelper::sharedInstance().calculateSize(
        NSStringEmojiAdditions::transfomedStringForWidthCalculation(content), kMaxTextWidth,
        static_cast<int>(kFontSize));
    // Text that measures 0 x 0 counts as 1 x 1, which gives a box of 21 x 11 in a row of 33.
    if (size.width == 0 && size.height == 0) {
        size = {1, 1};
    }
    return size;
}

double KSPromptCell::rowHeight(const KSChatMessage& message, bool /*showNameLabel*/) {
    const auto first = message.firstElement();
    const auto* text = dynamic_cast<const KSTextElement*>(first.get());
    if (text && text->parsedText() == kNoEarlierMessages) {
        return 52;
    }
    return labelSizeForElement(first.get()).height + 32;
}

double KSPromptCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    // An object that is not a message row, or a row without its message, gets the fixed height
    // instead of a measurement.
    return row && row->message() ? rowHeight(*row->message(), false) : 52;
}

KSPromptCell::KSPromptCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTextCell(style, reuseIdentifier) {
    bubbleImageView()->layer()->setCornerRadius(5);
    bubbleImageView()->layer()->setMasksToBounds(true);
    bubbleImageView()->setAlpha(0.7);
    chatMessageLabel()->setFont(gfx::Font::systemFont(kFontSize));
    chatMessageLabel()->setTextAlignment(gfx::TextAlignment::Center);
    applySkinColors();
}

void KSPromptCell::applySkinColors() {
    const auto manager = KCResManager::sharedInstance();
    // The pictures are cleared so that the plain background colour makes the box; a colour the
    // skin lacks leaves the previous one in place.
    bubbleImageView()->setImage(nullptr);
    bubbleImageView()->setHighlightedImage(nullptr);
    if (const auto color = manager->colorForKey("colorOfPromptBg")) {
        bubbleImageView()->setBackgroundColor(*color);
    }
    if (const auto color = manager->colorForKey("colorOfChatDateCell")) {
        chatMessageLabel()->setTextColor(*color);
    }
}

void KSPromptCell::layoutSubviews() {
    // The base layout runs first because it sets the text with links and its own frames, which the
    // lines below replace.
    KSTextCell::layoutSubviews();
    const auto markup = contentForElement(element().get());
    chatMessageLabel()->setStyledText(markup ? styledTextForContent(*markup, false) : std::nullopt);
    userNameLabel()->setHidden(true);
    portraitImageView()->setHidden(true);
    portraitMaskView()->setHidden(true);
    hatMaskView()->setHidden(true);

    const gfx::Size label = labelSizeForElement(element().get());
    const gfx::Rect content = contentView()->bounds();
    const gfx::Size box{label.width + 20, label.height + 10};
    // With a 100 x 15 label, a 320-point content width and a 47-point row, the box is 120 x 25 at
    // (100, 11), and the label sits at (10, 5) inside it.
    const gfx::Rect bubble{{content.size.width / 2 - box.width / 2, bounds().size.height / 2 - box.height / 2}, box};
    bubbleImageView()->setFrame(bubble);
    internalContentView()->setFrame(bubble);
    chatMessageLabel()->setFrame({{box.width / 2 - label.width / 2, box.height / 2 - label.height / 2}, label});
}

void KSPromptCell::changeSkinAction(KCResManager& manager) {
    KSTextCell::changeSkinAction(manager);
    applySkinColors();
}
