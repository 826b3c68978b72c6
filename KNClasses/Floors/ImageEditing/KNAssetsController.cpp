/*
 * Runs a photo-picking grid: it reads a group's photos page by page, lays them out in one section
 * per local day, and sends the picks on to an editor, a camera shot or straight back to the host.
 * selectedAssets_ is the record of what is picked; the marks on the grid views, the toolbar badge
 * and the class-wide counter in KNAssetsGridView are brought into line with it. Loading goes
 * configForFirstLoading, loadingNextPageAssets, endOfPage, and may happen before or after
 * loadView. The edits in filterEffectRecordDictionary_ travel to the editor and come back through
 * takeEditorState. Results leave through the navigation controller when it is a
 * KNAssetsControllerHost.
 */
#include "KNClasses/Floors/ImageEditing/KNAssetsController.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNAssetSelectItem.h"
#include "KNClasses/Floors/ImageEditing/KNAssetsGridCell.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerConstants.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <tuple>

namespace {

// Shared by the dequeue and the creation in cellForRowAtIndexPath; with two different names a
// finished cell would not be found again for reuse.
constexpr const char* kCellIdentifier = "Cell";

// The local calendar day of a moment: photos of one evening stay together wherever the clock's zone is.
std::tuple<int, int, int> localDay(double secondsSince1970) {
    // Rounds down rather than toward zero, so a moment before 1970 keeps its own second: -0.5
    // becomes -1, not 0.
    const std::time_t time = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm local{};
    localtime_r(&time, &local);
    // The raw fields do for comparing: the year counts from 1900 and the month from 0, but all
    // keys share those offsets, so the tuples still sort by date.
    return {local.tm_year, local.tm_mon, local.tm_mday};
}

} // namespace

KNAssetsController::KNAssetsController() = default;

KNAssetsController::~KNAssetsController() = default;

void KNAssetsController::setSelectedAssets(std::vector<device::PhotoAsset> assets) {
    // The list is replaced first and the loaded views are then measured against it. Views already
    // in the right state are left alone. The badge and the counter are not touched here, so
    // takeEditorState sets both after this call.
    selectedAssets_ = std::move(assets);
    for (const auto& view : gridViewArray_) {
        const bool chosen = KNAssetSelectItem::contains(selectedAssets_, view->asset());
        if (view->selected() != chosen) {
            view->setSelected(chosen, false);
        }
    }
}

// --- The group and its pages

void KNAssetsController::setAssetsGroup(std::optional<device::PhotoGroup> group) {
    // The ordinary page length; the album list uses the longer form below to read a whole group at
    // once.
    setAssetsGroupWithPageLength(std::move(group), kPageLength);
}

void KNAssetsController::setAssetsGroupWithPageLength(std::optional<device::PhotoGroup> group, unsigned pageLength) {
    // Every hand-over starts over: the picker hands the group again after each change of the library.
    assetGroupPersistentID_ = group ? group->persistentId : std::string();
    // The id above is copied before this move, because afterwards the strings inside the argument
    // can no longer be relied on.
    assetsGroup_ = std::move(group);
    if (tableView_) {
        tableView_->setContentOffset(gfx::Point(0, 0), false);
    }
    // With no group the counts fall to zero and the table is reloaded empty, so the no-photos hint
    // can take its place.
    if (!assetsGroup_) {
        configForFirstLoading();
        reloadData();
        configToShowNonPhotosRemindView();
        return;
    }
    configForFirstLoading();
    loadAssets(pageLength);
}

// Puts the paging state back to the start. The page index counts down to -1: if kPageLength were
// 100, 250 photos would give ceil(2.5) - 1 = 2, so three passes, at 2, 1 and 0. An empty group
// also starts at 0 and gets one pass, which ends in endOfPage like the others.
void KNAssetsController::configForFirstLoading() {
    gridViewArray_.clear();
    sessionsArray_.clear();
    assetCount_ = assetsGroup_ ? device::PhotoLibrary::numberOfAssets(*assetsGroup_) : 0;
    const auto pagesOfAll = static_cast<int32_t>(std::ceil(float(assetCount_) / float(kPageLength)));
    currentLoadingPageIndex_ = std::max(pagesOfAll - 1, 0);
    countOfAssetsLoaded_ = 0;
    isCureentPageLoading_ = false;
}

// The page length is changed for one pass and then put back, so pages loaded later by scrolling
// have the ordinary size. This works because loadingNextPageAssets reads pageLength_ during the
// call.
void KNAssetsController::loadAssets(unsigned pageLength) {
    pageLength_ = pageLength;
    loadingNextPageAssets();
    pageLength_ = kPageLength;
}

