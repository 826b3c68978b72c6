/*
 * Shows the comments of one feed item, or of a member's board, in one table, with the item itself
 * on top where it is shown. The item is handed in or first fetched by the ids in the route
 * parameters; itemBase_ and commentType_ are then set, createModel turns them into a request and
 * loadComments starts it. The model's callbacks update noFeed_, noComment_ and isLoading_, and row
 * count, heights, cells and taps are worked out from these, so those methods must agree on the row
 * order. Protected content goes through a password prompt and is asked for again.
 */
#include "KNClasses/NewsFeed/KNNCommentListController.h"

#include "KNClasses/NewsFeed/NewsFeedRoutes.h"

#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/NewsFeed/KNNCommentTipCell.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"

#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/Floors/Components/Table/KNNNewsFeedBlankCell.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::string_view kCommentBlankIdentifier = "BlankCell";
// Failures with these codes lead to a password prompt rather than a plain error, both for the item
// fetch and for the comment list.
constexpr int64_t kProtectedCodes[] = {20701, 20003, 20105, 10002};
// Raised on the device by didSelectRowAtIndexPath when the send queue reports no reachability; no
// request is made in that case.
constexpr int64_t kNoNetworkCode = 40002;

} // namespace

// Opens two ways in: the controller factory builds the screen from its route, and the
// KNFeedCommentLists face builds it from an item already in hand. ItemLists holds no state and
// just forwards to the two static makers below.
void KNNCommentListController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNCommentListController>(std::string(kRoute)));
    // Other features open the list of a feed item they hold through the face.
    class ItemLists final : public KNFeedCommentLists {
    public:
        std::shared_ptr<ui::ViewController> withItem(const KNNFeedItemPtr& item) override {
            return KNNCommentListController::withItem(item);
        }
        std::shared_ptr<ui::ViewController> withoutFeed(const KNNFeedItemPtr& item,
                                                        std::optional<std::string> password) override {
            return KNNCommentListController::withoutFeed(item, std::move(password));
        }
    };
    KNFeedCommentLists::install(std::make_shared<ItemLists>());
}

std::shared_ptr<KNNCommentListController> KNNCommentListController::withItem(const KNNFeedItemPtr& item) {
    auto screen = KNBaseViewController::make<KNNCommentListController>();
    screen->setFeedItem(item);
    return screen;
}

// Lists an item's comments without building a feed cell for it, unlike withItem, which goes
// through bindItem. The password has to be stored before createModel, because the request
// parameters are put together there and a later change would not reach the model. With a null item
// no comment model is made here.
std::shared_ptr<KNNCommentListController> KNNCommentListController::withoutFeed(const KNNFeedItemPtr& item,
                                                                                std::optional<std::string> password) {
    auto screen = KNBaseViewController::make<KNNCommentListController>();
    screen->setDragToRefresh(true);
    screen->password_ = std::move(password);
    if (item) {
        screen->itemBase_ = item;
        screen->commentType_ = KNNNewsFeedItemBase::commentTypeForFeedItem(item.get());
        screen->createModel();
    }
    return screen;
}

bool KNNCommentListController::isPasswordError(int64_t code) {
    return std::find(std::begin(kProtectedCodes), std::end(kProtectedCodes), code) != std::end(kProtectedCodes);
}

// Null until a shared pointer owns the screen, so it is of no use inside a constructor. That is
// why rows() and news() make their helpers on first use.
std::shared_ptr<KNNCommentListController> KNNCommentListController::self() {
    return std::dynamic_pointer_cast<KNNCommentListController>(weak_from_this().lock());
}

const std::shared_ptr<KNNCommentListRows>& KNNCommentListController::rows() {
    if (!rows_) {
        rows_ = std::make_shared<KNNCommentListRows>(self());
    }
    return rows_;
}

const std::shared_ptr<KNNCommentListNews>& KNNCommentListController::news() {
    if (!news_) {
        news_ = std::make_shared<KNNCommentListNews>(self());
    }
    return news_;
}

std::shared_ptr<KNCommentListModel> KNNCommentListController::commentModel() const {
    return std::dynamic_pointer_cast<KNCommentListModel>(model());
}

