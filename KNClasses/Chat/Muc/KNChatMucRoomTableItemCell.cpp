/*
 * Shows one saved discussion group as a table row. create builds the fixed views once, and
 * setObject then fills them for each room the row is given, replacing everything left from the
 * room before. The name label and chat button are made on first use, and the button gets its frame
 * only in layoutSubviews. Both tap handlers read the room and delegate at the moment of the tap,
 * so they follow the row when it is reused.
 */
#include "KNClasses/Chat/Muc/KNChatMucRoomTableItemCell.h"

#include "KNClasses/Chat/Home/KSGroupImageView.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/TextMeasure.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the grey plate, the head view and the composing of the head pictures, so that the
// three stay aligned.
constexpr gfx::Rect kRoomRowHeadFrame{10, 8, 35, 35};

} // namespace

// Two steps, because build calls shared_from_this, which works only once a shared_ptr owns the
// cell. A cell made by the constructor alone has no background or head view, and setObject needs
// both.
std::shared_ptr<KNChatMucRoomTableItemCell> KNChatMucRoomTableItemCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<KNChatMucRoomTableItemCell>(std::move(reuseIdentifier));
    cell->build();
    return cell;
}

KNChatMucRoomTableItemCell::KNChatMucRoomTableItemCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void KNChatMucRoomTableItemCell::build() {
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("rn_light_contact_cell_bg"));
    setBackgroundView(background_);
    headBackground_ = ui::View::create(kRoomRowHeadFrame);
    headBackground_->setBackgroundColor(gfx::Color::rgb255(226, 227, 228));
    // Added before the head view so that it lies behind it.
    contentView()->addSubview(headBackground_);
    headImageView_ = KSGroupImageView::create(kRoomRowHeadFrame);
    // Needed for the tap recogniser below to receive touches on the head.
    headImageView_->setUserInteractionEnabled(true);
    std::weak_ptr<KNChatMucRoomTableItemCell> weak =
        std::static_pointer_cast<KNChatMucRoomTableItemCell>(shared_from_this());
    // The cell is captured weakly, as it owns the view that holds this recogniser. A tap does
    // nothing once the delegate is gone.
    auto tap = ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        const auto cell = weak.lock();
        const auto delegate = cell ? cell->delegate_.lock() : nullptr;
        if (delegate) {
            delegate->mucHeadImageButtonAction(cell->chatMucRoom_);
        }
    });
    headImageView_->addGestureRecognizer(tap);
    contentView()->addSubview(headImageView_);
}

// Starts with width 0; setObject gives the label its real width from the measured name.
const std::shared_ptr<ui::Label>& KNChatMucRoomTableItemCell::nameLabel() {
    if (!nameLabel_) {
        nameLabel_ = ui::Label::create(gfx::Rect(53, 8, 0, 17));
        nameLabel_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(nameLabel_);
    }
    return nameLabel_;
}

const std::shared_ptr<ui::Button>& KNChatMucRoomTableItemCell::chatButton() {
    if (!chatButton_) {
        auto skin = KCResManager::sharedInstance();
        chatButton_ = ui::Button::create();
        chatButton_->setBackgroundColor(gfx::Color::clearColor());
        chatButton_->setImage(skin->imageForKey("rn_light_contact_cell_chat"), ui::ControlStateNormal);
        chatButton_->setImage(skin->imageForKey("rn_light_contact_cell_chat_hl"), ui::ControlStateHighlighted);
        std::weak_ptr<KNChatMucRoomTableItemCell> weak =
            std::static_pointer_cast<KNChatMucRoomTableItemCell>(shared_from_this());
        chatButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            const auto cell = weak.lock();
            const auto delegate = cell ? cell->delegate_.lock() : nullptr;
            if (delegate) {
                delegate->mucChatButtonAction(cell->chatMucRoom_);
            }
        });
        contentView()->addSubview(chatButton_);
        // The button has no frame yet, so a layout pass is requested to place it.
        setNeedsLayout();
    }
    return chatButton_;
}

// Also accepts a null room, which gives an empty name and no heads. The room is stored first
// because setHeaderImage reads it from the field.
void KNChatMucRoomTableItemCell::setObject(const KNChatMucRoomPtr& room) {
    chatMucRoom_ = room;
    // A reused row may still carry the highlighted picture, so the normal one is put back.
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("rn_light_contact_cell_bg"));
    setHeaderImage();
    const std::string name = room ? room->roomName() : std::string();
    auto skin = KCResManager::sharedInstance();
    const auto font = skin->fontForKey("4ListMainLabel").value_or(gfx::Font::systemFont(15));
    // Rounded up so the last character is not cut, and capped at 150: a measured 87.3 becomes 88,
    // while 210 becomes 150. An empty name gets a frame of 0 by 0.
    const double width = name.empty() ? 0 : std::min(150.0, std::ceil(gfx::TextMeasure::width(name, font)));
    // This call goes through the accessor, which creates the label if needed; the lines after it
    // can then use the field directly.
    nameLabel()->setFrame(gfx::Rect(53, 8, width, name.empty() ? 0 : 17));
    nameLabel_->setText(name);
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    // Called only for its effect of creating the button on the first fill.
    chatButton();
}

void KNChatMucRoomTableItemCell::setHeaderImage() {
    std::vector<std::string> urls;
    const auto signedIn = KCUserSession::current();
    if (chatMucRoom_ && signedIn) {
        const int64_t self = KCMainUser::sharedInstance()->userId().value_or(0);
        for (const auto& member : signedIn->rooms().loadMucMemebers(chatMucRoom_->roomId())) {
            // Members without a picture address are skipped, so they take up no place in the
            // composed head.
            if (member->uid() != self && !member->headUrl().empty()) {
                urls.push_back(member->headUrl());
            }
        }
    }
    // Called even with an empty list, so that a reused row does not keep the heads of its previous
    // room.
    headImageView_->setHeadUrls(urls, kRoomRowHeadFrame);
}

// Changes only the background picture; setObject also resets it, for a row reused while
// highlighted.
void KNChatMucRoomTableItemCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("rn_common_cell_select_bg")
                                      : UIImageKNAdditions::middleStretchableImageWithKey("rn_light_contact_cell_bg"));
}

void KNChatMucRoomTableItemCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (chatButton_) {
        // Placed from the right edge and centred in height: in a row of 320 by 51 the button is at
        // x 220, y 3. Following the bounds keeps it right when the row's width changes.
        chatButton_->setFrame(gfx::Rect(bounds().width() - 100, (bounds().height() - 45) / 2, 58, 45));
    }
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
}
