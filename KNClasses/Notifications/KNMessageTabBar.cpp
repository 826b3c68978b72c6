/*
 * Builds the bar of three tabs and keeps its look in step with the chosen tab, the badge numbers
 * and the skin. A tap goes from the cell's button to the cell, then to the bar, which repaints the
 * cells before it tells its delegate. Cells and badges are held in tab order, types 1 to 3 at
 * indexes 0 to 2. The bar owns its cells and they point back weakly, so no ownership cycle forms.
 * The bar has to be made through create(), because build() takes a shared pointer to the bar
 * itself, which does not exist yet inside a constructor.
 */
#include "KNClasses/Notifications/KNMessageTabBar.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"

#include <algorithm>

namespace {

constexpr double kCellWidth = 101;
constexpr double kCellHeight = 30;
// Fixed places within the bar, while the cells are centred in its width. On a bar 320 wide the
// first cell spans 8.5 to 109.5 and its 40-wide badge 76 to 116.
constexpr double kBadgeLefts[] = {76, 172, 273};
constexpr std::string_view kBirthdayBadge = "message_tabbar_pop_birth";

std::string_view pictureOf(int32_t type) {
    switch (type) {
    case 2:
        return "message_tabbar_cell_center";
    case 3:
        return "message_tabbar_cell_right";
    default:
        return "message_tabbar_cell_left";
    }
}

} // namespace

// --- Badge

std::shared_ptr<KNBadgeTipView> KNBadgeTipView::create(const gfx::Rect& frame) {
    auto badge = std::make_shared<KNBadgeTipView>(frame);
    badge->build();
    return badge;
}

void KNBadgeTipView::build() {
    setUserInteractionEnabled(false);
    const gfx::ImagePtr bubble = KCResManager::sharedInstance()->imageForKey("main_cell_tip_bg");
    bgView_ = ui::ImageView::create(bounds());
    bgView_->setImage(bubble ? bubble->stretchable(19, 14) : nullptr);
    addSubview(bgView_);
    // Not added to the badge yet: showNumber puts up either this label or the picture and takes
    // the other away.
    label_ = ui::Label::create({0, 0, frame().width(), 28});
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setTextColor(gfx::Color::whiteColor());
    label_->setFont(gfx::Font::systemFont(12));
    label_->setTextAlignment(gfx::TextAlignment::Center);
    label_->setShadowColor(gfx::Color::white(0, 0.5));
    label_->setShadowOffset({0, 1});
}

void KNBadgeTipView::showNumber(int64_t number, const std::optional<std::string>& imageName) {
    if (imageName) {
        label_->removeFromSuperview();
        if (!picture_) {
            picture_ = ui::ImageView::create();
        }
        picture_->setImage(KCResManager::sharedInstance()->imageForKey(*imageName));
        // With no picture in the skin a 20 by 20 frame is used, which in a 40 by 30 badge sits at
        // (10, 5).
        const gfx::Size size = picture_->image() ? picture_->image()->size() : gfx::Size{20, 20};
        picture_->setFrame(
            {(frame().width() - size.width) / 2, (frame().height() - size.height) / 2, size.width, size.height});
        addSubview(picture_);
        return;
    }
    if (picture_) {
        picture_->removeFromSuperview();
    }
    label_->setText(std::to_string(std::min<int64_t>(number, 99)));
    addSubview(label_);
}

// --- Cell

std::shared_ptr<KNMessageTabBarCell> KNMessageTabBarCell::create(const gfx::Rect& frame, const std::string& title,
                                                                 int32_t type, std::weak_ptr<KNMessageTabBar> bar) {
    auto cell = std::make_shared<KNMessageTabBarCell>(frame);
    cell->cellType_ = type;
    cell->bar_ = std::move(bar);
    cell->button_ = ui::Button::create({0, 0, frame.width(), frame.height()});
    cell->button_->setTitle(title);
    // The cell owns the button, so the callback holds the cell weakly; a strong hold would keep
    // both alive for good.
    cell->button_->addTarget(
        cell.get(), ui::ControlEventTouchUpInside,
        base::bindWeak(cell.get(), [](KNMessageTabBarCell& self, ui::Control&) { self.handleBtnAction(); }));
    cell->addSubview(cell->button_);
    cell->resetWithType(type, false);
    return cell;
}

