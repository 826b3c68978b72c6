/*
 * Builds the table from the data source on each request and turns taps into calls on the
 * navigation delegate. Sections with a sub-menu get one row more than they have items; that row
 * holds a button whose tag carries the section number, so its tap takes a separate path from an
 * ordinary row selection. Skin images are fetched while cells and headers are built, which is why
 * a skin change reloads the table. The login state is read afresh both when a row is drawn and
 * when it is chosen.
 */
#include "KNClasses/Floors/Main/KNCatalogViewController.h"

#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/Button.h"

namespace {

constexpr double kTipsRowLimit = 99;
constexpr double kNearbyRowLimit = 10;

// Falls back to a clear colour when the skin has no image for the key.
gfx::Color pattern(std::string_view key) {
    const gfx::ImagePtr image = KCResManager::sharedInstance()->imageForKey(key);
    return image ? gfx::Color::patternImage(image) : gfx::Color::clearColor();
}

bool isLoggedIn() {
    return KCMainUser::sharedInstance()->checkLoginInfo();
}

} // namespace

KNCatalogViewController::KNCatalogViewController(std::shared_ptr<KNCatalogDataSource> dataSource)
    : catalogDataSource_(std::move(dataSource)) {}

KNCatalogViewController::~KNCatalogViewController() = default;

void KNCatalogViewController::didAttachToOwner() {
    KNBaseViewController::didAttachToOwner();
    // The observer's token is a member of this screen, so the callback holds the screen weakly and
    // does not keep it alive through its own observer.
    const std::weak_ptr<KNCatalogViewController> weak =
        std::dynamic_pointer_cast<KNCatalogViewController>(sharedFromThis());
    cellEnableObserver_ = base::NotificationCenter::defaultCenter().addObserver(kLeftNavCellEnableNotification,
                                                                                [weak](const base::Notification&) {
                                                                                    if (const auto self = weak.lock()) {
                                                                                        self->changeTableViewState();
                                                                                    }
                                                                                });
}

void KNCatalogViewController::changeTableViewState() {
    if (isViewLoaded()) {
        view()->setUserInteractionEnabled(true);
    }
}

void KNCatalogViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(pattern("main_bg"));
    tableView_ = KNCoverTableView::create(view()->bounds(), ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    // Rows past the table's bottom must not cover the main menu's footer, which lies behind the table.
    tableView_->setClipsToBounds(true);
    const auto self = std::dynamic_pointer_cast<KNCatalogViewController>(sharedFromThis());
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setScrollsToTop(false);
    view()->addSubview(tableView_);
}

void KNCatalogViewController::changeSkinAction(KCResManager& manager) {
    KNBaseViewController::changeSkinAction(manager);
    if (isViewLoaded()) {
        view()->setBackgroundColor(pattern("main_bg"));
    }
    // Icons, marks and header backgrounds are looked up while the rows are built, so a reload is
    // what brings in the new skin.
    if (tableView_) {
        tableView_->reloadData();
    }
}

