/*
 * Shows nearby groups in one table, a section per place, and in the same table the results of a
 * keyword search; currentMode_ decides which model the table methods read. A position comes first:
 * askLocation() leads to preLocateFinished(), which keeps the coordinates as text and asks the
 * list model, and the model's callbacks later post the reload. Further pages come through
 * loadNextPage(), from a tap on the last row or a scroll to the end. The models outlive an
 * unloaded view, so callbacks check the table before touching the screen.
 */
#include "KNClasses/Floors/GroupsShared/KNLBSGroupListViewController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupLogicManagerBasic.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPageRoute.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/LocationManager.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdio>

namespace {

// Turns whole millionths of a degree into a decimal text: 31230416 gives "31.230416". The six
// decimals of "%f" keep each millionth.
std::string groupPaneDegrees(int64_t millionths) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(millionths) / 1000000.0);
    return text;
}

// Only the look and the tag are set here; the caller adds the action.
std::shared_ptr<ui::Button> groupPaneCreateButton(const gfx::Rect& frame, int tag) {
    auto& skin = *KCResManager::sharedInstance();
    auto button = ui::Button::create(frame);
    button->setTag(tag);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_nomore_create_group_bg"));
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_nomore_create_group_bg_hl"),
                               ui::ControlStateHighlighted);
    button->setTitle(std::string(KNLBSGroupListViewController::kCreateTitle));
    button->setTitleColor(gfx::Color::whiteColor());
    button->titleLabel()->setFont(gfx::Font::systemFont(15));
    (void)skin;
    return button;
}

// The empty view's buttons, while the pane lives.
class LBSGroupEmptyTarget final : public KNNLBSEmptyViewTarget {
public:
    // Held weakly because the pane owns this target through emptyTarget_; a strong pointer back
    // would keep both alive for good.
    explicit LBSGroupEmptyTarget(std::weak_ptr<KNLBSGroupListViewController> pane) : pane_(std::move(pane)) {}
    void createNewGroup(ui::Button& sender) override {
        if (const auto pane = pane_.lock()) {
            pane->createNewGroup(sender);
        }
    }
    void recommendedGroup() override {
        if (const auto pane = pane_.lock()) {
            pane->recommendedGroup();
        }
    }

private:
    std::weak_ptr<KNLBSGroupListViewController> pane_;
};

} // namespace

// Must run before the factory is asked for this class by its name.
void KNLBSGroupListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNLBSGroupListViewController>(std::string(kClassName)));
}

KNLBSGroupListViewController::KNLBSGroupListViewController() = default;

KNLBSGroupListViewController::~KNLBSGroupListViewController() {}

// Works only while a shared pointer owns the pane, so it cannot be used in the constructor or
// destructor. That is why delegates are set in loadView() and viewDidLoad().
std::shared_ptr<KNLBSGroupListViewController> KNLBSGroupListViewController::self() {
    return std::static_pointer_cast<KNLBSGroupListViewController>(shared_from_this());
}

// --- Modes and actions

void KNLBSGroupListViewController::searchLBSGroupWithKeyword(const std::string& keyword) {
    // Made on the first search and dropped by reset(). Further searches in between use the same
    // model, so the pane is added as its delegate once.
    if (!searchModel_) {
        searchModel_ = KNLBSGroupSearchModel::create();
        searchModel_->addDelegate(self());
    }
    showLoadingHUd();
    // The last argument is false for a new search; loadNextPage() passes true to go on with the
    // same one. The coordinates may still be unset here.
    searchModel_->searchLBSGroupWithKeyword(keyword, latitude_, longitude_, false);
    currentMode_ = kSearchMode;
    // Pulling to refresh belongs to the nearby list. The header leaves the table, but its pointer
    // stays so that reset() can put it back.
    if (refreshView_) {
        refreshView_->removeFromSuperview();
    }
    // Kept because loadNextPage() has to repeat the keyword for the following page.
    keyWord_ = keyword;
}

