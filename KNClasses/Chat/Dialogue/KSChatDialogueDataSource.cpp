/*
 * Holds one conversation as an ordered list of time groups and mirrors it in the flat row list
 * that the table reads. An added message goes to an existing or new group, the group reports the
 * rows it gained, and each is copied to the flat list at the matching position; the index paths go
 * back to the caller. A row's number is the row count of the groups above plus its index in its
 * own group, so both lists must change together. The rest picks a cell class and height for each
 * message from two registries filled by registerMessageCellClass.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KVChatDialogueDateCell.h"
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItemCell.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

KSChatDialogueDataSource::KSChatDialogueDataSource()
    : loadMoreItem_(KVChatMoreTableItem::itemWithTitle("")), sections_{KSTableViewSectionObject::create(),
                                                                       KSTableViewSectionObject::create()} {
    sections_[kLoadMoreSection]->setItems({loadMoreItem_});
}

// Orders by key first; the time only breaks a tie. A group at key 4 and time 200 starts before a
// message at key 5 and time 90, while a group at key 5 and time 100 does not.
bool KSChatDialogueDataSource::groupStartsNoLaterThan(const KSChatDialogueMessageGroup& group, int64_t key,
                                                      double timeStamp) {
    const int64_t groupKey = KSChatDialogueMessageGroup::keyValue(group.msgKey());
    return groupKey < key || (groupKey == key && group.timeStamp() <= timeStamp);
}

// Distance is measured from the group's first message, so a run of close messages can't stretch a
// group without end. An empty group takes anything.
bool KSChatDialogueDataSource::canAddItem(const KSChatMessage& message, const KSChatDialogueMessageGroup& group) const {
    if (group.tableItems().empty()) {
        return true;
    }
    const double since = message.timeStamp() - group.tableItems().front()->message()->timeStamp();
    // Truncation towards zero makes the reach just under two windows either way: 1.9 windows
    // becomes 1 and fits, -1.9 becomes -1 and fits, 2.0 does not.
    const double spans = std::trunc(since / kGroupWindowSeconds);
    return std::fabs(spans) <= 1 && group.tableItems().size() < kGroupMaxMessages;
}

// Changes the group list only; the flat rows follow when addItemToGroup fills the group. An index
// past the end appends.
void KSChatDialogueDataSource::insertGroup(const KSChatDialogueMessageGroupPtr& group, size_t index) {
    sequence_.check();
    messageGroups_.insert(messageGroups_.begin() + static_cast<std::ptrdiff_t>(std::min(index, messageGroups_.size())),
                          group);
}

// With groups of 4 and 6 rows above, index 2 in this group gives row 12. A group not in the list,
// or an item not in the group, has no path.
std::optional<ui::IndexPath>
KSChatDialogueDataSource::indexPathForItem(const KSTableObject& item,
                                           const KSChatDialogueMessageGroupPtr& group) const {
    if (!group) {
        return std::nullopt;
    }
    size_t row = 0;
    for (const auto& each : messageGroups_) {
        if (each == group) {
            const auto index = group->indexOfItem(item);
            if (!index) {
                return std::nullopt;
            }
            return ui::IndexPath::forRow(static_cast<int>(row + *index), kMessageSection);
        }
        row += each->allItemsCount();
    }
    return std::nullopt;
}

// The group decides where the message goes and whether a date row comes with it, so one message
// can yield more than one path. A null message or group changes nothing.
std::vector<ui::IndexPath> KSChatDialogueDataSource::addItemToGroup(const KSChatMessagePtr& message,
                                                                    const KSChatDialogueMessageGroupPtr& group) {
    sequence_.check();
    std::vector<ui::IndexPath> inserted;
    if (!message || !group) {
        return inserted;
    }
    // Runs while the group is reporting: the position is read from the group as it stands at that
    // moment, and the flat list gets the row before the next report is placed.
    auto insertRow = [&](const KSObjectPtr& item) {
        if (const auto path = indexPathForItem(*item, group)) {
            inserted.push_back(*path);
            auto& all = rows();
            all.insert(all.begin() + std::min<std::ptrdiff_t>(path->row, static_cast<std::ptrdiff_t>(all.size())),
                       item);
        }
    };
    group->addTableItem(
        std::make_shared<KSChatMessageRow>(message),
        [&](const KVChatDialogueDateItemPtr& dateItem) { insertRow(dateItem); },
        [&](const KSChatMessageRowPtr& row) { insertRow(row); });
    return inserted;
}

// The message must not be null, as it is dereferenced for the group check. A last group that is
// full or too far away in time stays as it is, and a new one opens behind it.
std::vector<ui::IndexPath> KSChatDialogueDataSource::appendItem(const KSChatMessagePtr& message) {
    sequence_.check();
    auto last = getLastMessageGroup();
    if (!last || !canAddItem(*message, *last)) {
        last = std::make_shared<KSChatDialogueMessageGroup>();
        insertGroup(last, messageGroups_.size());
    }
    return addItemToGroup(message, last);
}

// Places one message by group start. With groups starting at keys 10, 20 and 30, key 35 takes the
// append path, key 25 joins the group of 20, and key 5 goes to the front.
std::vector<ui::IndexPath> KSChatDialogueDataSource::addItem(const KSChatMessagePtr& message) {
    sequence_.check();
    if (!message) {
        return {};
    }
    if (messageGroups_.empty()) {
        insertGroup(std::make_shared<KSChatDialogueMessageGroup>(), 0);
        return appendItem(message);
    }
    const int64_t key = KSChatDialogueMessageGroup::keyValue(message->msgKey());
    std::optional<size_t> lastCandidate;
    for (size_t i = 0; i < messageGroups_.size(); ++i) {
        if (groupStartsNoLaterThan(*messageGroups_[i], key, message->timeStamp())) {
            lastCandidate = i;
        }
    }
    if (lastCandidate && *lastCandidate + 1 == messageGroups_.size()) {
        return appendItem(message);
    }
    // Between two groups the limits of canAddItem are not applied, so a late message joins this
    // group even when it is full or distant in time.
    if (lastCandidate) {
        return addItemToGroup(message, messageGroups_[*lastCandidate]);
    }
    auto first = messageGroups_.front();
    if (!canAddItem(*message, *first)) {
        first = std::make_shared<KSChatDialogueMessageGroup>();
        insertGroup(first, 0);
    }
    return addItemToGroup(message, first);
}

// Returns no value when the batch holds no message at all, which a caller can tell apart from an
// empty list of paths.
std::optional<std::vector<ui::IndexPath>>
KSChatDialogueDataSource::addItems(const std::vector<KSChatMessagePtr>& messages) {
    sequence_.check();
    int64_t maxKey = std::numeric_limits<int64_t>::min();
    int64_t minKey = std::numeric_limits<int64_t>::max();
    double latest = -std::numeric_limits<double>::infinity();
    double earliest = std::numeric_limits<double>::infinity();
    bool any = false;
    for (const auto& message : messages) {
        if (!message) {
            continue;
        }
        any = true;
        const int64_t key = KSChatDialogueMessageGroup::keyValue(message->msgKey());
        maxKey = std::max(maxKey, key);
        minKey = std::min(minKey, key);
        latest = std::max(latest, message->timeStamp());
        earliest = std::min(earliest, message->timeStamp());
    }
    if (!any) {
        return std::nullopt;
    }
    // False means the whole batch lies before every group, or there are no groups yet. With groups
    // from key 10 on, a batch of keys 3, 7 and 5 is tested as 7 and no group qualifies.
    const bool someGroupIsEarlier = std::any_of(messageGroups_.begin(), messageGroups_.end(), [&](const auto& group) {
        return groupStartsNoLaterThan(*group, maxKey, latest);
    });
    if (!someGroupIsEarlier) {
        // An older page lands under one date row at the top.
        auto group = std::make_shared<KSChatDialogueMessageGroup>();
        // With the smallest key and earliest time as its start, the new group lets every message
        // of the batch pass groupStartsNoLaterThan; in the example above it starts at 3. A start
        // taken from a later message would send the earlier ones to the front path of addItem.
        group->setMsgKey(std::to_string(minKey));
        group->setTimeStamp(earliest);
        insertGroup(group, 0);
    }
    std::vector<ui::IndexPath> inserted;
    for (const auto& message : messages) {
        // Null entries give no paths. Each path tells the position at the time of its own
        // insertion.
        const auto paths = addItem(message);
        inserted.insert(inserted.end(), paths.begin(), paths.end());
    }
    return inserted;
}

std::optional<size_t> KSChatDialogueDataSource::rowIndexOf(const KSTableObject& item) const {
    const auto& all = messageSectionItems();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].get() == &item) {
            return i;
        }
    }
    return std::nullopt;
}

KSChatDialogueMessageGroupPtr KSChatDialogueDataSource::messageGroupForItem(const KSTableObject& item) const {
    for (const auto& group : messageGroups_) {
        if (group->indexOfItem(item)) {
            return group;
        }
    }
    return nullptr;
}

KSChatMessageRowPtr KSChatDialogueDataSource::rowOfMessage(const KSChatMessage& message) const {
    for (const auto& group : messageGroups_) {
        if (auto row = group->rowOfMessage(message)) {
            return row;
        }
    }
    return nullptr;
}

// Takes rows out of the groups straight away but out of the flat list only at the end. For the
// rows date, first and second, deleting both messages records 1 and 2, and 0 for the date if the
// group gives itself up, in the order the group reports them.
std::vector<ui::IndexPath> KSChatDialogueDataSource::deleteItems(const std::vector<KSChatMessagePtr>& messages) {
    sequence_.check();
    std::vector<ui::IndexPath> removed;
    std::vector<const KSTableObject*> doomedRows;
    std::vector<KSChatDialogueMessageGroupPtr> doomedGroups;
    // Positions are taken from the rows as they stand before any removal, which is what the table needs.
    auto record = [&](const KSTableObject& item) {
        if (const auto index = rowIndexOf(item)) {
            removed.push_back(ui::IndexPath::forRow(static_cast<int>(*index), kMessageSection));
            // The raw pointers stay valid until the final erase, because the flat list still owns
            // the rows.
            doomedRows.push_back(&item);
        }
    };
    for (const auto& message : messages) {
        if (!message) {
            continue;
        }
        for (const auto& group : messageGroups_) {
            const auto row = group->rowOfMessage(*message);
            if (!row) {
                continue;
            }
            group->deleteTableItem(
                row, [&](const KSChatMessageRowPtr& gone) { record(*gone); },
                [&] {
                    // The group is only marked here: erasing it now would invalidate the running
                    // loop over messageGroups_.
                    doomedGroups.push_back(group);
                    if (group->dateItem()) {
                        record(*group->dateItem());
                    }
                });
            break;
        }
    }
    auto& all = rows();
    // Both lists are trimmed in the same call, else the row sums of indexPathForItem would no
    // longer match the flat list.
    std::erase_if(all, [&](const KSObjectPtr& item) {
        return std::find(doomedRows.begin(), doomedRows.end(), item.get()) != doomedRows.end();
    });
    std::erase_if(messageGroups_, [&](const KSChatDialogueMessageGroupPtr& group) {
        return std::find(doomedGroups.begin(), doomedGroups.end(), group) != doomedGroups.end();
    });
    return removed;
}

// The load-more section stays. The delegate is told last, so it finds both lists already empty.
void KSChatDialogueDataSource::deleteAllItems() {
    sequence_.check();
    messageGroups_.clear();
    rows().clear();
    if (auto delegate = delegate_.lock()) {
        delegate->dataSourceDidDeleteAllItems(*this);
    }
}

// The messages must be copied out before the lists are cleared. Each gets a new row object, so row
// pointers and index paths held from before no longer apply. The delegate hears of the emptying
// halfway, before the messages return.
void KSChatDialogueDataSource::sortAllItems() {
    sequence_.check();
    const auto messages = getAllMessages();
    deleteAllItems();
    addItems(messages);
}

// The cast passes over date rows. Messages come in row order and are not null, as addItemToGroup
// refuses null ones; the lookups below rely on that.
std::vector<KSChatMessagePtr> KSChatDialogueDataSource::getAllMessages() const {
    std::vector<KSChatMessagePtr> messages;
    for (const auto& item : messageSectionItems()) {
        if (const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(item)) {
            messages.push_back(row->message());
        }
    }
    return messages;
}

KSChatMessagePtr KSChatDialogueDataSource::getFirstTableItem() const {
    const auto first = getFirstMessageGroup();
    if (!first || first->tableItems().empty()) {
        return nullptr;
    }
    return first->tableItems().front()->message();
}

KSChatDialogueMessageGroupPtr KSChatDialogueDataSource::getFirstMessageGroup() const {
    return messageGroups_.empty() ? nullptr : messageGroups_.front();
}

KSChatDialogueMessageGroupPtr KSChatDialogueDataSource::getLastMessageGroup() const {
    return messageGroups_.empty() ? nullptr : messageGroups_.back();
}

// Zero stands for none found, and keys of zero or below are skipped: 0, 42 and 17 give 17.
int64_t KSChatDialogueDataSource::getMinValidMessageKey() const {
    int64_t smallest = 0;
    for (const auto& message : getAllMessages()) {
        const int64_t key = KSChatDialogueMessageGroup::keyValue(message->msgKey());
        if (key > 0 && (smallest == 0 || key < smallest)) {
            smallest = key;
        }
    }
    return smallest;
}

std::vector<KSChatMessagePtr> KSChatDialogueDataSource::getMessagesWithMessageId(uint64_t localId) const {
    std::vector<KSChatMessagePtr> found;
    for (const auto& message : getAllMessages()) {
        if (message->objectId() == localId) {
            found.push_back(message);
        }
    }
    return found;
}

KSElementPtr KSChatDialogueDataSource::getElementWithElementId(std::string_view elementId) const {
    for (const auto& message : getAllMessages()) {
        if (auto element = message->getElementWithId(elementId)) {
            return element;
        }
    }
    return nullptr;
}

std::vector<KSChatMessagePtr> KSChatDialogueDataSource::getTableItemWithMaxMsgKey(std::string_view maxKey,
                                                                                  uint64_t maxLocalId) const {
    const int64_t limit = KSChatDialogueMessageGroup::keyValue(maxKey);
    std::vector<KSChatMessagePtr> found;
    for (const auto& message : getAllMessages()) {
        if (KSChatDialogueMessageGroup::keyValue(message->msgKey()) <= limit && message->objectId() <= maxLocalId) {
            found.push_back(message);
        }
    }
    return found;
}

namespace {

// The elements that each message of the kind gives, in row order.
template <class Kind, class Element, class Read>
std::vector<std::shared_ptr<Element>> KSChatDialogueDataSourceElementsOf(const std::vector<KSChatMessagePtr>& messages,
                                                                         Read read) {
    std::vector<std::shared_ptr<Element>> found;
    for (const auto& message : messages) {
        if (const auto kind = std::dynamic_pointer_cast<Kind>(message)) {
            // The readers below return their lists by value, so the moves empty a temporary and
            // leave the message's own list alone.
            for (auto& element : read(*kind)) {
                found.push_back(std::move(element));
            }
        }
    }
    return found;
}

} // namespace

std::vector<std::shared_ptr<KSPhotoElement>> KSChatDialogueDataSource::getAllPhotoElements() const {
    return KSChatDialogueDataSourceElementsOf<KSChatDialogueMessage, KSPhotoElement>(
        getAllMessages(), [](const KSChatDialogueMessage& message) { return message.getAllPhotoElements(); });
}

std::vector<std::shared_ptr<KSPrivatePhotoElement>> KSChatDialogueDataSource::getAllPrivatePhotoElements() const {
    return KSChatDialogueDataSourceElementsOf<KSChatSecretMessage, KSPrivatePhotoElement>(
        getAllMessages(), [](const KSChatSecretMessage& message) { return message.allPrivatePhotoElements(); });
}

int KSChatDialogueDataSource::numberOfSectionsInTableView(ui::TableView& /*tableView*/) {
    sequence_.check();
    return static_cast<int>(sections_.size());
}