void KNAssetsController::loadingNextPageAssets() {
    // Scrolling calls this again and again. A negative index means the passes are used up, and the
    // loading flag stops a second pass from starting inside a running one.
    if (currentLoadingPageIndex_ < 0 || isCureentPageLoading_ || !assetsGroup_) {
        return;
    }
    if (assetCount_ > 0 && isViewLoaded()) {
        ui::HUD::showHUDAddedTo(view(), true);
    }
    isCureentPageLoading_ = assetCount_ > 0;
    // The counter belongs to the class, not to this grid. endOfPage sets it to the size of
    // selectedAssets_ once the new views are marked, so the limit check sees the true number
    // again.
    KNAssetsGridView::resetNumberOfSelections();
    const size_t loaded = countOfAssetsLoaded_;
    // The window moves from the end of the group to its start. With 250 photos and pages of 100
    // the passes read 100 from 150, 100 from 50 and 50 from 0. The inner min matters because
    // countOfAssetsLoaded_ grows by whole pages and can pass assetCount_; the unsigned subtraction
    // would otherwise wrap to a huge length.
    const size_t length = std::min<size_t>(pageLength_, assetCount_ - std::min(assetCount_, loaded));
    const size_t location = assetCount_ > loaded + pageLength_ ? assetCount_ - loaded - pageLength_ : 0;
    std::vector<std::shared_ptr<KNAssetsGridView>> page;
    // The grid owns its views, so they get a weak way back; a strong one would keep both alive for
    // good.
    std::weak_ptr<KNAssetsGridViewDelegate> delegate =
        std::dynamic_pointer_cast<KNAssetsGridViewDelegate>(shared_from_this());
    const unsigned used = pageLength_;
    // The callback holds page and used by reference, so the whole run, including the closing null,
    // has to happen before this call returns.
    device::PhotoLibrary::enumerateAssets(*assetsGroup_, location, length, true,
                                          [&](const device::PhotoAsset* asset, size_t) {
                                              if (asset) {
                                                  page.push_back(KNAssetsGridView::initWithAsset(*asset, delegate));
                                                  return;
                                              }
                                              // A null asset marks the end of the run. The
                                              // collected views become the current page and
                                              // endOfPage finishes the pass, which is also what
                                              // clears the loading flag.
                                              currentLoadingGridViewArray_ = std::move(page);
                                              endOfPage(used);
                                          });
}

void KNAssetsController::endOfPage(unsigned pageLength) {
    // Photos chosen before (on an earlier page, in another group) show chosen when they come.
    for (const auto& view : currentLoadingGridViewArray_) {
        if (KNAssetSelectItem::contains(selectedAssets_, view->asset())) {
            view->setSelected(true, false);
        }
    }
    // Later passes read further toward the start of the group, so adding them at the back keeps
    // the order unbroken across pages.
    gridViewArray_.insert(gridViewArray_.end(), currentLoadingGridViewArray_.begin(),
                          currentLoadingGridViewArray_.end());
    currentLoadingGridViewArray_.clear();
    // The sections are rebuilt before the reload because the table's data source answers from
    // sessionsArray_; the other way round it would show the sections of the page before.
    refreshSessionsArray();
    reloadData();
    configToShowNonPhotosRemindView();
    if (isViewLoaded()) {
        // The page was read in the same turn: nothing to fade.
        ui::HUD::hideAllHUDsForView(*view(), false);
    }
    if (toolBar_) {
        toolBar_->setRightBageNumber(static_cast<unsigned>(selectedAssets_.size()), false);
    }
    // Set after the marking loop, so whatever setSelected did to the shared counter, it ends at
    // the number of picks, including those with no view on the loaded pages.
    KNAssetsGridView::resetNumberOfSelections(static_cast<unsigned>(selectedAssets_.size()));
    // Grows by the length asked for, not by the number read. After a whole group of 250 is read in
    // one pass with ordinary pages of 100, the index still stands at 1; the passes left find a
    // length of 0 and add nothing.
    countOfAssetsLoaded_ += pageLength;
    isCureentPageLoading_ = false;
    currentLoadingPageIndex_ -= 1;
}

void KNAssetsController::refreshSessionsArray() {
    // One section per local day, the latest day first; inside a day the photos stay newest first.
    std::map<std::tuple<int, int, int>, std::vector<std::shared_ptr<KNAssetsGridView>>, std::greater<>> days;
    // Regroups all loaded views, not just the new page, so a day cut in two by a page border
    // becomes one section again.
    for (const auto& view : gridViewArray_) {
        days[localDay(view->assetDate())].push_back(view);
    }
    sessionsArray_.clear();
    for (auto& [day, views] : days) {
        // Moving the lists out is fine here, as the map is local and ends with this method.
        sessionsArray_.push_back(std::move(views));
    }
}

std::string KNAssetsController::stringForDate(double secondsSince1970) {
    // The order follows tm_wday, which counts from Sunday as 0.
    static constexpr const char* kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    const std::time_t time = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    // The fields need their offsets added back: tm_year 124, tm_mon 4, tm_mday 6 and tm_wday 1
    // give "2024年05月06日 周一".
    std::snprintf(text, sizeof text, "%04d年%02d月%02d日 %s", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  kWeekdays[local.tm_wday % 7]);
    return text;
}

