/*
 * Shows one person of a group list in a row whose set of parts is fixed by tableType_. The first
 * setObject builds the parts through makeParts, and each call then fills them from the member.
 * Parts that a mode does not use stay null, and the filling code tests those pointers instead of
 * the mode. Taps go out through the weakly held delegate, which may answer by calling setObject
 * again.
 */
#include "KNClasses/Groups/KNGroupMemberTableViewCell.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

const gfx::Color kMemberGrey = gfx::Color::rgb255(176, 176, 176);

std::shared_ptr<ui::Label> memberLabel(const gfx::Rect& frame, double size, gfx::Color colour,
                                       gfx::TextAlignment alignment) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

} // namespace

KNGroupMemberTableViewCell::KNGroupMemberTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier,
                                                       int32_t tableType)
    : ui::TableViewCell(style, std::move(reuseIdentifier)), tableType_(tableType) {
    setBackgroundColor(gfx::Color::clearColor());
}

// Called from setObject and not from the constructor, because shared_from_this needs the cell to
// be owned by a shared pointer already.
void KNGroupMemberTableViewCell::makeParts() {
    auto& skin = *KCResManager::sharedInstance();
    const double screenWidth = gfx::Screen::size().width;
    cellBackgroundView_ = ui::View::create(gfx::Rect(0, 0, bounds().width(), kCellHeight));
    cellBackgroundView_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(cellBackgroundView_);

    headView_ = ui::ImageView::create();
    headView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill lets a picture that is not square run past the frame, so the head is clipped.
    headView_->setClipsToBounds(true);
    headView_->setUserInteractionEnabled(true);
    // The cell owns the head and the head owns the recognizer; a strong pointer in the handler
    // would close that circle and keep the cell alive.
    const std::weak_ptr<KNGroupMemberTableViewCell> weak =
        std::static_pointer_cast<KNGroupMemberTableViewCell>(shared_from_this());
    headView_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto self = weak.lock()) {
            self->tapSelfGestureRecognizer();
        }
    }));
    cellBackgroundView_->addSubview(headView_);

    nameLabel_ = memberLabel(gfx::Rect(), 15,
                             skin.colorForKey("groupProfileNameLabelColor").value_or(gfx::Color::rgb255(51, 51, 51)),
                             gfx::TextAlignment::Left);
    cellBackgroundView_->addSubview(nameLabel_);
    descriptionLabel_ = memberLabel(gfx::Rect(), 12, kMemberGrey, gfx::TextAlignment::Left);
    cellBackgroundView_->addSubview(descriptionLabel_);

    // The gender icon and the role label are made together. setObject relies on this when it tests
    // only genderView_ before using both.
    if (tableType_ != 1) {
        genderView_ = ui::ImageView::create(gfx::Rect(0, 0, 13, 13));
        cellBackgroundView_->addSubview(genderView_);
        // On a screen 320 wide the label runs from 137 to 287, which leaves 10 before the arrow at
        // 297.
        adminLabel_ =
            memberLabel(gfx::Rect(screenWidth - 183, 21, 150, 16), 15, kMemberGrey, gfx::TextAlignment::Right);
        adminLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        cellBackgroundView_->addSubview(adminLabel_);
    }
    if (tableType_ == 0) {
        arrow_ = ui::ImageView::create(gfx::Rect(screenWidth - 23, 24, 10, 10));
        arrow_->setContentMode(ui::ContentMode::Center);
        cellBackgroundView_->addSubview(arrow_);
    } else {
        // The button fills the left 35 points, the same width by which delta_ moves the other
        // parts. With 11.5 above and below, it sits in the middle of the 58 high row.
        selectButton_ = ui::Button::create(gfx::Rect(0, 11.5, 35, 35));
        selectButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { selectButtonEvent(); });
        cellBackgroundView_->addSubview(selectButton_);
    }
    cutLineView_ = ui::ImageView::create();
    cellBackgroundView_->addSubview(cutLineView_);
}

