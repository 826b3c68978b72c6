#pragma once
// The data source of a framework table: it maps an index path to a row object and a row object to a cell
// class, makes the cells (reused per cell class, the class name being the reuse identifier), and supplies the
// texts and pictures of the loading, empty and error states. The base class has no rows; subclasses answer
// objectForRowAtIndexPath and numberOfRowsInSection, and most of all cellClassForObject, titleForEmpty and
// imageForEmpty.
//
// Owned by its table screen (the table itself does not retain its data source). Main thread only.

#include "KNClasses/Floors/Components/Table/KSTableObject.h"
#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "KCCommon/KCError.h"
#include "platform/gfx/Image.h"
#include "platform/ui/TableView.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The index title that stands for the search field.
inline constexpr std::string_view kTableViewIndexSearch = "{search}";

class KSTableViewDataSource : public ui::TableViewDataSource {
public:
    ~KSTableViewDataSource() override = default;

    // --- Rows
    // The object of a row; none in the base class.
    virtual KSObjectPtr objectForRowAtIndexPath(ui::TableView& /*tableView*/, const ui::IndexPath& /*indexPath*/) {
        return nullptr;
    }
    // Load-more items take KSTableViewLoadMoreCell, text items KSTextTableViewCell, anything else (none
    // included) KSTableViewCell.
    virtual const KSTableViewCellClass& cellClassForObject(ui::TableView& tableView, const KSObjectPtr& object);
    virtual std::string labelForObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/) { return {}; }
    virtual std::optional<ui::IndexPath> indexPathForObject(ui::TableView& /*tableView*/,
                                                            const KSObjectPtr& /*object*/) {
        return std::nullopt;
    }
    // A last look at a cell before the table gets it.
    virtual void cellWillAppearAtIndexPath(ui::TableView& /*tableView*/, ui::TableViewCell& /*cell*/,
                                           const ui::IndexPath& /*indexPath*/) {}

    // --- State texts and pictures
    // "Updating..." when refreshing, else "Loading...".
    virtual std::string titleForLoading(bool refreshing);
    virtual gfx::ImagePtr imageForEmpty();
    virtual std::optional<std::string> titleForEmpty() { return std::nullopt; }
    virtual std::optional<std::string> subtitleForEmpty() { return std::nullopt; }
    // The error is ok() when the list is empty without having failed (imageForEmpty asks that way).
    virtual gfx::ImagePtr imageForError(const KCError& /*error*/) { return nullptr; }
    virtual std::optional<std::string> titleForError(const KCError& /*error*/) { return std::nullopt; }
    // The error's description; none for an ok() one.
    virtual std::optional<std::string> subtitleForError(const KCError& error);
    virtual bool empty() { return true; }

    // The search glyph when `search`, "A" to "Z", then "#" when `summary`.
    static std::vector<std::string> lettersForSectionsWithSearch(bool search, bool summary);

    // --- Edits; each answers the index path it used, or none (the base class does nothing).
    virtual std::optional<ui::IndexPath> willUpdateObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/,
                                                          const ui::IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<ui::IndexPath> willInsertObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/,
                                                          const ui::IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<ui::IndexPath> willRemoveObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/,
                                                          const std::optional<ui::IndexPath>& /*indexPath*/) {
        return std::nullopt;
    }
    virtual void search(std::string_view /*text*/) {}

    // --- The table's questions
    int numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) override { return 0; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // A touch on the first title of a table with a header view shows the header (and answers -1); otherwise
    // the first section whose header title begins with the title's first letter, else the title's position
    // (at most the last section).
    std::optional<int> sectionForSectionIndexTitle(ui::TableView& tableView, const std::string& title,
                                                   int index) override;
};