// Leaves the search and shows the nearby list again, without asking the server: the list model
// still holds its places. Outside search mode it does nothing.
void KNLBSGroupListViewController::reset() {
    if (currentMode_ != kSearchMode) {
        return;
    }
    // The mode must change before the reload, since the table methods choose their model by it.
    currentMode_ = kNearbyMode;
    if (refreshView_ && tableView_) {
        tableView_->addSubview(refreshView_);
    }
    if (tableView_) {
        tableView_->reloadData();
    }
    searchModel_.reset();
}

// Only passed on: the pane's delegate opens the creation, and without a delegate the tap does
// nothing.
void KNLBSGroupListViewController::createNewGroup(ui::Button& sender) {
    if (const auto delegate = delegate_.lock()) {
        delegate->createNewGroup(sender);
    }
}

void KNLBSGroupListViewController::recommendedGroup() {
    // Both coordinates are put into the route, so without a position the user gets a message and
    // no page opens.
    if (!latitude_ || !longitude_) {
        showSimpleHUD(std::string(kNoPositionText));
        return;
    }
    KNNavigation::pushFromIMNavWithPath(
        std::string(kRecommendedRoute),
        base::Value(base::Dictionary{{"latitude", base::Value(*latitude_)}, {"longitude", base::Value(*longitude_)}}));
}

void KNLBSGroupListViewController::showGroupCreationGuide() {
    // Sets the count of showings back to 0, so that showGuide() can show the guide again after
    // earlier showings.
    FeatureIntroManager::sharedInstance().resetFeatureItemShowedNumWithKey(kGuideKey, 0);
    showGuide();
}

void KNLBSGroupListViewController::showGuide() {
    auto& intro = FeatureIntroManager::sharedInstance();
    if (!intro.ifShowFeatureIntroWithKey(kGuideKey)) {
        return;
    }
    // An earlier guide is hidden first; once guide_ is replaced, nothing here could hide it any
    // more.
    if (guide_) {
        guide_->hide();
    }
    guide_ = intro.getFeatureIntroWithKey(kGuideKey);
    if (guide_) {
        guide_->show();
    }
}

void KNLBSGroupListViewController::wrapAction(int section) {
    // The section number was fixed when the header was made, and the list may have become shorter
    // since.
    if (section < 0 || section >= placeCount()) {
        return;
    }
    base::Value place = groupListModel_->placeAt(static_cast<size_t>(section));
    // The fold is a flag in the place's own record, changed on a copy and written back. A place
    // without the flag counts as open, so its first tap folds it. isFolded() reads the flag again
    // on the reload, and replacing the record loses it.
    place.set("hideSection", base::Value(!place["hideSection"].asBool().value_or(false)));
    groupListModel_->replacePlace(static_cast<size_t>(section), std::move(place));
    tableView_->reloadData();
}

void KNLBSGroupListViewController::goToGroupProfile(const base::Value& group) {
    const base::Value log(base::Dictionary{{"source", base::Value("ggp-tab")}, {"action", base::Value("click")}});
    // The source and action travel as a JSON text in the route's logInfo. A group without a
    // readable id is opened with id 0.
    KNGroupPageRoute::kRoute.pushInChat({KNRouteValue::readId(group, "group_id").value_or(0), base::Json::write(log)});
}

// --- Location cache

void KNLBSGroupListViewController::askLocation() {
    // Through the groups' shared wait: the location cache's one delegate would leave other waiters unanswered.
    const std::weak_ptr<KNLBSGroupListViewController> weak = self();
    // The answer may come after the pane has gone, so the callback holds it weakly. It brings
    // either a position or an error.
    KNGroupLocationWait::wait([weak](const KCLocationCache* location, const KCError* error) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        if (location) {
            self->preLocateFinished(*location);
        } else if (error) {
            self->preLocateFailed(*error);
        }
    });
}

// An answer lacking either coordinate is ignored, and an earlier position stays in use.
void KNLBSGroupListViewController::preLocateFinished(const KCLocationCache& location) {
    if (!location.latitude() || !location.longitude()) {
        return;
    }
    // Kept beyond this request: refreshing, further pages, searches and the recommended groups all
    // send these texts.
    latitude_ = groupPaneDegrees(*location.latitude());
    longitude_ = groupPaneDegrees(*location.longitude());
    groupListModel_->loadNearByGroupsFromCacheWithLatitude(latitude_, longitude_);
}

