// The public page home's sub-pages: switching by the title menu, the model of each, how the loaded content is
// laid out, the overlay a load leaves, and the table and grid that show the lists.

#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"

#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Date.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

// Lets the public page home differ from KNNHomePagesViewController only where it must: the
// profile, the message board and the follow row are handled here, and the other sub-pages go to
// the base. kindOf turns a menu id into the kind that most methods branch on. Loading, emptiness
// and failures go by requestPageId_, the page asked for, while layout and rows go by shownPageId_,
// the page on screen. The feed lists and the board share tableView_, so its row methods check the
// kind at each call. Board changes go into gossipListModel_ first, and addModelViewByPageID then
// lays the content out from it.
KNNHomePagesViewController::SubPage KNNPublicPageHomeViewController::kindOf(int32_t subPageId) const {
    switch (subPageId) {
    case kNewsFeedPage:
        return SubPage::FeedList;
    case kProfilePage:
        return SubPage::Profile;
    case kAlbumsPage:
        return SubPage::Albums;
    case kBlogsPage:
        return SubPage::Blogs;
    case kStatusesPage:
        return SubPage::Statuses;
    case kSharesPage:
        return SubPage::Shares;
    case kBoardPage:
        return SubPage::Board;
    default:
        return SubPage::Other;
    }
}

// Gives "我" (me) on the member's own page and the page's name elsewhere, read at the time of the
// call.
std::string KNNPublicPageHomeViewController::ownerWord() const {
    return isOwnPage() ? "我" : pageName_;
}

// The bar's extra buttons are off while a load is out. pageModelAnswered turns them on again, so a
// path that ends a load without reaching it leaves them disabled.
void KNNPublicPageHomeViewController::willLoadPage(int32_t) {
    if (const auto& bar = navBar()) {
        bar->setExtendButtonsEnable(false);
    }
}

// The profile and board models are made on first use and kept. The delegate is added only at
// creation, so loading the same page again does not register the listener twice.
void KNNPublicPageHomeViewController::loadOtherPage(int32_t subPageId) {
    if (subPageId == kProfilePage) {
        if (!profileModel_) {
            profileModel_ = KNNPublicPageProfileModel::create();
            profileModel_->addDelegate(listeners().models);
        }
        profileModel_->loadWithPageId(ownerId_);
        return;
    }
    if (subPageId == kBoardPage) {
        if (!gossipListModel_) {
            gossipListModel_ = KNCommentListModel::create(fetchGetCommentParams());
            gossipListModel_->addDelegate(listeners().models);
        }
        // false starts the list afresh; loadMoreBoard passes true for the following entries.
        gossipListModel_->load(false);
        return;
    }
    // An id the menu names that is no sub-page of a public page shows nothing.
    shownPageId_ = subPageId;
    overlayView()->setEmptyText(emptyText(subPageId));
    setOverlayStatus(KNOverlayView::kStatusEmpty);
    // No model will answer for such an id, so the end of the load is reported by hand; otherwise
    // the bar's buttons would stay off after willLoadPage.
    pageModelAnswered();
    finishRefresh();
}

// Only the profile has data to drop here. For the board the call changes nothing, and its list
// stays in gossipListModel_.
void KNNPublicPageHomeViewController::clearOtherRows(SubPage kind) {
    if (kind == SubPage::Profile && profileModel_) {
        profileModel_->clearData();
    }
}

// Asks about the requested page, which may not be the one on screen yet. A model that was never
// created counts as empty, so a first visit is treated like a page without content.
bool KNNPublicPageHomeViewController::isContentEmpty() const {
    if (requestPageId_ == kProfilePage) {
        return !profileModel_ || profileModel_->isEmpty();
    }
    if (requestPageId_ == kBoardPage) {
        return !gossipListModel_ || gossipListModel_->resultAry().empty();
    }
    return KNNHomePagesViewController::isContentEmpty();
}

// Compares addresses, not contents, so an answer for a page the member has since left is not taken
// for the current one. A model not created yet is null and matches nothing.
bool KNNPublicPageHomeViewController::isModelForCurrentPage(const KNModel& model) const {
    if (requestPageId_ == kProfilePage) {
        return &model == profileModel_.get();
    }
    if (requestPageId_ == kBoardPage) {
        return &model == gossipListModel_.get();
    }
    return KNNHomePagesViewController::isModelForCurrentPage(model);
}

// On a closed page the buttons stay off even after the answer, so isClose_ has to be up to date
// before this runs.
void KNNPublicPageHomeViewController::pageModelAnswered() {
    if (const auto& bar = navBar(); bar && !isClose_) {
        bar->setExtendButtonsEnable(true);
    }
}