int KSChatDialogueDataSource::numberOfRowsInSection(ui::TableView& /*tableView*/, int section) {
    sequence_.check();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    return static_cast<int>(sections_[section]->items().size());
}

KSObjectPtr KSChatDialogueDataSource::objectForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                              const ui::IndexPath& indexPath) {
    sequence_.check();
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sections_.size())) {
        return nullptr;
    }
    const auto& items = sections_[indexPath.section]->items();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(items.size())) {
        return nullptr;
    }
    return items[indexPath.row];
}

std::optional<ui::IndexPath> KSChatDialogueDataSource::indexPathForObject(ui::TableView& /*tableView*/,
                                                                          const KSObjectPtr& object) {
    sequence_.check();
    if (!object) {
        return std::nullopt;
    }
    for (size_t section = 0; section < sections_.size(); ++section) {
        const auto& items = sections_[section]->items();
        for (size_t row = 0; row < items.size(); ++row) {
            if (items[row] == object) {
                return ui::IndexPath::forRow(static_cast<int>(row), static_cast<int>(section));
            }
        }
    }
    return std::nullopt;
}

namespace {

// Built on first use and not destroyed at exit, so it is ready whenever the first registration
// comes. The transparent comparator lets lookups take a string_view without building a string.
std::map<std::string, const KSTableViewCellClass*, std::less<>>& KSChatDialogueDataSourceCellClasses() {
    static base::NoDestructor<std::map<std::string, const KSTableViewCellClass*, std::less<>>> classes;
    static const base::ResetRegistry::Registration reset("KSChatDialogueDataSource cell classes",
                                                         [] { classes->clear(); });
    return *classes;
}

std::map<std::string, KSChatDialogueDataSource::MessageRowHeight, std::less<>>& KSChatDialogueDataSourceRowHeights() {
    static base::NoDestructor<std::map<std::string, KSChatDialogueDataSource::MessageRowHeight, std::less<>>> heights;
    static const base::ResetRegistry::Registration reset("KSChatDialogueDataSource row heights",
                                                         [] { heights->clear(); });
    return *heights;
}

} // namespace

