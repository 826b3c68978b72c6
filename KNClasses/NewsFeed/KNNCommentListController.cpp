#include "KNClasses/NewsFeed/KNNCommentListController.h"

#include "KNClasses/NewsFeed/KNNCommentTipCell.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/RichText/KNNCustomRichText.h"

#include "KNClasses/Components/Alert/KVPromptView.h"
#include "KNClasses/NewsFeedCells/KNNNewsFeedBlankCell.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::string_view kCommentBlankIdentifier = "BlankCell";
constexpr int64_t kProtectedCodes[] = {20701, 20003, 20105, 10002};
constexpr int64_t kNoNetworkCode = 40002;
// Comments written here before the server numbers them.
constexpr int64_t kLocalCommentId = -1;

} // namespace

void KNNCommentListController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNCommentListController>(std::string(kRoute)));
}

std::shared_ptr<KNNCommentListController> KNNCommentListController::withItem(const KNNFeedItemPtr& item) {
    auto screen = KNBaseViewController::make<KNNCommentListController>();
    screen->setFeedItem(item);
    return screen;
}

bool KNNCommentListController::isPasswordError(int64_t code) {
    return std::find(std::begin(kProtectedCodes), std::end(kProtectedCodes), code) != std::end(kProtectedCodes);
}

std::shared_ptr<KNNCommentListController> KNNCommentListController::self() {
    return std::dynamic_pointer_cast<KNNCommentListController>(weak_from_this().lock());
}

std::shared_ptr<KNCommentListModel> KNNCommentListController::commentModel() const {
    return std::dynamic_pointer_cast<KNCommentListModel>(model());
}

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
        if (NSDictionaryKNAdditions::intForKey(params, "tid", 0) == 543) {
            feedInfo_.set("photo_id", NSDictionaryKNAdditions::stringForKey(params, "photo_id", ""));
        }
    } else {
        return;
    }
    isFromNotify_ = true;
    cellTypeInFeedList_ = kCellType;
}

void KNNCommentListController::setFeedItem(const KNNFeedItemPtr& item) {
    setDragToRefresh(true);
    if (!item) {
        return;
    }
    cellTypeInFeedList_ = item->newsFeedCellType();
    bindItem(item);
    isShowFeed_ = true;
    noFeed_ = true;
}

void KNNCommentListController::bindItem(const KNNFeedItemPtr& item) {
    itemBase_ = item;
    item->relayoutWithCellType(kCellType);
    item->setNewsFeedCellType(kCellType);
    commentType_ = KNNNewsFeedItemBase::commentTypeForFeedItem(item.get());
    feedCell_ =
        KNNNewsFeedCell::cellWithObject(item, kCellType, KNNNewsFeedCell::cellIdentifier(item).value_or(std::string()));
    feedCell_->setDisplaySeparateLine(false);
    feedCell_->setNewsFeedTableCellDelegate(self());
    feedCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    createModel();
}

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
    navBar()->cleanExtendButtons();
    if (const auto colour = KCResManager::getInstance()->colorForKey("_comment_cell_bg_color")) {
        tableView()->setBackgroundColor(*colour);
    }
    setOverlayStatus(2);
    isLoading_ = false;
}

void KNNCommentListController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    tableView()->setFrame({0, 44, view()->bounds().width(), gfx::Screen::size().height - 108});
    setTitle(fetchTitle());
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
    request_->setDelegate(self());
    request_->sendNewsfeedResuestWithInfo(base::Value(feedInfo_));
}

void KNNCommentListController::didGetOneNewsFeedFinished(const KNNNewsFeedItemPtr& item) {
    setLockTipEnable(false, "");
    if (!item) {
        setOverlayStatus(4);
        return;
    }
    bindItem(item);
    noFeed_ = false;
    setTitle(fetchTitle());
    createCommentMiniPublisher();
    if (tableView()) {
        tableView()->reloadData();
    }
    loadComments(false);
}

void KNNCommentListController::didGetOneNewsFeedWithError(const std::optional<KCError>& error) {
    const int64_t code = error ? error->code() : 0;
    if (error && isPasswordError(code)) {
        const std::string message =
            code == 20003 && isSendPassword_ ? error->titleForError() : std::string(kPasswordText);
        setLockTipEnable(true, error->titleForError());
        showAlertForPWD(message, true);
        return;
    }
    if (code < 1) {
        setOverlayStatus(4);
    } else {
        setLockTipEnable(true, error->titleForError());
    }
    if (tableView()) {
        tableView()->setUserInteractionEnabled(false);
    }
}

