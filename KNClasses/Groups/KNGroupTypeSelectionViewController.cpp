/*
 * Offers two pickers that report in different ways. The first creates its buttons in loadView and
 * numbers them in viewDidLoad; a tap translates that number into a code and stores it, without
 * closing the screen. The second feeds a plain table from a list of dictionaries and reports the
 * selected row number through a block, so its data must be handed over before the table asks for
 * rows.
 */
#include "KNClasses/Groups/KNGroupTypeSelectionViewController.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

// Position carries the meaning: entry i titles buttons_[i], which later gets tag i + 1. Reordering
// the titles therefore calls for the same change in groupTypeForTag.
constexpr std::string_view kTypeTitles[] = {"兴趣群", "班级群", "社团群", "交友群", "其他"};

} // namespace

// Button order and codes differ, so the tag can't be stored directly: the fourth button has tag 4
// but yields 2. The default serves the first button as well as unassigned tags such as 0.
int32_t KNGroupTypeSelectionViewController::groupTypeForTag(int tag) {
    switch (tag) {
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 2;
    case 5:
        return 5;
    default:
        return 1;
    }
}

void KNGroupTypeSelectionViewController::loadView() {
    KNNavigationViewController::loadView();
    view()->setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.94)));
    const double width = view()->bounds().width();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // Centred horizontally: a width of 320 puts x at 20. Rows are 54 apart and 43 high,
        // leaving 11 between them, so the third button starts at 64 + 108 = 172.
        auto button = ui::Button::create(gfx::Rect((width - 280) / 2, 64 + 54 * static_cast<double>(i), 280, 43));
        button->setTitle(std::string(kTypeTitles[i]));
        button->setTitleColor(gfx::Color::whiteColor());
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button"));
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_hl"),
                                   ui::ControlStateHighlighted);
        // The downcast holds because this handler is attached to ui::Button objects alone.
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          [this](ui::Control& sender) { createGroupWithButtonType(static_cast<ui::Button&>(sender)); });
        view()->addSubview(button);
        buttons_[i] = button;
    }
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNGroupTypeSelectionViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    setTitle(std::string(kTitle));
    if (const auto& bar = navBar()) {
        bar->setRightButtonEnable(true);
        bar->rightButton()->setBackgroundImage(
            UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
        bar->rightButton()->setTitle("取消");
        bar->rightButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                      [this](ui::Control&) { cancelButtonClicked(); });
    }
    // loadView must have filled buttons_ by now, as the entries are dereferenced without a null
    // check.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setTag(static_cast<int>(i) + 1);
    }
}

// A later tap overwrites an earlier one. Since groupType_ starts at 1, a screen left without a tap
// reads as the first kind.
void KNGroupTypeSelectionViewController::createGroupWithButtonType(const ui::Button& button) {
    groupType_ = groupTypeForTag(button.tag());
}

void KNGroupTypeSelectionViewController::cancelButtonClicked() {
    // Does nothing outside a navigation stack, and leaves the stored type untouched.
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// --- Departments

void KNGroupChoseDepartmentViewController::initWithSchoolName(std::string schoolName,
                                                              std::vector<base::Value> departments,
                                                              FinishBlock finishBlock) {
    schoolName_ = std::move(schoolName);
    departmentInfoArray_ = std::move(departments);
    finishBlock_ = std::move(finishBlock);
}

void KNGroupChoseDepartmentViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    if (navBar()) {
        navBar()->setRightButtonEnable(true);
    }
    const gfx::Size screen = gfx::Screen::size();
    tableView_ = ui::TableView::create(gfx::Rect(0, 44, screen.width, screen.height - 64), ui::TableViewStyle::Plain);
    // One object answers as both data source and delegate; it must already be owned by a
    // shared_ptr for shared_from_this to work.
    const auto self = std::static_pointer_cast<KNGroupChoseDepartmentViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

int KNGroupChoseDepartmentViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(departmentInfoArray_.size());
}

std::optional<std::string> KNGroupChoseDepartmentViewController::titleForHeaderInSection(ui::TableView&, int) {
    return schoolName_;
}

ui::TableViewCellPtr KNGroupChoseDepartmentViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(std::string(kReuseIdentifier));
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Value1, std::string(kReuseIdentifier));
    }
    const auto row = static_cast<size_t>(indexPath.row);
    // A reused cell still shows its previous row, so the text is set on both paths. The cast to
    // size_t turns a negative row into a huge one, which lets a single comparison reject both
    // ends.
    cell->textLabel()->setText(row < departmentInfoArray_.size()
                                   ? NSDictionaryKNAdditions::stringForKey(departmentInfoArray_[row], "depname", "")
                                   : std::string());
    return cell;
}

void KNGroupChoseDepartmentViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (finishBlock_) {
        // Hands over an index into the list given to initWithSchoolName, so the opener must keep
        // its own list in the same order. Selecting again calls the block again.
        finishBlock_(indexPath.row);
    }
}
