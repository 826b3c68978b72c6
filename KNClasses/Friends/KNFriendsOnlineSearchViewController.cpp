/*
 * Shows the people found for a search text and keeps the overlay in step with the loading. The
 * text arrives through initWithParams() or initWithSearchName(), and viewDidLoad() hands it to the
 * model and starts the first load. The model's outcome comes back through modelDidFinishLoad() or
 * modelDidFailLoadWithError(), which choose between rows, an empty text and an error. The table
 * methods share one rule: an index past the end of friendData() is the load-more row.
 */
#include "KNClasses/Friends/KNFriendsOnlineSearchViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Friends/KNSpecialFocusChange.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KNNAddFriendRequest.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

namespace {

gfx::Color listBackground() {
    // A skin without this colour gives a white list.
    return KCResManager::sharedInstance()
        ->colorForKey("38aFriendListBackgroundColor")
        .value_or(gfx::Color::whiteColor());
}

} // namespace

void KNFriendsOnlineSearchViewController::registerClass() {
    // The route's name serves both as the class name and as the URL, so the two registrations must
    // stay the same for the route to find the screen.
    const std::string name(FriendsRoutes::kOnlineSearch.name);
    KNControllerFactory::registerClass(KNControllerClass::of<KNFriendsOnlineSearchViewController>(name));
    KNControllerFactory::registerControllerWithURL(name, name);
}

KNFriendsOnlineSearchViewController::KNFriendsOnlineSearchViewController() {
    setLoadMoreEnable(true);
}

void KNFriendsOnlineSearchViewController::didAttachToOwner() {
    KNNavigationTableViewController::didAttachToOwner();
    requestObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kKNNSendFriendRequestNotification,
        base::bindWeak(this, [](KNFriendsOnlineSearchViewController& screen, const base::Notification& notice) {
            screen.requestQueued(notice.userInfo());
        }));
}

// Must be called before the view loads: viewDidLoad() passes the text to the model once, and a
// later change starts no search.
void KNFriendsOnlineSearchViewController::initWithSearchName(std::string searchName) {
    searchName_ = std::move(searchName);
}

void KNFriendsOnlineSearchViewController::initWithParams(const base::Value& params) {
    initWithSearchName(std::string(params.find("name").asString().value_or("")));
}

// Null while no model is set or when it is of another type, which is why the callers test the
// result.
std::shared_ptr<KNFriendOnlineModel> KNFriendsOnlineSearchViewController::onlineModel() const {
    return std::dynamic_pointer_cast<KNFriendOnlineModel>(model());
}

void KNFriendsOnlineSearchViewController::createModel() {
    setModel(std::make_shared<KNFriendOnlineModel>());
}

void KNFriendsOnlineSearchViewController::loadView() {
    KNNavigationTableViewController::loadView();
    setTitle(std::string(kTitle));
    tableView()->setBackgroundColor(listBackground());
}

void KNFriendsOnlineSearchViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    if (const auto people = onlineModel()) {
        // The text has to be in the model before the load starts. The false asks for the first
        // page; the load-more row passes true.
        people->setSearchName(searchName_);
        people->loadForFindPeople(false);
    }
    // Stays up until one of the two model callbacks replaces it.
    setOverlayStatus(KNOverlayView::kStatusLoading);
}

void KNFriendsOnlineSearchViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    // A skin change may come before there is a table. The reload fills the visible cells again
    // under the new skin.
    if (tableView()) {
        tableView()->setBackgroundColor(listBackground());
        tableView()->reloadData();
    }
}

// Runs for every friend request announced in the app, so a uid that is not in the list is normal
// and changes nothing.
void KNFriendsOnlineSearchViewController::requestQueued(const base::Value& params) {
    const auto people = onlineModel();
    if (!people) {
        return;
    }
    const int64_t uid = KCFriendItem::integerOf(params.find("uid"));
    for (const auto& row : people->friendData()) {
        if (row->friendItem().uid == uid) {
            // Rows shown later show the request as sent too.
            auto person = row->friendItem();
            // A copy is changed, a new row item is built from it and written over the old one
            // through the pointer, so friendData() keeps the same object at the same index. The
            // table is not reloaded here.
            person.alreadyAdd = true;
            *row = *KNFriendsTableItem::itemWithFriendItem(std::move(person));
            return;
        }
    }
}