// Does nothing before loadView has made the table, so a group may be handed over early; loadView
// calls this again at its end. The title is set here too, since it depends on the same group: the
// head picker has a fixed title, the others show the group's name or nothing.
void KNAssetsController::reloadData() {
    if (!tableView_) {
        return;
    }
    tableView_->reloadData();
    if (titleBar_.titleLabel) {
        titleBar_.titleLabel->setText(pickerType_ == kPickerTypeHead ? std::string(kHeadTitle)
                                      : assetsGroup_                 ? assetsGroup_->name
                                                                     : std::string());
    }
}

// --- Hints

void KNAssetsController::setAssetsLibraryError(int error) {
    // The error is kept even when the view is not loaded yet; viewDidAppear then applies it. Zero
    // means the library can be read.
    assetsLibraryError_ = error;
    configToShowLocationRemindView();
}

// Switches the screen between its normal state and the blocked one in both directions, so it is
// also the way back once the error is zero. Refused or restricted access gets one hint, other
// errors the read-error hint.
void KNAssetsController::configToShowLocationRemindView() {
    if (!isViewLoaded()) {
        return;
    }
    const bool blocked = assetsLibraryError_ != 0;
    if (blocked) {
        locationRemindView_->setRemindType(assetsLibraryError_ == device::PhotoLibrary::kAccessDeniedError ||
                                                   assetsLibraryError_ == device::PhotoLibrary::kAccessRestrictedError
                                               ? KNImagePickerRemindView::kAccessRefused
                                               : KNImagePickerRemindView::kReadError);
        ui::HUD::hideAllHUDsForView(*view(), false);
    }
    toolBar_->setUserInteractionEnabled(!blocked);
    // The no-photos hint keeps the grid hidden once the refusal is over.
    tableView_->setHidden(blocked || (nonPhotosRemindView_ && nonPhotosRemindView_->superview()));
    locationRemindView_->setHidden(!blocked);
    if (blocked) {
        // loadView adds this hint before the table, so it has to be raised to be seen above what
        // was added later.
        view()->bringSubviewToFront(locationRemindView_);
    }
    moreButton_->setEnabled(!blocked);
}

void KNAssetsController::configToShowNonPhotosRemindView() {
    // A library error goes first: while it stands, its own hint is shown and this one leaves the
    // screen alone.
    if (!isViewLoaded() || assetsLibraryError_ != 0) {
        return;
    }
    toolBar_->setUserInteractionEnabled(true);
    // Both conditions are needed. A group that has photos but no views yet is still waiting for
    // its page and must not be called empty.
    if (gridViewArray_.empty() && assetCount_ == 0) {
        tableView_->setHidden(true);
        if (!nonPhotosRemindView_) {
            // Made the first time it is needed and then reused. Whether it has a superview tells
            // configToShowLocationRemindView if the grid must stay hidden.
            nonPhotosRemindView_ = KNImagePickerRemindView::create(tableView_->frame());
            nonPhotosRemindView_->setRemindType(KNImagePickerRemindView::kNoPhoto);
        }
        view()->addSubview(nonPhotosRemindView_);
        ui::HUD::hideAllHUDsForView(*view(), false);
        return;
    }
    tableView_->setHidden(false);
    if (nonPhotosRemindView_) {
        nonPhotosRemindView_->removeFromSuperview();
    }
}

// --- Screen

class KNAssetsController::Listener final : public KNImagePickerToolBarDelegate,
                                           public KNImageEditViewControllerDelegate {
public:
    // Passes toolbar and editor events on to the grid. The grid owns this object, so the link back
    // is weak; events that come after the grid is gone are dropped.
    explicit Listener(std::weak_ptr<KNAssetsController> grid) : grid_(std::move(grid)) {}
    void knImageToolBarClickLeftButton(KNImagePickerToolBar& bar) override {
        if (const auto grid = grid_.lock()) {
            grid->knImageToolBarClickLeftButton(bar);
        }
    }
    void knImageToolBarClickRightButton(KNImagePickerToolBar& bar) override {
        if (const auto grid = grid_.lock()) {
            grid->knImageToolBarClickRightButton(bar);
        }
    }
    void knImageEditViewControllerDidFinishPickingMediaWithInfo(KNImageEditViewController& editor,
                                                                const base::Value& info) override {
        if (const auto grid = grid_.lock()) {
            grid->knImageEditViewControllerDidFinishPickingMediaWithInfo(editor, info);
        }
    }
    void knImageEditViewControllerDidCancel(KNImageEditViewController& editor) override {
        if (const auto grid = grid_.lock()) {
            grid->knImageEditViewControllerDidCancel(editor);
        }
    }

private:
    std::weak_ptr<KNAssetsController> grid_;
};

// One object serves both the toolbar and the editor. They are given weak pointers, so it must be
// held in listener_; otherwise it would be gone as soon as it was handed over.
std::shared_ptr<KNAssetsController::Listener> KNAssetsController::listener() {
    if (!listener_) {
        listener_ = std::make_shared<Listener>(std::dynamic_pointer_cast<KNAssetsController>(shared_from_this()));
    }
    return listener_;
}

