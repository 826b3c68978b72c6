/*
 * Builds and fills the row that shows one group. initFromNib creates the cell and lays out its
 * views once; customizeCellWithItem then stores the group and sets texts, images and positions
 * each time the row is used. The stored group is what a tap on the head opens, so the row and the
 * tap stay in step. The highlight only swaps the background image.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupListCell.h"

#include "KNClasses/Floors/GroupsShared/KNGroupPageRoute.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// The list's layout; search lists move the head and the labels left.
constexpr double kGroupListHeadLeft = 40;
// In a search row the head spans 8 to 53 and the labels start at 60, after the 10 points added in
// customizeCellWithItem. In a list row the head spans 40 to 85 and the labels start at 100.
constexpr double kGroupListSearchHeadLeft = 8;
constexpr double kGroupListTextLeft = 100;
constexpr double kGroupListSearchTextLeft = 50;

} // namespace

// Creation takes two steps because build() calls shared_from_this(), which works only once a
// shared_ptr owns the cell. A cell made by the constructor alone has no views yet and must not be
// customized.
std::shared_ptr<KNGroupListCell> KNGroupListCell::initFromNib() {
    auto cell = std::make_shared<KNGroupListCell>(std::string(kReuseIdentifier));
    cell->build();
    return cell;
}

KNGroupListCell::KNGroupListCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void KNGroupListCell::build() {
    auto& skin = *KCResManager::sharedInstance();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    background_ = ui::ImageView::create(gfx::Rect(0, 0, 320, kRowHeight));
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("main_cell_bg"));
    setBackgroundView(background_);
    groupHeadImageView_ = ui::ImageView::create(gfx::Rect(kGroupListHeadLeft, 8, 45, 45));
    groupHeadImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill lets a picture that is not square spill over its frame; clipping cuts it to the
    // 45 by 45 square.
    groupHeadImageView_->setClipsToBounds(true);
    groupHeadImageView_->setUserInteractionEnabled(true);
    // The cell owns the image view that carries the tap handler, so a strong reference in the
    // handler could keep the cell alive through itself.
    const std::weak_ptr<KNGroupListCell> weak = std::static_pointer_cast<KNGroupListCell>(shared_from_this());
    groupHeadImageView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KNGroupListCell& self, ui::TapGestureRecognizer&) { self.groupHeadImageTouched(); })));
    contentView()->addSubview(groupHeadImageView_);
    groupNameLabel_ = ui::Label::create(gfx::Rect(kGroupListTextLeft, 12, 180, 20));
    groupNameLabel_->setBackgroundColor(gfx::Color::clearColor());
    groupNameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    skin.setLabel(groupNameLabel_.get(), "chatusername");
    contentView()->addSubview(groupNameLabel_);
    groupIconImageView_ = ui::ImageView::create(gfx::Rect(kGroupListTextLeft, 37, 14, 14));
    contentView()->addSubview(groupIconImageView_);
    groupMemberCountLabel_ = ui::Label::create(gfx::Rect(kGroupListTextLeft + 18, 34, 120, 18));
    groupMemberCountLabel_->setBackgroundColor(gfx::Color::clearColor());
    skin.setLabel(groupMemberCountLabel_.get(), "5ListViceLabel");
    contentView()->addSubview(groupMemberCountLabel_);
}

void KNGroupListCell::customizeCellWithItem(const KNGroupItemPtr& item, bool isSearch) {
    // Stored before the null check, so a null group also drops the former one and turns the head
    // tap off, while the views keep what they showed.
    item_ = item;
    if (!item) {
        return;
    }
    auto& skin = *KCResManager::sharedInstance();
    groupNameLabel_->setText(item->groupName);
    groupMemberCountLabel_->setText(std::to_string(item->groupMemberCount) + "/" +
                                    std::to_string(item->groupMemberCapacity));
    UIImageViewWebCache::setImageWithURL(groupHeadImageView_, item->groupImageHeadUrl,
                                         skin.imageForKey("room_default_pic"));
    groupIconImageView_->setImage(skin.imageForKey("lbsgroupPeopleCount"));
    // The frames are set on each call, not just for searches, because a reused row may have been
    // laid out for the other kind of list.
    const double head = isSearch ? kGroupListSearchHeadLeft : kGroupListHeadLeft;
    const double text = isSearch ? kGroupListSearchTextLeft + 10 : kGroupListTextLeft;
    groupHeadImageView_->setFrame(gfx::Rect(head, 8, 45, 45));
    groupNameLabel_->setFrame(gfx::Rect(text, 12, 180, 20));
    groupIconImageView_->setFrame(gfx::Rect(text, 37, 14, 14));
    groupMemberCountLabel_->setFrame(gfx::Rect(text + 18, 34, 120, 18));
}

void KNGroupListCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // The normal image must be the same one that build() sets, or a row would look different after
    // its first highlight. The swap is immediate; animated only reaches the base class.
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("sessioncellbg")
                                      : UIImageKNAdditions::middleStretchableImageWithKey("main_cell_bg"));
}

void KNGroupListCell::groupHeadImageTouched() {
    // There is no group before the first customizeCellWithItem, or after one with null.
    if (!item_) {
        return;
    }
    KNGroupPageRoute::kRoute.pushInChat({item_->groupId, std::nullopt});
}
