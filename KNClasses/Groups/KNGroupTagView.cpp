/*
 * Lays group tags out in a grid and lets the user mark some of them. A tap travels from the cell's
 * block to the grid, then through a weakly held delegate to the chooser, which adds or removes a
 * check mark and updates its list of marked cells. View tags tie the pieces together: a cell
 * carries its index plus one, and its mark carries that number plus kMarkTagOffset. The grid
 * settles its measures before placing cells, and the chooser needs its tags before loadView hands
 * them to the grid.
 */
#include "KNClasses/Groups/KNGroupTagView.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

// --- Cell

KNGroupTagViewCell::KNGroupTagViewCell(const gfx::Rect& frame) : ui::Label(frame) {
    style();
}

void KNGroupTagViewCell::style() {
    setFont(gfx::Font::systemFont(12));
    setTextAlignment(gfx::TextAlignment::Center);
    setTextColor(gfx::Color::whiteColor());
    setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("colorGroupTitle").value_or(gfx::Color(0.29, 0.56, 0.85, 1)));
    layer()->setCornerRadius(4);
    setClipsToBounds(true);
}

std::shared_ptr<KNGroupTagViewCell> KNGroupTagViewCell::initWithItem(const KNGroupTagItem& item, TapBlock tapBlock) {
    auto cell = std::make_shared<KNGroupTagViewCell>();
    cell->tagItem_ = item;
    cell->tapBlock_ = std::move(tapBlock);
    cell->setText(item.tagName);
    cell->setGroupTagViewCellType(kCloudType);
    cell->setUserInteractionEnabled(true);
    // Bound weakly because the cell holds the recognizer; a strong capture would make the cell own
    // itself.
    cell->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(cell.get(), [](KNGroupTagViewCell& tapped, ui::TapGestureRecognizer&) { tapped.tapAction(); })));
    return cell;
}

std::shared_ptr<KNGroupTagViewCell> KNGroupTagViewCell::copyView() const {
    auto copy = std::make_shared<KNGroupTagViewCell>(frame());
    copy->setText(text());
    copy->setTag(tag());
    // Written straight to the field, since the setter would resize the copy and lose the frame
    // just taken over.
    copy->type_ = type_;
    return copy;
}

// Keeps the origin and swaps the size: a cloud cell at (20, 60) turned into a chosen one becomes
// (20, 60, 44, 30). Other type values are stored but leave the frame alone.
void KNGroupTagViewCell::setGroupTagViewCellType(int32_t type) {
    type_ = type;
    const gfx::Rect current = frame();
    if (type == kCloudType) {
        setFrame(gfx::Rect(current.x(), current.y(), 44, 44));
    } else if (type == kChosenType) {
        setFrame(gfx::Rect(current.x(), current.y(), 44, 30));
    }
}

void KNGroupTagViewCell::tapAction() {
    if (tapBlock_) {
        tapBlock_(*this);
    }
}

// --- Cloud

std::shared_ptr<KNGroupTagView> KNGroupTagView::initWithGroupTagInfo(std::vector<KNGroupTagItem> tags,
                                                                     int32_t countOneLine, double verticalSpace,
                                                                     double horizontalSpace, int32_t tagCellType,
                                                                     double viewWidth) {
    auto view = std::make_shared<KNGroupTagView>();
    view->groupTagInfoArray_ = std::move(tags);
    view->countOneLine_ = countOneLine;
    view->verticalSpace_ = verticalSpace;
    view->horizontalSpace_ = horizontalSpace;
    view->tagCellType_ = tagCellType;
    view->viewWidth_ = viewWidth;
    // Comes after the assignments, because the layout reads these fields and replaces those left
    // open with computed values.
    view->generateGroupTagView();
    return view;
}