std::string KNNPublicPageHomeViewController::emptyText(int32_t subPageId) const {
    switch (kindOf(subPageId)) {
    case SubPage::Profile:
        return "还没有填写资料";
    case SubPage::Board:
        return "还没有留言";
    default:
        return "暂无新鲜事";
    }
}

// Returns true when the failure has been dealt with here and false when the server's text is still
// to be shown. A missing code sets no overlay. kFansOnlyCode puts up the forbidden overlay on
// whichever sub-page was asked for, with or without the follow button.
bool KNNPublicPageHomeViewController::showFailureCode(std::optional<int64_t> code, const KCError*) {
    if (!code) {
        // The more sheet then offers nothing.
        moreList_.clear();
        return true;
    }
    if (*code != kFansOnlyCode) {
        // A closed page (20601) shows the server's own text like any other code.
        return false;
    }
    // Only the profile offers to follow: the fans' sub-pages open once the member is one.
    if (requestPageId_ == kProfilePage && !isOwnPage()) {
        // The button keeps this closure, so it holds the home weakly: a strong pointer could keep
        // the home alive through its own button. A tap after the home is gone does nothing.
        std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
        showRequestButton(std::string(kFollowTitle), 0, [weak] {
            if (const auto home = weak.lock()) {
                home->addFriendbtnClick();
            }
        });
    }
    setOverlayStatus(KNOverlayView::kStatusForbidden);
    return true;
}

// Lays out the content for shownPageId_ and finishes by setting the content height. The kinds
// share one content view, so the profile and board branches first take down what another kind may
// have left there. Before contentScrollView_ exists there is nothing to lay out and the call has
// no effect.
void KNNPublicPageHomeViewController::addModelViewByPageID() {
    if (!contentScrollView_) {
        return;
    }
    // The table is shared between sub-pages, so a header set for one of them must be gone before
    // the next is laid out.
    tableView_->setTableHeaderView(nullptr);
    const double width = backScrollView_->bounds().width();
    double contentHeight = 0;
    const SubPage kind = kindOf(shownPageId_);
    if (kind == SubPage::FeedList || isTimeline(kind)) {
        contentHeight = layoutTimeline();
    } else if (kind == SubPage::Albums) {
        contentHeight = layoutAlbums(width);
    } else if (kind == SubPage::Profile) {
        // The grid is given up altogether, while the table is only taken out of the content and
        // kept as a member for the lists and the board.
        if (albumGridView_) {
            albumGridView_->removeFromSuperview();
            albumGridView_ = nullptr;
        }
        tableView_->removeFromSuperview();
        // A profile closed to the member stays closed, whatever came with it.
        if (usererror_ && *usererror_ != "200") {
            // A missing usererror_ and "200" both let the profile through. Any other value leaves
            // here, before setContentHeight, so the refresh is ended on the spot and the content
            // height stays as it was.
            setOverlayStatus(KNOverlayView::kStatusForbidden);
            finishRefresh();
            return;
        }
        if (!profileView_) {
            profileView_ = KNNPublicPageProfileView::create(gfx::Rect(0, 0, width, 0));
            profileView_->setRowMargin(0);
            profileView_->setBackgroundColor(gfx::Color::clearColor());
        }
        // The height starts again from 0 because it is read back below as the content height. For
        // an empty profile load is not called, so the result is 0 and not the height of the
        // profile shown before.
        profileView_->setFrame(gfx::Rect(0, 0, width, 0));
        if (profileModel_ && !profileModel_->isEmpty()) {
            putInContent(profileView_);
            profileView_->load(profileModel_);
        }
        // The follow button that showFailureCode may have put up has no place over a profile that
        // can now be shown.
        if (requestFriendBtn_) {
            requestFriendBtn_->removeFromSuperview();
        }
        contentHeight = profileView_->frame().height();
    } else if (kind == SubPage::Board) {
        if (albumGridView_) {
            albumGridView_->removeFromSuperview();
            albumGridView_ = nullptr;
        }
        if (profileView_) {
            profileView_->removeFromSuperview();
        }
        // Worked out afresh at each layout; scrollViewDidEndDecelerating reads it to decide
        // whether reaching the bottom loads more.
        isLoadMoreEnable_ = gossipListModel_ && gossipListModel_->hasMore();
        if (gossipListModel_ && !gossipListModel_->resultAry().empty()) {
            putInContent(tableView_);
        }
        // The delegate has to be attached before reloadData, since the table gets its rows by
        // asking it. layoutIfNeeded then settles the table before its frame is measured.
        setTableViewDelegate(true);
        tableView_->reloadData();
        tableView_->layoutIfNeeded();
        contentHeight = tableView_->frame().height();
    }
    setContentHeight(contentHeight);
}