// Has a value just for a screen opened with "sid" and "suid"; one opened by "fid" or with an item
// has no "source_id" in feedInfo_ and yields nullopt.
std::optional<std::string> KNNCommentListController::shownSourceId() const {
    const std::string source = NSDictionaryKNAdditions::stringForKey(base::Value(feedInfo_), "source_id", "");
    return source.empty() ? std::nullopt : std::optional<std::string>(source);
}

// Turns route parameters into the query for the item fetch. "fid" wins when it is present;
// otherwise both "sid" and "suid" are needed, and they are renamed to "source_id" and "owner_id".
// With neither form the method returns before isFromNotify_ is set, so viewDidLoad does not fetch
// an item.
void KNNCommentListController::initWithParams(const base::Value& params) {
    setDragToRefresh(true);
    if (!params.isDictionary()) {
        return;
    }
    const std::string type = NSDictionaryKNAdditions::stringForKey(params, "tid", "");
    if (params.contains("fid")) {
        feedInfo_ = base::Dictionary{{"type", type}, {"fid", NSDictionaryKNAdditions::stringForKey(params, "fid", "")}};
    } else if (params.contains("sid") && params.contains("suid")) {
        feedInfo_ = base::Dictionary{{"type", type},
                                     {"source_id", NSDictionaryKNAdditions::stringForKey(params, "sid", "")},
                                     {"owner_id", NSDictionaryKNAdditions::stringForKey(params, "suid", "")}};
        // Type 543 needs the photo's id as well as the source and owner; other types go without
        // it.
        if (NSDictionaryKNAdditions::intForKey(params, "tid", 0) == 543) {
            feedInfo_.set("photo_id", NSDictionaryKNAdditions::stringForKey(params, "photo_id", ""));
        }
    } else {
        return;
    }
    isFromNotify_ = true;
    // The fetched item comes from no list on screen, so there is no earlier cell type to give
    // back; this value makes viewWillDisappear skip that step.
    cellTypeInFeedList_ = kCellType;
}

// Takes an item that another list may still be showing. isShowFeed_ says that the item's row is
// wanted, while noFeed_ keeps it out of the table until the comments have arrived;
// modelDidFinishLoad then clears noFeed_ and the row appears together with the comments.
void KNNCommentListController::setFeedItem(const KNNFeedItemPtr& item) {
    setDragToRefresh(true);
    if (!item) {
        return;
    }
    // Has to be read before bindItem, which overwrites the item's cell type with kCellType;
    // viewWillDisappear later restores the value kept here.
    cellTypeInFeedList_ = item->newsFeedCellType();
    bindItem(item);
    isShowFeed_ = true;
    noFeed_ = true;
}

// A board has no feed item, so a blank one carries the owner's id. fetchGetCommentParams and
// getCommentCell both read the user id from itemBase_ and so work unchanged.
void KNNCommentListController::setBoardOwner(int64_t userId) {
    itemBase_ = std::make_shared<KNNNewsFeedItemBase>(0);
    itemBase_->setUserId(userId);
    commentType_ = KNCommentListModel::kGossipKind;
    noFeed_ = true;
    isShowFeed_ = false;
    createModel();
}

// Makes the item the subject of the screen and must get a non-null one. The item is shared with
// whoever passed it, so laying it out for kCellType changes it for them too. commentType_ has to
// be set before createModel, which builds its parameters from it.
void KNNCommentListController::bindItem(const KNNFeedItemPtr& item) {
    itemBase_ = item;
    item->relayoutWithCellType(kCellType);
    item->setNewsFeedCellType(kCellType);
    commentType_ = KNNNewsFeedItemBase::commentTypeForFeedItem(item.get());
    // One cell is made per bound item and kept here, outside the table's reuse queue;
    // cellForRowAtIndexPath returns this same cell each time.
    feedCell_ =
        KNNNewsFeedCell::cellWithObject(item, kCellType, KNNNewsFeedCell::cellIdentifier(item).value_or(std::string()));
    feedCell_->setDisplaySeparateLine(false);
    feedCell_->setNewsFeedTableCellDelegate(rows());
    feedCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    createModel();
}