void KNAssetsController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    const gfx::Rect bounds = view()->bounds();
    const double barHeight = KNImagePickerTitleBar::kHeight;
    // The grid fills what the title bar and the toolbar leave free. Its lower edge,
    // gridFrame.maxY(), is also the top of the toolbar, so the two meet without a gap.
    const gfx::Rect gridFrame(0, barHeight, bounds.width(),
                              bounds.height() - barHeight - KNImagePickerToolBar::kHeight);
    locationRemindView_ = KNImagePickerRemindView::create(gridFrame);
    locationRemindView_->setRemindType(KNImagePickerRemindView::kAccessRefused);
    locationRemindView_->setHidden(true);
    view()->addSubview(locationRemindView_);

    tableView_ = ui::TableView::create(gridFrame);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(gfx::Color::blackColor());
    tableView_->setAllowsSelection(false);
    auto self = std::dynamic_pointer_cast<KNAssetsController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);

    toolBar_ =
        KNImagePickerToolBar::create(gfx::Rect(0, gridFrame.maxY(), bounds.width(), KNImagePickerToolBar::kHeight));
    toolBar_->setLeftButtonTitle("", "确定");
    toolBar_->setLeftButtonImagePath("imagepicker_camera", "imagepicker_botbutton_confirm");
    toolBar_->setDelegate(std::weak_ptr<KNImagePickerToolBarDelegate>(listener()));
    // Hidden when a tap already finishes the pick, unless the caller asked for the button.
    // setShouldShowLeftButton applies the same rule once the toolbar exists, so the two must be
    // changed together.
    toolBar_->leftButton()->setHidden(needimmediateReturn_ && !shouldShowLeftButton_);
    view()->addSubview(toolBar_);

    // The bar's and button's callbacks are kept by views this screen owns, so they capture it
    // weakly; a strong pointer would close a circle and the screen would never be freed.
    std::weak_ptr<KNAssetsController> weak = self;
    titleBar_ = KNImagePickerTitleBar::make(bounds.width(), std::string(), [weak] {
        if (const auto screen = weak.lock()) {
            screen->clickCancelItem();
        }
    });
    moreButton_ = ui::Button::create(
        gfx::Rect(titleBar_.bar->frame().width() - 45, (KNImagePickerTitleBar::kHeight - 26) / 2, 35, 26));
    moreButton_->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("main_btn_more"),
                                    ui::ControlStateNormal);
    moreButton_->addTarget(nullptr, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto screen = weak.lock()) {
            screen->pickAlbumFromLibrary();
        }
    });
    titleBar_.bar->addSubview(moreButton_);
    // The album's name is where a person looks for the other albums: a tap there opens the list too.
    titleBar_.titleLabel->setUserInteractionEnabled(true);
    titleBar_.titleLabel->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        // Disabling the button does not stop taps on the label, so the button's state is checked
        // here; while the library is blocked the title then opens nothing either.
        if (const auto screen = weak.lock(); screen && screen->moreButton_ && screen->moreButton_->isEnabled()) {
            screen->pickAlbumFromLibrary();
        }
    }));
    view()->addSubview(titleBar_.bar);

    // Picks can be set before the view exists, so the badge and the counter catch up here.
    toolBar_->setRightBageNumber(static_cast<unsigned>(selectedAssets_.size()), false);
    KNAssetsGridView::resetNumberOfSelections(static_cast<unsigned>(selectedAssets_.size()));
    // True on a reload after kelvorViewDidUnload, which empties the sections but keeps the group.
    // If a group was handed over and read before the view existed, the sections are already filled
    // and nothing is read twice.
    if (assetsGroup_ && sessionsArray_.empty()) {
        configForFirstLoading();
        loadAssets(kPageLength);
    }
    reloadData();
    configToShowNonPhotosRemindView();
}

void KNAssetsController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    if (const auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
}

void KNAssetsController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    // Repeated here because an error reported before the view was loaded could not be shown then.
    configToShowLocationRemindView();
    if (needShowCameraWhenApear_) {
        // Once: the camera's still comes at once here, so coming back from the editor must not shoot again.
        needShowCameraWhenApear_ = false;
        // Put off to the main queue so that this callback ends first; takePhoto may push the
        // editor or hand the result to the host, which both change what is on screen.
        base::postWeak(base::mainQueue(), this, [](KNAssetsController& grid) {
            if (!grid.takePhoto()) {
                // No shot: the caller's camera entry ends as a cancel.
                grid.clickCancelItem();
            }
        });
    }
}

// Has an effect in pickers that return at once; in the others the button stays visible whatever
// the value. Before loadView the value is just stored.
void KNAssetsController::setShouldShowLeftButton(bool value) {
    shouldShowLeftButton_ = value;
    if (toolBar_) {
        toolBar_->leftButton()->setHidden(needimmediateReturn_ && !shouldShowLeftButton_);
    }
}