namespace {

// Kinds not listed are commented on as blogs: kind 2, "id", "user_id".
const KNNHomePagesViewController::CommentKind kPageCommentKinds[] = {
    {{102,  103,  104,  107,  110,  2003, 2004, 2005, 2006, 2009, 2032, 2035, 2036,
      3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022, 8025, 8027, 8029, 65531},
     {3, "id", "user_id"}},
    {{111}, {12, "id", "user_id"}},
    {{503, 504}, {15, "status_id", "owner_id"}},
    {{2108, 2109}, {4, "status_id", "owner_id"}},
    {{580}, {10, "status_id", "owner_id"}},
    {{601, 2012}, {2, "id", "user_id"}},
    {{701, 8905, 8024, 8026, 8028, 2013, 2038}, {1, "pid", "uid"}},
    {{709}, {0, "aid", "uid"}},
    {{710}, {11, "pid", "uid"}},
    {{1101}, {5, "cid", "uid"}},
    {{1104}, {6, "id", "owner_id"}},
    {{1105}, {7, "want_to_id", "owner_id"}},
};

} // namespace

// Builds what the comment bar is opened with. The table above gives the kind and the key names by
// type, the item's class decides which id goes under the key, and barParams puts them together.
// For type 709 that is kind 0 with the id under "aid" and the owner under "uid".
base::Dictionary KNNPublicPageHomeViewController::publishParams(const KNNNewsFeedItemBase& item,
                                                                const gfx::Rect& cellFrame, int64_t pageId) {
    const int32_t type = item.type();
    KNNCommentTarget target = commentTargetOf(type, kPageCommentKinds);
    const int32_t kind = target.kind;
    // The timeline's own entries are named by their feed id, everything else by its source.
    int64_t id = item.feedSourceId();
    // A collection item goes by its feed id whatever its kind. Otherwise kind and class must
    // agree: type 504 is kind 15 and takes the feed id only as a KNNUserHomeStatusFeedItemClass,
    // type 601 is kind 2 and takes it only as a KNNUserHomeBlogFeedItemClass. Type 102 is kind 3,
    // so even a blog item of that type keeps its source id.
    if (dynamic_cast<const KNNCollectionFeedItem*>(&item) ||
        (kind == 15 || kind == 4 ? dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item) != nullptr
                                 : kind == 2 && dynamic_cast<const KNNUserHomeBlogFeedItemClass*>(&item) != nullptr)) {
        id = item.feedId();
    }
    const auto* simple = dynamic_cast<const KNNSimpleFeedItem*>(&item);
    // A 580 that is not a simple item has no id to comment on; the 0 makes the key disappear
    // below.
    if (type == 580 && !simple) {
        id = 0;
    }
    // Several photos of one upload are commented on as their album.
    if ((type == 2013 || type == 2038) && dynamic_cast<const KNNPhotoFeedItem*>(&item) &&
        item.attachedPhotoCount() >= 2) {
        // Only the key changes: type 2013 with three photos keeps kind 1 but sends its id under
        // "aid" instead of "pid". This has to happen before barParams, which is given the target.
        target.idKey = "aid";
    }
    base::Dictionary params = KNNSentComment::barParams(item, cellFrame, target, id, pageId, kCollapsedCover);
    // Zero means that there is no id, so the key is taken out and not sent as 0. target.idKey is
    // still the key barParams was given.
    if (id == 0) {
        params.erase(target.idKey);
    }
    // Goes by the item's own user, not by the page whose home this is, so an entry by an ordinary
    // member carries no isPage.
    if (KCUser::isPageUser(item.userId())) {
        params.set("isPage", base::Value(true));
    }
    if (simple && type == 580 && simple->voice()) {
        params.set("voice_id", base::Value(int64_t{simple->voice()->voiceID()}));
    }
    return params;
}

