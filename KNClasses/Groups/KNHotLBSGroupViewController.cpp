/*
 * Asks the server once for recommended groups and shows them in a table whose rows lead to the
 * group pages. loadView builds the table, makes the model, registers the screen as its delegate
 * and starts the request under a loading HUD. The model copies the groups of the reply into its
 * result array; the screen then reloads the table, shows the empty text if there are none, and
 * takes the HUD down. The row count and the cells both come from that array.
 */
#include "KNClasses/Groups/KNHotLBSGroupViewController.h"

#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/GroupsRoutes.h"

#include "KCCommon/KCError.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Json.h"
#include "platform/gfx/Screen.h"

#include <any>

void KNHotLBSGroupModel::getHotLBSGroupList(int32_t type, const std::optional<std::string>&,
                                            const std::optional<std::string>&) {
    // The server recommends by the member; the position is not part of the call.
    auto params = query();
    params.set("type", base::Value(int64_t{type}));
    sendQuery(params, kMethod);
    didStartLoad();
}

// Each group is stored as a base::Value of its own, the exact type resultAt casts back to. The
// rows go in before the base class ends the load, since modelDidFinishLoad looks at the array to
// choose between the list and the empty text.
void KNHotLBSGroupModel::didFinishLoad(const base::Value& reply) {
    for (const base::Value& group : reply["group_list"].asArray()) {
        resultAry().emplace_back(group);
    }
    KNModel::didFinishLoad(reply);
}

// The reference points into the result array, or at a shared empty value, so use it before the
// array changes. With 3 groups, row 2 is the last and row 3 gives the empty value; a negative
// index cast to size_t becomes a huge number and ends there too.
const base::Value& KNHotLBSGroupModel::resultAt(size_t row) const {
    static const base::Value none;
    if (row >= resultAry().size()) {
        return none;
    }
    // The pointer form of any_cast gives null for another type, where the value form would throw.
    const auto* value = std::any_cast<base::Value>(&resultAry()[row]);
    return value ? *value : none;
}

void KNHotLBSGroupViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNHotLBSGroupViewController>(std::string(kClassName)));
    // The nearby list's empty state opens it by name.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// A coordinate that is missing or is no text leaves its optional empty.
void KNHotLBSGroupViewController::initWithParams(const base::Value& params) {
    if (const auto latitude = params["latitude"].asString()) {
        latitude_ = std::string(*latitude);
    }
    if (const auto longitude = params["longitude"].asString()) {
        longitude_ = std::string(*longitude);
    }
}

void KNHotLBSGroupViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
    const double width = gfx::Screen::size().width;
    tableView_ =
        ui::TableView::create(gfx::Rect(0, 44, width, view()->bounds().height() - 44), ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // shared_from_this needs a screen that a shared_ptr already owns, so this can't run from the
    // constructor.
    const auto self = std::static_pointer_cast<KNHotLBSGroupViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    hotGroupModel_ = std::make_shared<KNHotLBSGroupModel>();
    // Delegate and HUD are in place before the request starts, so even an answer that came at once
    // would find a screen to tell and a HUD to hide.
    hotGroupModel_->addDelegate(self);
    loadingHUD_ = ui::HUD::showHUDAddedTo(view(), true);
    loadingHUD_->setLabelText(std::string(kLoadingText));
    hotGroupModel_->getHotLBSGroupList(2, latitude_, longitude_);
}

void KNHotLBSGroupViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    view()->setBackgroundColor(manager.colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
}

// Both outcomes of the load end here; dropping the pointer makes a further call do nothing.
void KNHotLBSGroupViewController::hideLoading() {
    if (loadingHUD_) {
        loadingHUD_->hide(true);
        loadingHUD_.reset();
    }
}

void KNHotLBSGroupViewController::showEmptyTip() {
    if (const auto& overlay = overlayView()) {
        overlay->setEmptyText(std::string(kEmptyText));
    }
    setOverlayStatus(3);
}

void KNHotLBSGroupViewController::modelDidFinishLoad(KNModel&) {
    if (hotGroupModel_->resultAry().empty()) {
        showEmptyTip();
    } else {
        setOverlayStatus(1);
    }
    tableView_->reloadData();
    hideLoading();
}

void KNHotLBSGroupViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    hideLoading();
    showSimpleHUD(error.titleForError());
}

// The table gets its data source before loadView makes the model, so a count asked for in between
// is 0.
int KNHotLBSGroupViewController::numberOfRowsInSection(ui::TableView&, int) {
    return hotGroupModel_ ? static_cast<int>(hotGroupModel_->resultAry().size()) : 0;
}

ui::TableViewCellPtr KNHotLBSGroupViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KNLBSGroupItemCell::kReuseIdentifier)));
    // Null when no cell waits for reuse, and also when the one handed back is of another class.
    // The selection background is made only with a new cell.
    if (!cell) {
        cell = std::make_shared<KNLBSGroupItemCell>(ui::TableViewCellStyle::Default,
                                                    std::string(KNLBSGroupItemCell::kReuseIdentifier));
        auto selected = ui::ImageView::create();
        selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
        cell->setSelectedBackgroundView(selected);
    }
    cell->setData(hotGroupModel_->resultAt(static_cast<size_t>(indexPath.row)));
    cell->hideDistance();
    return cell;
}

std::optional<double> KNHotLBSGroupViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return KNLBSGroupItemCell::kRowHeight;
}

void KNHotLBSGroupViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    goToGroupProfile(static_cast<size_t>(indexPath.row));
}

// Callable from outside with any row, so the range is checked here as well. An entry whose
// group_id can't be read goes on with id 0.
void KNHotLBSGroupViewController::goToGroupProfile(size_t row) {
    if (!hotGroupModel_ || row >= hotGroupModel_->resultAry().size()) {
        return;
    }
    const base::Value log(base::Dictionary{{"source", base::Value(kSource)}, {"action", base::Value("click")}});
    GroupsRoutes::kGroupPage.pushOn(
        navigationController(),
        {KNRouteValue::readId(hotGroupModel_->resultAt(row), "group_id").value_or(0), base::Json::write(log)});
}