// The type only picks the pictures and leaves cellType_ alone. The selection is stored so that a
// skin change can repaint the cell as it was.
void KNMessageTabBarCell::resetWithType(int32_t type, bool selected) {
    selected_ = selected;
    KCResManager::sharedInstance()->setButton(button_.get(), "56AtFunctionCategoryButton", false);
    const std::string plain(pictureOf(type));
    const gfx::ImagePtr highlighted = UIImageKNAdditions::middleStretchableImageWithKey(plain + "_hl");
    button_->setBackgroundImage(selected ? highlighted : UIImageKNAdditions::middleStretchableImageWithKey(plain));
    button_->setBackgroundImage(highlighted, ui::ControlStateHighlighted);
}

void KNMessageTabBarCell::handleBtnAction() {
    if (const auto bar = bar_.lock()) {
        bar->messageTabBarSwitch(cellType_);
    }
}

// --- Bar

std::shared_ptr<KNMessageTabBar> KNMessageTabBar::create(const gfx::Rect& frame) {
    auto bar = std::make_shared<KNMessageTabBar>(frame);
    bar->build();
    return bar;
}

void KNMessageTabBar::build() {
    bgView_ = ui::ImageView::create(bounds());
    addSubview(bgView_);
    const double left = (frame().width() - 3 * kCellWidth) / 2;
    const double top = (frame().height() - kCellHeight) / 2 + 3;
    const std::array<std::string, 3> titles = {"消息", "新的朋友", "生日提醒"};
    // Each cell keeps only a weak pointer made from this one.
    const auto self = std::static_pointer_cast<KNMessageTabBar>(shared_from_this());
    for (int32_t i = 0; i < 3; ++i) {
        auto cell =
            KNMessageTabBarCell::create({left + i * kCellWidth, top, kCellWidth, kCellHeight}, titles[i], i + 1, self);
        addSubview(cell);
        cells_.push_back(std::move(cell));
        badgeCells_.push_back(KNBadgeTipView::create({kBadgeLefts[i], 0, 40, 30}));
    }
    // Last, because it paints the background view and the cells made above.
    suitForChangSkin();
}

void KNMessageTabBar::updateBadges(const std::vector<int64_t>& numbers) {
    // Surplus numbers are ignored, and badges without a number stay as they are.
    for (size_t i = 0; i < numbers.size() && i < badgeCells_.size(); ++i) {
        const auto& badge = badgeCells_[i];
        if (numbers[i] == 0) {
            badge->removeFromSuperview();
            continue;
        }
        // The picture goes to the last number passed, not to a fixed tab, so callers pass all
        // three: {120, 0, 1} gives "99", no badge and the birthday picture.
        const bool last = i + 1 == numbers.size();
        badge->showNumber(numbers[i], last ? std::optional<std::string>(kBirthdayBadge) : std::nullopt);
        addSubview(badge);
    }
}

void KNMessageTabBar::updateSelectState(int32_t type) {
    for (const auto& cell : cells_) {
        cell->resetWithType(cell->cellType(), cell->cellType() == type);
    }
}

void KNMessageTabBar::messageTabBarSwitch(int32_t type) {
    // The cells are repainted before the delegate hears of the tap, so a selection the delegate
    // sets in reply stands. Tapping the tab already selected is reported too.
    updateSelectState(type);
    if (const auto delegate = delegate_.lock()) {
        delegate->messageTabBarSwitch(type);
    }
}

void KNMessageTabBar::suitForChangSkin() {
    bgView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("publish_bottom_bg"));
    for (const auto& cell : cells_) {
        cell->suitForChangSkin();
    }
}