// Lets go of the views and loaded pages but keeps the group, the picks and the edit records, so
// loadView can build the same screen again. Emptying sessionsArray_ is what makes it read the
// group afresh.
void KNAssetsController::kelvorViewDidUnload() {
    KNBaseViewController::kelvorViewDidUnload();
    locationRemindView_.reset();
    nonPhotosRemindView_.reset();
    tableView_.reset();
    toolBar_.reset();
    titleBar_ = {};
    moreButton_.reset();
    gridViewArray_.clear();
    sessionsArray_.clear();
}

// --- Table

double KNAssetsController::itemGap() const {
    // The left margin of the item rectangle also serves as the space between rows, so both follow
    // one constant.
    return KNImagePickerConstants::itemRect().x();
}

int KNAssetsController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(sessionsArray_.size());
}

int KNAssetsController::numberOfRowsInSection(ui::TableView&, int section) {
    if (section < 0 || static_cast<size_t>(section) >= sessionsArray_.size()) {
        return 0;
    }
    // Rounds up so that a part-filled row counts: with four to a row, nine photos give (9 + 3) / 4
    // = 3 rows.
    return static_cast<int>((sessionsArray_[static_cast<size_t>(section)].size() + kItemsPerRow - 1) / kItemsPerRow);
}

std::vector<std::shared_ptr<KNAssetsGridView>>
KNAssetsController::gridViewArrayForRow(const ui::IndexPath& indexPath) const {
    if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= sessionsArray_.size() || indexPath.row < 0) {
        return {};
    }
    const auto& section = sessionsArray_[static_cast<size_t>(indexPath.section)];
    const size_t start = static_cast<size_t>(indexPath.row) * kItemsPerRow;
    if (start >= section.size()) {
        return {};
    }
    // The end is cut to the section's size, as the last row may be short: with four to a row and
    // nine photos, row 2 starts at 8 and ends at min(9, 12) = 9, so it holds one view.
    return {section.begin() + static_cast<std::ptrdiff_t>(start),
            section.begin() + static_cast<std::ptrdiff_t>(std::min(section.size(), start + kItemsPerRow))};
}

ui::TableViewCellPtr KNAssetsController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
    if (auto cell =
            std::dynamic_pointer_cast<KNAssetsGridCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
        // The views are made once per photo at loading and held in sessionsArray_, so a reused
        // cell just takes over another row's views and their marks stay with them.
        cell->setGridViewArray(gridViewArrayForRow(indexPath));
        return cell;
    }
    return KNAssetsGridCell::initWithGridViewArray(gridViewArrayForRow(indexPath), kCellIdentifier);
}

std::optional<double> KNAssetsController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    // The last row of a section has no gap under it, so the next day's header follows directly.
    const bool last = indexPath.row + 1 >= numberOfRowsInSection(tableView, indexPath.section);
    return KNAssetsGridView::kItemSide + (last ? 0 : itemGap());
}

std::optional<double> KNAssetsController::heightForHeaderInSection(ui::TableView&, int) {
    return kHeaderHeight;
}

ui::ViewPtr KNAssetsController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    if (section < 0 || static_cast<size_t>(section) >= sessionsArray_.size() ||
        sessionsArray_[static_cast<size_t>(section)].empty()) {
        return nullptr;
    }
    const double width = tableView.bounds().width();
    auto header = ui::View::create(gfx::Rect(0, 0, width, kHeaderHeight));
    header->setClipsToBounds(true);
    header->setBackgroundColor(gfx::Color(0.12, 0.12, 0.12, 1));
    auto label = ui::Label::create(gfx::Rect(0, (kHeaderHeight - 19) / 2, width, 19));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color(0.6, 0.6, 0.6, 1));
    label->setFont(gfx::Font::systemFont(10));
    label->setBackgroundColor(gfx::Color::clearColor());
    // Any photo of the section would do, since they share a local day; the guard above makes sure
    // there is a first one.
    label->setText(stringForDate(sessionsArray_[static_cast<size_t>(section)].front()->assetDate()));
    header->addSubview(label);
    return header;
}

void KNAssetsController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    judgeToLoadingNextPage(scrollView);
}

void KNAssetsController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    judgeToLoadingNextPage(scrollView);
}

// Compares the offset with the point where less than kNextPageDistance is left below the visible
// part. With content of 2000, a view of 500 and a distance of 100, loading starts past 1400.
// Content shorter than the view gives a negative limit, so a scroll event at offset 0 loads the
// next page too.
void KNAssetsController::judgeToLoadingNextPage(ui::ScrollView& scrollView) {
    if (scrollView.contentOffset().y >
        scrollView.contentSize().height - scrollView.bounds().height() - kNextPageDistance) {
        loadingNextPageAssets();
    }
}

// --- Selection

bool KNAssetsController::knAssetsGridViewCanSelect(KNAssetsGridView&) {
    // The limit holds for the photos picker alone; in the other types a new pick replaces the old
    // one, so there is no number to exceed.
    if (pickerType_ != kPickerTypePhotos || KNAssetsGridView::numberOfSelections() < kMaxNumberOfAssetsPick) {
        return true;
    }
    showPickedMaxAlertView();
    return false;
}

