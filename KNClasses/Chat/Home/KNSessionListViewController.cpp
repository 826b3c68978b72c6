/*
 * Shows the signed-in user's chat sessions in a table and keeps it in step with the session
 * service. On each appearance the controller hands its blocks to the service and takes a fresh
 * data source; a block hops to the main queue, edits the source, then the table, and disappearing
 * takes the blocks away again. Repeated updates of one row are merged over a short delay through
 * updateIndex_, updateSession_ and isValid_, so whatever shifts rows has to settle that pending
 * update first. Deleting works the other way round: a swipe or a dissolved group asks the service,
 * and the row goes when the service reports it. A connection header above the rows moves them down
 * and keeps the empty picture away while it shows.
 */
#include "KNClasses/Chat/Home/KNSessionListViewController.h"

#include "KNClasses/Chat/Home/KNFriendListViewController.h"
#include "KNClasses/Chat/Home/KSSessionListTableCell.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/KNNewProtocolDispatchCenterStanza.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/net/Reachability.h"

#include <cmath>
#include <cstdlib>

namespace {

// Observers are matched to posters by this text, so a changed name silently stops the reaction to
// it.
constexpr std::string_view kSessionListSentMessage = "ChatSentMessageNotification";
constexpr std::string_view kSessionListDismissGroup = "dismissGroupNotification";
constexpr std::string_view kSessionListFeedsBarShowing = "kKNNotifyNewsFeedsBarShowing";
constexpr std::string_view kSessionListFromFeed = "FromFeedCtrToTalkCtrlNotification";

} // namespace

void KNSessionListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNSessionListViewController>(std::string(kClassName)));
}

KNSessionListViewController::KNSessionListViewController() = default;

namespace {

// The blocks are cleared while the service's session lock is held, the same lock under which
// viewWillAppear sets them. Without a signed-in user there is no service to clear.
void sessionListClearBlocks() {
    if (const auto signedIn = KCUserSession::current()) {
        KSChatSessionService& sessions = signedIn->chatSessions();
        sessions.withSessionsLocked([&](const std::vector<KSChatSessionPtr>&) {
            sessions.newSessionBlock = nullptr;
            sessions.moveSessionBlock = nullptr;
            sessions.sessionUpdatedBlock = nullptr;
            sessions.sessionDeletedBlock = nullptr;
            sessions.sessionsCleanedBlock = nullptr;
        });
    }
}

} // namespace

// The service's blocks hold a bare pointer to this controller, so they have to go before it does.
// The delayed refresh holds a weak pointer and is cancelled because nothing is left to refresh.
KNSessionListViewController::~KNSessionListViewController() {
    scheduledRefresh_.cancel();
    sessionListClearBlocks();
}

// --- The list

std::shared_ptr<KSSessionListDataSource> KNSessionListViewController::sessionDataSource() const {
    // Null until a data source is set, or when the one set is of another type; callers check for
    // it.
    return std::dynamic_pointer_cast<KSSessionListDataSource>(dataSource());
}

// The row count is taken along with the new source because tranPointToIndex works from
// sessionCount_, not from the source.
void KNSessionListViewController::createDataSource() {
    setDataSource(KSSessionListDataSource::init());
    sessionCount_ = numbersOfTableCell();
}

int KNSessionListViewController::numbersOfTableCell() {
    const auto source = sessionDataSource();
    return source ? static_cast<int>(source->count()) : 0;
}

void KNSessionListViewController::updateController() {
    createDataSource();
    refreshTable();
}

// Runs the work later on the main queue, even when called from it, and drops it if the controller
// has gone by then. The weak pointer keeps queued work from prolonging the controller's life.
void KNSessionListViewController::onMain(std::function<void(KNSessionListViewController&)> work) {
    base::mainQueue().async([weak = std::weak_ptr<KNSessionListViewController>(
                                 std::static_pointer_cast<KNSessionListViewController>(shared_from_this())),
                             work = std::move(work)] {
        if (const auto self = weak.lock()) {
            work(*self);
        }
    });
}

// Forgets the pending row without touching isValid_ or the timer. A refresh still scheduled then
// finds -1 in handleUpdateIdxWithSession, writes nothing and clears isValid_ itself.
void KNSessionListViewController::reset() {
    sessionCount_ = numbersOfTableCell();
    updateIndex_ = -1;
    updateSession_.reset();
}