// Returns true when the type was dealt with here, even if openPerson then opens nothing because
// the id is 0. False means that neither type nor class matched. A type alone is not enough: 102 on
// an item that is not a KNNUserHomeBlogFeedItemClass gives false.
bool KNNPublicPageHomeViewController::openSourceOwner(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    const auto in = [type](std::initializer_list<int32_t> kinds) {
        return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
    };
    if (in({504, 2109})) {
        // A forwarded timeline status names whom it came from; without that the home opens for nobody.
        if (const auto* status = dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item)) {
            const auto& origin = status->originInfo();
            openPerson(origin ? origin->userID() : 0, origin ? origin->userName() : "",
                       origin ? origin->headURL() : "");
            return true;
        }
        return false;
    }
    if (in({102, 2003, 2032})) {
        if (dynamic_cast<const KNNUserHomeBlogFeedItemClass*>(&item)) {
            openPerson(item.userId(), item.userName(), item.headUrl());
            return true;
        }
        return false;
    }
    if (type == 2002) {
        // The home opened is that of the followed page, taken from sourceID, not that of the user
        // who made the entry.
        if (const auto* followed = dynamic_cast<const KNNPubPageAttentionFeedItem*>(&item)) {
            openPerson(followed->sourceID(), followed->pubPageName(), followed->photoUrl());
            return true;
        }
    }
    return false;
}

// Writes the page's name and id into the item itself, so they stay there after the call for
// whatever reads its user next.
void KNNPublicPageHomeViewController::willOpenComments(KNNNewsFeedItemBase& item) {
    item.setUserName(pageName_);
    item.setUserId(ownerId_);
}

// --- Album grid

ui::ViewPtr KNNPublicPageHomeViewController::instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) {
    // The pointer form of any_cast gives null for data of another type where the reference form
    // would throw. The second test catches an album pointer that is itself empty; both cases give
    // no cell.
    const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data);
    if (!album || !*album) {
        return nullptr;
    }
    return KNNUserAlbumGridCell::createForAlbum(frame, **album);
}

void KNNPublicPageHomeViewController::gridViewItemSelected(int32_t, const std::any& data) {
    if (const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data); album && *album) {
        // Playback is stopped before the album is pushed, so a voice does not go on playing over
        // the next screen. Data that holds no album leaves it running, as the home is not left.
        KNNFeedLeavingBase::stopVoicePlayback();
        PhotosRoutes::kAlbum.push({ownerId_, (*album)->albumId, std::nullopt, std::nullopt, base::Value()});
    }
}

// --- The public page home's own rows: the follow row over the news feed of another's page (follow and message
// buttons, and the page's group with its join button), and the message board: its list, twenty entries a page
// with a load-more row, the message button that opens the publisher for a fan, replies in the comment bar over
// an entry, and a sent message shown at the top at once.

namespace {

// The two refusals refuseBoardWriting chooses from: follow first to leave a message, and the page
// is closed.
constexpr std::string_view kNotFanText = "关注后才能留言哦~";
constexpr std::string_view kClosedText = "该公共主页已关闭";

// The result may be empty when the skin yields no such colour; callers then leave the background
// as it is.
std::optional<gfx::Color> listBackground() {
    return KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor");
}

} // namespace

// Parameters for reading the board. The owner's key comes from the model's field names and falls
// back to "user_id", whereas sending in fetchAddCommentParamsWithItem falls back to "userId".
// isPage is fixed to true because the board belongs to a page.
base::Value KNNPublicPageHomeViewController::fetchGetCommentParams() const {
    const std::string userKey(KNCommentListModel::fieldName(KNCommentListModel::kGossipKind, 1, 1).value_or("user_id"));
    return base::Value(base::Dictionary{{"comment_type", base::Value(int64_t{KNCommentListModel::kGossipKind})},
                                        {userKey, base::Value(ownerId_)},
                                        {"isPage", base::Value(true)}});
}

// Parameters for answering an entry; without an entry the dictionary is empty. The id sent is the
// board owner's, and the entry's writer is added by replyCommentButtonAction.
base::Dictionary KNNPublicPageHomeViewController::fetchAddCommentParamsWithItem(const KNNCommentItem* comment) const {
    if (!comment) {
        return {};
    }
    const std::string userKey(KNCommentListModel::fieldName(KNCommentListModel::kGossipKind, 0, 1).value_or("userId"));
    base::Dictionary params{{"comment_type", base::Value(int64_t{KNCommentListModel::kGossipKind})},
                            {userKey, base::Value(ownerId_)}};
    // Here isPage describes the writer of the entry, not the board's owner, and is sent as the
    // number 1 where the list request uses true.
    if (KCUser::isPageUser(std::string_view(comment->user_id()))) {
        params.set("isPage", base::Value(int64_t{1}));
    }
    return params;
}

void KNNPublicPageHomeViewController::setTableViewDelegate(bool attached) {
    KNNHomePagesViewController::setTableViewDelegate(attached);
}