void KNCatalogViewController::kelvorViewDidUnload() {
    // Dropping the pointer makes the null checks elsewhere skip the table until loadView builds a
    // new one.
    tableView_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

void KNCatalogViewController::pushViewControllerWithInitInfo(const KNControllerInitInfo& info) {
    // Under any other kind of navigation controller the call does nothing, and the selected row
    // stays selected.
    const auto navigation = std::dynamic_pointer_cast<KNCatalogNavViewController>(navigationController());
    if (!navigation) {
        return;
    }
    if (tableView_) {
        if (const auto selected = tableView_->indexPathForSelectedRow()) {
            tableView_->deselectRowAtIndexPath(*selected, true);
        }
    }
    if (const auto container = navigation->mainViewController()) {
        container->pushViewControllerWithInitInfo(info);
    }
}

// Compares calendar days, not elapsed time: 23:59 and 00:01 two minutes later are different days.
bool KNCatalogViewController::isSameDay(base::Date a, base::Date b) {
    const auto first = a.components();
    const auto second = b.components();
    return first.year == second.year && first.month == second.month && first.day == second.day;
}

void KNCatalogViewController::navToSubCatalog(int tag) {
    // Undoes the tag set in overflowCell: 1000018 - 1000016 gives section 2. A tag below the base
    // turns into a huge unsigned number, which the range check below rejects.
    const size_t section = static_cast<size_t>(tag - kOverflowTagBase);
    if (const auto delegate = catalogNavDelegate(); delegate && section < catalogDataSource_->numberOfSections()) {
        delegate->navigateWithKNCatalogViewController(*this, catalogDataSource_->catalogSectionInSection(section));
    }
}

std::optional<std::string> KNCatalogViewController::tipText(int row, int64_t count) {
    if (count <= 0) {
        return std::nullopt;
    }
    // The nearby row caps lower than the others: 10 shows as "10" and 11 as "10+", while elsewhere
    // 99 shows as "99" and 100 as "99+".
    if (row == kNearbyRow) {
        // The nearby page already showed today's count.
        if (const auto shown = KNSettingManager::lastNotificationDateForLBS();
            shown && isSameDay(base::Date(*shown), base::Date::now())) {
            return std::nullopt;
        }
        return count > kNearbyRowLimit ? std::string("10+") : std::to_string(count);
    }
    return count > kTipsRowLimit ? std::string("99+") : std::to_string(count);
}

int64_t KNCatalogViewController::storedTipNum(int row) {
    // Counts are stored under section 0. A missing entry or a number that can't be read gives 0,
    // for which tipText returns no badge.
    const auto stored = KNSettingManager::tipNumWithIndexPath(0, row);
    return stored ? stored->find(kTipNumKey).asInt64().value_or(0) : 0;
}

// --- Table

int KNCatalogViewController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(catalogDataSource_->numberOfSections());
}

int KNCatalogViewController::numberOfRowsInSection(ui::TableView&, int section) {
    const auto& catalogSection = catalogDataSource_->catalogSectionInSection(static_cast<size_t>(section));
    // The extra row comes last, so its index equals the number of items: with three items, rows 0
    // to 2 are items and row 3 is the overflow row. cellForRowAtIndexPath relies on this.
    return static_cast<int>(catalogSection->items.size()) + (catalogSection->subCatalogDataSource ? 1 : 0);
}

std::optional<double> KNCatalogViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> KNCatalogViewController::heightForHeaderInSection(ui::TableView&, int) {
    return kHeaderHeight;
}

ui::ViewPtr KNCatalogViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    const double width = tableView.frame().width();
    auto header = ui::View::create({0, 0, width, kHeaderHeight});
    header->setBackgroundColor(pattern("main_section_bg"));
    auto label = ui::Label::create({14, 0, width, kHeaderHeight});
    label->setTextAlignment(gfx::TextAlignment::Left);
    KCResManager::sharedInstance()->setLabel(label.get(), "32MainCatalogSectionName");
    label->setText(catalogDataSource_->titleForHeaderInSection(static_cast<size_t>(section)));
    header->addSubview(label);
    return header;
}

// Built anew each time instead of being dequeued, so its button doesn't end up in a cell reused
// for an item.
ui::TableViewCellPtr KNCatalogViewController::overflowCell(ui::TableView& tableView, int section) {
    auto cell = ui::TableViewCell::create();
    cell->setFrame({0, 0, tableView.frame().width(), kRowHeight});
    const auto skin = KCResManager::sharedInstance();
    auto button = ui::Button::create({0, 0, 290, kRowHeight});
    skin->setButton(button.get(), "mainCatalogLoadMoreButtonFont", false);
    button->setBackgroundImage(skin->imageForKey("main_cell_bg"), ui::ControlStateNormal);
    button->setTitle("查看更多    >>");
    // Section 1 gets tag 1000017. navToSubCatalog reads the section back from it, and
    // didSelectRowAtIndexPath finds the overflow row by it, so all three must use the same base.
    button->setTag(section + kOverflowTagBase);
    const std::weak_ptr<KNCatalogViewController> weak =
        std::dynamic_pointer_cast<KNCatalogViewController>(sharedFromThis());
    button->addTarget(
        this, ui::ControlEventTouchUpInside,
        [weak](ui::Control& control) {
            if (const auto self = weak.lock()) {
                self->navToSubCatalog(control.tag());
            }
        },
        "navToSubCatalog");
    cell->contentView()->addSubview(button);
    return cell;
}

