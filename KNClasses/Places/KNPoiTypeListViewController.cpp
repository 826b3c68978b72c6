/*
 * Shows a fixed set of place categories as a one-section table and reports the tapped one to a
 * weakly held delegate. The constructor fills two parallel arrays, names and codes, and the table
 * methods read both by row, so they have to stay the same length and in the same order. A tap
 * tells the delegate first and then closes the screen, while the bar's left button closes it
 * without telling anyone.
 */
#include "KNClasses/Places/KNPoiTypeListViewController.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/TableViewCell.h"

// A category's code is its position among the names: the five names get codes 0 to 4, so the
// fourth row reports 3. Reordering or inserting names changes the codes that the delegate
// receives.
KNPoiTypeListViewController::KNPoiTypeListViewController()
    : poiTypeNameArray_{"私人地点(家/床/宿舍等)", "移动交通工具上(公交/地铁等)", "非真实存在的地点",
                        "真实固定的公共场所", "其他"} {
    for (size_t code = 0; code < poiTypeNameArray_.size(); ++code) {
        poiTypeArray_.push_back(static_cast<int32_t>(code));
    }
}

void KNPoiTypeListViewController::loadView() {
    KNPublishBaseViewController::loadView();
    // The base class makes the table, so its loadView has to run first; without a table the bar is
    // left unset too.
    if (!tableView()) {
        return;
    }
    const gfx::Size screen = gfx::Screen::size();
    tableView()->setFrame({0, 44, screen.width, screen.height - 20 - 44});
    tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    accessoryBar()->setTitle(std::string(kTitle));
    accessoryBar()->setRightButtonEnable(false);
}

void KNPoiTypeListViewController::kelvorViewDidUnload() {
    poiTypeArray_.clear();
    poiTypeNameArray_.clear();
    delegate_.reset();
    KNPublishBaseViewController::kelvorViewDidUnload();
}

int KNPoiTypeListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNPoiTypeListViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(poiTypeNameArray_.size());
}

ui::TableViewCellPtr KNPoiTypeListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    const std::string identifier(kCellId);
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    cell->textLabel()->setText(poiTypeNameArray_.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

std::optional<double> KNPoiTypeListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kTypeRowHeight;
}

// A delegate that has already gone is skipped, and the list still closes.
void KNPoiTypeListViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= poiTypeNameArray_.size()) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->didSelectedType(poiTypeArray_.at(row), poiTypeNameArray_.at(row));
    }
    dismissModalViewControllerAnimated(true);
}

void KNPoiTypeListViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    dismissModalViewControllerAnimated(true);
}