void KNLBSGroupListViewController::preLocateFailed(const KCError& error) {
    showSimpleHUD(error.titleForError());
    // A pull without a known position starts with askLocation(), so a failure here must close the
    // refresh header too.
    finishRefresh();
}

// --- Models

void KNLBSGroupListViewController::modelDidFinishLoad(KNModel& model) {
    // A reload never runs inside the model's own callback.
    const std::weak_ptr<KNLBSGroupListViewController> weak = self();
    // Kept as an address to compare with and never followed, because reset() may drop the search
    // model before the posted block runs.
    const KNModel* reporter = &model;
    base::RunLoop::main().post([weak, reporter] {
        const auto self = weak.lock();
        // By now the pane may have gone or its view may have been unloaded.
        if (!self || !self->tableView_) {
            return;
        }
        self->hideLoadingHud();
        self->finishRefresh();
        self->tableView_->reloadData();
        // Picks the result list of the model that reported. A search model dropped in the meantime
        // no longer matches, and the nearby list is judged instead.
        const bool empty = reporter == self->searchModel_.get() ? self->searchModel_->resultAry().empty()
                                                                : self->groupListModel_->resultAry().empty();
        if (!empty) {
            // In search mode an empty result brings no empty view, since the table has its own row
            // with kNoResultText.
            self->hideEmptyView();
        } else if (self->currentMode_ == kNearbyMode) {
            self->showEmptyView();
        }
    });
}

void KNLBSGroupListViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    const std::weak_ptr<KNLBSGroupListViewController> weak = self();
    // The error is copied into the block, as the reference need not outlast this call.
    base::RunLoop::main().post([weak, error] {
        const auto self = weak.lock();
        if (!self || !self->tableView_) {
            return;
        }
        // An error with code 0 ends the loading without a message.
        if (error.code() != 0) {
            self->showSimpleHUD(error.titleForError());
        }
        // The stored list is put into the model before the reload below, so that the reload shows
        // it.
        if (self->currentMode_ == kNearbyMode) {
            self->getCachedData();
        }
        self->finishRefresh();
        self->tableView_->reloadData();
        self->hideLoadingHud();
    });
}

// Replaces the model's places with the list stored on the device. The local cache value has to
// live until the loop ends, because data refers into it.
void KNLBSGroupListViewController::getCachedData() {
    const base::Value cache = KCDataPersistenceAssistant::getLBSGroupList();
    const auto& data = cache["data"].asArray();
    // Returns before the clear, so an empty store does not wipe places already shown.
    if (data.empty()) {
        return;
    }
    groupListModel_->resultAry().clear();
    for (const base::Value& place : data) {
        groupListModel_->resultAry().emplace_back(place);
    }
}

// --- Views

void KNLBSGroupListViewController::showEmptyView() {
    // At most one empty view exists; hideEmptyView() must reset the pointer or a later empty list
    // would show none.
    if (emptyView_ || !tableView_) {
        return;
    }
    auto empty = KNNLBSEmptyView::create(tableView_->frame());
    // The target is made once and serves each later empty view; emptyTarget_ keeps it alive.
    if (!emptyTarget_) {
        emptyTarget_ = std::make_shared<LBSGroupEmptyTarget>(self());
    }
    empty->setTarget(emptyTarget_);
    emptyView_ = empty;
    view()->addSubview(emptyView_);
}

void KNLBSGroupListViewController::hideEmptyView() {
    if (emptyView_) {
        emptyView_->removeFromSuperview();
        emptyView_.reset();
    }
}

void KNLBSGroupListViewController::showLoadingHUd() {
    // Made on the first use and then only shown and hidden. It needs the pane's view.
    if (!loadingHUD_) {
        loadingHUD_ = ui::HUD::create(*view());
        loadingHUD_->setLabelText(std::string(kLoadingText));
        view()->addSubview(loadingHUD_);
    }
    // The empty view may have been added after the display and would cover it.
    view()->bringSubviewToFront(loadingHUD_);
    loadingHUD_->show(true);
}

void KNLBSGroupListViewController::hideLoadingHud() {
    if (loadingHUD_) {
        loadingHUD_->hide(true);
    }
}