// The names of the id and user parameters depend on the comment kind, so they are looked up in the
// model, and a kind without such a name sends no such parameter. Without an item the id is left
// out, while the user is sent as 0.
base::Dictionary KNNCommentListController::fetchGetCommentParams() const {
    base::Dictionary params{{"comment_type", base::Value(int64_t{commentType_})}};
    if (const auto idKey = KNCommentListModel::fieldName(commentType_, 1, 0); idKey && itemBase_) {
        params.set(std::string(*idKey), base::Value(itemBase_->feedSourceId()));
    }
    if (const auto userKey = KNCommentListModel::fieldName(commentType_, 1, 1)) {
        params.set(std::string(*userKey), base::Value(itemBase_ ? itemBase_->userId() : int64_t{0}));
    }
    if (password_) {
        params.set("password", *password_);
    }
    return params;
}

// The parameters are fixed at this moment. After a change to the item, the comment kind or the
// password a new model is needed; loading the old one again would repeat the old request.
void KNNCommentListController::createModel() {
    auto comments = KNCommentListModel::create(base::Value(fetchGetCommentParams()));
    if (itemBase_) {
        comments->setNewsFeedType(itemBase_->type());
    }
    setModel(comments);
}

// --- View life

void KNNCommentListController::loadView() {
    KNNavigationTableViewController::loadView();
    addNavigationButtons();
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("_comment_cell_bg_color")) {
        tableView()->setBackgroundColor(*colour);
    }
    setOverlayStatus(2);
    isLoading_ = false;
}

void KNNCommentListController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // On a screen 480 high the table gets 480 - 108 = 372, so it runs from 44 to 416 and leaves 64
    // beneath it.
    tableView()->setFrame({0, 44, view()->bounds().width(), gfx::Screen::size().height - 108});
    setTitle(fetchTitle());
    // With route ids alone the comment kind is not known yet, so the item is fetched first and
    // didGetOneNewsFeed starts the comments. Otherwise the model already exists and can load now.
    if (isFromNotify_) {
        beginToGetFeedInfo();
    } else {
        loadComments(false);
    }
    createCommentMiniPublisher();
}

void KNNCommentListController::viewWillDisappear(bool animated) {
    // Leaving for good: the list the item came from draws it as before.
    if (!parentViewController() && itemBase_ && cellTypeInFeedList_ != kCellType) {
        itemBase_->setNewsFeedCellType(cellTypeInFeedList_);
        itemBase_->relayoutWithCellType(cellTypeInFeedList_);
    }
    KNNavigationTableViewController::viewWillDisappear(animated);
}

void KNNCommentListController::loadComments(bool more) {
    const auto comments = commentModel();
    if (!comments) {
        return;
    }
    if (comments->method().empty()) {
        // A kind without a comment list: nothing would end the loading state, so the list shows empty.
        noFeed_ = !isShowFeed_ && noFeed_;
        if (isShowFeed_) {
            noFeed_ = false;
        }
        noComment_ = true;
        setOverlayStatus(1);
        if (tableView()) {
            tableView()->reloadData();
        }
        return;
    }
    comments->load(more);
}

std::string KNNCommentListController::fetchTitle() const {
    return isCollection_ ? std::string("收藏评论")
                         : std::string(KNCommentListModel::titleFromCommentType(commentType_));
}

// --- Item fetch

void KNNCommentListController::beginToGetFeedInfo() {
    request_ = KNNNewsFeedRequest::create();
    request_->setDelegate(news());
    request_->sendNewsfeedResuestWithInfo(base::Value(feedInfo_));
}

// The item fetch ends here in either case. On success the order counts: bindItem sets
// commentType_, which the title depends on, and creates the model that loadComments needs; noFeed_
// is cleared before the reload so that the item's row shows while its comments are still loading.
void KNNCommentListController::didGetOneNewsFeed(const KNNNewsFeedRequest::Answer& answer) {
    if (!answer) {
        failedToGetFeed(answer.error());
        return;
    }
    setLockTipEnable(false, "");
    bindItem(*answer);
    noFeed_ = false;
    setTitle(fetchTitle());
    addNavigationButtons();
    createCommentMiniPublisher();
    if (tableView()) {
        tableView()->reloadData();
    }
    loadComments(false);
}

