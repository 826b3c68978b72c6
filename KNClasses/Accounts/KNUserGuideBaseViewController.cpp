/*
 * Runs a guide step built around a grid of marked tiles. The entries become friendItems_, whose
 * order matches the grid's positions; takeMarkedItems reads the marked positions, and
 * updateWithDealedItems removes handled ones from grid and list together. When the list runs
 * empty, or the member skips, steptoNextView leads on. Entries can be set before the view exists,
 * as loadView fills the grid from the stored list.
 */
#include "KNClasses/Accounts/KNUserGuideBaseViewController.h"

#include "KNClasses/Accounts/KNUserGuideCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <any>

KNUserGuideBaseViewController::KNUserGuideBaseViewController(std::vector<base::Value> entries, int32_t type, bool pages)
    : type_(type), pages_(pages) {
    resetEntries(std::move(entries));
}

void KNUserGuideBaseViewController::resetEntries(std::vector<base::Value> entries) {
    friendItems_.clear();
    for (const auto& entry : entries) {
        // Page records are sliced to KNUserGuideItem here, which gives the std::any items the
        // exact type that the cell maker's any_cast asks for.
        friendItems_.push_back(pages_ ? KNUserGuidePageItem::initWithDic(entry) : KNUserGuideItem::initWithDic(entry));
    }
    if (contentView_) {
        fillGrid();
    }
}

void KNUserGuideBaseViewController::fillGrid() {
    contentView_->resetWithCellItems(std::vector<std::any>(friendItems_.begin(), friendItems_.end()), type_);
}

void KNUserGuideBaseViewController::loadView() {
    KNNavigationViewController::loadView();
    view()->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
    if (overlayView()) {
        overlayView()->setSupportSkin(false);
    }
    const auto& bar = navBar();
    bar->setBackButtonEnable(false);
    bar->setRightButtonEnable(true);
    const auto& button = bar->rightButton();
    button->setFrame({button->frame().x(), button->frame().y(), 45, 44});
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    button->setTitle(std::string("跳过"));
    KCResManager::sharedInstance()->setButton(button.get(), "3NavigationBarTitleButton", false);
    bar->layoutIfNeeded();

    const gfx::Rect bounds = view()->bounds();
    contentView_ = KNMultiSelectView::create({0, 44, bounds.width(), bounds.height() - 44});
    // shared_from_this needs a controller already held by a shared_ptr, so loadView must not run
    // from the constructor.
    contentView_->setMarkDelegate(std::static_pointer_cast<KNUserGuideBaseViewController>(shared_from_this()));
    // Set before fillGrid, so the maker is in place when the items arrive.
    contentView_->setCellMaker([](const gfx::Rect& frame, const std::any& item) -> KNMultiSelectCellPtr {
        const auto* guide = std::any_cast<KNUserGuideItem>(&item);
        return guide ? KNUserGuideCell::create(frame, *guide) : nullptr;
    });
    fillGrid();
    view()->addSubview(contentView_);
    // A step without entries gets no bar here, so later code tests bottomView_ before using it.
    // The call follows the grid's addSubview to lay the bar above the grid.
    if (!friendItems_.empty()) {
        initBottomView();
    }
}

void KNUserGuideBaseViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    navBar()->rightButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNUserGuideBaseViewController& self, ui::Control&) { self.navRightButtonAction(); }));
}

// friendItems_ stays, so a later loadView can fill a new grid.
void KNUserGuideBaseViewController::kelvorViewDidUnload() {
    contentView_.reset();
    bottomView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNUserGuideBaseViewController::changeMarkedState(bool noneMarked) {
    if (bottomView_) {
        bottomView_->resetForMarkChange(noneMarked);
    }
}

std::vector<KNUserGuideItem> KNUserGuideBaseViewController::takeMarkedItems() {
    dealedItems_ = contentView_ ? contentView_->getSelectedItems() : std::vector<int>();
    std::vector<KNUserGuideItem> marked;
    for (const int index : dealedItems_) {
        // A position outside the list gives no record but remains in dealedItems_, so the result
        // may be the shorter of the two.
        if (index >= 0 && static_cast<size_t>(index) < friendItems_.size()) {
            marked.push_back(friendItems_[size_t(index)]);
        }
    }
    return marked;
}

void KNUserGuideBaseViewController::updateWithDealedItems(const std::vector<int>& dealed) {
    if (contentView_) {
        contentView_->updateForDealedItems(dealed);
    }
    std::vector<int> sorted = dealed;
    // Erasing from the highest position down keeps the lower ones valid. For {1, 3, 1} on A B C D
    // the order becomes 3, 1: D goes, then B, leaving A C. Without the unique step the second 1
    // would take C as well.
    std::sort(sorted.rbegin(), sorted.rend());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const int index : sorted) {
        if (index >= 0 && static_cast<size_t>(index) < friendItems_.size()) {
            friendItems_.erase(friendItems_.begin() + index);
        }
    }
    if (friendItems_.empty()) {
        if (bottomView_) {
            bottomView_->setHidden(true);
        }
        steptoNextView();
    }
}

void KNUserGuideBaseViewController::setBottomView(std::shared_ptr<KNBottomBaseView> bar) {
    bottomView_ = std::move(bar);
    view()->addSubview(bottomView_);
}

void KNUserGuideBaseViewController::pushNext(std::shared_ptr<ui::ViewController> next) {
    // Without a navigation controller the next screen is dropped and this one stays.
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(std::move(next), true);
    }
}