void KNNCommentListController::showAlertForPWD(const std::string& message, bool forItem) {
    std::weak_ptr<KNNCommentListController> weak = self();
    auto prompt = KVPromptView::passwordWithTitle(
        std::nullopt, message,
        [weak, message, forItem](KVPromptView&, const std::string& text) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            if (forItem && text.empty()) {
                screen->showAlertForPWD(message, forItem);
                return;
            }
            screen->password_ = text;
            if (forItem) {
                screen->isSendPassword_ = true;
                screen->feedInfo_.set("password", text);
                screen->beginToGetFeedInfo();
            } else {
                screen->createModel();
                screen->loadComments(false);
            }
        },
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
    }
    isLoading_ = false;
    setOverlayStatus(1);
    navBar()->setExtendButtonsEnable(true);
    if (miniPublisher_) {
        miniPublisher_->setMiniEnable(true);
    }
}

void KNNCommentListController::modelDidFailLoadWithError(KNModel& loaded, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(loaded, error);
    const auto comments = commentModel();
    if (comments && !comments->resultAry().empty()) {
        error.showHUD();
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
    isLoading_ = true;
    if (supportLike()) {
        auto likes = KCBaseRequest::create();
        likes->setAutoShowError(false);
        std::weak_ptr<KNNCommentListController> weak = self();
        likes->setOnCompletion([weak](const base::Value& reply) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            if (screen->itemBase_) {
                screen->itemBase_->setIs_like(NSDictionaryKNAdditions::intForKey(reply, "self_count", 0));
                screen->itemBase_->setLike_count(NSDictionaryKNAdditions::longLongForKey(reply, "total_count", 0));
            }
            screen->loadComments(false);
        });
        likes->setOnError(
            base::bindWeak(this, [](KNNCommentListController& screen, const KCError&) { screen.loadComments(false); }));
        likes->sendQuery(
            base::Dictionary{{"gid_str", itemBase_->gid()}, {"session_key", KCMainUser::getInstance()->sessionKey()}},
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
    return headRows() + static_cast<int>(comments ? comments->resultAry().size() : 0);
}

std::optional<double> KNNCommentListController::heightForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& indexPath) {
    const auto comments = commentModel();
    int row = indexPath.row;
    if (!noFeed_) {
        if (row == 0) {
            return feedCell_ ? KNNNewsFeedCell::cellHeight(&table, itemBase_, kCellType) : 0.0;
        }
        --row;
    }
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
    if (!noFeed_ && row == 0 && feedCell_) {
        feedCell_->setNewsFeedCellType(kCellType);
        feedCell_->setFrame({0, 0, table.bounds().width(), KNNNewsFeedCell::cellHeight(&table, itemBase_, kCellType)});
        feedCell_->setObject(itemBase_);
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
        const std::string identifier(withLike ? KNNCommentTipCell::kLikeIdentifier : KNNCommentTipCell::kIdentifier);
        auto cell = std::dynamic_pointer_cast<KNNCommentTipCell>(table.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = KNNCommentTipCell::create(identifier);
        }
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
    const auto held = comments ? comments->comments() : KNCommentListModel::Comments();
    if (row < 0 || static_cast<size_t>(row) >= held.size()) {
        return KNNNewsFeedBlankCell::create(ui::TableViewCellStyle::Default, std::string(kCommentBlankIdentifier));
    }
    auto cell = std::dynamic_pointer_cast<KNNCommentTableItemCell>(
        table.dequeueReusableCellWithIdentifier(std::string(KNNCommentTableItemCell::kIdentifier)));
    if (!cell) {
        cell = KNNCommentTableItemCell::create(std::string(KNNCommentTableItemCell::kIdentifier));
        cell->setCommentTableItemCellDelegate(self());
    }
    const auto& comment = held[static_cast<size_t>(row)];
    if (itemBase_) {
        comment->setOwner_id(std::to_string(itemBase_->userId()));
    }
    cell->setFrame({0, 0, table.bounds().width(), KNNCommentTableItemCell::cellHeight(&table, *comment)});
    cell->setObject(KNNCommentTableItem::itemWithCommentItem(comment));
    return cell;
}

void KNNCommentListController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    (void)table;
    const auto comments = commentModel();
    if (isLoading_ || noComment_ || !comments || !comments->hasMore()) {
        return;
    }
    const int earlierRow = noFeed_ ? 1 : 2;
    if (indexPath.row != earlierRow) {
        return;
    }
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 0) {
        KCError::errorWithCode(kNoNetworkCode, std::nullopt).showHUD();
        return;
    }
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
    switch (static_cast<KNNFeedActionCode>(code)) {
    case KNNFeedActionCode::Author: {
        const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(data.get());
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
        KNNavigation::pushFromNavigation(navigation, std::string(kPageHomeRoute),
                                         base::Value(base::Dictionary{{"pageId", base::Value(userId)}}));
    }
}

void KNNCommentListController::openUserHome(int64_t userId) {
    if (userId == 0 || KCUser::isPageUser(userId) || !navigationController()) {
        return;
    }
    KNNavigation::pushFromNavigation(navigationController(), "userhome",
                                     base::Value(base::Dictionary{{"fid", base::Value(userId)}}));
}

void KNNCommentListController::commentNameClickAction(const std::shared_ptr<KCUser>& user) {
    if (user && user->userId()) {
        openUserHome(*user->userId());
    }
}

void KNNCommentListController::headerClickAction(const std::shared_ptr<KNNCommentItem>& comment) {
    if (comment) {
        openUserHome(std::atoll(comment->user_id().c_str()));
    }
}

void KNNCommentListController::replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment,
                                                        KNNCommentTableItemCell& cell) {
    (void)cell;
    if (!miniPublisher_ || !comment) {
        return;
    }
    base::Dictionary query = miniPublisher_->query();
    query.set("rid", std::to_string(comment->itemId()));
    query.set("re_name", comment->user_name());
    miniPublisher_->resetQuery(query);
}