void KNLBSGroupListViewController::finishRefresh() {
    // Does nothing once the view is unloaded, so the model and location callbacks can call it
    // freely.
    if (refreshView_ && tableView_) {
        refreshView_->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView_.get());
    }
}

// --- Screen

void KNLBSGroupListViewController::loadView() {
    KNBaseViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setBackgroundColor(gfx::Color::clearColor());
    // The table leaves 30 points free on the left and 112 points of the screen's height: on a
    // 568-point screen it is 456 high.
    tableView_ = ui::TableView::create(gfx::Rect(30, 0, 290, screen.height - 112));
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    view()->addSubview(tableView_);
    const double h = tableView_->frame().height();
    // As tall as the table and placed right above its first row, so it comes into sight only when
    // the content is pulled down.
    refreshView_ = KVRefreshTableHeaderView::create(gfx::Rect(0, -h, screen.width, h), 30);
    refresh_ = std::make_shared<KVRefreshTableHeaderCallbacks>();
    // Both callbacks hold the pane weakly, as the pane itself owns refresh_ and a strong capture
    // would make a cycle.
    refresh_->onTrigger =
        base::bindWeak(this, [](KNLBSGroupListViewController& pane, KVRefreshTableHeaderView& header) {
            pane.kvRefreshTableHeaderDidTriggerRefresh(header);
        });
    const std::weak_ptr<KNLBSGroupListViewController> weak = self();
    refresh_->isLoading = [weak] {
        const auto pane = weak.lock();
        // The header asks the list model about its state, so a load begun by other means than a
        // pull counts as loading too.
        return pane && pane->groupListModel_ && pane->groupListModel_->isLoadding();
    };
    refreshView_->setDelegate(refresh_);
    // The view may be loaded again during a search; then the header waits for reset() to add it.
    if (currentMode_ == kNearbyMode) {
        tableView_->addSubview(refreshView_);
    }
    showGuide();
}

void KNLBSGroupListViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    // The view can be loaded again after kelvorViewDidUnload(). The model, its places and the
    // observer are then kept, and a second observer would answer each notification twice.
    if (!groupListModel_) {
        groupListModel_ = KNGroupListModel::create();
        groupListModel_->setPageSize(10);
        groupListModel_->addDelegate(self());
        // Gives the table the stored places to show before a position or the server has answered.
        getCachedData();
        const std::weak_ptr<KNLBSGroupListViewController> weak = self();
        guideToken_ = base::NotificationCenter::defaultCenter().addObserver(
            kCreateGuideNotification,
            base::bindWeak(weak, [](KNLBSGroupListViewController& self, const base::Notification&) {
                self.showGroupCreationGuide();
            }));
    }
    if (!device::LocationManager::locationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
    }
}

void KNLBSGroupListViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    // Without location services no position is asked for, and the pane stays as it was left.
    if (!device::LocationManager::locationServicesEnabled()) {
        return;
    }
    askLocation();
    // Taken away until the new answer decides; modelDidFinishLoad() brings it back if the list is
    // still empty.
    hideEmptyView();
    // A list already shown stays as it is while the position is checked (a few seconds once it is older than
    // the location cache keeps it) and changes only if the place did; the loading header is for an empty pane.
    if (currentMode_ == kNearbyMode && groupListModel_->resultAry().empty()) {
        // The same state a pull sets. The negative offset below moves the content down so that the
        // header can be seen.
        refreshView_->setState(2);
        tableView_->setContentOffset(gfx::Point(0, -(65 + 1.5 * tableView_->decelerationRate())));
    }
}

void KNLBSGroupListViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    // Over another tab the guide would point at nothing.
    if (guide_) {
        guide_->hide();
        // Dropped as well as hidden; the next showGuide() asks for a new one.
        guide_.reset();
    }
    hideLoadingHud();
    if (tableView_) {
        tableView_->setScrollsToTop(false);
    }
}