void KNAssetsController::knAssetsGridViewWillChangeSelectionState(KNAssetsGridView& view) {
    if (pickerType_ != kPickerTypePhotos && !view.selected()) {
        // One photo at a time: the earlier one goes.
        const auto earlier = selectedAssets_;
        // Emptied before the earlier views are unmarked. Should setSelected report back to this
        // object, it finds nothing to remove, and knAssetsGridViewDidChangeSelectionState sees an
        // empty list and does not hand the old photo to the host. The copy above is what the views
        // are compared with.
        selectedAssets_.clear();
        for (const auto& shown : gridViewArray_) {
            if (shown.get() != &view && shown->selected() &&
                std::find(earlier.begin(), earlier.end(), shown->asset()) != earlier.end()) {
                shown->setSelected(false, true);
            }
        }
        selectedAssets_.clear();
    }
    const auto at = std::find(selectedAssets_.begin(), selectedAssets_.end(), view.asset());
    // Called before the view changes, so selected() is still the old state: a selected view is
    // about to be dropped from the list, an unselected one about to join it.
    if (view.selected()) {
        if (at != selectedAssets_.end()) {
            selectedAssets_.erase(at);
        }
    } else if (at == selectedAssets_.end()) {
        // Added at the end, so the list keeps the order of picking; the editor relies on this to
        // open on the newest.
        selectedAssets_.push_back(view.asset());
    }
}

void KNAssetsController::knAssetsGridViewDidChangeSelectionState(KNAssetsGridView&, bool) {
    // A picker that reads one photo (the scanner's) takes the tapped photo at once.
    if (needimmediateReturn_ && !selectedAssets_.empty()) {
        if (const auto host = std::dynamic_pointer_cast<KNAssetsControllerHost>(navigationController())) {
            host->assetsControllerFinishPickedAssets(buildReturnMediaInfo());
            return;
        }
    }
    std::weak_ptr<KNAssetsController> weak = std::dynamic_pointer_cast<KNAssetsController>(shared_from_this());
    // The size is read when the block runs, not now, so several quick changes all end with the
    // latest number on the badge.
    base::mainQueue().async([weak] {
        const auto self = weak.lock();
        if (self && self->toolBar_) {
            self->toolBar_->setRightBageNumber(static_cast<unsigned>(self->selectedAssets_.size()));
        }
    });
}

void KNAssetsController::showPickedMaxAlertView() {
    // Taps beyond the limit can come quickly; one alert on screen is enough.
    if (alertView_ && alertView_->isShown()) {
        return;
    }
    char title[64];
    std::snprintf(title, sizeof title, "最多只能选择%u张照片", kMaxNumberOfAssetsPick);
    alertView_ = KVAlertView::alertViewWith(std::string(title), std::nullopt, std::weak_ptr<KVAlertViewDelegate>(),
                                            "确定", std::nullopt);
    alertView_->show();
}

// --- Ways out

std::vector<base::Value> KNAssetsController::pickedAssets() const {
    std::vector<base::Value> assets;
    for (const auto& asset : selectedAssets_) {
        // A photo that yields a null value is left out, so the result can be shorter than the
        // selection and callers must be ready for an empty one.
        if (auto picked = ALAssetImage::assetOfLibraryPhoto(asset); !picked.isNull()) {
            assets.push_back(std::move(picked));
        }
    }
    return assets;
}

// Collects the result and also tidies up: records of photos no longer picked are dropped and their
// images deleted from disk. Call it when the pick is being finished, not just to look at the
// state.
base::Value KNAssetsController::buildReturnMediaInfo() {
    base::Array assets;
    base::Array paths;
    base::Dictionary kept;
    for (auto& picked : pickedAssets()) {
        const std::string key = KNImageEditViewController::keyForFilterEffectRecordWithAsset(picked);
        const base::Value& record = filterEffectRecordDictionary_.find(key);
        if (KNFilterEffectRecord::isRecord(record)) {
            const auto edited = KNFilterEffectRecord::fromValue(record);
            // The watermarked image wins over the plain filtered one, and a record with neither
            // adds no path. The paths therefore do not line up with the assets by index: three
            // photos with one edited give three assets and one path.
            const std::string& path = edited.filterAddedWaterMarkImageFilePath.empty()
                                          ? edited.filterImageFilePath
                                          : edited.filterAddedWaterMarkImageFilePath;
            if (!path.empty()) {
                paths.push_back(base::Value(path));
            }
            kept.set(key, record);
        }
        // Moved last, because the key above is worked out from it.
        assets.push_back(std::move(picked));
    }
    // The edits of photos no longer chosen go with their files.
    for (const auto& [key, record] : filterEffectRecordDictionary_) {
        if (!kept.contains(key) && KNFilterEffectRecord::isRecord(record)) {
            KNFilterEffectRecord::fromValue(record).deleteImageFromDisk();
        }
    }
    // Replaced after the loop has gone through the old records; swapped earlier, the dropped ones
    // could not be found to delete their files.
    filterEffectRecordDictionary_ = kept;
    return base::Value(base::Dictionary{
        {std::string(kKNImagePickerControllerALAssets), base::Value(std::move(assets))},
        {std::string(kKNImagePickerControllerUIImageUrls), base::Value(std::move(paths))},
        {std::string(kKNImagePickerControllerFilterEffectDic), base::Value(filterEffectRecordDictionary_)},
    });
}