// The index is checked against the rows the table has now, not those of the source: the two can
// differ until the table is refreshed, and reloading a row unknown to the table would fail.
void KNSessionListViewController::reloadRow(size_t index) {
    if (!tableView() || static_cast<int>(index) >= tableView()->numberOfRowsInSection(0)) {
        return;
    }
    tableView()->beginUpdates();
    tableView()->reloadRowsAtIndexPaths({ui::IndexPath::forRow(static_cast<int>(index), 0)},
                                        ui::TableViewRowAnimation::None);
    tableView()->endUpdates();
}

// Writes the waiting update into the source ahead of its delay and returns true if there was one.
// It leaves the table alone, so the caller must reload the row or refresh everything; updateIndex_
// also stays until reset.
bool KNSessionListViewController::flush() {
    const int index = updateIndex_;
    if (!isValid_ || index == -1 || !updateSession_) {
        return false;
    }
    scheduledRefresh_.cancel();
    isValid_ = false;
    if (const auto source = sessionDataSource()) {
        source->updateItem(updateSession_, static_cast<size_t>(index));
    }
    return true;
}

// Each block may be called off the main thread, so it does nothing but pass its arguments on
// through onMain. The blocks capture this directly and stay valid until sessionListClearBlocks
// removes them.
void KNSessionListViewController::configSessionService() {
    const auto signedIn = KCUserSession::current();
    if (!signedIn) {
        return;
    }
    KSChatSessionService& sessions = signedIn->chatSessions();
    sessions.newSessionBlock = [this](const KSChatSessionPtr& session, size_t index) {
        onMain([session, index](KNSessionListViewController& self) {
            self.dismisslDelete();
            // The pending index counts rows as they stood before the insertion, so it is applied
            // first. With an update waiting for row 2 and a new session at 0, that row becomes 3;
            // flushing afterwards would overwrite its neighbour.
            self.flush();
            if (const auto source = self.sessionDataSource()) {
                source->insertItem(KSChatSessionItem::initWithSession(session), index);
            }
            self.refreshTable();
            self.reset();
        });
    };
    sessions.moveSessionBlock = [this](size_t from, size_t to) {
        onMain([from, to](KNSessionListViewController& self) {
            self.dismisslDelete();
            // As with an insertion, the waiting update goes in while its index still names the
            // right row.
            self.flush();
            if (const auto source = self.sessionDataSource()) {
                source->moveItemFrom(from, to);
            }
            self.refreshTable();
            self.reset();
        });
    };
    // No flush here: the rows are all gone, and reset drops the waiting update with them.
    sessions.sessionsCleanedBlock = [this] {
        onMain([](KNSessionListViewController& self) {
            if (const auto source = self.sessionDataSource()) {
                source->setSections({});
            }
            self.refreshTable();
            self.reset();
        });
    };
    sessions.sessionDeletedBlock = [this](size_t index) {
        onMain([index](KNSessionListViewController& self) {
            // This path animates one row instead of refreshing the whole table, so a flushed
            // update needs its own reload, and before the deletion shifts the indexes.
            const int pending = self.updateIndex_;
            if (self.flush() && pending >= 0) {
                self.reloadRow(static_cast<size_t>(pending));
            }
            const auto source = self.sessionDataSource();
            if (source && source->deleteItemAtIndex(index)) {
                const auto& table = self.tableView();
                table->beginUpdates();
                // The source has already lost the item here. When that was the last one, the
                // section is removed as a whole rather than its row, to match a source without
                // sections.
                if (source->empty()) {
                    table->deleteSections({0}, ui::TableViewRowAnimation::Fade);
                } else {
                    table->deleteRowsAtIndexPaths({ui::IndexPath::forRow(static_cast<int>(index), 0)},
                                                  ui::TableViewRowAnimation::Left);
                }
                table->endUpdates();
                self.showEmpty(source->empty());
            }
            self.reset();
        });
    };
    sessions.sessionUpdatedBlock = [this](const KSChatSessionPtr& session, size_t index) {
        onMain([session, index](KNSessionListViewController& self) { self.sessionUpdated(session, index); });
    };
}

