#pragma once
// A framework data source over an ordered list of sections, each with its row objects and header and footer
// texts: it answers the table's questions from them, edits rows (insert, update, remove) and finds a row by
// its object or by the model object behind its item.
//
// Index paths outside the data are refused: look-ups answer none, edits change nothing and answer none (or
// false).

#include "KNClasses/Floors/Components/Table/KSTableViewDataSource.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionObject.h"

#include <memory>
#include <optional>
#include <vector>

class KSTableViewSectionedDataSource : public KSTableViewDataSource {
public:
    const std::vector<KSTableViewSectionObjectPtr>& sections() const { return sections_; }
    std::vector<KSTableViewSectionObjectPtr>& sections() { return sections_; }
    void setSections(std::vector<KSTableViewSectionObjectPtr> sections) { sections_ = std::move(sections); }

    // The rows of section 0; nullptr without sections.
    std::vector<KSObjectPtr>* firstSectionItems();
    // Makes one empty section first when there is none.
    void setFirstSectionItems(std::vector<KSObjectPtr> items);

    // No sections, or exactly one without rows. Two or more sections are never empty.
    bool empty() override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    // None for a missing or empty footer title.
    std::optional<std::string> titleForFooterInSection(ui::TableView& tableView, int section) override;
    KSObjectPtr objectForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // The first occurrence by isEqual, sections in order.
    std::optional<ui::IndexPath> indexPathForObject(ui::TableView& tableView, const KSObjectPtr& object) override;
    // The first KSTableViewItem whose userInfo is that very object.
    std::optional<ui::IndexPath> indexPathOfItemWithUserInfo(const std::shared_ptr<void>& userInfo) const;

    // True only when the section went away with its last row.
    bool removeItemAtIndexPath(const ui::IndexPath& indexPath, bool andSectionIfEmpty = false);

    // Replaces the row's object.
    std::optional<ui::IndexPath> willUpdateObject(ui::TableView& tableView, const KSObjectPtr& object,
                                                  const ui::IndexPath& indexPath) override;
    // Into an existing section at a row up to its count, or as the only row of a new section appended at
    // section == the number of sections.
    std::optional<ui::IndexPath> willInsertObject(ui::TableView& tableView, const KSObjectPtr& object,
                                                  const ui::IndexPath& indexPath) override;
    // At the index path, or where the object is when none is given; the section goes when it empties.
    std::optional<ui::IndexPath> willRemoveObject(ui::TableView& tableView, const KSObjectPtr& object,
                                                  const std::optional<ui::IndexPath>& indexPath) override;

private:
    bool validRow(const ui::IndexPath& indexPath) const;

    std::vector<KSTableViewSectionObjectPtr> sections_;
};
