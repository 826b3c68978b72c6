/*
 * Takes a lent table in as the screen's own, wires it to the screen and lets go of it on nullptr.
 * The table can arrive before or after the view is loaded, so loadView and setTableView both see
 * to it that the lent one wins. Passing the same table again skips the wiring but still lays it
 * out, reloads it and scrolls it to the top.
 */
#include "KNClasses/Floors/Lists/KNSearchResultsViewController.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void KNSearchResultsViewController::loadView() {
    // A table the search display lent before the view loaded stays the one the results show in.
    const auto lent = tableView();
    KNNavigationTableViewController::loadView();
    tableView()->setBackgroundColor(KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor"));
    if (lent) {
        // This calls the base's setter, not the override, so the lent table is put back without a
        // second wiring and reload.
        KNNavigationTableViewController::setTableView(lent);
    }
}

void KNSearchResultsViewController::setTableView(std::shared_ptr<ui::TableView> table) {
    const auto current = tableView();
    if (table != current) {
        if (isViewLoaded() && current && view()->subviews().size() > 1) {
            // Loops over a copy, because removeFromSuperview changes the list of subviews during
            // the loop.
            for (const auto& subview : std::vector<ui::ViewPtr>(view()->subviews())) {
                if (subview != current) {
                    subview->removeFromSuperview();
                }
            }
        }
        KNNavigationTableViewController::setTableView(table);
        if (table) {
            // Works on tableView(), so the base's setter has to run first.
            attachResultsTable(true);
            table->setBackgroundColor(KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor"));
        }
        resultsTableChanged();
    }
    if (const auto& shown = tableView()) {
        layoutResultsTable(*shown);
        shown->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        shown->reloadData();
        shown->setContentOffset({0, 0});
    }
}

// Nothing is reloaded here: after attaching again, the caller has to reload the table to show new
// rows. The screen must be owned by a shared pointer.
void KNSearchResultsViewController::attachResultsTable(bool attached) {
    const auto& table = tableView();
    if (!table) {
        return;
    }
    const auto self = std::dynamic_pointer_cast<KNSearchResultsViewController>(sharedFromThis());
    table->setDataSource(attached ? std::static_pointer_cast<ui::TableViewDataSource>(self) : nullptr);
    table->setDelegate(attached ? std::static_pointer_cast<ui::TableViewDelegate>(self) : nullptr);
}

ui::ViewPtr KNSearchResultsViewController::resultsHeaderView(double width, const std::string& title) {
    auto skin = KCResManager::sharedInstance();
    auto header = ui::ImageView::create(gfx::Rect(0, 0, width, kHeaderHeight));
    header->setImage(skin->imageForKey("queue_section_header"));
    auto label = ui::Label::create(gfx::Rect(10, 0, width, kHeaderHeight));
    label->setFont(gfx::Font::systemFont(14));
    label->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(label.get(), "20SectionOutOfTableView");
    label->setText(title);
    header->addSubview(label);
    return header;
}

// The text is centred within labelFrame, not within the row; width and height size only the
// holder.
ui::ViewPtr KNSearchResultsViewController::textRowView(double width, double height, const gfx::Rect& labelFrame,
                                                       std::string text) {
    auto holder = ui::View::create(gfx::Rect(0, 0, width, height));
    auto label = ui::Label::create(labelFrame);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(gfx::Font::systemFont(14));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(std::move(text));
    holder->addSubview(label);
    return holder;
}