// Drops the views and keeps the models, so a reload posted earlier finds no table and stops.
// loadView() builds the views anew.
void KNLBSGroupListViewController::kelvorViewDidUnload() {
    tableView_.reset();
    refreshView_.reset();
    emptyView_.reset();
    loadingHUD_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

// --- Table

int KNLBSGroupListViewController::placeCount() const {
    // The model is made in viewDidLoad(); a table asking earlier gets 0 sections.
    return groupListModel_ ? static_cast<int>(groupListModel_->resultAry().size()) : 0;
}

// The result refers into the model's record and copies nothing, so it must not be kept across a
// change of the list. A section outside the list gives an empty view.
base::ArrayView KNLBSGroupListViewController::groupsOfPlace(int section) const {
    if (section < 0 || section >= placeCount()) {
        return {};
    }
    return groupListModel_->placeAt(static_cast<size_t>(section))["groups"]["group_list"].asArray();
}

bool KNLBSGroupListViewController::isFolded(int section) const {
    return section >= 0 && section < placeCount() &&
           groupListModel_->placeAt(static_cast<size_t>(section))["hideSection"].asBool().value_or(false);
}

int KNLBSGroupListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return currentMode_ == kSearchMode ? 1 : placeCount();
}

int KNLBSGroupListViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (currentMode_ == kSearchMode) {
        // One row follows the results, for further pages or for the text that nothing was found: 3
        // results give 4 rows, none gives 1.
        return static_cast<int>(searchModel_ ? searchModel_->resultAry().size() : 0) + 1;
    }
    const int rows =
        isFolded(section)
            ? 0
            : static_cast<int>(
                  groupListModel_->placeAt(static_cast<size_t>(section))["groups"]["count"].asInt64().value_or(0));
    // Only the last place carries the extra row. With a count of 5 it has 6 rows, and folded it
    // still has 1, so further pages stay within reach.
    return section == placeCount() - 1 ? rows + 1 : rows;
}

std::optional<double> KNLBSGroupListViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath& indexPath) {
    if (currentMode_ == kSearchMode) {
        const size_t results = searchModel_ ? searchModel_->resultAry().size() : 0;
        return static_cast<size_t>(indexPath.row) < results ? KNLBSGroupItemCell::kRowHeight
                                                            : KNLoadMoreCell::heightLoadMoreCell();
    }
    // Uses the same test as cellForRowAtIndexPath() to tell group rows from the extra one; the two
    // must change together or rows get the wrong height.
    const bool extra =
        isFolded(indexPath.section) || static_cast<size_t>(indexPath.row) >= groupsOfPlace(indexPath.section).size();
    return extra && indexPath.section == placeCount() - 1 ? KNLoadMoreCell::heightLoadMoreCell()
                                                          : KNLBSGroupItemCell::kRowHeight;
}

std::optional<double> KNLBSGroupListViewController::heightForHeaderInSection(ui::TableView&, int) {
    return currentMode_ == kSearchMode ? 0.0 : kHeaderHeight;
}