// Merges bursts for one row. Two updates of row 3 within kMergeDelay give one reload showing the
// second session: the first starts the timer, the next just replaces updateSession_. An update of
// row 5 in between writes row 3 at once and starts a new delay for row 5.
void KNSessionListViewController::sessionUpdated(const KSChatSessionPtr& session, size_t index) {
    dismisslDelete();
    if (static_cast<int>(index) != updateIndex_) {
        // isValid_ means that a refresh is scheduled. Clearing it for a different row makes the
        // code below start a new timer instead of relying on the old one.
        isValid_ = false;
        const int pending = updateIndex_;
        // updateIndex_ and updateSession_ outlast a finished refresh, so this may write a state
        // the row already shows, which changes nothing.
        if (pending != -1 && updateSession_) {
            // Another row's refresh waits: it is applied now rather than merged away.
            scheduledRefresh_.cancel();
            if (const auto source = sessionDataSource()) {
                source->updateItem(updateSession_, static_cast<size_t>(pending));
            }
            reloadRow(static_cast<size_t>(pending));
        }
    }
    // The row's latest state: each update hands a new session, the earlier ones stay as they were.
    updateIndex_ = static_cast<int>(index);
    updateSession_ = session;
    if (isValid_) {
        return;
    }
    isValid_ = true;
    scheduledRefresh_ = base::RunLoop::main().performAfterDelay(
        kMergeDelay, [weak = std::weak_ptr<KNSessionListViewController>(
                          std::static_pointer_cast<KNSessionListViewController>(shared_from_this())),
                      session, index] {
            if (const auto self = weak.lock()) {
                self->handleUpdateIdxWithSession(session, index);
            }
        });
}

// Runs when the merge delay ends. The index the timer was started with must still be the pending
// one; after a reset or a disappearance it is -1, and the source is left as it is.
void KNSessionListViewController::handleUpdateIdxWithSession(const KSChatSessionPtr& session, size_t index) {
    const int pending = updateIndex_;
    if (pending != -1 && pending == static_cast<int>(index) && session) {
        // The latest state of the row, which later updates within the delay have set.
        if (const auto source = sessionDataSource()) {
            source->updateItem(updateSession_ ? updateSession_ : session, static_cast<size_t>(pending));
        }
        reloadRow(static_cast<size_t>(pending));
    }
    sessionCount_ = numbersOfTableCell();
    // Cleared even when nothing was written, otherwise the next update of the same row would wait
    // for a timer that no longer exists.
    isValid_ = false;
}

// The pending index is dropped through the queue, behind work the blocks have already posted,
// while the blocks go at once. Updates lost this way are made up for by the new source at the next
// appearance.
void KNSessionListViewController::disableConfigSessionService() {
    onMain([](KNSessionListViewController& self) { self.updateIndex_ = -1; });
    sessionListClearBlocks();
}

// --- Opening a row

bool KNSessionListViewController::isClickPublicAccount(const KSChatSession& session) {
    // Despite its name this also acts: on a match it opens the account's dialogue and returns
    // true, and the caller must then open nothing else. Stored ids are numbers and the session's
    // is text, so they are compared in decimal form.
    for (const auto& stored : KCDataPersistenceAssistant::getPublicAccount().asArray()) {
        const KNAccountItem account = KNAccountItem::initWithDic(stored);
        if (std::to_string(account.uid) != session.targetUserId) {
            continue;
        }
        KNFriendListViewController::openPublicAccountDialogue(account);
        return true;
    }
    return false;
}

void KNSessionListViewController::didSelectObject(const KSObjectPtr& object, const ui::IndexPath& indexPath) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(kOpenActionCode);
    KSTableViewController::didSelectObject(object, indexPath);
    if (const auto item = std::dynamic_pointer_cast<KSChatSessionItem>(object)) {
        openRow(*item);
    }
}

