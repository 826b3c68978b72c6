/*
 * Loads older messages when the list is pulled down to its top, first from the local store and, if
 * that gives nothing to show, from the server. The scroll handlers open a top inset for the
 * load-more row and start the load; both sources then end in the same listing step, which keeps
 * the reader's place and closes the inset. The load-more item's triggered flag lets one load run
 * at a time.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialoguePaging.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueStore.h"
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItemCell.h"
#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"

// Also the value of the opened top inset. endPullToRefresh recognises the open state by comparing
// with it, so whoever opens the inset must use exactly this height.
double KSChatDialoguePaging::loadMoreCellHeight() const {
    sequence_.check();
    return KVChatMoreTableItemCell::kRowHeight;
}

void KSChatDialoguePaging::triggerPullToRefresh() {
    sequence_.check();
    const auto& dataSource = host_.dataSource();
    const auto& table = host_.tableView();
    const auto& loadMore = dataSource->loadMoreItem();
    if (loadMore->isTriggered()) {
        return;
    }
    if (table) {
        gfx::EdgeInsets inset = table->contentInset();
        if (inset.top != loadMoreCellHeight()) {
            inset.top = loadMoreCellHeight();
            table->setContentInset(inset);
        }
    }
    // Set before the fetch, because stored messages may be listed within this call, and the end of
    // that listing clears the flag.
    loadMore->setIsTriggered(true);
    const auto older =
        KSChatDialogueStore::pageBefore(host_.targetUserID(), dataSource->getFirstTableItem(), kStorePageSize);
    const auto shown = filter_(older);
    // The test is on the filtered page: stored messages that are all filtered out still lead to
    // the server request.
    if (!shown.empty()) {
        receivedHistoryTableItems(shown);
        return;
    }
    if (const auto member = KCUserSession::current()) {
        member->chatController().queryHistoryMessagesForSession(
            host_.currentSession(), static_cast<uint64_t>(dataSource->getMinValidMessageKey()), kServerPageSize);
    }
}

void KSChatDialoguePaging::receivedHistoryTableItems(const Messages& messages) {
    const auto table = host_.tableView();
    // Measured before the rows go in, as the growth can't be told afterwards.
    const double before = table ? table->contentSize().height : 0;
    list_(messages, [this, table, before] {
        if (table) {
            // Brings the content height up to date with the new rows. If it grew from 1000 to
            // 1600, an offset of 20 becomes 620 and the same messages stay in view.
            table->layoutIfNeeded();
            const double grown = table->contentSize().height - before;
            if (grown > 0) {
                const gfx::Point offset = table->contentOffset();
                table->setContentOffset({offset.x, offset.y + grown});
            }
        }
        endPullToRefresh(true);
    });
}

void KSChatDialoguePaging::receivedHistoryMessages(const Messages& messages) {
    sequence_.check();
    // An empty result is passed on too, since the closing of the inset hangs on the listing's
    // completion.
    receivedHistoryTableItems(filter_(messages));
}

void KSChatDialoguePaging::endPullToRefresh(bool animated) {
    sequence_.check();
    const auto table = host_.tableView();
    const auto& dataSource = host_.dataSource();
    // Without the opened inset there is nothing to close, and the triggered flag is left as it is.
    if (!table || !dataSource || table->contentInset().top != loadMoreCellHeight()) {
        return;
    }
    gfx::EdgeInsets inset = table->contentInset();
    inset.top = 0;
    gfx::Point offset = table->contentOffset();
    // With the load-more row on screen the list settles at the very top; otherwise it keeps its
    // offset, such as the one just corrected for added rows.
    if (table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, KSChatDialogueDataSource::kLoadMoreSection))) {
        offset = {0, 0};
    }
    ui::View::animate(animated ? 0.3 : 0, 0,
                      ui::AnimationOptionBeginFromCurrentState | ui::AnimationOptionAllowUserInteraction,
                      [table, inset, offset] {
                          table->setContentInset(inset);
                          table->setContentOffset(offset);
                      });
    dataSource->loadMoreItem()->setIsTriggered(false);
}

void KSChatDialoguePaging::willBeginDragging(ui::ScrollView& scrollView) {
    sequence_.check();
    // The starting point of the drag, against which both deceleration handlers judge the
    // direction: a smaller y means a move towards older messages.
    tableViewContentOffset_ = scrollView.contentOffset();
}

void KSChatDialoguePaging::willBeginDecelerating(ui::ScrollView& scrollView) {
    sequence_.check();
    if ((scrollView.isTracking() || scrollView.isDragging()) &&
        scrollView.contentOffset().y < tableViewContentOffset_.y) {
        gfx::EdgeInsets inset = scrollView.contentInset();
        inset.top = loadMoreCellHeight();
        const gfx::Point offset = scrollView.contentOffset();
        ui::View::animate(0.3, 0, ui::AnimationOptionBeginFromCurrentState | ui::AnimationOptionAllowUserInteraction,
                          [&scrollView, inset, offset] {
                              scrollView.setContentInset(inset);
                              // Set again after the inset, so that opening it does not move the
                              // list.
                              scrollView.setContentOffset(offset);
                          });
    }
}

void KSChatDialoguePaging::didEndDecelerating(ui::ScrollView& scrollView) {
    sequence_.check();
    const auto& dataSource = host_.dataSource();
    if (scrollView.isDragging() || scrollView.contentOffset().y >= tableViewContentOffset_.y || !dataSource) {
        return;
    }
    const auto first = ui::IndexPath::forRow(0, KSChatDialogueDataSource::kLoadMoreSection);
    // A drag from 300 that rests at 30 loads; one that rests at 120 does not, and its inset is
    // closed below.
    if (scrollView.contentOffset().y <= 40 && std::dynamic_pointer_cast<KSTableViewLoadMoreItem>(
                                                  dataSource->objectForRowAtIndexPath(*host_.tableView(), first))) {
        triggerPullToRefresh();
    }
    // Still triggered means the server's answer is awaited, and the inset stays open for it. After
    // a load already finished from the store, the inset check in endPullToRefresh makes this call
    // do nothing.
    if (!dataSource->loadMoreItem()->isTriggered()) {
        endPullToRefresh(true);
    }
}