ui::ViewPtr KNLBSGroupListViewController::viewForHeaderInSection(ui::TableView&, int section) {
    if (currentMode_ == kSearchMode || section >= placeCount()) {
        return nullptr;
    }
    auto& skin = *KCResManager::sharedInstance();
    const base::Value& place = groupListModel_->placeAt(static_cast<size_t>(section));
    auto header = ui::Button::create(gfx::Rect(0, 0, 290, kHeaderHeight));
    header->setTag(section);
    // A plain bar: the skin's section picture is an icon, which stretched over the bar would smear.
    header->setBackgroundColor(gfx::Color::rgb255(226, 229, 231));
    // Each header carries its own section number, and wrapAction() checks it against the list
    // again.
    header->addTarget(this, ui::ControlEventTouchUpInside, [this, section](ui::Control&) { wrapAction(section); });
    auto name = ui::Label::create(gfx::Rect(8, 4, 150, 20));
    name->setBackgroundColor(gfx::Color::clearColor());
    skin.setLabel(name.get(), "38FriendListSectionZhIndex");
    name->setText(std::string(place["poi_name"].asString().value_or("")));
    header->addSubview(name);
    auto count = ui::Button::create();
    // The count and the arrow are buttons for their look only; with their own touches off, a tap
    // on them folds the section like the rest of the bar.
    count->setUserInteractionEnabled(false);
    count->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_titlecount"));
    count->setTitle(std::to_string(place["groups"]["count"].asInt64().value_or(0)));
    skin.setButton(count.get(), "37FriendListSectionCount", false);
    // The count follows the name closely: a name 60 points wide puts it at 73, and a name over 150
    // is treated as 150.
    const double nameWidth = std::min(150.0, name->sizeThatFits(gfx::Size(150, 20)).width);
    // The title gets 8 points of room and the badge at least 20: a title of 7 points gives 20, one
    // of 18 gives 26.
    const double countWidth = std::max(count->titleLabel()->sizeThatFits(gfx::Size(60, 14)).width + 8, 20.0);
    count->setFrame(gfx::Rect(8 + 5 + nameWidth, 7, countWidth, 14));
    header->addSubview(count);
    auto distance = ui::Label::create(gfx::Rect(190, 4, 60, 20));
    distance->setBackgroundColor(gfx::Color::clearColor());
    skin.setLabel(distance.get(), "38FriendListSectionZhIndex");
    distance->setText(KNLBSGroupItemCell::getDistance(place["poi_distance"]));
    header->addSubview(distance);
    auto arrow = ui::Button::create(gfx::Rect(250, 4, 20, 20));
    arrow->setUserInteractionEnabled(false);
    arrow->setTag(kArrowTag);
    arrow->setImage(skin.imageForKey("lbs_group_wrap_btn_bg"));
    arrow->setImageEdgeInsets(gfx::EdgeInsets{5, 5, 5, 5});
    if (isFolded(section)) {
        // Half a turn marks a folded section.
        arrow->setTransform(gfx::AffineTransform::makeRotation(3.14159265358979323846));
    }
    header->addSubview(arrow);
    return header;
}

ui::TableViewCellPtr KNLBSGroupListViewController::getMoreCell(KNModel& model, ui::TableView& table) {
    const bool more = model.hasMore();
    // Rows with and without further pages are reused apart, so the create button added below never
    // turns up in a row that offers more.
    const std::string identifier = more ? "LoadmoreCell" : std::string(KNLoadMoreCell::kNoMoreIdentifier);
    auto cell = std::dynamic_pointer_cast<KNLoadMoreCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, identifier);
        auto selected = ui::ImageView::create();
        selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
        cell->setSelectedBackgroundView(selected);
    }
    if (!more) {
        // A reused row already has its button, found by the tag; adding one each time would stack
        // them.
        if (!cell->contentView()->viewWithTag(kMoreCreateTag)) {
            auto create = groupPaneCreateButton(
                gfx::Rect(10, 5, table.bounds().width() - 50, KNLoadMoreCell::heightLoadMoreCell() - 10),
                kMoreCreateTag);
            create->addTarget(this, ui::ControlEventTouchUpInside,
                              [this](ui::Control& control) { createNewGroup(static_cast<ui::Button&>(control)); });
            cell->contentView()->addSubview(create);
        }
        cell->label()->setText("");
    }
    cell->setActive(false);
    // Remembered so that loadNextPage() can set this row active while the next page loads. A new
    // row starts inactive.
    moreCell_ = cell;
    return cell;
}