// Keeps the address, so cellClass must live as long as its registry entry. A second registration
// under the same name replaces the first, except that a null height leaves an earlier height in
// place.
void KSChatDialogueDataSource::registerMessageCellClass(const KSTableViewCellClass& cellClass,
                                                        MessageRowHeight height) {
    base::assertMainThread();
    KSChatDialogueDataSourceCellClasses()[cellClass.name()] = &cellClass;
    if (height) {
        KSChatDialogueDataSourceRowHeights()[cellClass.name()] = height;
    }
}

void KSChatDialogueDataSource::resetMessageCellClassesForTesting() {
    KSChatDialogueDataSourceCellClasses().clear();
    KSChatDialogueDataSourceRowHeights().clear();
}

// An unregistered class gets the base cell's height because cellClassForObject shows KSBaseCell
// for it; the two fallbacks must stay the same. A class registered without a height gets the base
// height too.
double KSChatDialogueDataSource::rowHeightForMessage(const KSChatMessage& message, bool showNameLabel) {
    const auto& heights = KSChatDialogueDataSourceRowHeights();
    const auto found = heights.find(cellClassNameForMessage(message));
    if (found == heights.end() || !KSChatDialogueDataSourceCellClasses().contains(found->first)) {
        return KSBaseCell::cellHeightForMessage<KSBaseCell>(message, showNameLabel);
    }
    return found->second(message, showNameLabel);
}