// The target decides the screen, in this order: system notices, a stored public account, then an
// ordinary or group chat. The order matters because the last case takes any id that is left.
void KNSessionListViewController::openRow(const KSChatSessionItem& item) {
    const auto& session = item.session();
    if (!session || session->targetUserId.empty()) {
        return;
    }
    if (session->targetUserId == KSChatSession::kSystemTargetId) {
        KNNavigation::pushFromIMNavWithPath(std::string(kSystemNoticeRoute), base::Value());
        return;
    }
    if (isClickPublicAccount(*session)) {
        return;
    }
    base::Dictionary params{{"uid", base::Value(session->targetUserId)}};
    if (session->isTargetGroup()) {
        params.set("group", base::Value(std::string("YES")));
        std::string name = session->targetUserName.empty() ? std::string() : item.userName();
        // A name with the member count in brackets loses that part.
        if (const auto bracket = name.rfind('('); bracket != std::string::npos) {
            // The search runs from the end, so brackets within the name survive: "A(b)(12)"
            // becomes "A(b)".
            name.resize(bracket);
        }
        params.set("name", base::Value(name));
    } else {
        params.set("name", base::Value(session->targetUserName));
    }
    if (!session->domain.empty()) {
        params.set("domain", base::Value(session->domain));
    }
    // A second tap before the chat has covered the list would push the dialogue twice. The flag is
    // spent by the first push and set again in viewWillAppear.
    if (!shouldNext_) {
        return;
    }
    shouldNext_ = false;
    KNNavigation::pushFromIMNavWithPath(std::string(KNNavigation::kChatDialogueName), base::Value(std::move(params)));
}

// --- Swipe to delete

double KNSessionListViewController::rowsOffset() const {
    // The header sits above the first row inside the table, so in any state but normal each row
    // starts kHeaderHeight lower.
    return headView_ && headView_->getState() != KVNetWorkTableHeaderView::kStateNormal ? kHeaderHeight : 0;
}

// The swipe starts when the movement is more sideways than vertical: 10 by 4 gives 2.5 and starts,
// 5 by 5 gives 1 and is left to scrolling. A zero y is handled apart to avoid the division, and no
// movement at all does not start it.
bool KNSessionListViewController::shouldBegin(ui::GestureRecognizer& recognizer) {
    if (&recognizer != panGesture_.get()) {
        return true;
    }
    const gfx::Point move = panGesture_->translationInView(tableView().get());
    return move.y == 0 ? move.x != 0 : std::abs(move.x) / std::abs(move.y) > 1;
}

// Lets the swipe recogniser work alongside the table's own scrolling instead of one blocking the
// other.
bool KNSessionListViewController::shouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) {
    return true;
}

std::optional<ui::TableViewCellEditingStyle>
KNSessionListViewController::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    // The table's built-in delete control stays off, since handlePan puts up its own button.
    return ui::TableViewCellEditingStyle::None;
}

// Walks down the rows until one ends at or below the point. Without a header, a point one and a
// half rows down gives 1; a point on a border belongs to the upper row, one in the header gives 0,
// and one below the last row gives sessionCount_, which is no valid row.
int KNSessionListViewController::tranPointToIndex(gfx::Point point) const {
    const double offset = rowsOffset();
    for (int i = 0; i < sessionCount_; ++i) {
        if (point.y <= offset + (i + 1) * kRowHeight) {
            return i;
        }
    }
    return sessionCount_;
}

bool KNSessionListViewController::isSuitWidthFromPoint(gfx::Point start, gfx::Point end) {
    // The difference is signed, so a swipe to the right comes out negative and does not count as a
    // long one.
    return start.x - end.x >= kMinimumSwipe;
}

// Remembers the start when the pan begins and decides when it ends; the states between are
// ignored. An already open button is closed first, so at most one row offers deletion.
void KNSessionListViewController::handlePan(ui::PanGestureRecognizer& pan) {
    const auto& table = tableView();
    if (pan.state() == ui::GestureRecognizerState::Began) {
        dismisslDelete();
        startPoint_ = pan.locationInView(table.get());
        // Where the finger went down, not where the pan was recognised.
        const gfx::Point moved = pan.translationInView(table.get());
        // Recognition comes after some movement, so that is taken off again: a finger now at x 250
        // that has moved by -10 went down at 260.
        startPoint_ = gfx::Point(startPoint_.x - moved.x, startPoint_.y - moved.y);
        return;
    }
    if (pan.state() != ui::GestureRecognizerState::Ended) {
        return;
    }
    const gfx::Point end = pan.locationInView(table.get());
    const int start = tranPointToIndex(startPoint_);
    const int last = tranPointToIndex(end);
    // The finger may drift into a neighbouring row: from row 2 to 3 still counts, to 4 does not. A
    // start below the last row yields sessionCount_ and is refused here.
    if (std::abs(start - last) > 1 || start >= sessionCount_ || !isSuitWidthFromPoint(startPoint_, end)) {
        return;
    }
    const double y = rowsOffset() + start * kRowHeight;
    // The button starts with no width at x 308 and is animated to 48 wide at 260, so its right
    // edge stays put and it grows leftwards.
    deleteButton_->setFrame(gfx::Rect(308, y + 14, 0, 33));
    // The tag carries the row to computeDelete.
    deleteButton_->setTag(start);
    hideView_->setFrame(gfx::Rect(237, y + 13, 72, 14));
    hideView_->setHidden(false);
    // The mask catches a tap beside the button and closes it. Its height is counted from the top
    // of the table and grows with the row, so it reaches past the swiped one: 12 rows high for row
    // 2.
    maskButton_->setFrame(gfx::Rect(0, 0, table->frame().width(), (start + 10) * kRowHeight));
    maskButton_->setHidden(false);
    // Added last so that it lies above the mask, which would otherwise take its taps.
    table->addSubview(deleteButton_);
    view()->bringSubviewToFront(table);
    ui::View::animate(0.2, [button = deleteButton_, y] { button->setFrame(gfx::Rect(260, y + 14, 48, 33)); });
}

