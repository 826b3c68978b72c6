/*
 * Merges two queues into one list of rows sorted by send time, and answers the table from that
 * copy. Only refresh() fills it, so between calls the rows do not follow the queues, and a deleted
 * row returns at the next refresh if its queue still lists it.
 */
#include "KNClasses/Publishing/KNSendQueueDataSource.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"

#include "platform/base/Text.h"

#include <algorithm>

namespace {

// Send times are text and are compared as numbers: 1000 is newer than 999, which text order would
// reverse.
int64_t sendTimeOf(const KNSendQueueDataSource::Item& item) {
    if (const auto* state = std::get_if<std::shared_ptr<KCPostState>>(&item)) {
        return base::text::longLongValue((*state)->sendTime());
    }
    if (const auto* queue = std::get_if<KNPhotoQueueItemPtr>(&item)) {
        return base::text::longLongValue((*queue)->queueSendTime().value_or(""));
    }
    return 0;
}

} // namespace

void KNSendQueueDataSource::refresh() {
    sequence_.check();
    std::vector<Item> rows;
    for (auto& state : KCMainSendQueue::sharedMainQueue()->listAllPostOperations()) {
        rows.emplace_back(std::move(state));
    }
    for (const auto& queue : KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues()) {
        rows.emplace_back(queue);
    }
    // Stable, so rows with equal times keep the order they were added in: post records before
    // photo queues.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Item& a, const Item& b) { return sendTimeOf(a) > sendTimeOf(b); });
    states_ = std::move(rows);
}

int KNSendQueueDataSource::numberOfRowsInSection(int) const {
    sequence_.check();
    return static_cast<int>(states_.size());
}

KNSendQueueDataSource::Item KNSendQueueDataSource::itemForRowAtIndexPath(const ui::IndexPath& indexPath) const {
    sequence_.check();
    const int row = indexPath.row;
    if (row < 0 || static_cast<size_t>(row) >= states_.size()) {
        // The empty item is how heightForRowAtIndexPath learns that the row is out of range.
        return {};
    }
    return states_[static_cast<size_t>(row)];
}

void KNSendQueueDataSource::deleteItemAtIndexPath(const ui::IndexPath& indexPath) {
    sequence_.check();
    const int row = indexPath.row;
    if (row >= 0 && static_cast<size_t>(row) < states_.size()) {
        states_.erase(states_.begin() + row);
    }
}

double KNSendQueueDataSource::heightForRowAtIndexPath(const ui::IndexPath& indexPath) const {
    sequence_.check();
    const Item item = itemForRowAtIndexPath(indexPath);
    if (std::holds_alternative<std::monostate>(item)) {
        return 0;
    }
    if (const auto* queue = std::get_if<KNPhotoQueueItemPtr>(&item)) {
        // A photo queue that has not failed gets 71; a failed one gets 68 with a server message to
        // show and 54 without.
        if ((*queue)->queueSendState() != KNPhotoQueueItem::kStateFailed) {
            return 71;
        }
        return (*queue)->ServerReturnErrorMessage.empty() ? 54 : 68;
    }
    // The two other alternatives have returned by now, so this get cannot throw.
    const auto& state = std::get<std::shared_ptr<KCPostState>>(item);
    if (state->ePostState() == KCPostState::kStateSending || state->isTryingSend()) {
        // The || binds before the ?:, so thumbnails or voice alone is enough for 71; a plain text
        // post being sent gets 54.
        return state->thumbnails() || state->isVoicePost() ? 71 : 54;
    }
    return state->isServerError() ? 68 : 54;
}