// Nothing picked does nothing. A picker that returns at once, or a photos picker with two or more
// picks, goes straight to the host; a single photo, or the head and one-photo types, goes to the
// editor.
void KNAssetsController::knImageToolBarClickRightButton(KNImagePickerToolBar&) {
    if (selectedAssets_.empty()) {
        return;
    }
    // Several photos for a post go at once; the editor opens on one.
    if (needimmediateReturn_ || (pickerType_ == kPickerTypePhotos && selectedAssets_.size() != 1)) {
        if (const auto host = std::dynamic_pointer_cast<KNAssetsControllerHost>(navigationController())) {
            host->assetsControllerFinishPickedAssets(buildReturnMediaInfo());
        }
        return;
    }
    pushEditImageViewController();
}

void KNAssetsController::knImageToolBarClickLeftButton(KNImagePickerToolBar&) {
    if (KNAssetsGridView::numberOfSelections() >= kMaxNumberOfAssetsPick) {
        showPickedMaxAlertView();
        return;
    }
    takePhoto();
}

// Returns true once a shot was taken and either given back or, after saving, passed to
// chooseForEditing. No camera, no shot or a failed save give false, which viewDidAppear turns into
// a cancel.
bool KNAssetsController::takePhoto() {
    using device::ImagePicker;
    using device::ImagePickerSource;
    // Without a camera there is nothing to take: the grid already shows the library.
    if (!ImagePicker::isSourceTypeAvailable(ImagePickerSource::Camera)) {
        return false;
    }
    // Set before the camera opens; the exits for a missing shot and a failed save set it back.
    KNImageEditViewController::setNotifyWindowHidden(true);
    const auto shot = ImagePicker::pick(ImagePickerSource::Camera);
    if (!shot) {
        KNImageEditViewController::setNotifyWindowHidden(false);
        return false;
    }
    // Here the shot's data goes straight to the host and is not saved to the library.
    if (needimmediateReturn_) {
        if (const auto host = std::dynamic_pointer_cast<KNAssetsControllerHost>(navigationController())) {
            host->assetsControllerFinishPickedAssets(base::Value(base::Dictionary{
                {std::string(kKNImagePickerControllerUIImageFromCamera), base::Value(*shot)},
                {"UIImagePickerControllerMediaType", base::Value("public.image")},
            }));
        }
        return true;
    }
    // The shot is kept in the library as taken, with its metadata, and edited as the photo the library made.
    const base::Dictionary metadata = ALAssetImage::metadata(ALAssetImage::assetWithData(*shot));
    const auto saved = device::PhotoLibrary::saveImageData(*shot, base::Value(metadata));
    if (!saved) {
        KNImageEditViewController::setNotifyWindowHidden(false);
        showSimpleHUD(saved.error().code() == device::PhotoLibrary::kDiskFullError ? "磁盘已满，请稍候重试。"
                                                                                   : "保存照片失败，请稍候重试。");
        return false;
    }
    // The grid knows the photo as its group lists it.
    chooseForEditing(device::PhotoLibrary::assetForURL(device::PhotoLibrary::url(*saved)).value_or(*saved));
    return true;
}

// Adds the shot to the picks, or makes it the sole pick in the single-photo types, and opens the
// editor. Grid views are not marked here; that happens when endOfPage reads the photo or
// takeEditorState brings the picks back.
void KNAssetsController::chooseForEditing(const device::PhotoAsset& asset) {
    if (pickerType_ == kPickerTypeHead || pickerType_ == kPickerTypeOnePhoto) {
        selectedAssets_.clear();
    }
    if (std::find(selectedAssets_.begin(), selectedAssets_.end(), asset) == selectedAssets_.end()) {
        selectedAssets_.push_back(asset);
    }
    KNAssetsGridView::resetNumberOfSelections(static_cast<unsigned>(selectedAssets_.size()));
    if (toolBar_) {
        toolBar_->setRightBageNumber(static_cast<unsigned>(selectedAssets_.size()), false);
    }
    pushEditImageViewController();
}