// Sorts a failed item fetch into three outcomes: a password prompt for protected codes, overlay
// status 4 for codes below 1, and the server's message as a lock tip for the rest. The prompt
// returns early and leaves the table usable, while the other two switch off its touches.
void KNNCommentListController::failedToGetFeed(const base::Status& failure) {
    // The request's own reasons have no text to show; the server's and the network's carry theirs.
    const int64_t code = failure.codeIn<KNNNewsFeedRequest::Failure>() ? 0 : failure.code();
    if (isPasswordError(code)) {
        // The server's own wording for 20003 is shown once a password has been sent. Before that
        // the same code brings the standard request for a password, as the member has not entered
        // one yet.
        const std::string message = code == 20003 && isSendPassword_ ? failure.message() : std::string(kPasswordText);
        setLockTipEnable(true, failure.message());
        showAlertForPWD(message, true);
        return;
    }
    if (code < 1) {
        setOverlayStatus(4);
    } else {
        setLockTipEnable(true, failure.message());
    }
    if (tableView()) {
        tableView()->setUserInteractionEnabled(false);
    }
}

// Asks for a password either for the item (forItem) or for its comment list. Both callbacks hold
// the screen weakly, so a prompt that outlives the screen does nothing. Cancelling pops the
// screen, as there is nothing to show without the password.
void KNNCommentListController::showAlertForPWD(const std::string& message, bool forItem) {
    std::weak_ptr<KNNCommentListController> weak = self();
    auto prompt = KVPromptView::passwordWithTitle(
        std::nullopt, message,
        base::bindWeak(weak,
                       [message, forItem](KNNCommentListController& screen, KVPromptView&, const std::string& text) {
                           // An empty entry for the item brings the same prompt back at once. For
                           // the comment list an empty text is taken as the answer and sent.
                           if (forItem && text.empty()) {
                               screen.showAlertForPWD(message, forItem);
                               return;
                           }
                           // Kept for both cases: the item fetch reads the password from
                           // feedInfo_, but the comment model that bindItem creates afterwards
                           // takes it from here.
                           screen.password_ = text;
                           if (forItem) {
                               screen.isSendPassword_ = true;
                               screen.feedInfo_.set("password", text);
                               screen.beginToGetFeedInfo();
                           } else {
                               // The current model was built without this password, so it is
                               // replaced before loading.
                               screen.createModel();
                               screen.loadComments(false);
                           }
                       }),
        [weak] {
            if (const auto screen = weak.lock(); screen && screen->navigationController()) {
                screen->navigationController()->popViewControllerAnimated(true);
            }
        });
    prompt->textField()->setPlaceholder(std::string(kPasswordText));
    prompt->setMaxLength(16);
    prompt->show();
}

void KNNCommentListController::setLockTipEnable(bool enable, const std::string& tip) {
    if (enable && overlayView()) {
        overlayView()->setForbitText(tip);
    }
    setOverlayStatus(enable ? 5 : 1);
}

// --- Comment model

void KNNCommentListController::setTableViewDelegate(bool attached) {
    if (!tableView()) {
        return;
    }
    if (attached) {
        tableView()->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
        tableView()->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    } else {
        tableView()->setDelegate({});
        tableView()->setDataSource({});
    }
}

void KNNCommentListController::modelDidStartLoad(KNModel&) {
    isLoading_ = true;
    navBar()->setExtendButtonsEnable(false);
}

// Brings the flags, the item's layout and the table in line with the loaded comments. noFeed_ and
// noComment_ must be settled before reloadData, since the table works out its rows from them.
void KNNCommentListController::modelDidFinishLoad(KNModel& loaded) {
    if (isShowFeed_) {
        noFeed_ = false;
    }
    KNNavigationTableViewController::modelDidFinishLoad(loaded);
    setTitle(fetchTitle());
    noComment_ = loaded.resultAry().empty();
    if (itemBase_) {
        itemBase_->relayoutWithCellType(kCellType);
    }
    if (tableView()) {
        tableView()->reloadData();
        // The board goes back to the row that asked for the next page.
        if (isGossip() && lastIndexPath_ && loaded.currentPageIdx() > 1) {
            tableView()->scrollToRowAtIndexPath(*lastIndexPath_, ui::TableViewScrollPosition::Middle, false);
        }
    }
    isLoading_ = false;
    setOverlayStatus(1);
    navBar()->setExtendButtonsEnable(true);
    if (const auto bar = miniPublisher()) {
        bar->setMiniEnable(true);
    }
}