// Settles cell size, line count, width and gaps in that order, each step using the one before. A
// positive horizontal gap wins over the given count and width: three 44-wide tags with a gap of 10
// give one line, (44 + 10) * 3 + 10 = 172 wide. Zero or less means the gap is derived from the
// width instead.
void KNGroupTagView::validateParams() {
    cellWidth_ = tagCellType_ == 0 || tagCellType_ == 1 ? 44 : 0;
    cellHeight_ = tagCellType_ == 0 ? 44 : tagCellType_ == 1 ? 30 : 0;
    if (horizontalSpace_ > 0) {
        countOneLine_ = static_cast<int32_t>(groupTagInfoArray_.size());
        viewWidth_ = (cellWidth_ + horizontalSpace_) * countOneLine_ + horizontalSpace_;
    } else {
        if (viewWidth_ < 0) {
            viewWidth_ = gfx::Screen::size().width;
        }
        // A line holds at least one tag.
        countOneLine_ = std::max(countOneLine_, 1);
        // n cells have n + 1 gaps around them. At width 320 with four tags a line, (320 - 176) / 5
        // = 28.8.
        horizontalSpace_ = (viewWidth_ - cellWidth_ * countOneLine_) / (countOneLine_ + 1);
    }
    // Has to follow the horizontal gap, which it borrows. A vertical gap of zero is kept as given.
    if (verticalSpace_ < 0) {
        verticalSpace_ = horizontalSpace_;
    }
}

void KNGroupTagView::generateGroupTagView() {
    validateParams();
    cells_.clear();
    // A fixed gap with an empty list leaves countOneLine_ at 0, so the divisor is held at one or
    // more.
    const int32_t perLine = std::max(countOneLine_, 1);
    double lastY = 0;
    for (size_t i = 0; i < groupTagInfoArray_.size(); ++i) {
        auto cell = KNGroupTagViewCell::initWithItem(
            groupTagInfoArray_[i], base::bindWeak(this, [](KNGroupTagView& view, KNGroupTagViewCell& tapped) {
                view.groupCellTapAction(tapped);
            }));
        // Starts at one because zero is what untagged views carry in UIKit; groupCellTapAction
        // subtracts it again.
        cell->setTag(static_cast<int>(i) + 1);
        const auto column = static_cast<double>(static_cast<int32_t>(i) % perLine);
        const auto line = static_cast<double>(static_cast<int32_t>(i) / perLine);
        lastY = cellHeight_ * line + verticalSpace_ * (line + 1);
        cell->setFrame(gfx::Rect(cellWidth_ * column + horizontalSpace_ * (column + 1), lastY, cell->frame().width(),
                                 cell->frame().height()));
        addSubview(cell);
        cells_.push_back(cell);
    }
    // Adds the last line's cells and the gap below them: 101.6 + 44 + 28.8 = 174.4 for eight tags.
    // An empty grid still gets one cell height plus one gap.
    const double height = cells_.empty() ? cellHeight_ + verticalSpace_ : lastY + cellHeight_ + verticalSpace_;
    setFrame(gfx::Rect(frame().x(), frame().y(), viewWidth_, height));
}

void KNGroupTagView::groupCellTapAction(KNGroupTagViewCell& cell) {
    // The delegate may own this grid, as the chooser does, so it is held weakly; once it is gone,
    // taps are dropped.
    if (const auto delegate = delegate_.lock()) {
        delegate->groupTagViewDidSelectCell(cell, cell.tag() - 1);
    }
}

// --- Chooser

void KNGroupTagSelectionViewController::initWithGroupTagInfo(std::vector<KNGroupTagItem> tags,
                                                             FinishBlock finishBlock) {
    groupTagInfoArray_ = std::move(tags);
    finishBlock_ = std::move(finishBlock);
    chosen_.clear();
}

void KNGroupTagSelectionViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const gfx::Size screen = gfx::Screen::size();
    view()->setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.94)));
    if (const auto& bar = navBar()) {
        bar->setBackButtonEnable(false);
        auto cancel = ui::Button::create(gfx::Rect(5, 0, 48, 44));
        cancel->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
        cancel->setTitle("取消");
        cancel->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { cancelButtonClicked(); });
        bar->addSubview(cancel);
        bar->setRightButtonEnable(true);
        bar->rightButton()->setBackgroundImage(
            UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
        bar->rightButton()->setTitle("确认");
        bar->rightButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                      [this](ui::Control&) { confirmButtonClicked(); });
    }
    groupTagScrollView_ = ui::ScrollView::create(gfx::Rect(0, 44, screen.width, screen.height - 64));
    view()->addSubview(groupTagScrollView_);
    tagView_ = KNGroupTagView::initWithGroupTagInfo(groupTagInfoArray_, 4, KNGroupTagViewCell::kCloudType);
    // The controller must already be owned by a shared_ptr here, or shared_from_this has nothing
    // to share.
    tagView_->setDelegate(std::static_pointer_cast<KNGroupTagSelectionViewController>(shared_from_this()));
    // The grid was given no width and took the screen's, which is also the scroll view's, so the
    // content scrolls vertically.
    groupTagScrollView_->setContentSize(tagView_->frame().size);
    groupTagScrollView_->addSubview(tagView_);
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNGroupTagSelectionViewController::groupTagViewDidSelectCell(KNGroupTagViewCell& cell, int) {
    toggleMarkGroupTagViewCell(cell);
}

// The mark's presence in the grid is the on/off state: the cell with tag 1 is marked while a view
// with tag 1001 exists. chosen_ has to change along with it in both branches.
void KNGroupTagSelectionViewController::toggleMarkGroupTagViewCell(KNGroupTagViewCell& cell) {
    const int markTag = cell.tag() + kMarkTagOffset;
    if (const auto mark = tagView_->viewWithTag(markTag)) {
        mark->removeFromSuperview();
        std::erase_if(chosen_, [&cell](const auto& chosen) { return chosen.get() == &cell; });
        return;
    }
    const gfx::Rect frame = cell.frame();
    // The circle runs from 15 inside the cell's corner to 5 beyond it. It is therefore a child of
    // the grid, since the cell clips whatever passes its edge.
    auto mark = ui::Button::create(gfx::Rect(frame.maxX() - 5 - 10, frame.maxY() - 5 - 10, 20, 20));
    mark->setBackgroundColor(gfx::Color::whiteColor());
    mark->layer()->setCornerRadius(10);
    mark->setAlpha(0.7);
    mark->setTag(markTag);
    mark->setTitle("✓");
    mark->setTitleColor(gfx::Color::darkGrayColor());
    // The mark covers part of the cell and takes the taps there, so it must toggle too. It finds
    // its cell by number, 1001 leading back to 1.
    mark->addTarget(this, ui::ControlEventTouchUpInside, [this, markTag](ui::Control&) {
        for (const auto& tagged : tagView_->cells()) {
            if (tagged->tag() == markTag - kMarkTagOffset) {
                toggleMarkGroupTagViewCell(*tagged);
                return;
            }
        }
    });
    tagView_->addSubview(mark);
    // The caller passes a plain reference; the grid's list supplies the shared_ptr that chosen_
    // needs.
    for (const auto& tagged : tagView_->cells()) {
        if (tagged.get() == &cell) {
            chosen_.push_back(tagged);
        }
    }
}

// Passes copies so the originals stay in the grid, unresized. Each copy keeps its grid origin,
// which the receiver has to replace for its own layout. With nothing marked, the block still runs
// and gets an empty list.
void KNGroupTagSelectionViewController::confirmButtonClicked() {
    std::vector<std::shared_ptr<KNGroupTagViewCell>> copies;
    for (const auto& cell : chosen_) {
        auto copy = cell->copyView();
        copy->setGroupTagViewCellType(KNGroupTagViewCell::kChosenType);
        copies.push_back(std::move(copy));
    }
    if (finishBlock_) {
        finishBlock_(std::move(copies));
    }
    dismissModalViewControllerAnimated(true);
}

// Leaves without calling finishBlock_, so the opener hears nothing of a cancelled choice.
void KNGroupTagSelectionViewController::cancelButtonClicked() {
    dismissModalViewControllerAnimated(true);
}
