#pragma once
// The rows of the send-queue screen: the send queue's post records and the photo upload queues in one list,
// newest first by their send time, and each row's height.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include "KCCommon/KCPostState.h"
#include "KNClasses/Floors/PhotosShared/KNPhotoQueueItem.h"

#include "platform/ui/IndexPath.h"

#include <memory>
#include <variant>
#include <vector>

class KNSendQueueDataSource {
public:
    // A post record or a photo upload queue; empty past the end.
    using Item = std::variant<std::monostate, std::shared_ptr<KCPostState>, KNPhotoQueueItemPtr>;

    void refresh();
    int numberOfSectionsInTableView() const { return 1; }
    int numberOfRowsInSection(int section) const;
    Item itemForRowAtIndexPath(const ui::IndexPath& indexPath) const;
    // Takes the row out of the list only; the queues are the screen's business.
    void deleteItemAtIndexPath(const ui::IndexPath& indexPath);
    double heightForRowAtIndexPath(const ui::IndexPath& indexPath) const;

    const std::vector<Item>& states() const { return states_; }

private:
    std::vector<Item> states_;
    base::SequenceChecker sequence_;
};