// The order of the cases matters. Comments already held stay on screen and the error is just
// flashed; the password codes come next because they are also 1 or more and would otherwise fall
// into the general server case. What remains are codes below 1: they give overlay status 4 if no
// item row is shown, or else a brief message.
void KNNCommentListController::modelDidFailLoadWithError(KNModel& loaded, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(loaded, error);
    const auto comments = commentModel();
    if (comments && !comments->resultAry().empty()) {
        error.showHUD();
        // The count in the tip row comes from total(). If 20 of 57 comments are held when a page
        // fails, it reads 20 from now on.
        comments->setTotal(static_cast<int32_t>(comments->resultAry().size()));
    } else if (isPasswordError(error.code())) {
        setOverlayStatus(1);
        showAlertForPWD(std::string(kPasswordText), false);
    } else if (error.code() >= 1) {
        showSimpleHUD(error.titleForError());
        setOverlayStatus(1);
        if (tableView()) {
            tableView()->setUserInteractionEnabled(false);
        }
    } else if (noFeed_) {
        setOverlayStatus(4);
    } else {
        showSimpleHUD(error.titleForError());
        setOverlayStatus(1);
    }
    if (tableView()) {
        tableView()->reloadData();
    }
    isLoading_ = false;
    navBar()->setExtendButtonsEnable(true);
}

void KNNCommentListController::modelDidCancelLoad(KNModel& loaded) {
    KNNavigationTableViewController::modelDidCancelLoad(loaded);
    isLoading_ = false;
}

void KNNCommentListController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    if (isLoading_) {
        return;
    }
    // Set here already, because modelDidStartLoad does not run until the like request has been
    // answered; a second pull or a tap on a load row in between would start another load.
    isLoading_ = true;
    if (supportLike()) {
        auto likes = KCBaseRequest::create();
        likes->setAutoShowError(false);
        std::weak_ptr<KNNCommentListController> weak = self();
        likes->setOnCompletion(base::bindWeak(weak, [](KNNCommentListController& screen, const base::Value& reply) {
            if (screen.itemBase_) {
                screen.itemBase_->setIs_like(NSDictionaryKNAdditions::intForKey(reply, "self_count", 0));
                screen.itemBase_->setLike_count(NSDictionaryKNAdditions::longLongForKey(reply, "total_count", 0));
            }
            screen.loadComments(false);
        }));
        // The like figures are an extra: if they cannot be had, the old ones stay, no error is
        // shown and the comments are loaded all the same.
        likes->setOnError(
            base::bindWeak(this, [](KNNCommentListController& screen, const KCError&) { screen.loadComments(false); }));
        likes->sendQuery(base::Dictionary{{"gid_str", itemBase_->gid()},
                                          {"session_key", KCMainUser::sharedInstance()->sessionKey()}},
                         "like/getUsers");
        return;
    }
    loadComments(false);
    header.setState(2);
}

// --- Table

int KNNCommentListController::headRows() const {
    const auto comments = commentModel();
    const bool any = comments && !comments->resultAry().empty();
    return (noFeed_ ? 0 : 1) + (noComment_ ? 1 : 0) + (any ? 1 : 0) + (comments && comments->hasMore() ? 1 : 0);
}

int KNNCommentListController::numberOfRowsInSection(ui::TableView&, int) {
    const auto comments = commentModel();
    if (isGossip()) {
        return comments ? static_cast<int>(comments->resultAry().size()) + (comments->hasMore() ? 1 : 0) : 0;
    }
    return headRows() + static_cast<int>(comments ? comments->resultAry().size() : 0);
}