// May be called with no button open and before loadView has made the controls, hence the checks.
void KNSessionListViewController::dismisslDelete() {
    if (hideView_) {
        hideView_->setHidden(true);
    }
    if (deleteButton_ && deleteButton_->superview()) {
        deleteButton_->removeFromSuperview();
    }
    if (maskButton_) {
        maskButton_->setHidden(true);
    }
}

// Asks the service to delete and leaves the table alone; sessionDeletedBlock removes the row once
// the service reports it. Removing it here as well would take out a second row.
void KNSessionListViewController::computeDelete(ui::Button& button) {
    dismisslDelete();
    const auto source = sessionDataSource();
    const int index = button.tag();
    const auto item = source && index >= 0 ? source->itemAtIndex(static_cast<size_t>(index)) : nullptr;
    if (!item || !item->session()) {
        return;
    }
    if (const auto signedIn = KCUserSession::current()) {
        signedIn->chatSessions().deleteSessionWithTargetUserId(item->session()->targetUserId);
    }
}

// --- Connection header

void KNSessionListViewController::setNetworkState(int state) {
    // Showing or hiding the header shifts the rows, and an open delete button would then stand
    // beside the wrong one.
    dismisslDelete();
    if (!headView_) {
        return;
    }
    const auto& table = tableView();
    switch (state) {
    case KVNetWorkTableHeaderView::kStateNormal:
        table->setTableHeaderView(nullptr);
        headView_->setState(state);
        headView_->kvRefreshScrollViewDataSourceDidFinishedLoading(table.get());
        break;
    case KVNetWorkTableHeaderView::kStateReceiving:
        table->setTableHeaderView(headView_);
        headView_->setState(state);
        // Remembers that the receiving state has been shown, which showNetWork uses to avoid
        // showing it again on every check.
        bShowNetWorkState_ = true;
        break;
    case KVNetWorkTableHeaderView::kStateFailed:
        table->setTableHeaderView(headView_);
        headView_->setState(state);
        break;
    default:
        break;
    }
}

// The receiving header appears the first time messages are coming in, and after that while
// bForeground_ is set. In all other cases the header is taken away.
void KNSessionListViewController::showNetWork() {
    int state = KVNetWorkTableHeaderView::kStateNormal;
    if ((bForeground_ || !bShowNetWorkState_) && KNNewProtocolDispatchCenterStanza::sharedInstance().isReceiving()) {
        state = KVNetWorkTableHeaderView::kStateReceiving;
    }
    setNetworkState(state);
}

void KNSessionListViewController::networkchanged() {
    // A status of 0 means no connection and brings up the failed header; any other value leaves
    // the choice to showNetWork.
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() != 0) {
        showNetWork();
    } else {
        setNetworkState(KVNetWorkTableHeaderView::kStateFailed);
    }
}

void KNSessionListViewController::showNetWorkstate(const base::Notification& notification) {
    // "1": the first stanza came; "0": the wait ran out without one. Either way nothing is being received.
    const auto received = notification.userInfo()["received"].asString().value_or("");
    // A missing value reads as empty text and is ignored like any other unknown one.
    if (received != "1" && received != "0") {
        return;
    }
    onMain([](KNSessionListViewController& self) {
        // The header state has to be normal first, because showEmpty refuses the picture while the
        // header shows.
        self.setNetworkState(KVNetWorkTableHeaderView::kStateNormal);
        const auto source = self.sessionDataSource();
        self.showEmpty(!source || source->empty());
    });
}

