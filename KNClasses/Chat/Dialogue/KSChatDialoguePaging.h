#pragma once
// The conversation's older messages: pulled down past the top, the list asks the store for the page before its
// first message and, when the store has no more to show, the server; the list keeps its place as they come in.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"

#include "platform/ui/ScrollView.h"

#include <functional>
#include <vector>

class KSChatDialoguePaging final {
public:
    static constexpr int kStorePageSize = 15;
    static constexpr int kServerPageSize = 16;
    using Messages = std::vector<KSChatMessagePtr>;
    // What the screen does with a page: the messages it shows of it, and listing them (then the callback).
    using Filter = std::function<Messages(const Messages&)>;
    using Lister = std::function<void(const Messages&, std::function<void()>)>;

    KSChatDialoguePaging(KSChatDialogueHost& host, Filter filter, Lister list)
        : host_(host), filter_(std::move(filter)), list_(std::move(list)) {}

    double loadMoreCellHeight() const;
    void triggerPullToRefresh();
    void endPullToRefresh(bool animated);
    // The server's page.
    void receivedHistoryMessages(const Messages& messages);

    // The list's scrolling: a pull past the top asks for the next page.
    void willBeginDragging(ui::ScrollView& scrollView);
    void willBeginDecelerating(ui::ScrollView& scrollView);
    void didEndDecelerating(ui::ScrollView& scrollView);

private:
    void receivedHistoryTableItems(const Messages& messages);
    KSChatDialogueHost& host_;
    Filter filter_;
    Lister list_;
    gfx::Point tableViewContentOffset_;
    base::SequenceChecker sequence_;
};