// Guards both ways of writing, the publisher and the reply bar. True means that the reason has
// already been shown and the caller must stop. Fans and the owner pass before isClose_ is looked
// at, so that flag only chooses the text for the others.
bool KNNPublicPageHomeViewController::refuseBoardWriting() {
    if (isFan_ || isOwnPage()) {
        return false;
    }
    showSimpleHUD(std::string(isClose_ ? kClosedText : kNotFanText));
    return true;
}

void KNNPublicPageHomeViewController::gossipbtnClick() {
    // With the title menu open, a tap only folds the menu; it takes a second tap to write.
    if (const auto& bar = navBar(); bar && bar->isExpand()) {
        bar->setIsExpand(false);
        return;
    }
    // The title is handed to the publisher as friend_name, so while it is empty the tap is
    // ignored.
    const std::string name = title();
    if (name.empty()) {
        return;
    }
    if (refuseBoardWriting()) {
        return;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(
        base::Value(base::Dictionary{{"userId", base::Value(ownerId_)}, {"friend_name", base::Value(name)}}));
    // The publisher gets its info and its type before it is presented, so it comes up already set
    // for the message board.
    publisher->setPublishType(KNPublisherViewController::kMessageBoard);
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    }
}

// --- The follow row

bool KNNPublicPageHomeViewController::hasFollowRow() const {
    // While this holds, the feed sits one row lower in the table. The row count, cells and heights
    // must all go by it: 12 feed rows become 13, row 0 is the follow row, and table row 5 is feed
    // row 4.
    return kindOf(shownPageId_) == SubPage::FeedList && !isOwnPage();
}

// Fills the row anew at each showing, because isFan_ and pageGroupItem_ may have changed since the
// last one. The follow and message buttons are kept as members and put back; the group's views are
// made again each time.
ui::TableViewCellPtr KNNPublicPageHomeViewController::followRowCell(ui::TableView& tableView) {
    const std::string identifier(kFollowRowIdentifier);
    ui::TableViewCellPtr cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
    }
    // A reused row keeps nothing of its last showing.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>(cell->contentView()->subviews())) {
        // The loop walks a copy of the subviews, since removing a view changes the list it came
        // from.
        view->removeFromSuperview();
    }
    const double width = contentScrollView_->bounds().width();
    auto background = ui::View::create(gfx::Rect(0, 0, width, kFollowRowHeight));
    if (const auto color = listBackground()) {
        background->setBackgroundColor(*color);
    }
    cell->setBackgroundView(background);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The margins and the gap are 11 points each. At a width of 320 a fan gets one button of 298,
    // from 11 to 309. Anyone else gets two of 143.5: the message button from 11 to 154.5 and the
    // follow button from 165.5 to 309.
    const double buttonWidth = isFan_ ? width - 22 : (width - 33) / 2;
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    if (!isFan_) {
        if (!followButton_) {
            followButton_ = KNUserHomeParts::wideAcceptButton(std::string(kFollowTitle), gfx::Rect());
            // The target is added only when the button is made; adding it at each showing would
            // make one tap call addFriendbtnClick several times.
            followButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                     base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, ui::Control&) {
                                         home.addFriendbtnClick();
                                     }));
        }
        followButton_->setFrame(gfx::Rect(buttonWidth + 22, 10, buttonWidth, 47));
        cell->contentView()->addSubview(followButton_);
    }
    if (!gossipButton_) {
        gossipButton_ = KNUserHomeParts::wideAcceptButton("", gfx::Rect());
        gossipButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, ui::Control&) { home.gossipbtnClick(); }));
    }
    // Title and frame are set at each showing, not at creation, because both depend on isFan_ and
    // the button outlives a change of it.
    gossipButton_->setTitle(isFan_ ? "给主页君留言~" : "留言", ui::ControlStateNormal);
    gossipButton_->setFrame(gfx::Rect(11, 10, buttonWidth, 47));
    cell->contentView()->addSubview(gossipButton_);
    // The row ends here without a group. heightForRowAtIndexPath makes the same distinction with
    // its two heights, so the two must change together.
    if (!pageGroupItem_) {
        return cell;
    }
    // The group is placed down from the buttons, which end at 10 + 47 = 57. The picture frame runs
    // from 67 to 147 with the head 5 points inside it, and the texts start at x = 100: name at 69,
    // description at 99, join button from 124 to 149.
    const double bottom = gossipButton_->frame().maxY();
    auto frame = ui::ImageView::create(gfx::Rect(10, bottom + 10, 80, 80));
    frame->setImage(KCResManager::sharedInstance()->imageForKey("cover_head_profile"));
    cell->contentView()->addSubview(frame);
    auto head = KNUserHead::create(gfx::Rect(15, bottom + 15, 70, 70));
    head->setImageWithResetURL(pageGroupItem_->groupImageHeadUrl, gfx::Size(), nullptr);
    cell->contentView()->addSubview(head);
    const double x = frame->frame().maxX() + 10;
    auto name = ui::Label::create(gfx::Rect(x, bottom + 12, 200, 20));
    name->setFont(gfx::Font::boldSystemFont(15));
    name->setTextColor(gfx::Color::blackColor());
    name->setBackgroundColor(gfx::Color::clearColor());
    name->setText(pageGroupItem_->groupName);
    cell->contentView()->addSubview(name);
    auto description = ui::Label::create(gfx::Rect(x, name->frame().maxY() + 10, 200, 15));
    description->setFont(gfx::Font::systemFont(10));
    description->setTextColor(gfx::Color::grayColor());
    description->setBackgroundColor(gfx::Color::clearColor());
    description->setText(pageGroupItem_->groupDescription);
    cell->contentView()->addSubview(description);
    auto join = ui::Button::create(gfx::Rect(x, description->frame().maxY() + 10, 60, 25));
    join->setTitle("现在加入", ui::ControlStateNormal);
    join->titleLabel()->setFont(gfx::Font::systemFont(12));
    join->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button"),
                             ui::ControlStateNormal);
    join->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_hl"),
                             ui::ControlStateHighlighted);
    join->addTarget(this, ui::ControlEventTouchUpInside,
                    base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, ui::Control&) {
                        home.didPageGroupButtonClicked();
                    }));
    cell->contentView()->addSubview(join);
    return cell;
}

