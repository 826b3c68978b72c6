#pragma once
// The table data source of one conversation: section 0 holds the load-more row, section 1 the messages in
// time groups, each headed by its date row. A message joins the last group while it is under 10 minutes
// from the group's first message and the group holds fewer than 10; a message that sorts before a later
// group's first joins the earlier group whatever its time. Every change answers the index paths it
// touched, so the screen can animate them at once (removals: positions before the change).
//
// Not for: loading or sending messages (the conversation screen does that).
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewDataSource.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionObject.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <vector>

class KSChatDialogueDataSource;
class KSBaseCellDelegate;
class KSPhotoElement;
class KSPrivatePhotoElement;

class KSChatDialogueDataSourceDelegate {
public:
    virtual ~KSChatDialogueDataSourceDelegate() = default;
    virtual void dataSourceDidDeleteAllItems(KSChatDialogueDataSource& /*dataSource*/) {}
    virtual void dataSourceDidResetItems(KSChatDialogueDataSource& /*dataSource*/) {}
};

class KSChatDialogueDataSource : public KSTableViewDataSource {
public:
    static constexpr int kLoadMoreSection = 0;
    static constexpr int kMessageSection = 1;
    // A message may join a group while under two of these spans from the group's first message.
    static constexpr double kGroupWindowSeconds = 300;
    static constexpr size_t kGroupMaxMessages = 10;

    KSChatDialogueDataSource();

    const std::weak_ptr<KSChatDialogueDataSourceDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KSChatDialogueDataSourceDelegate> delegate) { delegate_ = std::move(delegate); }

    // Handed on to every message cell (the conversation screen).
    const std::weak_ptr<KSBaseCellDelegate>& cellDelegate() const { return cellDelegate_; }
    void setCellDelegate(std::weak_ptr<KSBaseCellDelegate> delegate) { cellDelegate_ = std::move(delegate); }

    const std::shared_ptr<KVChatMoreTableItem>& loadMoreItem() const { return loadMoreItem_; }
    const std::vector<KSChatDialogueMessageGroupPtr>& messageGroups() const { return messageGroups_; }
    const std::vector<KSObjectPtr>& messageSectionItems() const { return sections_[kMessageSection]->items(); }
    const std::vector<KSTableViewSectionObjectPtr>& sections() const { return sections_; }

    // --- Changes
    // The inserted rows: a new date row first, then the message. Empty for no message.
    std::vector<ui::IndexPath> addItem(const KSChatMessagePtr& message);
    // Every inserted row of the batch, each as computed when its message was placed (reload the table
    // after a batch); nothing for an empty batch.
    std::optional<std::vector<ui::IndexPath>> addItems(const std::vector<KSChatMessagePtr>& messages);
    std::vector<ui::IndexPath> deleteItems(const std::vector<KSChatMessagePtr>& messages);
    // Keeps the load-more row.
    void deleteAllItems();
    void sortAllItems();

    bool canAddItem(const KSChatMessage& message, const KSChatDialogueMessageGroup& group) const;
    std::optional<ui::IndexPath> indexPathForItem(const KSTableObject& item,
                                                  const KSChatDialogueMessageGroupPtr& group) const;
    KSChatDialogueMessageGroupPtr messageGroupForItem(const KSTableObject& item) const;
    // The row that shows the message, or nullptr.
    KSChatMessageRowPtr rowOfMessage(const KSChatMessage& message) const;

    // --- Queries
    std::vector<KSChatMessagePtr> getAllMessages() const;
    KSChatMessagePtr getFirstTableItem() const;
    KSChatDialogueMessageGroupPtr getFirstMessageGroup() const;
    KSChatDialogueMessageGroupPtr getLastMessageGroup() const;
    // The smallest key above 0; 0 when none.
    int64_t getMinValidMessageKey() const;
    std::vector<KSChatMessagePtr> getMessagesWithMessageId(uint64_t localId) const;
    KSElementPtr getElementWithElementId(std::string_view elementId) const;
    std::vector<KSChatMessagePtr> getTableItemWithMaxMsgKey(std::string_view maxKey, uint64_t maxLocalId) const;
    std::vector<std::shared_ptr<KSPhotoElement>> getAllPhotoElements() const;
    std::vector<std::shared_ptr<KSPrivatePhotoElement>> getAllPrivatePhotoElements() const;

    // --- Message cells
    // The name of the cell class that shows the message, by its kind, direction and elements.
    static std::string_view cellClassNameForMessage(const KSChatMessage& message);
    // A kind's row height for a message, with or without the sender's name line.
    using MessageRowHeight = double (*)(const KSChatMessage& message, bool showNameLabel);
    // Each message cell class registers itself under its name; a message whose class has not registered is
    // shown by the base row.
    static void registerMessageCellClass(const KSTableViewCellClass& cellClass, MessageRowHeight height = nullptr);
    // Tests: no message row registered.
    static void resetMessageCellClassesForTesting();
    // The row height of the message's cell class (the base row's when it has none).
    static double rowHeightForMessage(const KSChatMessage& message, bool showNameLabel);

    // --- The table's questions
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    KSObjectPtr objectForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::IndexPath> indexPathForObject(ui::TableView& tableView, const KSObjectPtr& object) override;
    const KSTableViewCellClass& cellClassForObject(ui::TableView& tableView, const KSObjectPtr& object) override;
    bool empty() override { return messageGroups_.empty(); }
    void cellWillAppearAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                   const ui::IndexPath& indexPath) override;

private:
    std::vector<KSObjectPtr>& rows() { return sections_[kMessageSection]->items(); }
    void insertGroup(const KSChatDialogueMessageGroupPtr& group, size_t index);
    // The group holds a message not later than the given key and time.
    static bool groupStartsNoLaterThan(const KSChatDialogueMessageGroup& group, int64_t key, double timeStamp);
    std::vector<ui::IndexPath> appendItem(const KSChatMessagePtr& message);
    std::vector<ui::IndexPath> addItemToGroup(const KSChatMessagePtr& message,
                                              const KSChatDialogueMessageGroupPtr& group);
    std::optional<size_t> rowIndexOf(const KSTableObject& item) const;

    std::weak_ptr<KSChatDialogueDataSourceDelegate> delegate_;
    std::weak_ptr<KSBaseCellDelegate> cellDelegate_;
    std::shared_ptr<KVChatMoreTableItem> loadMoreItem_;
    std::vector<KSChatDialogueMessageGroupPtr> messageGroups_;
    std::vector<KSTableViewSectionObjectPtr> sections_;
    base::SequenceChecker sequence_;
};