int KNFriendsOnlineSearchViewController::numberOfRowsInSection(ui::TableView&, int) {
    const auto people = onlineModel();
    if (!people) {
        return 0;
    }
    // With 10 people held and more to come there are 11 rows, and index 10 is the load-more row.
    return static_cast<int>(people->friendData().size()) + (people->hasMore() ? 1 : 0);
}

ui::TableViewCellPtr KNFriendsOnlineSearchViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                const ui::IndexPath& indexPath) {
    const auto people = onlineModel();
    const auto row = static_cast<size_t>(indexPath.row);
    // The size is checked before friendData() is indexed, which also covers a missing model.
    if (!people || row >= people->friendData().size()) {
        return KNFriendsScreenParts::inactiveLoadMoreCell(tableView, kLoadMoreId);
    }
    const std::string identifier(kCellId);
    auto cell = std::dynamic_pointer_cast<KNFriendsOnlineTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNFriendsOnlineTableViewCell::create(identifier);
        // Set only on a new cell; one taken from the reuse queue still has its delegate.
        cell->setDelegate(std::dynamic_pointer_cast<FriendsOnlineTableViewCellDelegate>(shared_from_this()));
    }
    cell->setObject(people->friendData()[row]);
    return cell;
}

std::optional<double> KNFriendsOnlineSearchViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                   const ui::IndexPath& indexPath) {
    const auto people = onlineModel();
    const auto row = static_cast<size_t>(indexPath.row);
    // The same test as in cellForRowAtIndexPath(), so each row gets the height of the kind of cell
    // it shows.
    if (!people || row >= people->friendData().size()) {
        return KNLoadMoreCell::heightLoadMoreCell();
    }
    return KNFriendsTableItemCellHeight(people->friendData()[row]->friendItem());
}

void KNFriendsOnlineSearchViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto people = onlineModel();
    const auto row = static_cast<size_t>(indexPath.row);
    if (!people) {
        return;
    }
    if (row < people->friendData().size()) {
        profileButtonAction(people->friendData()[row]->friendItem());
        return;
    }
    // With no people held there is no page to continue from, so the tap is ignored.
    if (people->friendData().empty()) {
        return;
    }
    // Switches the load-more row to its loading state before the next page is requested;
    // modelDidFailLoadWithError() switches it back.
    resetLoadMoreCellIfneed(true);
    people->loadForFindPeople(true);
}

void KNFriendsOnlineSearchViewController::modelDidFinishLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidFinishLoad(model);
    tableView()->reloadData();
    const auto people = onlineModel();
    // Both must hold: a reply that reports a total but brings no rows does not show the empty
    // text.
    if (people && people->total() == 0 && people->friendData().empty()) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kNothingFound));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

void KNFriendsOnlineSearchViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    const auto people = onlineModel();
    // A failed later page keeps the people already listed and shows the error briefly on top. Only
    // a screen with no rows gives its whole area to the error.
    if (people && !people->friendData().empty()) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        error.showHUD();
    } else {
        if (const auto& overlay = overlayView()) {
            overlay->setErrorText(error.titleForError());
        }
        setOverlayStatus(KNOverlayView::kStatusError);
    }
    // Lets the load-more row leave its loading state, so the page can be asked for again.
    resetLoadMoreCellIfneed(false);
}

void KNFriendsOnlineSearchViewController::chatButtonAction(const KCFriendItem& item) {
    ChatRoutes::kDialogue.push(
        {std::to_string(item.uid), item.userName, std::nullopt, ChatRoutes::Dialogue::talkDomain(), std::nullopt});
}

void KNFriendsOnlineSearchViewController::profileButtonAction(const KCFriendItem& item) {
    KNFriendsScreenParts::openHome(navigationController(), item.uid, item.userName, item.headURL);
}

void KNFriendsOnlineSearchViewController::focusFriendButtonAction(int64_t uid, bool isFocus) {
    // The member keeps the request alive after this method returns, and a further change takes its
    // place. The callback holds the screen weakly, so a closed screen is not reloaded.
    focusRequest_ = KNSpecialFocusChange::change(uid, isFocus, view(),
                                                 base::bindWeak(this, [](KNFriendsOnlineSearchViewController& screen) {
                                                     if (const auto people = screen.onlineModel()) {
                                                         people->loadForFindPeople(false);
                                                     }
                                                 }));
}