void KNNPublicPageHomeViewController::didPageGroupButtonClicked() {
    // Checked again at the tap, since the group may have been cleared after the row was drawn.
    if (pageGroupItem_) {
        NewsFeedRoutes::kJoinGroupReason.pushOn(navigationController(), {pageGroupItem_->roomId(), 1});
    }
}

// --- Rows

namespace {

ui::IndexPath rowAbove(const ui::IndexPath& indexPath) {
    return ui::IndexPath::forRow(indexPath.row - 1, indexPath.section);
}

} // namespace

// The board adds one closing row, which offers more or marks the end: 20 entries give 21 rows, the
// last at index 20. An empty board has no rows at all, so the closing row never stands alone.
int KNNPublicPageHomeViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
    if (kindOf(shownPageId_) != SubPage::Board) {
        return KNNHomePagesViewController::numberOfRowsInSection(tableView, section) + (hasFollowRow() ? 1 : 0);
    }
    const size_t count = gossipListModel_ ? gossipListModel_->resultAry().size() : 0;
    return static_cast<int>(count + (count > 0 ? 1 : 0));
}

ui::TableViewCellPtr KNNPublicPageHomeViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    if (hasFollowRow()) {
        return indexPath.row == 0 ? followRowCell(tableView)
                                  : KNNHomePagesViewController::cellForRowAtIndexPath(tableView, rowAbove(indexPath));
    }
    if (kindOf(shownPageId_) != SubPage::Board) {
        return KNNHomePagesViewController::cellForRowAtIndexPath(tableView, indexPath);
    }
    const auto comments = gossipListModel_ ? gossipListModel_->comments() : KNCommentListModel::Comments();
    const auto row = static_cast<size_t>(indexPath.row);
    ui::TableViewCellPtr cell;
    if (row == comments.size()) {
        // The model is used without a check because numberOfRowsInSection reports no rows when
        // there is none. The identifier also carries meaning: tapping and scrolling compare it to
        // tell a row that can load more from the one that marks the end.
        const std::string identifier(gossipListModel_->hasMore() ? kBoardLoadMoreIdentifier
                                                                 : KNLoadMoreCell::kNoMoreIdentifier);
        auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!more) {
            more = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, identifier);
        }
        // A reused row may still be active from an earlier load, so it is reset before it is
        // shown.
        more->setActive(false);
        cell = more;
    } else if (row < comments.size()) {
        const std::string identifier(kBoardCellIdentifier);
        auto entry =
            std::dynamic_pointer_cast<KNNCommentTableItemCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!entry) {
            entry = KNNCommentTableItemCell::create(identifier);
        }
        // Cells are shared through the reuse queue, so delegate and entry are both set at each
        // showing, not just when the cell is made.
        entry->setCommentTableItemCellDelegate(self<KNNCommentTableItemCellDelegate>());
        entry->setObject(KNNCommentTableItem::itemWithCommentItem(comments[row]));
        cell = entry;
    } else {
        return KNNHomePagesViewController::cellForRowAtIndexPath(tableView, indexPath);
    }
    if (const auto background = listBackground()) {
        cell->setBackgroundColor(*background);
    }
    auto selected = ui::ImageView::create();
    selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