// Takes the head rows off one at a time, in the order the table shows them, until row is an index
// into the comments. With the item, a count tip and a row for more, table row 5 becomes 4, 3 and
// then 2, the third comment. cellForRowAtIndexPath peels in the same order, and a change to one
// must be made in the other.
std::optional<double> KNNCommentListController::heightForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& indexPath) {
    const auto comments = commentModel();
    int row = indexPath.row;
    if (isGossip()) {
        const auto held = comments ? comments->comments() : KNCommentListModel::Comments();
        if (row >= 0 && static_cast<size_t>(row) < held.size()) {
            return KNNCommentTableItemCell::cellHeight(&table, *held[static_cast<size_t>(row)]);
        }
        return KNLoadMoreCell::heightLoadMoreCell();
    }
    if (!noFeed_) {
        if (row == 0) {
            return feedCell_ ? KNNNewsFeedCell::cellHeight(&table, itemBase_, kCellType) : 0.0;
        }
        --row;
    }
    // Room for the likes in the tip row, given just when there are some: the empty tip grows from
    // 60 to 75 and the count tip from 31 to 46.
    const double likeExtra = supportLike() && itemBase_->like_count() != 0 ? 15 : 0;
    if (noComment_) {
        return row == 0 ? 60 + likeExtra : 0.0;
    }
    const size_t count = comments ? comments->resultAry().size() : 0;
    if (count > 0) {
        if (row == 0) {
            return 31 + likeExtra;
        }
        --row;
    }
    if (comments && comments->hasMore()) {
        if (row == 0) {
            return 33.0;
        }
        --row;
    }
    const auto held = comments ? comments->comments() : KNCommentListModel::Comments();
    if (row >= 0 && static_cast<size_t>(row) < held.size()) {
        return KNNCommentTableItemCell::cellHeight(&table, *held[static_cast<size_t>(row)]);
    }
    return 0.0;
}

ui::TableViewCellPtr KNNCommentListController::cellForRowAtIndexPath(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
    const auto comments = commentModel();
    const size_t count = comments ? comments->resultAry().size() : 0;
    int row = indexPath.row;
    if (isGossip()) {
        return getCommentCell(table, row);
    }
    if (!noFeed_ && row == 0 && feedCell_) {
        feedCell_->setNewsFeedCellType(kCellType);
        feedCell_->setFrame({0, 0, table.bounds().width(), KNNNewsFeedCell::cellHeight(&table, itemBase_, kCellType)});
        feedCell_->setObject(itemBase_);
        // While the table is moving the image is not asked for; the cell is shown without starting
        // that load.
        if (!table.isDragging() && !table.isDecelerating()) {
            feedCell_->loadMyImage();
        }
        if (feedCell_->plusButton()) {
            feedCell_->plusButton()->setHidden(true);
        }
        return feedCell_;
    }
    if (!noFeed_) {
        --row;
    }
    auto tipCell = [&](bool withLike) {
        // Tips with and without likes are queued under separate identifiers, so a reused cell is
        // of the kind its setter expects.
        const std::string identifier(withLike ? KNNCommentTipCell::kLikeIdentifier : KNNCommentTipCell::kIdentifier);
        auto cell = std::dynamic_pointer_cast<KNNCommentTipCell>(table.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = KNNCommentTipCell::create(identifier);
        }
        // Uses the untouched index path. heightForRowAtIndexPath takes off the head rows itself,
        // so the already lowered row would be reduced twice.
        cell->setFrame({0, 0, table.bounds().width(), *heightForRowAtIndexPath(table, indexPath)});
        return cell;
    };
    if (noComment_ && row == 0) {
        auto cell = tipCell(supportLike());
        if (supportLike()) {
            cell->setViewwithLikeCount(itemBase_->like_count(), itemBase_->is_like() != 0, 0, 0);
        } else {
            cell->setViewWithType(0, 0);
        }
        return cell;
    }
    if (count > 0) {
        if (row == 0) {
            auto cell = tipCell(supportLike());
            if (supportLike()) {
                cell->setViewwithLikeCount(itemBase_->like_count(), itemBase_->is_like() != 0, 1, comments->total());
            } else {
                cell->setViewWithType(1, comments->total());
            }
            return cell;
        }
        --row;
    }
    if (comments && comments->hasMore()) {
        if (row == 0) {
            auto cell = tipCell(false);
            cell->setViewWithType(2, 0);
            return cell;
        }
        --row;
    }
    return getCommentCell(table, row);
}