// --- Comment bar

void KNNCommentListController::createCommentMiniPublisher() {
    if (!isViewLoaded() || !itemBase_ || commentType_ < 0) {
        return;
    }
    base::Dictionary query;
    if (const auto idKey = KNCommentListModel::fieldName(commentType_, 0, 0)) {
        query.set(std::string(*idKey), std::to_string(itemBase_->feedSourceId()));
    }
    if (const auto userKey = KNCommentListModel::fieldName(commentType_, 0, 1)) {
        query.set(std::string(*userKey), std::to_string(itemBase_->userId()));
    }
    if (miniPublisher_) {
        miniPublisher_->removeFromSuperview();
    }
    // Only the input row shows above the bottom; the bar's panels wait below the screen.
    const double row = KNMiniPublisherView::kRowHeight;
    const gfx::Size screen = gfx::Screen::size();
    miniPublisher_ =
        KNMiniPublisherView::create({0, screen.height - 20 - row, screen.width, row + 259}, commentType_, query, false);
    miniPublisher_->resetQuery(query);
    miniPublisher_->setMiniPublisherDelegate(self());
    miniPublisher_->setParentControl(self());
    view()->addSubview(miniPublisher_);
}

void KNNCommentListController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                              const base::Dictionary& userInfo) {
    const auto comments = commentModel();
    if (!comments) {
        return;
    }
    // The sent comment shows at once, newest last; the next load brings the server's copy.
    const auto user = KCMainUser::getInstance();
    base::Dictionary entry{
        {"id", base::Value(kLocalCommentId)},
        {"user_id", base::Value(user->userId().value_or(0))},
        {"user_name", user->userName().value_or("")},
        {"head_url", user->headurl().value_or("")},
        {"time", base::Value(static_cast<int64_t>(base::Date::now().timeIntervalSince1970() * 1000))},
        {"content", base::Value(info.find("content"))}};
    entry.set("whisper", base::Value(userInfo.find("whisper").asInt64().value_or(0) != 0));
    comments->resultAry().emplace_back(KNNCommentItem::itemWithDicInfo(base::Value(std::move(entry))));
    comments->setTotal(comments->total() + 1);
    noComment_ = false;
    if (tableView()) {
        tableView()->reloadData();
        const int rows = numberOfRowsInSection(*tableView(), 0);
        if (rows > 0) {
            tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(rows - 1, 0), ui::TableViewScrollPosition::Bottom,
                                                true);
        }
    }
}

void KNNCommentListController::isLikeBackAction(bool liked) {
    if (!itemBase_) {
        return;
    }
    if (liked && itemBase_->is_like() == 0) {
        itemBase_->setIs_like(1);
        itemBase_->setLike_count(itemBase_->like_count() + 1);
    } else if (!liked && itemBase_->is_like() == 1) {
        itemBase_->setIs_like(0);
        itemBase_->setLike_count(std::max<int64_t>(0, itemBase_->like_count() - 1));
    }
    if (tableView()) {
        tableView()->reloadData();
    }
}