// The first matching kind wins, so a kind derived from another must be tested ahead of it. The
// names are the registry keys and must match the registered class names exactly; as literals they
// outlive the call.
std::string_view KSChatDialogueDataSource::cellClassNameForMessage(const KSChatMessage& message) {
    const bool out = message.isSend();
    if (dynamic_cast<const KSChatInfoMessage*>(&message)) {
        return "KSPromptCell";
    }
    if (dynamic_cast<const KSChatBigEmotionMessage*>(&message)) {
        return out ? "KSGifEmotionSendCell" : "KSGifEmotionReceiveCell";
    }
    if (dynamic_cast<const KSChatSecretMessage*>(&message)) {
        return out ? "KSPrivatePicSendCell" : "KSPrivatePicReceiveCell";
    }
    if (dynamic_cast<const KSChatGroupInvitationMessage*>(&message)) {
        // An outgoing invitation is shown as plain text; only an incoming one gets the invitation
        // cell.
        return out ? "KSTextSendCell" : "KSGroupInvitationCell";
    }
    if (dynamic_cast<const KSChatNameCardMessage*>(&message)) {
        return out ? "KSCardSendCell" : "KSCardReceiveCell";
    }
    if (dynamic_cast<const KSChatLocationMessage*>(&message)) {
        return out ? "KSMapSendCell" : "KSMapReceiveCell";
    }
    if (dynamic_cast<const KSChatNewsFeedMessage*>(&message)) {
        return "KSNewsFeedStatusSendCell"; // both directions
    }
    if (!dynamic_cast<const KSChatDialogueMessage*>(&message)) {
        return out ? "KSTextSendCell" : "KSTextReceiveCell";
    }
    const auto elements = message.elements();
    // The count is tested before the element kind, so a photo with a second element gets the
    // dialogue cell, and the photo and audio cells are chosen for single elements only.
    if (elements.size() >= 2) {
        return out ? "KSDialogueSendCell" : "KSDialogueReceiveCell";
    }
    // With no elements first is null, both casts fail and the message ends as text.
    const auto first = elements.empty() ? nullptr : elements.front();
    if (std::dynamic_pointer_cast<KSAudioElement>(first)) {
        return out ? "KSAudioSendCell" : "KSAudioReceiveCell";
    }
    if (std::dynamic_pointer_cast<KSPhotoElement>(first)) {
        return out ? "KSPhotoSendCell" : "KSPhotoReceiveCell";
    }
    return out ? "KSTextSendCell" : "KSTextReceiveCell";
}