// Here row counts from the first comment, not from the top of the table. On a board the two are
// the same, and the index just past the last comment stands for the load-more row.
ui::TableViewCellPtr KNNCommentListController::getCommentCell(ui::TableView& table, int row) {
    const auto comments = commentModel();
    const auto held = comments ? comments->comments() : KNCommentListModel::Comments();
    const auto boardColour = KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor");
    if (isGossip() && row >= 0 && static_cast<size_t>(row) == held.size()) {
        auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(
            table.dequeueReusableCellWithIdentifier(std::string(kLoadMoreIdentifier)));
        if (!more) {
            more = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, std::string(kLoadMoreIdentifier));
        }
        more->setFrame({0, 0, table.bounds().width(), KNLoadMoreCell::heightLoadMoreCell()});
        auto background = ui::View::create(more->bounds());
        if (boardColour) {
            background->setBackgroundColor(*boardColour);
        }
        more->setBackgroundView(background);
        // A reused cell may still be active from the last tap, so it is put back to rest;
        // didSelectRowAtIndexPath activates it again.
        more->setActive(false);
        return more;
    }
    // The table must get a cell for each row it asks about, so an index outside the comments gets
    // a blank one instead of null.
    if (row < 0 || static_cast<size_t>(row) >= held.size()) {
        return KNNNewsFeedBlankCell::create(ui::TableViewCellStyle::Default, std::string(kCommentBlankIdentifier));
    }
    auto cell = std::dynamic_pointer_cast<KNNCommentTableItemCell>(
        table.dequeueReusableCellWithIdentifier(std::string(KNNCommentTableItemCell::kIdentifier)));
    if (!cell) {
        cell = KNNCommentTableItemCell::create(std::string(KNNCommentTableItemCell::kIdentifier));
        // Set once, when the cell is made; a dequeued cell still has it.
        cell->setCommentTableItemCellDelegate(rows());
    }
    const auto& comment = held[static_cast<size_t>(row)];
    if (itemBase_) {
        // The comment learns whose item it belongs to before its height is measured and the cell
        // is filled.
        comment->setOwner_id(std::to_string(itemBase_->userId()));
    }
    cell->setFrame({0, 0, table.bounds().width(), KNNCommentTableItemCell::cellHeight(&table, *comment)});
    cell->setObject(KNNCommentTableItem::itemWithCommentItem(comment));
    if (isGossip()) {
        auto background = ui::View::create(cell->bounds());
        if (boardColour) {
            background->setBackgroundColor(*boardColour);
        }
        cell->setBackgroundView(background);
    }
    return cell;
}

// Just the row that asks for more comments reacts. On a board it is the one after the last
// comment; elsewhere it follows the item, if shown, and the count tip, which makes it row 2 with
// the item and row 1 without. Taps during a load are dropped.
void KNNCommentListController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    const auto comments = commentModel();
    if (isLoading_ || !comments) {
        return;
    }
    if (isGossip()) {
        if (static_cast<size_t>(indexPath.row) != comments->resultAry().size()) {
            return;
        }
        const auto visible = table.visibleCells();
        // The load-more row is the last of the table, so when tapped it is looked for at the end
        // of the visible cells.
        if (const auto more = visible.empty() ? nullptr : std::dynamic_pointer_cast<KNLoadMoreCell>(visible.back())) {
            more->setActive(true);
        }
        lastIndexPath_ = indexPath;
    } else {
        const int earlierRow = noFeed_ ? 1 : 2;
        if (noComment_ || !comments->hasMore() || indexPath.row != earlierRow) {
            return;
        }
    }
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 0) {
        KCError::errorWithCode(kNoNetworkCode, std::nullopt).showHUD();
        return;
    }
    // Raised before the load starts so that a second tap cannot ask for the same page; the model's
    // finish, failure and cancel callbacks lower it.
    isLoading_ = true;
    comments->load(true);
}

// --- Taps