std::shared_ptr<ui::ScrollView>
KNSessionListViewController::kvNetWorkTableHeaderDataSourceCanceled(KVNetWorkTableHeaderView&) {
    setNetworkState(KVNetWorkTableHeaderView::kStateNormal);
    return tableView();
}

// Shows the picture when asked to and no receiving or failed header is up. Otherwise it removes
// the picture, so a request to show it while the header is up also takes an existing one down.
void KNSessionListViewController::showEmpty(bool show) {
    const bool headerShows = headView_ && (headView_->getState() == KVNetWorkTableHeaderView::kStateReceiving ||
                                           headView_->getState() == KVNetWorkTableHeaderView::kStateFailed);
    if (show && !headerShows) {
        if (!emptyView_) {
            emptyView_ = ui::ImageView::create(gfx::Rect(80, 20, 220, 213));
            emptyView_->setImage(KCResManager::sharedInstance()->imageForKey("sessionlist_empty_icon"));
        }
        if (!emptyView_->superview()) {
            view()->addSubview(emptyView_);
        }
        return;
    }
    if (emptyView_ && emptyView_->superview()) {
        emptyView_->removeFromSuperview();
        // Dropped rather than kept, so the next showing fetches the image from the resource
        // manager again.
        emptyView_.reset();
    }
}

void KNSessionListViewController::newMessage() {
    if (const auto& table = tableView()) {
        // Jumps to the top without animation.
        table->setContentOffset(gfx::Point(0, 0), false);
        table->setScrollsToTop(false);
    }
}

// Looks for the dissolved group's row and asks the service to delete its session, stopping at the
// first match. This observer also runs while the list is hidden and the blocks are off; the row is
// then gone with the source built at the next appearance.
void KNSessionListViewController::quitGroup(const base::Notification& notification) {
    // The group settings screen posts the dissolved group's item.
    const auto group = notification.objectAs<KNGroupItem>();
    const auto source = sessionDataSource();
    if (!group || !source) {
        return;
    }
    for (size_t i = 0; i < source->count(); ++i) {
        const auto item = source->itemAtIndex(i);
        const auto& session = item ? item->session() : nullptr;
        // A group's row, by the whole id: a member whose id matches the group's in its low 32 bits keeps hers.
        if (session && session->isTargetGroup() &&
            std::strtoll(session->targetUserId.c_str(), nullptr, 10) == int64_t{group->groupId}) {
            if (const auto signedIn = KCUserSession::current()) {
                signedIn->chatSessions().deleteSession(session);
            }
            return;
        }
    }
}

// --- Screen

void KNSessionListViewController::loadView() {
    KSTableViewController::loadView();
    view()->setBackgroundColor(gfx::Color::clearColor());
    const auto& table = tableView();
    // The gesture and the header take this controller as their delegate through shared_from_this,
    // so this setup cannot move into the constructor.
    panGesture_ = ui::PanGestureRecognizer::create();
    panGesture_->setMaximumNumberOfTouches(1);
    panGesture_->addTarget(this, [this](ui::GestureRecognizer& recognizer) {
        handlePan(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    panGesture_->setDelegate(std::static_pointer_cast<KNSessionListViewController>(shared_from_this()));
    table->addGestureRecognizer(panGesture_);
    table->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    // Made here but put into the table by handlePan, when a swipe succeeds.
    deleteButton_ = ui::Button::create();
    deleteButton_->setBackgroundColor(gfx::Color::clearColor());
    deleteButton_->setTitle(std::string("删除"));
    deleteButton_->setTitleColor(gfx::Color::whiteColor());
    deleteButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(14));
    deleteButton_->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("system_del_button"));
    deleteButton_->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("system_del_button_hl"),
                                      ui::ControlStateHighlighted);
    deleteButton_->addTarget(this, ui::ControlEventTouchUpInside,
                             [this](ui::Control& button) { computeDelete(static_cast<ui::Button&>(button)); });
    maskButton_ = ui::Button::create(gfx::Rect(0, 0, table->frame().width(), view()->frame().height()));
    maskButton_->setHidden(true);
    maskButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { dismisslDelete(); });
    table->addSubview(maskButton_);
    hideView_ = ui::View::create(gfx::Rect(237, 13, 72, 14));
    hideView_->setBackgroundColor(KCResManager::sharedInstance()->colorForKey("39aFriendListBackgroundColor"));
    hideView_->setHidden(true);
    table->addSubview(hideView_);
    headView_ = KVNetWorkTableHeaderView::create(gfx::Rect(40, 0, 580, kHeaderHeight), 30);
    headView_->setDelegate(std::static_pointer_cast<KNSessionListViewController>(shared_from_this()));
}

