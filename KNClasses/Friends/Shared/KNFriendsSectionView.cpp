/*
 * Builds the bar's subviews once from the surnames given at creation, then only moves them as the
 * strip opens and closes. The factory makes the view and builds it; setExpButtonTitle() then fills
 * in the letter and the count. Opening changes the view's own height, so whoever places the bar
 * has to allow for that. Taps go to a weakly held delegate and are dropped when it is gone.
 */
#include "KNClasses/Friends/Shared/KNFriendsSectionView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::shared_ptr<KNFriendsSectionView>
KNFriendsSectionView::initWithTitleArray(const std::vector<KSFamilyNameInfo>& families, double width) {
    // The build is a separate step because it calls shared_from_this(), which needs an owning
    // shared_ptr and so cannot run in the constructor. A view made by the constructor alone has
    // null subviews, and its other methods would dereference them.
    auto view = std::make_shared<KNFriendsSectionView>(gfx::Rect(0, 0, width, kHeight), families);
    view->build();
    return view;
}

KNFriendsSectionView::KNFriendsSectionView(const gfx::Rect& frame, std::vector<KSFamilyNameInfo> families)
    : ui::View(frame), families_(std::move(families)) {}

void KNFriendsSectionView::build() {
    auto skin = KCResManager::getInstance();
    const double width = bounds().width();
    background_ = ui::ImageView::create(bounds());
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_section"));
    background_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(background_);

    titleLabel_ = ui::Label::create(gfx::Rect(10, 0, 20, kHeight));
    titleLabel_->setFont(gfx::Font::boldSystemFont(15));
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(titleLabel_.get(), "36FriendListSectionEnIndex");
    addSubview(titleLabel_);
    // The count sits on a red pill; white on the bar's own ground it could hardly be read.
    countBadge_ = ui::ImageView::create(gfx::Rect(26, (kHeight - kBadgeHeight) / 2, 20, kBadgeHeight));
    countBadge_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_titlecount"));
    addSubview(countBadge_);
    countLabel_ = ui::Label::create(countBadge_->frame());
    countLabel_->setFont(gfx::Font::systemFont(12));
    countLabel_->setTextAlignment(gfx::TextAlignment::Center);
    countLabel_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(countLabel_.get(), "37FriendListSectionCount");
    addSubview(countLabel_);

    // At a width of 320 the strip starts at 50 and is 320 - 44 - 6 - 32 = 238 wide. It ends at
    // 288, one bar height short of the right edge.
    strip_ = ui::ScrollView::create(gfx::Rect(kTitleWidth + 6, 0, width - kTitleWidth - 6 - kHeight, kHeight));
    strip_->setShowsHorizontalScrollIndicator(false);
    strip_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(strip_);
    // The view owns the buttons and the buttons own these callbacks; a strong pointer here would
    // be a cycle that keeps the view alive.
    std::weak_ptr<KNFriendsSectionView> weak = std::static_pointer_cast<KNFriendsSectionView>(shared_from_this());
    for (const KSFamilyNameInfo& family : families_) {
        // The empty frame is temporary: layoutSurnames() at the end of the build places every
        // button.
        auto button = KNFriendsSectionButton::create({});
        button->indexPath = ui::IndexPath::forRow(family.row, family.section);
        button->setTitle(family.name);
        button->titleLabel()->setFont(gfx::Font::systemFont(14));
        skin->setButton(button.get(), "38FriendListSectionZhIndex", false);
        button->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control& control) {
            const auto view = weak.lock();
            const auto delegate = view ? view->delegate_.lock() : nullptr;
            if (delegate) {
                delegate->sectionHeaderViewWithActionByTitleButton(*view,
                                                                   static_cast<KNFriendsSectionButton&>(control));
            }
        });
        strip_->addSubview(button);
        surnameButtons_.push_back(button);
    }

    // Left of the table's index bar, and only where the surnames need more than one row of three.
    expButton_ = KNFriendsSectionButton::create(gfx::Rect(width - 2 * kHeight, 0, kHeight, kHeight));
    expButton_->setHidden(families_.size() <= 3);
    arrow_ = ui::ImageView::create(gfx::Rect((kHeight - 12) / 2, (kHeight - 12) / 2, 12, 12));
    arrow_->setImage(skin->imageForKey("kn_light_contact_exp_arrow"));
    arrow_->setContentMode(ui::ContentMode::ScaleAspectFit);
    expButton_->addSubview(arrow_);
    expButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        const auto view = weak.lock();
        if (!view) {
            return;
        }
        // The state lives in the button's open flag. The view is laid out before the delegate
        // hears of it, so the delegate sees the new height; closing is not reported.
        const bool open = !view->expButton_->open;
        view->extendByBtnIsOpenOrNot(open);
        const auto delegate = view->delegate_.lock();
        if (open && delegate) {
            delegate->sectionHeaderViewWithActionByExtendButton(*view, *view->expButton_);
        }
    });
    addSubview(expButton_);
    layoutSurnames(false);
}