// Safe to call repeatedly on one row: what depends on the member is set again each time. A null
// member is stored too; the parts then keep their content, and both tap handlers do nothing.
void KNGroupMemberTableViewCell::setObject(const KNGroupMemberItemPtr& member, bool isSelected,
                                           bool isAdminByCurrentUser) {
    memberItem_ = member;
    isSelected_ = isSelected;
    isAdminByCurrentUser_ = isAdminByCurrentUser;
    // Makes room for the check button. The head starts at 10 in the member list and at 45 in the
    // other modes, the texts at 55 and 90.
    delta_ = tableType_ == 0 ? 0 : 35;
    if (!cellBackgroundView_) {
        makeParts();
    }
    if (!member) {
        return;
    }
    auto& skin = *KCResManager::sharedInstance();
    // The row's width may have changed since the parts were made, so it is read again.
    cellBackgroundView_->setFrame(gfx::Rect(0, 0, bounds().width(), kCellHeight));
    headView_->setFrame(gfx::Rect(delta_ + 10, 11.5, 35, 35));
    UIImageViewWebCache::setImageWithURL(headView_, member->userHeadUrl, skin.imageForKey("main_head_profile"));
    nameLabel_->setFrame(gfx::Rect(delta_ + 55, 11.5, 150, 16));
    nameLabel_->setText(member->userName);
    // The name ends at 27.5 and the description starts at 16 + 16.5 = 32.5, 5 points below it.
    descriptionLabel_->setFrame(gfx::Rect(delta_ + 55, nameLabel_->frame().height() + 16.5, 150, 16));
    descriptionLabel_->setText(member->userDescription);
    if (genderView_) {
        // The icon follows the end of the name but not past the label. In the member list a name
        // 60 wide puts it at 55 + 60 + 5 = 120, and one wider than 150 puts it at 210.
        const double nameWidth = std::min(gfx::TextMeasure::sizeOfLine(member->userName, nameLabel_->font()).width,
                                          nameLabel_->frame().width());
        genderView_->setFrame(
            gfx::Rect(nameLabel_->frame().x() + nameWidth + 5, nameLabel_->frame().height() / 2 + 5, 13, 13));
        genderView_->setImage(skin.imageForKey(member->userGender == 1 ? "lbsgroupmale" : "lbsgroupfemale"));
        adminLabel_->setText(member->identity == KNGroupItem::kOwner           ? std::string(kOwnerText)
                             : member->identity == KNGroupItem::kAdministrator ? std::string(kAdministratorText)
                                                                               : std::string());
        // The same rule as in setEditing, needed here for rows filled while the list is being
        // edited. It also shows the label again when the row held an administrator before.
        adminLabel_->setHidden(member->identity == KNGroupItem::kAdministrator && isEditing());
    }
    if (arrow_) {
        arrow_->setImage(skin.imageForKey("lbsgrouparrow"));
    }
    if (selectButton_) {
        // An administrator cannot be chosen, whoever the row showed before.
        selectButton_->setHidden(member->isAdmin);
        select(isSelected);
    }
    cutLineView_->setFrame(gfx::Rect(5, 57, bounds().width() - 10, 1));
    cutLineView_->setImage(skin.imageForKey("chatcelline"));
}

// Changes the state and the picture without telling the delegate, so the list can correct a row
// without starting another choice.
void KNGroupMemberTableViewCell::select(bool selected) {
    isSelected_ = selected;
    if (selectButton_) {
        selectButton_->setImage(
            UIImageKNAdditions::middleStretchableImageWithKey(selected ? "chat_checkbox_sel" : "chat_checkbox"));
    }
}

void KNGroupMemberTableViewCell::setEditing(bool editing, bool animated) {
    ui::TableViewCell::setEditing(editing, animated);
    // Only an administrator's label gives way to editing; the owner's stays.
    if (adminLabel_ && memberItem_ && memberItem_->identity == KNGroupItem::kAdministrator) {
        adminLabel_->setHidden(editing);
    }
}

// Without a delegate or a member the check does not change.
void KNGroupMemberTableViewCell::selectButtonEvent() {
    const auto delegate = memberDelegate_.lock();
    if (!delegate || !memberItem_) {
        return;
    }
    // Flipped first, so the delegate gets the new state. It may refuse by filling the row again,
    // which overwrites isSelected_, so nothing after the call should rely on the flipped value.
    select(!isSelected_);
    delegate->chooseMember(memberItem_, isSelected_);
}

void KNGroupMemberTableViewCell::tapSelfGestureRecognizer() {
    if (const auto delegate = memberDelegate_.lock(); delegate && memberItem_) {
        delegate->showMemberHome(memberItem_);
    }
}
