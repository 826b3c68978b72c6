/*
 * Builds a fixed-size invitation card once in the constructor and refills it for each message.
 * setObject reads the invitation from the message's first element and sets the texts and the
 * picture; layoutSubviews then stacks the views from the top, deriving positions from the frames
 * already set. The bubble comes from the skin, so it is applied at construction and again when the
 * skin changes. A tap goes through showGroupInfo to the cell delegate.
 */
#include "KNClasses/Chat/Dialogue/KSGroupInvitationCell.h"

#include "KNClasses/Chat/Dialogue/KSBubbleImage.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Text.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

ui::LabelPtr KSGroupInvitationCellLabel(const gfx::Font& font) {
    auto label = ui::Label::create();
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(gfx::Color::rgba(0, 0, 0, 0.7));
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setFont(font);
    return label;
}

} // namespace

// An object without a message still gets the height of a card, since the card's size doesn't
// depend on the message.
double KSGroupInvitationCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    return row && row->message() ? rowHeight(*row->message(), false)
                                 : cellHeight(contentInsets(), internalContentSizeForMessage(KSChatMessage()), false);
}

std::string KSGroupInvitationCell::shortDescription(std::string_view description) {
    // The limit applies before the dots are added: 15 units come back unchanged, while 16 plain
    // letters become 15 letters and "...", 18 units in all.
    if (base::text::utf16Length(description) <= kDescriptionMaxLength) {
        return std::string(description);
    }
    // Whole characters only: an emoji is never split in half.
    return base::text::prefixUtf16(description, kDescriptionMaxLength) + "...";
}

KSGroupInvitationCell::KSGroupInvitationCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier),
      messageLabel_(KSGroupInvitationCellLabel(gfx::Font::systemFont(12))), groupImageView_(ui::ImageView::create()),
      groupNameLabel_(KSGroupInvitationCellLabel(gfx::Font::boldSystemFont(14))),
      groupDescriptionLabel_(KSGroupInvitationCellLabel(gfx::Font::systemFont(11))),
      groupInvitationMessageLabel_(KSGroupInvitationCellLabel(gfx::Font::boldSystemFont(12))),
      groupCutLineView_(ui::View::create()) {
    applyBubble();
    const auto& content = internalContentView();
    groupDescriptionLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    // Zero means no limit on the number of lines, so the label's frame is what bounds the text.
    groupDescriptionLabel_->setNumberOfLines(0);
    groupInvitationMessageLabel_->setNumberOfLines(1);
    groupInvitationMessageLabel_->setText(std::string(kActionText));
    groupCutLineView_->setBackgroundColor(gfx::Color::rgba(0.5, 0.5, 0.5, 0.5));
    // The card's width is fixed, so the separator's is too.
    const double width = internalContentSizeForMessage(KSChatMessage()).width;
    // For a width of 220 this is a line from x 5 to 215; layoutSubviews later changes only its y.
    groupCutLineView_->setFrame({{5, 0}, {width - 10, 1}});
    for (const ui::ViewPtr& view :
         std::initializer_list<ui::ViewPtr>{messageLabel_, groupImageView_, groupNameLabel_, groupDescriptionLabel_,
                                            groupCutLineView_, groupInvitationMessageLabel_}) {
        content->addSubview(view);
    }
    content->setUserInteractionEnabled(true);
    // The recogniser lives in the cell's own view; the destructor takes it away.
    tap_ = ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { showGroupInfo(); });
    content->addGestureRecognizer(tap_);
}

// The tap callback holds a bare pointer to the cell, so it must not stay on the view once the cell
// is gone.
KSGroupInvitationCell::~KSGroupInvitationCell() {
    internalContentView()->removeGestureRecognizer(tap_);
}

std::shared_ptr<KSGroupInvitationElement> KSGroupInvitationCell::element() const {
    const auto message = item();
    return message ? std::dynamic_pointer_cast<KSGroupInvitationElement>(message->firstElement()) : nullptr;
}

void KSGroupInvitationCell::applyBubble() {
    KSBubbleImage::apply(*bubbleImageView(), "chat_cell_receive", "chat_cell_receive_press");
}

void KSGroupInvitationCell::setObject(const KSObjectPtr& object) {
    KSBaseCell::setObject(object);
    if (!item()) {
        return;
    }
    const auto invitation = element();
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("room_default_pic");
    // A first element of another kind gives an empty URL and empty texts, so a reused cell shows
    // the placeholder rather than the previous group.
    const std::string url = invitation ? invitation->lbsGroupImageUrl.value_or("") : "";
    if (url.empty()) {
        // A download begun for the previous message could otherwise finish later and replace the
        // placeholder.
        UIImageViewWebCache::cancelCurrentImageLoad(*groupImageView_);
        groupImageView_->setImage(placeholder);
    } else {
        UIImageViewWebCache::setImageWithURL(groupImageView_, url, placeholder);
    }
    messageLabel_->setText(std::string(kInvitationText));
    groupNameLabel_->setText(invitation ? invitation->lbsGroupName.value_or("") : "");
    groupDescriptionLabel_->setText(shortDescription(invitation ? invitation->lbsGroupDescription.value_or("") : ""));
}

void KSGroupInvitationCell::layoutSubviews() {
    KSBaseCell::layoutSubviews();
    const gfx::Size content = internalContentView()->bounds().size;
    // With a content view of 220 by 116 the sentence ends at y 25, the picture spans 35 to 70, the
    // name 35 to 50 and the description 53 to 70, level with the picture's lower edge. The
    // separator lies at 80 and the action text starts at 91.
    messageLabel_->setFrame({{7, 10}, {content.width - 10, 15}});
    const gfx::Rect picture{{7, messageLabel_->frame().maxY() + 10}, {35, 35}};
    groupImageView_->setFrame(picture);
    const double left = picture.maxX() + 5;
    groupNameLabel_->setFrame({{left, picture.origin.y}, {content.width - left, 15}});
    groupDescriptionLabel_->setFrame(
        {{left, groupNameLabel_->frame().maxY() + 3}, {content.width - left, picture.size.height - 3 - 15}});
    gfx::Rect line = groupCutLineView_->frame();
    line.origin.y = picture.maxY() + 10;
    groupCutLineView_->setFrame(line);
    // The label's width must be known before it can be centred.
    groupInvitationMessageLabel_->sizeToFit();
    gfx::Rect action = groupInvitationMessageLabel_->frame();
    action.origin = {content.width / 2 - action.size.width / 2, line.maxY() + 10};
    groupInvitationMessageLabel_->setFrame(action);
}

void KSGroupInvitationCell::changeSkinAction(KCResManager& manager) {
    KSBaseCell::changeSkinAction(manager);
    applyBubble();
}

void KSGroupInvitationCell::showGroupInfo() {
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToShowGroupInfo(*this); });
}