void KNAssetsController::pushEditImageViewController() {
    const auto navigation = navigationController();
    // A set editor_ means one is already open, so a second quick tap cannot push another.
    // closeEditor and the cancel handler empty it again.
    if (!navigation || selectedAssets_.empty() || editor_) {
        return;
    }
    if (pickerType_ == kPickerTypeHead || pickerType_ == kPickerTypeOnePhoto) {
        // The single-photo types may arrive with more than one pick in the list; the newest is
        // kept.
        selectedAssets_ = {selectedAssets_.back()};
    }
    auto assets = pickedAssets();
    if (assets.empty()) {
        return;
    }
    editor_ = KNBaseViewController::make<KNImageEditViewController>();
    editor_->setHideTagButton(pickerType_ == kPickerTypeHead || hideTagButton_);
    // Taken before the list is moved away below. The empty case has already returned, so this is 0
    // or more: three photos open on index 2.
    const auto last = int64_t(assets.size()) - 1;
    editor_->setAssetsArray(assets);
    editor_->setSelectedAssetsArray(std::move(assets));
    editor_->setFilterEffectRecordDictionary(filterEffectRecordDictionary_);
    editor_->setDelegate(std::weak_ptr<KNImageEditViewControllerDelegate>(listener()));
    editor_->setPickerType(pickerType_);
    // The newest choice shows first.
    editor_->setInitialPageIndex(last);
    navigation->pushViewController(editor_, true);
}

// Brings the picks and edits made in the editor back to the grid. Photos are matched by library
// address; those dropped in the editor leave the list, the rest keep their order, and none are
// added.
void KNAssetsController::takeEditorState(const KNImageEditViewController& editor) {
    std::vector<std::string> kept;
    for (const auto& asset : editor.selectedAssetsArray()) {
        kept.push_back(std::string(asset.find("url").asString().value_or("")));
    }
    std::vector<device::PhotoAsset> still;
    for (const auto& asset : selectedAssets_) {
        if (std::find(kept.begin(), kept.end(), device::PhotoLibrary::url(asset)) != kept.end()) {
            still.push_back(asset);
        }
    }
    setSelectedAssets(std::move(still));
    filterEffectRecordDictionary_ = editor.filterEffectRecordDictionary();
    if (toolBar_) {
        toolBar_->setRightBageNumber(static_cast<unsigned>(selectedAssets_.size()), false);
    }
    // Set after setSelectedAssets has changed the views' marks, so the counter ends at the real
    // number of picks.
    KNAssetsGridView::resetNumberOfSelections(static_cast<unsigned>(selectedAssets_.size()));
}

void KNAssetsController::closeEditor() {
    // Emptying editor_ first lets another editor be opened later, while the local pointer keeps
    // this one alive until the pop is done. It is popped just when it is on top, so another screen
    // is never removed by mistake.
    const auto editor = std::move(editor_);
    const auto navigation = navigationController();
    if (editor && navigation && navigation->topViewController() == editor) {
        navigation->popViewControllerAnimated(false);
    }
}

void KNAssetsController::knImageEditViewControllerDidFinishPickingMediaWithInfo(KNImageEditViewController& editor,
                                                                                const base::Value& info) {
    // First, because buildReturnMediaInfo works from the picks and records this brings back; with
    // the old ones it would return photos dropped in the editor.
    takeEditorState(editor);
    base::Value result = buildReturnMediaInfo();
    for (const char* key : {"KNImagePickerControllerIsUsedChickenWaterMark", "adWatermarkItems",
                            "KNImagePickerControllerChickenShortWords", "imageClipped"}) {
        // Copied over when present, so a missing key stays missing in the result. This is done
        // before closeEditor, which may let go of the last hold on the editor.
        if (info.contains(key)) {
            result.set(key, info.find(key));
        }
    }
    closeEditor();
    if (const auto host = std::dynamic_pointer_cast<KNAssetsControllerHost>(navigationController())) {
        host->assetsControllerFinishPickedAssets(result);
    }
}

// Leaving the editor does not undo it: changed picks and records are kept, so opening it again
// carries on from there.
void KNAssetsController::knImageEditViewControllerDidCancel(KNImageEditViewController& editor) {
    takeEditorState(editor);
    const auto navigation = navigationController();
    const auto leaving = std::move(editor_);
    if (leaving && navigation && navigation->topViewController() == leaving) {
        navigation->popViewControllerAnimated(true);
    }
}

// The records go to the host with the cancel, and no image files are deleted here, so the host can
// still use the edits.
void KNAssetsController::clickCancelItem() {
    if (const auto host = std::dynamic_pointer_cast<KNAssetsControllerHost>(navigationController())) {
        host->assetsControllerFailPick(filterEffectRecordDictionary_);
    }
}

void KNAssetsController::pickAlbumFromLibrary() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // Made once and pushed again on later visits.
    if (!albumPickerController_) {
        albumPickerController_ = KNBaseViewController::make<KNAlbumPickerController>();
        std::weak_ptr<KNAssetsController> weak = std::dynamic_pointer_cast<KNAssetsController>(shared_from_this());
        // The list is owned by this screen, so its callback holds the screen weakly. A choice
        // first removes the list, then loads the group with a page length equal to its size, at
        // least 1, so 250 photos come in a single pass.
        albumPickerController_->setCompletionBlock([weak](const device::PhotoGroup& group) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (const auto stack = self->navigationController()) {
                stack->popViewControllerAnimated(true);
            }
            // A chosen group loads whole.
            self->setAssetsGroupWithPageLength(
                group, static_cast<unsigned>(std::max<size_t>(device::PhotoLibrary::numberOfAssets(group), 1)));
        });
    }
    navigation->pushViewController(albumPickerController_, true);
}