void KNNCommentListController::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) {
    if (!data || code < 0 || code > static_cast<int32_t>(KNNFeedActionCode::VipIcon)) {
        return;
    }
    using Feed = KNNFeedLeaving;
    const int32_t type = data->type();
    if (leaveForAction(static_cast<KNNFeedActionCode>(code), data)) {
        return;
    }
    switch (static_cast<KNNFeedActionCode>(code)) {
    case KNNFeedActionCode::Author: {
        const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(data.get());
        // For these two types the author tap opens the shared link instead of a person, and
        // without a link it does nothing rather than fall back to the profile.
        if (type == 8001 || type == 8002) {
            if (link && !link->linkUrl().empty()) {
                Feed::stopVoicePlayback();
                Feed::openModalWebPage(link->linkUrl(), link->title() ? link->title()->richText() : std::string());
            }
            return;
        }
        openPersonOrPage(data->userId());
        break;
    }
    case KNNFeedActionCode::SourceOwner:
        // An item without share parts has no source owner, so the cast fails and the tap is
        // ignored.
        if (const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(data.get())) {
            openPersonOrPage(parts->sourceOwnerID());
        }
        break;
    case KNNFeedActionCode::Share:
        Feed::turnToSharePublisher(data, 0, *this);
        break;
    case KNNFeedActionCode::Collect:
        Feed::turnToSharePublisher(data, 1, *this);
        break;
    case KNNFeedActionCode::Link: {
        const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(data.get());
        const bool listed = type == 107 || type == 2005 || type == 8002 || type == 8001 || type == 8015;
        // Without a network the link would only show an error page.
        const auto queue = KCMainSendQueue::sharedMainQueue();
        if (!listed || !link || link->linkUrl().empty() || !queue || queue->reachabilityStatus() == 0) {
            return;
        }
        Feed::stopVoicePlayback();
        Feed::openModalWebPage(link->linkUrl(), link->linkUrl());
        break;
    }
    case KNNFeedActionCode::Video:
        if (const auto* video = dynamic_cast<const KNNSharedVideoFeedItem*>(data.get());
            video && (type == 110 || type == 2006) && !video->videoLinkUrl().empty()) {
            Feed::stopVoicePlayback();
            Feed::openModalWebPage(video->videoLinkUrl(), video->title() ? video->title()->richText() : std::string());
        }
        break;
    case KNNFeedActionCode::CommentList:
        if (const auto navigation = navigationController()) {
            // For the item shown here, the new screen finds kCellType already set and remembers
            // that, so on closing it leaves the layout alone for this screen.
            navigation->pushViewController(withItem(data), true);
        }
        break;
    case KNNFeedActionCode::VipIcon:
        Feed::vipIconTap();
        break;
    default:
        break;
    }
}

void KNNCommentListController::openPersonOrPage(int64_t userId) {
    if (!KCUser::isPageUser(userId)) {
        openUserHome(userId);
        return;
    }
    if (const auto navigation = navigationController()) {
        HomeRoutes::kPageHome.pushOn(navigation, {userId});
    }
}

// Ignores id 0 and page ids. Callers that may hold a page's id go through openPersonOrPage; the
// taps on comments call this directly, so a page there opens nothing.
void KNNCommentListController::openUserHome(int64_t userId) {
    if (userId == 0 || KCUser::isPageUser(userId) || !navigationController()) {
        return;
    }
    HomeRoutes::kUserHome.pushOn(navigationController(), {userId});
}

void KNNCommentListController::commentNameClickAction(const std::shared_ptr<KCUser>& user) {
    if (user && user->userId()) {
        openUserHome(*user->userId());
    }
}

void KNNCommentListController::headerClickAction(const std::shared_ptr<KNNCommentItem>& comment) {
    if (comment) {
        // An empty or non-numeric id becomes 0 in atoll, which openUserHome ignores.
        openUserHome(std::atoll(comment->user_id().c_str()));
    }
}

// Opens the mini publisher as a reply to one comment, with news() taking its callbacks. It starts
// from the parameters of an ordinary comment and adds the addressee, whose name is left out when
// empty, and the whisper flag of the comment being answered.
void KNNCommentListController::replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment,
                                                        KNNCommentTableItemCell& cell) {
    const auto plugIn = getPluginInstance();
    if (!plugIn || !comment) {
        return;
    }
    plugIn->setOtherDelegate(std::weak_ptr<KNMiniPublisherDelegate>(news()));
    base::Dictionary params = fetchAddCommentParams();
    params.set("rid", comment->user_id());
    if (!comment->user_name().empty()) {
        params.set("user_name", comment->user_name());
    }
    params.set("whisper", base::Value(int64_t{comment->whisper() ? 1 : 0}));
    // The publisher is told where the answered row lies: a cell at y 200 with height 60 gives 200
    // and 260. These come from the cell's frame, so they are in the coordinates of the view that
    // holds the cell, not of the screen.
    const gfx::Rect row = cell.frame();
    params.set("offset_top", base::Value(row.y()));
    params.set("offset_bottom", base::Value(row.maxY()));
    params.set("vertical_offset_to_main", base::Value(0.0));
    plugIn->createMiniPublisher(params);
}