const KSTableViewCellClass& KSChatDialogueDataSource::cellClassForObject(ui::TableView& tableView,
                                                                         const KSObjectPtr& object) {
    sequence_.check();
    if (std::dynamic_pointer_cast<KVChatDialogueDateItem>(object)) {
        return KSTableViewCellClass::of<KVChatDialogueDateCell>();
    }
    if (std::dynamic_pointer_cast<KVChatMoreTableItem>(object)) {
        return KSTableViewCellClass::of<KVChatMoreTableItemCell>();
    }
    if (const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object); row && row->message()) {
        const auto& classes = KSChatDialogueDataSourceCellClasses();
        const auto found = classes.find(cellClassNameForMessage(*row->message()));
        return found != classes.end() ? *found->second : KSTableViewCellClass::of<KSBaseCell>();
    }
    return KSTableViewDataSource::cellClassForObject(tableView, object);
}

void KSChatDialogueDataSource::cellWillAppearAtIndexPath(ui::TableView& /*tableView*/, ui::TableViewCell& cell,
                                                         const ui::IndexPath& /*indexPath*/) {
    sequence_.check();
    // The conversation's background (the skin's, or the one the member chose) shows between the bubbles.
    cell.setBackgroundColor(gfx::Color::clearColor());
    cell.contentView()->setBackgroundColor(gfx::Color::clearColor());
    // Date and load-more cells are not KSBaseCell and get no delegate. A message cell gets it on
    // each appearance, so reused cells follow the current one.
    if (auto* messageCell = dynamic_cast<KSBaseCell*>(&cell)) {
        messageCell->setDelegate(cellDelegate_);
    }
}