void KNFriendsSectionView::setExpButtonTitle(const std::string& title, int personCount) {
    titleLabel_->setText(title);
    // The label is cut to the measured title so that the pill can follow it. A title 11 wide
    // starting at 10 puts the pill at 10 + 11 + 7 = 28. The pill is the count's width plus 8, but
    // at least 20: a count 7 wide gets 20, one 24 wide gets 32.
    const double titleWidth = gfx::TextMeasure::width(title, titleLabel_->font());
    titleLabel_->setFrame(gfx::Rect(titleLabel_->frame().x(), 0, titleWidth, kHeight));
    const std::string count = std::to_string(personCount);
    countLabel_->setText(count);
    const double countWidth = std::max(20.0, gfx::TextMeasure::width(count, countLabel_->font()) + 8);
    const gfx::Rect badge(titleLabel_->frame().x() + titleWidth + 7, (kHeight - kBadgeHeight) / 2, countWidth,
                          kBadgeHeight);
    countBadge_->setFrame(badge);
    countLabel_->setFrame(badge);
}

void KNFriendsSectionView::layoutSurnames(bool open) {
    const double stripWidth = strip_->bounds().width();
    // A strip 238 wide holds 238 / 32 = 7 whole surnames. The lower limit of 1 keeps the divisions
    // below from dividing by zero on a very narrow bar.
    const int perRow = std::max(1, static_cast<int>(stripWidth / kSurnameWidth));
    for (size_t i = 0; i < surnameButtons_.size(); ++i) {
        // With 7 in a row, index 9 goes to row 1, column 2 when open, at (64, 32). Closed, it
        // stays in the single row at x = 288.
        const int row = open ? static_cast<int>(i) / perRow : 0;
        const int column = open ? static_cast<int>(i) % perRow : static_cast<int>(i);
        surnameButtons_[i]->setFrame(gfx::Rect(column * kSurnameWidth, row * kHeight, kSurnameWidth, kHeight));
    }
    const size_t count = surnameButtons_.size();
    // Rounds up: 10 surnames at 7 a row give (10 + 6) / 7 = 2 rows. Without surnames the bar still
    // keeps one row of height.
    const int rows = open && count > 0 ? static_cast<int>((count + perRow - 1) / perRow) : 1;
    // Open, the content is exactly as wide as the strip, so nothing is left to scroll sideways.
    // Closed, 10 surnames need 320 and scroll within the 238.
    strip_->setContentSize(open ? gfx::Size(stripWidth, rows * kHeight)
                                : gfx::Size(std::max(stripWidth, count * kSurnameWidth), kHeight));
    gfx::Rect frame = this->frame();
    frame.size.height = rows * kHeight;
    setFrame(frame);
    strip_->setFrame(gfx::Rect(strip_->frame().x(), 0, stripWidth, rows * kHeight));
}

// Can be called directly as well as by a tap; the delegate is told only by the tap's handler.
void KNFriendsSectionView::extendByBtnIsOpenOrNot(bool open) {
    expButton_->open = open;
    layoutSurnames(open);
    // An offset left from scrolling sideways would hide the first columns once the strip is in
    // rows.
    strip_->setContentOffset({0, 0});
    // The animation holds the arrow itself and not the view, so it does not depend on the view's
    // lifetime.
    const auto arrow = arrow_;
    ui::View::animate(kArrowDuration, [arrow, open] {
        arrow->setTransform(open ? gfx::AffineTransform::makeRotation(std::numbers::pi)
                                 : gfx::AffineTransform::identity());
    });
}