// Splits the rows as cellForRowAtIndexPath does; if the two drift apart, rows get the height of
// their neighbours. On the board, an index past the entries gets the load-more height.
std::optional<double> KNNPublicPageHomeViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    if (hasFollowRow()) {
        if (indexPath.row == 0) {
            return pageGroupItem_ ? kGroupFollowRowHeight : kFollowRowHeight;
        }
        return KNNHomePagesViewController::heightForRowAtIndexPath(tableView, rowAbove(indexPath));
    }
    if (kindOf(shownPageId_) != SubPage::Board) {
        return KNNHomePagesViewController::heightForRowAtIndexPath(tableView, indexPath);
    }
    const auto comments = gossipListModel_ ? gossipListModel_->comments() : KNCommentListModel::Comments();
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < comments.size()) {
        return KNNCommentTableItemCell::cellHeight(&tableView, *comments[row]);
    }
    return KNLoadMoreCell::heightLoadMoreCell();
}

void KNNPublicPageHomeViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    if (kindOf(shownPageId_) != SubPage::Board) {
        KNNHomePagesViewController::didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    // The load-more row pages on, like reaching the bottom.
    const auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(tableView.cellForRowAtIndexPath(indexPath));
    // For an entry the cast gives null, and the row that marks the end has another identifier, so
    // both are merely deselected. pageIsLoading_ keeps repeated taps from starting a second load.
    if (more && more->reuseIdentifier() == kBoardLoadMoreIdentifier && !pageIsLoading_) {
        more->setActive(true);
        loadMoreBoard();
    }
    tableView.deselectRowAtIndexPath(indexPath, false);
}

void KNNPublicPageHomeViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (kindOf(shownPageId_) != SubPage::Board) {
        KNNHomePagesViewController::scrollViewDidEndDecelerating(scrollView);
        return;
    }
    // Calls KNNavigationViewController directly, past KNNHomePagesViewController, because the
    // board does its own paging below.
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    // The bottom counts as reached when offset plus visible height is at least the content height:
    // 600 + 400 loads at a content height of 1000 but not at 1001.
    if (!isLoadMoreEnable_ || pageIsLoading_ ||
        scrollView.contentOffset().y + scrollView.bounds().height() < scrollView.contentSize().height) {
        return;
    }
    const auto visible = tableView_->indexPathsForVisibleRows();
    if (visible.empty()) {
        return;
    }
    // The last visible row has to be the load-more row itself; reaching the bottom over any other
    // row loads nothing.
    if (const auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(tableView_->cellForRowAtIndexPath(visible.back()));
        more && more->reuseIdentifier() == kBoardLoadMoreIdentifier) {
        more->setActive(true);
        loadMoreBoard();
    }
}

// hasMore is asked again because the row on screen may be older than the model. Whether a load is
// already running is not checked here; both callers test pageIsLoading_ first.
void KNNPublicPageHomeViewController::loadMoreBoard() {
    if (gossipListModel_ && gossipListModel_->hasMore()) {
        gossipListModel_->load(true);
    }
}

// --- Writers and replies