void KNSessionListViewController::viewDidLoad() {
    KSTableViewController::viewDidLoad();
    auto& center = base::NotificationCenter::defaultCenter();
    const std::weak_ptr<KNSessionListViewController> weak =
        std::static_pointer_cast<KNSessionListViewController>(shared_from_this());
    // These observers stay after the list disappears, unlike those in appearTokens_, so a new
    // session service, a sent message or a dissolved group is handled while another screen is in
    // front.
    loadTokens_.push_back(center.addObserver(kChatSessionServiceCreateNotification, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            self->updateController();
        }
    }));
    loadTokens_.push_back(center.addObserver(kSessionListSentMessage, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            self->newMessage();
        }
    }));
    loadTokens_.push_back(center.addObserver(kSessionListDismissGroup, [weak](const base::Notification& n) {
        if (const auto self = weak.lock()) {
            self->quitGroup(n);
        }
    }));
    if (navBar()) {
        navBar()->removeFromSuperview();
    }
    shouldNext_ = true;
    tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView()->setBackgroundColor(gfx::Color::clearColor());
    tableView()->setScrollsToTop(false);
}

void KNSessionListViewController::viewWillAppear(bool animated) {
    KSTableViewController::viewWillAppear(animated);
    {
        const auto source = sessionDataSource();
        showEmpty(!source || source->empty());
    }
    tableView()->setFrame(view()->bounds());
    if (const auto signedIn = KCUserSession::current()) {
        // Blocks and source are set under one hold of the session lock. A change made under that
        // lock is then either in the source already or reported by a block, never missed or
        // applied twice.
        signedIn->chatSessions().withSessionsLocked([this](const std::vector<KSChatSessionPtr>&) {
            configSessionService();
            createDataSource();
        });
        // Back on the list, no chat counts as the open one.
        signedIn->chatSessions().setCurrentChatTargetId(std::nullopt);
    } else {
        createDataSource();
    }
    refreshTable();
    shouldNext_ = true;
    auto& center = base::NotificationCenter::defaultCenter();
    const std::weak_ptr<KNSessionListViewController> weak =
        std::static_pointer_cast<KNSessionListViewController>(shared_from_this());
    // Drops the tokens of an earlier appearance, so a second call without a disappearance between
    // does not make observers run twice.
    appearTokens_.clear();
    appearTokens_.push_back(center.addObserver(kSessionListFeedsBarShowing, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            self->appBecomActivite();
        }
    }));
    appearTokens_.push_back(
        center.addObserver(kKVNetCenterReceiveMessageAfterLoginedNotification, [weak](const base::Notification& n) {
            if (const auto self = weak.lock()) {
                self->showNetWorkstate(n);
            }
        }));
    // The observers report changes, so the present state is read once here.
    networkchanged();
    for (const std::string_view name : {kKVNetCenterPushNewMessageNotification, kSessionListFromFeed}) {
        appearTokens_.push_back(center.addObserver(name, [weak](const base::Notification&) {
            if (const auto self = weak.lock()) {
                self->newMessage();
            }
        }));
    }
    appearTokens_.push_back(
        center.addObserver(net::kReachabilityChangedNotification.name, [weak](const base::Notification&) {
            if (const auto self = weak.lock()) {
                self->networkchanged();
            }
        }));
}

void KNSessionListViewController::viewWillDisappear(bool animated) {
    KSTableViewController::viewWillDisappear(animated);
    bForeground_ = false;
    tableView()->setScrollsToTop(false);
    // From here on changes do not reach the source; viewWillAppear builds a new one instead of
    // catching up.
    disableConfigSessionService();
    appearTokens_.clear();
}

void KNSessionListViewController::changeSkinAction(KCResManager& manager) {
    KSTableViewController::changeSkinAction(manager);
    // The cover strip got its colour in loadView and does not follow the skin by itself. The skin
    // may also change before the view is loaded, when there is no strip yet.
    if (hideView_) {
        hideView_->setBackgroundColor(manager.colorForKey("39aFriendListBackgroundColor"));
    }
    refreshTable();
}
