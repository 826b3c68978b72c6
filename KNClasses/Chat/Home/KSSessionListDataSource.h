#pragma once
// The session list's rows: one KSChatSessionItem per conversation of the member, in the session service's
// order (newest first), in one section that exists only while it holds a row. The screen keeps the rows in
// step with the service's list callbacks through the edits below; deleting a row also drops that
// conversation's stored messages and files.
//
// Main thread only.

#include "KNClasses/Chat/Session/KSChatSessionItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionedDataSource.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <vector>

class KSSessionListDataSource : public KSTableViewSectionedDataSource {
public:
    // The member's sessions as the session service holds them now.
    static std::shared_ptr<KSSessionListDataSource> init();
    // Without the system notice session and without public accounts (a recipient picker's list).
    static std::shared_ptr<KSSessionListDataSource> initNoSystemMessage();
    explicit KSSessionListDataSource(const std::vector<KSChatSessionPtr>& sessions, bool withSystemRows = true);

    size_t count();
    std::shared_ptr<KSChatSessionItem> itemAtIndex(size_t index);

    // A second item for the same conversation is ignored; the index is clamped to the rows there are.
    void insertItem(const std::shared_ptr<KSChatSessionItem>& item, size_t index);
    void moveItemFrom(size_t from, size_t to);
    void updateItem(const KSChatSessionPtr& session, size_t index);
    // False (and nothing deleted) for an index outside the rows.
    bool deleteItemAtIndex(size_t index);

    const KSTableViewCellClass& cellClassForObject(ui::TableView& tableView, const KSObjectPtr& object) override;
    std::optional<std::string> titleForEmpty() override { return std::string(); }
    gfx::ImagePtr imageForEmpty() override { return nullptr; }

private:
    void dropEmptySection();
    base::SequenceChecker sequence_;
};