void KNNPublicPageHomeViewController::openPerson(int64_t userId, const std::string& name, const std::string& headUrl) {
    // Zero stands for nobody, and callers rely on that by passing 0 for an id they lack. The test
    // comes before playback is stopped, so a tap that leads nowhere does not cut off a voice.
    if (userId == 0) {
        return;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    if (KCUser::isPageUser(userId)) {
        HomeRoutes::kPageHome.pushFrom(*this, {userId});
    } else {
        HomeRoutes::kUserHome.pushFrom(*this, {userId, name, headUrl});
    }
}

// A user without an id becomes 0, for which openPerson does nothing; a missing name or picture is
// passed on as empty text.
void KNNPublicPageHomeViewController::commentNameClickAction(const std::shared_ptr<KCUser>& user) {
    if (user) {
        openPerson(user->userId().value_or(0), user->userName().value_or(""), user->headurl().value_or(""));
    }
}

void KNNPublicPageHomeViewController::headerClickAction(const std::shared_ptr<KNNCommentItem>& comment) {
    if (!comment) {
        return;
    }
    int64_t userId = 0;
    const std::string& id = comment->user_id();
    // from_chars leaves userId untouched when the text is empty, does not start with a number or
    // does not fit, so it stays 0 and no home opens.
    std::from_chars(id.data(), id.data() + id.size(), userId);
    openPerson(userId, comment->user_name(), comment->head_url());
}

// The refusal comes first, so someone who may not write is told why before anything else is looked
// at. After that, a missing plugin or entry ends the call silently.
void KNNPublicPageHomeViewController::replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment,
                                                               KNNCommentTableItemCell& cell) {
    if (refuseBoardWriting()) {
        return;
    }
    const auto plugin = getPluginInstance();
    if (!plugin || !comment) {
        return;
    }
    base::Dictionary params = fetchAddCommentParamsWithItem(comment.get());
    params.set("reUserId", base::Value(comment->user_id()));
    if (!comment->user_name().empty()) {
        params.set("user_name", base::Value(comment->user_name()));
    }
    // The reply takes over the whisper flag of the entry it answers, as 1 or 0.
    // onClickMiniPublisherSendButton looks for the same key in userInfo when it builds the new
    // entry.
    params.set("whisper", base::Value(int64_t{comment->whisper() ? 1 : 0}));
    const gfx::Rect frame = cell.frame();
    // Top and bottom of the tapped cell in its parent's coordinates: a cell at y 120 with a height
    // of 60 gives 120 and 180.
    params.set("offset_top", base::Value(frame.y()));
    params.set("offset_bottom", base::Value(frame.maxY()));
    params.set("vertical_offset_to_main", base::Value(0.0));
    plugin->createMiniPublisher(params);
}

// Recording the sent comment applies to each sub-page; after that, everything but the board is
// left to showSentComment. For the board, an entry is built from the member's own data and put
// into the list, so it appears without a reload from the server.
void KNNPublicPageHomeViewController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                                     const base::Dictionary& userInfo) {
    KNNFeedLeavingBase::recordSentComment(*this, statisticalParams_, atFriendsInfo_);
    if (kindOf(shownPageId_) != SubPage::Board) {
        showSentComment(info, userInfo);
        return;
    }
    if (!gossipListModel_) {
        return;
    }
    const auto main = KCMainUser::sharedInstance();
    // Uses the key names that itemWithDicInfo is given below. The time is in milliseconds:
    // 1700000000.5 seconds become 1700000000500.
    base::Dictionary entry{
        {"user_id", base::Value(main->userId().value_or(0))},
        {"user_name", base::Value(main->userName().value_or(""))},
        {"head_url", base::Value(main->headurl().value_or(""))},
        {"time", base::Value(static_cast<int64_t>(base::Date::now().timeIntervalSince1970() * 1000))}};
    // Empty text is left out altogether, so a message that is only a voice carries no content key.
    if (const auto content = info.find("content").asString(); content && !content->empty()) {
        entry.set("content", base::Value(std::string(*content)));
    }
    if (const auto voiceUrl = info.find("voice_url").asString(); voiceUrl && !voiceUrl->empty()) {
        base::Dictionary voice;
        // Copies just the voice fields that were sent; a missing one stays absent and is not
        // stored as null.
        for (const char* key : {"voice_url", "voice_length", "voice_size", "voice_count", "voice_rate", "voice_id"}) {
            if (const base::Value& value = info.find(key); !value.isNull()) {
                voice.set(key, value);
            }
        }
        entry.set("voice", base::Value(std::move(voice)));
    }
    if (const base::Value& whisper = userInfo.find("whisper"); !whisper.isNull()) {
        entry.set("whisper", whisper);
    }
    // The table is detached while rows and total change, so it cannot ask for a row in between,
    // when its own count no longer matches the list.
    setTableViewDelegate(false);
    auto& rows = gossipListModel_->resultAry();
    rows.insert(rows.begin(), KNModel::Row(KNNCommentItem::itemWithDicInfo(base::Value(std::move(entry)))));
    // Keeps the total in step with the list: 20 entries out of 45 become 21 out of 46.
    gossipListModel_->setTotal(gossipListModel_->total() + 1);
    setTableViewDelegate(true);
    // A full layout, not just a reload: on a board that was empty the table has not been put into
    // the content yet, and the layout does that once there is a row.
    addModelViewByPageID();
    // The new entry is row 0, so the table goes back to the top to show it.
    tableView_->setContentOffset(gfx::Point());
}
