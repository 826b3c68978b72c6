/*
 * Draws the two table rows for public accounts. Each constructor builds its views once; a reused
 * row is then filled by setItem or setObject, which overwrite what the previous account left. The
 * account list's row also keeps a copy of its account, because taps on its head and button arrive
 * later and hand that copy to a weakly held delegate. Both rows show a press by swapping the
 * background picture.
 */
#include "KNClasses/Chat/PublicAccount/KNAccountCells.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

namespace {

// With stretch, the caps are half the size, cut to whole numbers, so that the middle is what
// grows: a picture of 21 by 11 gets caps of 10 and 5. A key without a picture gives null, which
// the callers pass on to setImage.
gfx::ImagePtr skinImage(std::string_view key, bool stretch) {
    const auto image = KCResManager::sharedInstance()->imageForKey(key);
    if (!image || !stretch) {
        return image;
    }
    const auto size = image->size();
    return image->stretchable(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
}

} // namespace

// --- The chat list's row

std::shared_ptr<KNChatAccountItemCell> KNChatAccountItemCell::create(const std::string& reuseIdentifier) {
    return make<KNChatAccountItemCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
}

KNChatAccountItemCell::KNChatAccountItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier) {
    setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The row's own colour; the pressed row takes the session row's picture.
    background_ = ui::ImageView::create(gfx::Rect(0, 0, 320, kRowHeight));
    contentView()->addSubview(background_);
    head_ = KNUserHead::create(gfx::Rect(43, 11, 35, 35));
    contentView()->addSubview(head_);
    name_ = ui::Label::create(gfx::Rect(86, 20, 185, 17));
    KCResManager::sharedInstance()->setLabel(name_.get(), "chatusername");
    name_->setBackgroundColor(gfx::Color::clearColor());
    name_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    contentView()->addSubview(name_);
}

void KNChatAccountItemCell::setItem(const KNAccountItem& item, bool isSearch) {
    // Both frames are set on every call, since a reused row may come from the other mode. The head
    // starts at 43 and the name at 86 in the chat list, 10 and 51 in search results.
    head_->setFrame(gfx::Rect(isSearch ? 10 : 43, 11, 35, 35));
    name_->setFrame(gfx::Rect(isSearch ? 51 : 86, 20, 185, 17));
    head_->setImageWithResetURL(item.head_url, gfx::Size(35, 35),
                                KCResManager::sharedInstance()->imageForKey("chat_main_head_profile"));
    name_->setText(item.name);
}

void KNChatAccountItemCell::setHighlighted(bool highlighted, bool animated) {
    KSTableViewCell::setHighlighted(highlighted, animated);
    // Taking the picture away when the press ends lets the row's background colour show again.
    background_->setImage(highlighted ? skinImage("sessioncellbg", false) : nullptr);
}

// --- The account list's row

std::shared_ptr<KNAccountListCell> KNAccountListCell::create(const std::string& reuseIdentifier) {
    return make<KNAccountListCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
}

KNAccountListCell::KNAccountListCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier) {
    background_ = ui::ImageView::create(gfx::Rect(0, 0, 320, kRowHeight));
    background_->setImage(skinImage("kn_light_contact_cell_bg", true));
    contentView()->addSubview(background_);
    // Lies under the head with the same frame, so its grey shows wherever the head picture does
    // not cover it.
    headBack_ = ui::View::create(gfx::Rect(10, 8, 35, 35));
    headBack_->setBackgroundColor(gfx::Color::rgb255(226, 227, 228));
    contentView()->addSubview(headBack_);
    head_ = KNUserHead::create(gfx::Rect(10, 8, 35, 35));
    contentView()->addSubview(head_);
    name_ = ui::Label::create(gfx::Rect(53, 8, 150, 17));
    KCResManager::sharedInstance()->setLabel(name_.get(), "4ListMainLabel");
    name_->setBackgroundColor(gfx::Color::clearColor());
    name_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    contentView()->addSubview(name_);
    // The position here is provisional; layoutSubviews places the button once the row's real size
    // is known.
    chat_ = ui::Button::create(gfx::Rect(0, 0, 58, 45));
    chat_->setTitle(std::string("聊天"));
    chat_->setTitleColor(gfx::Color::rgb255(38, 132, 214));
    chat_->setTitleColor(gfx::Color::rgb255(24, 96, 160), ui::ControlStateHighlighted);
    chat_->titleLabel()->setFont(gfx::Font::systemFont(15));
    chat_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        // A tap does nothing if the delegate is gone or no account has been set yet.
        if (const auto delegate = delegate_.lock(); delegate && item_) {
            delegate->accountChatButtonAction(*item_);
        }
    });
    contentView()->addSubview(chat_);
    // The head must accept touches for the tap handler below to fire.
    head_->setUserInteractionEnabled(true);
    UIImageViewWebCache::addTargetForTouch(head_, [this](ui::TapGestureRecognizer&) { headTapped(); });
}

// Public, so it can also be called without a touch; the same two conditions as for the button
// apply.
void KNAccountListCell::headTapped() {
    if (const auto delegate = delegate_.lock(); delegate && item_) {
        delegate->accountHeadImageButtonAction(*item_);
    }
}

void KNAccountListCell::setObject(const KSObjectPtr& object) {
    KSTableViewCell::setObject(object);
    // An object of another kind ends here, and the row keeps the account, name and picture it had.
    const auto row = std::dynamic_pointer_cast<KNAccountTableItem>(object);
    if (!row) {
        return;
    }
    item_ = row->item;
    name_->setText(row->item.name);
    head_->setImageWithResetURL(row->item.head_url, gfx::Size(35, 35),
                                KCResManager::sharedInstance()->imageForKey("chat_main_head_profile"));
    // The name's width depends on its text, so a new name needs a new layout pass.
    setNeedsLayout();
}

void KNAccountListCell::layoutSubviews() {
    KSTableViewCell::layoutSubviews();
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    const double width = bounds().width();
    background_->setFrame(gfx::Rect(0, 0, width, bounds().height()));
    // The name as wide as it needs, at most 150.
    const double nameWidth = std::min(150.0, name_->sizeThatFits(gfx::Size(150, 17)).width);
    name_->setFrame(gfx::Rect(53, 8, nameWidth, 17));
    // In a row 320 wide and 51 high the button sits at x 220 and y 3, ending 42 points before the
    // right edge.
    chat_->setFrame(gfx::Rect(width - 100, (bounds().height() - 45) / 2, 58, 45));
}

void KNAccountListCell::setHighlighted(bool highlighted, bool animated) {
    KSTableViewCell::setHighlighted(highlighted, animated);
    // The normal picture has to be set again on release, as both states share one image view.
    background_->setImage(highlighted ? skinImage("kn_common_cell_select_bg", true)
                                      : skinImage("kn_light_contact_cell_bg", true));
}