ui::TableViewCellPtr KNLBSGroupListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& indexPath) {
    const auto groupRow = [&table](const base::Value& group, bool distance) {
        auto cell = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNLBSGroupItemCell::kReuseIdentifier)));
        if (!cell) {
            cell = std::make_shared<KNLBSGroupItemCell>(ui::TableViewCellStyle::Default,
                                                        std::string(KNLBSGroupItemCell::kReuseIdentifier));
        }
        cell->setData(group);
        // Must follow setData(), which shows the distance again. Nearby rows go without it because
        // the header of their place already gives one.
        if (!distance) {
            cell->hideDistance();
        }
        return cell;
    };
    const auto row = static_cast<size_t>(indexPath.row);
    if (currentMode_ == kSearchMode) {
        const size_t results = searchModel_ ? searchModel_->resultAry().size() : 0;
        if (row < results) {
            return groupRow(searchModel_->resultAt(row), true);
        }
        // Further pages are offered only below real results; an empty search goes on to the text
        // row.
        if (results > 0) {
            return getMoreCell(*searchModel_, table);
        }
        auto cell = table.dequeueReusableCellWithIdentifier("emptycell");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "emptycell");
        }
        // A reused row still has its old label, which would lie under the new one.
        for (const auto& sub : cell->contentView()->subviews()) {
            sub->removeFromSuperview();
        }
        auto label = ui::Label::create(gfx::Rect(0, 10, table.bounds().width(), 30));
        label->setText(std::string(kNoResultText));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 12).value_or(gfx::Font::systemFont(12)));
        label->setTextColor(gfx::Color::rgb255(128, 128, 128));
        label->setBackgroundColor(gfx::Color::clearColor());
        cell->contentView()->addSubview(label);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return cell;
    }
    const auto& groups = groupsOfPlace(indexPath.section);
    // The fold has to be tested too: a folded place keeps its groups, and its single row would
    // otherwise show the first of them.
    if (row >= groups.size() || isFolded(indexPath.section)) {
        return getMoreCell(*groupListModel_, table);
    }
    return groupRow(groups[row], false);
}

void KNLBSGroupListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    const auto row = static_cast<size_t>(indexPath.row);
    if (currentMode_ == kSearchMode) {
        const size_t results = searchModel_ ? searchModel_->resultAry().size() : 0;
        if (row < results) {
            // Tells result rows from the last row by the same tests as cellForRowAtIndexPath(), so
            // a tap opens what the row shows.
            goToGroupProfile(searchModel_->resultAt(row));
        } else if (searchModel_ && searchModel_->hasMore()) {
            loadNextPage();
        }
        return;
    }
    const auto& groups = groupsOfPlace(indexPath.section);
    // The extra row asks for the next page only while there is one; its create button has its own
    // action.
    if (row >= groups.size() || isFolded(indexPath.section)) {
        if (groupListModel_->hasMore()) {
            loadNextPage();
        }
        return;
    }
    goToGroupProfile(groups[row]);
}

// Called for a tap and at the end of a scroll, so it checks itself that there is more. The last
// argument true asks for the following page.
void KNLBSGroupListViewController::loadNextPage() {
    if (currentMode_ == kSearchMode) {
        if (!searchModel_ || !searchModel_->hasMore()) {
            return;
        }
        searchModel_->searchLBSGroupWithKeyword(keyWord_, latitude_, longitude_, true);
    } else {
        if (!groupListModel_->hasMore()) {
            return;
        }
        groupListModel_->loadMoreNearByGroupsWithLatitude(latitude_, longitude_, true);
    }
    // Set after the early returns, so the row shows loading only when a request was made. The
    // reload after the answer passes through getMoreCell(), which sets it inactive.
    if (moreCell_) {
        moreCell_->setActive(true);
    }
}

void KNLBSGroupListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // In search mode the header is out of the table, so it must not follow the scrolling.
    if (currentMode_ == kNearbyMode && refreshView_) {
        refreshView_->kvRefreshScrollViewDidScroll(scrollView);
    }
}

void KNLBSGroupListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    if (currentMode_ == kNearbyMode && refreshView_) {
        refreshView_->kvRefreshScrollViewDidEndDragging(scrollView);
    }
}

void KNLBSGroupListViewController::scrollViewWillBeginDecelerating(ui::ScrollView&) {
    base::NotificationCenter::defaultCenter().post(kWillDecelerateNotification);
}

void KNLBSGroupListViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    // True once the lower edge of the visible part reaches the end of the content: offset 600 with
    // height 456 for a content of 1056. A content shorter than the table meets it at offset 0.
    if (scrollView.contentOffset().y + scrollView.bounds().height() >= scrollView.contentSize().height) {
        loadNextPage();
    }
}

// --- Pull to refresh

void KNLBSGroupListViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    header.setState(2);
    // With a known position the list is asked again from its start, hence false. Otherwise the
    // position comes first, and preLocateFinished() goes on with the load.
    if (latitude_ && longitude_) {
        groupListModel_->loadMoreNearByGroupsWithLatitude(latitude_, longitude_, false);
    } else {
        askLocation();
    }
}