ui::TableViewCellPtr KNCatalogViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    const auto& section = catalogDataSource_->catalogSectionInSection(static_cast<size_t>(indexPath.section));
    if (static_cast<size_t>(indexPath.row) >= section->items.size()) {
        return overflowCell(tableView, indexPath.section);
    }
    std::shared_ptr<KNCatalogCell> cell;
    // A subclass can turn reuse off by overriding isReusableCell; each row then gets a new cell.
    if (isReusableCell()) {
        cell = std::dynamic_pointer_cast<KNCatalogCell>(
            tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)));
    }
    if (!cell) {
        cell = KNCatalogCell::create(std::string(kCellIdentifier));
    }
    const auto& item = section->items[static_cast<size_t>(indexPath.row)];
    cell->lblTitle()->setText(item->name);
    const auto skin = KCResManager::sharedInstance();
    const bool builtIn = section->sectionType == KNCatalogSection::kTypeBuiltIn;
    const auto& icon = cell->imageViewIcon();
    // The icon field means different things here: a skin key for built-in rows, with "_hl" added
    // for the highlighted image, and a URL for app rows, with a skin image as placeholder.
    if (builtIn) {
        icon->setImage(skin->imageForKey(item->icon));
        icon->setHighlightedImage(skin->imageForKey(item->icon + "_hl"));
    } else {
        icon->layer()->setCornerRadius(4.0);
        icon->setClipsToBounds(true);
        UIImageViewWebCache::setImageWithURL(icon, item->icon, skin->imageForKey("app_center_d_icon"));
    }
    // A dequeued cell may still carry the badge of its former row, so it is hidden before this row
    // decides whether to show one.
    cell->hideTip();
    if (!builtIn) {
        const auto& mark = cell->imageViewTip();
        // Only items of the tested kind that have a packageName can get the "app_c_hot" mark, and
        // only while isSetup is false. Other app rows get the start mark whatever isSetup says.
        const bool tested = item->type == KNCatalogItem::kTypeTestedApp && item->packageName;
        if (tested && !item->isSetup) {
            mark->setImage(skin->imageForKey("app_c_hot"));
            // Clears the highlighted start image that a reused cell may have kept.
            mark->setHighlightedImage(nullptr);
        } else {
            mark->setImage(skin->imageForKey("app_c_start"));
            mark->setHighlightedImage(skin->imageForKey("app_c_start_hl"));
        }
        mark->setHidden(false);
    } else if (indexPath.row == kNearbyRow || indexPath.row == kAppGamesRow) {
        if (const auto text = tipText(indexPath.row, storedTipNum(indexPath.row))) {
            cell->showTip(*text, KNCatalogCell::kNewCellTipStep);
        }
    }
    // The same two rows are let through for visitors in didSelectRowAtIndexPath, so a change to
    // this condition must be made there too.
    if (!isLoggedIn() && indexPath.section == 0 && indexPath.row != kPublicPagesRow && indexPath.row != kHotShareRow) {
        // A visitor may only open the public pages and the popular shares.
        icon->setAlpha(0.5);
        cell->lblTitle()->setAlpha(0.5);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    return cell;
}

void KNCatalogViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // The overflow row is recognised by its button's tag and left to the button. This must come
    // before the item lookup, because that row's index lies past the last item and the data source
    // expects the row to exist.
    if (const auto cell = tableView.cellForRowAtIndexPath(indexPath);
        cell && cell->viewWithTag(indexPath.section + kOverflowTagBase)) {
        return;
    }
    const auto delegate = catalogNavDelegate();
    if (!delegate) {
        return;
    }
    const auto& item = catalogDataSource_->catalogItemForIndexPath(indexPath);
    if (isLoggedIn()) {
        delegate->navigateWithKNCatalogViewController(*this, item);
        // Posted after the navigation call, so observers registered during that call receive it as
        // well.
        if (indexPath == ui::IndexPath::forRow(kAppGamesRow, 0)) {
            base::NotificationCenter::defaultCenter().post(
                base::Notification(std::string(kAppGameRefreshNotification)));
        }
        return;
    }
    // For a visitor, a tap on a row outside the first section has no effect, not even the sign-in
    // request.
    if (indexPath.section != 0) {
        return;
    }
    if (indexPath.row == kPublicPagesRow || indexPath.row == kHotShareRow) {
        delegate->navigateWithKNCatalogViewController(*this, item);
    } else {
        base::NotificationCenter::defaultCenter().post(base::Notification(std::string(kNotificationShowActionLogin)));
    }
}
