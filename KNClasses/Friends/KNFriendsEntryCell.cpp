/*
 * Lays out a list row once and refills it from an Entry each time the row is shown again. create()
 * constructs the cell and then runs build(), so the subviews exist before setEntry(), setActions()
 * or layoutSubviews() touch them. A tap on the head or the chat button goes through a weak
 * reference to the callback setActions() stored last. The head and labels have fixed frames, while
 * the button's frame depends on the row size and is set at layout.
 */
#include "KNClasses/Friends/KNFriendsEntryCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/ui/TapGestureRecognizer.h"

std::shared_ptr<KNFriendsEntryCell> KNFriendsEntryCell::create(std::string reuseIdentifier) {
    // build() cannot move into the constructor: it calls shared_from_this(), which works only once
    // a shared_ptr owns the cell.
    auto cell = std::make_shared<KNFriendsEntryCell>(std::move(reuseIdentifier));
    cell->build();
    return cell;
}

KNFriendsEntryCell::KNFriendsEntryCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void KNFriendsEntryCell::build() {
    auto skin = KCResManager::sharedInstance();
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
    setBackgroundView(background_);
    const std::weak_ptr<KNFriendsEntryCell> weak = std::static_pointer_cast<KNFriendsEntryCell>(shared_from_this());

    head_ = KNUserHead::create(gfx::Rect(10, 8, 35, 35));
    head_->setUserInteractionEnabled(true);
    head_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        // The callback is looked up at tap time, so a reused row calls the action of its present
        // entry. The weak capture keeps the cell from being held alive by a closure stored in its
        // own subview.
        if (const auto cell = weak.lock(); cell && cell->onHead_) {
            cell->onHead_();
        }
    }));
    contentView()->addSubview(head_);

    name_ = ui::Label::create(gfx::Rect(53, 8, 180, 17));
    name_->setBackgroundColor(gfx::Color::clearColor());
    name_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    skin->setLabel(name_.get(), "4ListMainLabel");
    contentView()->addSubview(name_);
    detail_ = ui::Label::create(gfx::Rect(53, 35, 150, 14));
    detail_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(detail_.get(), "5ListViceLabel");
    contentView()->addSubview(detail_);

    chat_ = ui::Button::create();
    chat_->setBackgroundColor(gfx::Color::clearColor());
    chat_->setImage(skin->imageForKey("kn_light_contact_cell_chat"), ui::ControlStateNormal);
    chat_->setImage(skin->imageForKey("kn_light_contact_cell_chat_hl"), ui::ControlStateHighlighted);
    chat_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto cell = weak.lock(); cell && cell->onChat_) {
            cell->onChat_();
        }
    });
    contentView()->addSubview(chat_);
}

// Sets every part that differs between entries, including the button's visibility and the name's
// position, so a reused row shows nothing of its former entry.
void KNFriendsEntryCell::setEntry(const Entry& entry) {
    name_->setText(entry.name);
    detail_->setText(entry.detail);
    // The name stands in the middle when there is no second line.
    name_->setFrame(gfx::Rect(53, entry.detail.empty() ? 17 : 8, 180, 17));
    head_->setImageWithResetURL(entry.headUrl, gfx::Size(35, 35),
                                KCResManager::sharedInstance()->imageForKey(entry.placeholderKey));
    chat_->setHidden(!entry.chat);
    setNeedsLayout();
}

// An empty function is allowed: the tap handlers test it and then do nothing.
void KNFriendsEntryCell::setActions(std::function<void()> chat, std::function<void()> head) {
    onChat_ = std::move(chat);
    onHead_ = std::move(head);
}

void KNFriendsEntryCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // Only the image changes; the background view stays the one build() installed, and the normal
    // image uses the same key as there.
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg")
                                      : UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
}

void KNFriendsEntryCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    // The button starts 100 from the right edge and is centred in height: a row 320 wide and 61
    // high puts it at x 220, y 8, which leaves 42 free on its right.
    chat_->setFrame(gfx::Rect(bounds().width() - 100, (bounds().height() - 45) / 2, 58, 45));
}
