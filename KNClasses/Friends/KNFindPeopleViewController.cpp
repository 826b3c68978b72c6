/*
 * Runs the find-people hub: a search bar above a section of finder rows and a section of
 * recommended people. The finder cells are built once in the constructor and kept in cellsArray_,
 * whose order is the row order; the people come from the model, and a finished load reloads the
 * table. Taps push a finder, load more people or open a person's home, while a search hands its
 * text to another screen. Sign-in decides whether people are loaded at the start, whether the bar
 * takes touches and which address-book match opens.
 */
#include "KNClasses/Friends/KNFindPeopleViewController.h"

#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"
#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Friends/KNMatchForFindFriendsController.h"
#include "KNClasses/Friends/KNMatchForUnRegController.h"
#include "KNClasses/Friends/KNRecommendFriendCell.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/NavigationController.h"

#include <cmath>

namespace {

// Screens of other features that the finders open by their names in the screen table.
constexpr KNRoute<KNNoParams> kQRScanner{"metrixCode"};
constexpr KNRoute<KNNoParams> kShake{"KNMotionShakeViewController"};

gfx::Color findPeopleSkinColor(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

// The two lines under a row, inset 5 points at each end.
void findPeopleRowLines(gfx::Context& context, const gfx::Rect& bounds) {
    context.setLineWidth(0.5);
    // In a row 320 wide and 60 high the lines run from x 5 to 315, at y 59 and y 59.5, each half a
    // point thick.
    const double right = bounds.width() - 5;
    context.setStrokeColor(findPeopleSkinColor("5aListDrawLineTop", gfx::Color::lightGrayColor()));
    context.strokeLineSegments({{5, bounds.height() - 1}, {right, bounds.height() - 1}});
    context.setStrokeColor(findPeopleSkinColor("5bListDrawLineBottom", gfx::Color::whiteColor()));
    context.strokeLineSegments({{5, bounds.height() - 0.5}, {right, bounds.height() - 0.5}});
}

// Rounds the four numbers to whole points, so icons and text do not start at fractions; a y of
// 12.5 becomes 13.
gfx::Rect findPeopleWhole(const gfx::Rect& rect) {
    return {std::round(rect.x()), std::round(rect.y()), std::round(rect.width()), std::round(rect.height())};
}

} // namespace

// --- The finder rows

std::shared_ptr<KNFindPeopleCell> KNFindPeopleCell::create(const std::string& reuseIdentifier, std::string imgName) {
    // Cells must come from here: build makes the icon and title that layoutSubviews uses without a
    // test, and the bare constructor leaves them null.
    auto cell = std::make_shared<KNFindPeopleCell>(reuseIdentifier, std::move(imgName));
    cell->build();
    return cell;
}

KNFindPeopleCell::KNFindPeopleCell(const std::string& reuseIdentifier, std::string imgName)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier), imgName_(std::move(imgName)) {}

void KNFindPeopleCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    iconView_ = ui::ImageView::create();
    contentView()->addSubview(iconView_);
    titleLabel_ = ui::Label::create();
    titleLabel_->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 15).value_or(gfx::Font::systemFont(15)));
    titleLabel_->setTextColor(gfx::Color::rgb255(58, 147, 221));
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(titleLabel_);
}

void KNFindPeopleCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double height = bounds().height();
    iconView_->setFrame(findPeopleWhole({12, (height - 35) / 2, 35, 35}));
    // The image is fetched at each layout rather than once, so a layout after a skin change picks
    // up the new picture.
    iconView_->setImage(KCResManager::sharedInstance()->imageForKey(imgName_));
    const gfx::Size text = gfx::TextMeasure::sizeOfLine(titleLabel_->text(), titleLabel_->font());
    // The icon ends at 12 + 35 = 47, so the title starts at 59. In a row 320 wide it gets at most
    // (320 - 59) / 2 = 130.5 points before rounding, however long the text is.
    const double x = iconView_->frame().maxX() + 12;
    titleLabel_->setFrame(findPeopleWhole(
        {x, (height - text.height) / 2, std::min(text.width, (bounds().width() - x) / 2), text.height}));
}

void KNFindPeopleCell::setHighlighted(bool highlighted, bool) {
    // The selection style is none, so this background picture is the feedback for a press; null
    // takes it away again.
    setBackgroundView(highlighted ? ui::ImageView::create(
                                        UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"))
                                  : nullptr);
}

void KNFindPeopleCell::drawRect(gfx::Context& context, const gfx::Rect&) {
    // The hub sets the flag on the row next to the people's header, which then draws no lines.
    if (!suitMoreSection_) {
        findPeopleRowLines(context, bounds());
    }
}

// --- The id row

std::shared_ptr<KNFindPeopleInfoCell> KNFindPeopleInfoCell::create(const std::string& reuseIdentifier) {
    return std::make_shared<KNFindPeopleInfoCell>(reuseIdentifier);
}

KNFindPeopleInfoCell::KNFindPeopleInfoCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    bgView_ = ui::ImageView::create();
    contentView()->addSubview(bgView_);
    const auto user = KCMainUser::sharedInstance();
    // The id is read once, as the cell is made; layout restyles the label but does not change its
    // text. Signed out, or without an id, kSignedOut stands in its place.
    const auto userId = user->checkLoginInfo() ? user->userId() : std::nullopt;
    idLabel_ = ui::Label::create();
    idLabel_->setText("我的凯沃ID：" + (userId ? std::to_string(*userId) : std::string(kSignedOut)));
    KCResManager::sharedInstance()->setLabel(idLabel_.get(), "4aFindMyId");
    contentView()->addSubview(idLabel_);
}

void KNFindPeopleInfoCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Styled before it is measured, because the skin may change the font and with it the text's
    // size.
    KCResManager::sharedInstance()->setLabel(idLabel_.get(), "4aFindMyId");
    const gfx::Size text = gfx::TextMeasure::sizeOfLine(idLabel_->text(), idLabel_->font());
    idLabel_->setFrame(findPeopleWhole({10, 9, std::min(text.width, bounds().width() - 10), text.height}));
}

void KNFindPeopleInfoCell::drawRect(gfx::Context& context, const gfx::Rect&) {
    findPeopleRowLines(context, bounds());
}

// --- The hub

void KNFindPeopleViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNFindPeopleViewController>(std::string(kClassName)));
}

KNFindPeopleViewController::KNFindPeopleViewController() {
    setLoadMoreEnable(true);
    // The push order is the row number: the id row is 0, then address book 1, nearby 2, QR code 3
    // and shake 4. heightForRowAtIndexPath counts on row 0 being the id row, and the row constants
    // in didSelectRowAtIndexPath have to follow the same order.
    cellsArray_.push_back(KNFindPeopleInfoCell::create("findPeopleInfoCell"));
    const std::pair<const char*, const char*> finders[] = {{"findpeople_address", "通讯录找好友"},
                                                           {"nearbypeople", "附近的人"},
                                                           {"twodimensioncode", "二维码"},
                                                           {"motion_shake_small_icon", "面对面"}};
    for (const auto& [icon, title] : finders) {
        auto cell = KNFindPeopleCell::create("findPeopleCell", icon);
        cell->titleLabel()->setText(title);
        cellsArray_.push_back(std::move(cell));
    }
}

KNFindPeopleViewController::~KNFindPeopleViewController() = default;

void KNFindPeopleViewController::initWithParams(const base::Value& params) {
    const base::Value& skip = params.find(kSkipMatchKey);
    // The flag may come as a boolean, a number or a string: true, a non-zero number, "1" and
    // "true" each mean skip.
    const bool skipMatch = skip.asBool().value_or(false) || skip.asInt64().value_or(0) != 0 ||
                           skip.asString().value_or("") == "1" || skip.asString().value_or("") == "true";
    // Only noted here; viewDidLoad acts on it, so the parameters must come before the view loads.
    findAfterViewDidLoad_ = !skipMatch;
}

void KNFindPeopleViewController::refreshWithParams(const base::Value&) {
    // A refresh opens the match whatever the parameters say, the skip key included.
    findInAddressBook();
}

// Null while there is no model or one of another type, so the callers test it.
std::shared_ptr<KNRecommendFriendsModel> KNFindPeopleViewController::recommendModel() const {
    return std::dynamic_pointer_cast<KNRecommendFriendsModel>(model());
}

void KNFindPeopleViewController::createModel() {
    auto people = KNRecommendFriendsModel::create();
    setModel(people);
    if (KCMainUser::sharedInstance()->checkLoginInfo()) {
        people->load(false);
    }
}

void KNFindPeopleViewController::loadView() {
    KNNavigationTableViewController::loadView();
    setTitle(std::string(kTitle));
    if (const auto& menu = extendViewController()) {
        menu->view()->removeFromSuperview();
    }
    tableView()->setBackgroundColor(findPeopleSkinColor("38aFriendListBackgroundColor", gfx::Color::whiteColor()));

    searchBar_ = ui::SearchBar::create({0, 0, tableView()->bounds().width(), 44});
    if (const auto background = searchBar_->backgroundView()) {
        background->removeFromSuperview();
    }
    searchBar_->sizeToFit();
    searchBar_->setPlaceholder(std::string(kPlaceholder));
    searchBar_->setDelegate(std::dynamic_pointer_cast<ui::SearchBarDelegate>(shared_from_this()));
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        searchBar_->setUserInteractionEnabled(false);
        searchBar_->setPlaceholder(std::string(kSignedOutPlaceholder));
    }
    // A strip one point high just above the bar's top edge, painted in the bar's own colour by
    // styleSearchBar.
    searchBarLine_ = ui::View::create({0, -1, searchBar_->bounds().width(), 1});
    searchBar_->addSubview(searchBarLine_);
    // Uses both the bar and its line without a test, so it comes after they are made.
    styleSearchBar();
    tableView()->setTableHeaderView(searchBar_);

    if (auto items = extendItemsForCode(kExtendItemsCode)) {
        setExtendItems(std::move(*items));
    }
    KNFriendsScreenParts::searchBarEndedEditing(*this);
    // The token is kept in observations_ until kelvorViewDidUnload clears it; were it left there,
    // the next loadView would add a second observer for the same notice.
    observations_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        kSessionListViewControllerShowNotification,
        base::bindWeak(
            this, [](KNFindPeopleViewController& screen, const base::Notification&) { screen.viewWillOutside(); })));
}

void KNFindPeopleViewController::styleSearchBar() {
    const gfx::Color ground = findPeopleSkinColor("17aSearchBarBackgroundColor", gfx::Color::grayColor());
    searchBar_->setBackgroundColor(ground);
    searchBarLine_->setBackgroundColor(ground);
    if (const auto& field = searchBar_->searchField()) {
        styleSearchField(*field);
    }
}

void KNFindPeopleViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    // The main menu's find-people entry loses its badge.
    base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                   std::make_shared<const ui::IndexPath>(ui::IndexPath::forRow(2, 0)));
    observations_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        kKNMessageNotification,
        base::bindWeak(this, [](KNFindPeopleViewController& screen, const base::Notification& notice) {
            screen.notifyMessage(notice);
        })));
    if (findAfterViewDidLoad_) {
        // Cleared before the match opens, so a view that is loaded again after an unload does not
        // push it a second time.
        findAfterViewDidLoad_ = false;
        findInAddressBook();
    }
}

void KNFindPeopleViewController::viewWillAppear(bool animated) {
    KNNavigationTableViewController::viewWillAppear(animated);
    KNFriendsScreenParts::searchBarEndedEditing(*this);
}

void KNFindPeopleViewController::kelvorViewDidUnload() {
    // Both observers go with the view, since loadView and viewDidLoad register them again.
    // cellsArray_ is left alone: the constructor filled it, and loading the view does not.
    observations_.clear();
    searchBarLine_ = nullptr;
    searchBar_ = nullptr;
    headerView_ = nullptr;
    KNNavigationTableViewController::kelvorViewDidUnload();
}

void KNFindPeopleViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    // A skin change can arrive while the view is unloaded, when the bar and the header are null;
    // hence the tests here and below.
    if (searchBar_) {
        styleSearchBar();
    }
    if (tableView()) {
        tableView()->setBackgroundColor(findPeopleSkinColor("38aFriendListBackgroundColor", gfx::Color::whiteColor()));
    }
    if (headerView_) {
        headerView_->changeSkinAction();
    }
    viewWillAppear(false);
    if (tableView()) {
        tableView()->reloadData();
    }
}

void KNFindPeopleViewController::viewWillOutside() {
    if (searchBar_) {
        searchBar_->resignFirstResponder();
        searchBar_->setShowsCancelButton(false, true);
    }
}

// --- Finders

void KNFindPeopleViewController::findInAddressBook() {
    // A yes to the system's question opens the match as the tap asked.
    if (!KNAddressBookManager::canAccessAdressBook(
            base::bindWeak(this, [](KNFindPeopleViewController& hub) { hub.findInAddressBook(); }))) {
        // Nothing opens now. When the callback comes, the method runs again from the top and takes
        // this test a second time.
        return;
    }
    const auto navigation = navigationController();
    // The screen may have left the stack while the question stood open.
    if (!navigation) {
        return;
    }
    // Signed in, the press is logged and the friends match opens; signed out, the match for
    // unregistered users opens instead, with its from-login flag off and no log entry here.
    if (KCMainUser::sharedInstance()->checkLoginInfo()) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10100");
        navigation->pushViewController(KNBaseViewController::make<KNMatchForFindFriendsController>(), true);
    } else {
        auto match = KNBaseViewController::make<KNMatchForUnRegController>();
        match->setIsFromLogin(false);
        navigation->pushViewController(std::move(match), true);
    }
}

void KNFindPeopleViewController::enterNearbyUserViewContoller() {
    PlacesRoutes::pushNearbyOn(navigationController());
}

void KNFindPeopleViewController::enterQRViewContoller() {
    kQRScanner.pushOn(navigationController(), {});
}

void KNFindPeopleViewController::enterShakeView() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10283");
    kShake.pushOn(navigationController(), {});
}

// --- Table

size_t KNFindPeopleViewController::peopleCount() const {
    const auto people = recommendModel();
    return people ? people->people().size() : 0;
}

bool KNFindPeopleViewController::hasPeopleHeader() const {
    // The height and the view of the header both ask this, so that room is kept for a header
    // exactly when there is one.
    return KCMainUser::sharedInstance()->checkLoginInfo() && peopleCount() > 0;
}

int KNFindPeopleViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 2;
}

int KNFindPeopleViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (section == kFindersSection) {
        return static_cast<int>(cellsArray_.size());
    }
    const auto people = recommendModel();
    // With 10 people and more to come this gives 11 rows, the last of them load-more.
    return static_cast<int>(peopleCount()) + (people && people->hasMore() ? 1 : 0);
}

std::optional<double> KNFindPeopleViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath& indexPath) {
    if (indexPath.section == kFindersSection) {
        return indexPath.row == 0 ? KNFindPeopleInfoCell::cellHeight() : KNFindPeopleCell::cellHeight();
    }
    return static_cast<size_t>(indexPath.row) < peopleCount() ? KNRecommendFriendCell::kRowHeight
                                                              : KNLoadMoreCell::heightLoadMoreCell();
}

std::optional<double> KNFindPeopleViewController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == kPeopleSection && hasPeopleHeader() ? KNHeadViewForFind::kHeight : 0;
}

ui::ViewPtr KNFindPeopleViewController::viewForHeaderInSection(ui::TableView&, int section) {
    if (section != kPeopleSection || !hasPeopleHeader()) {
        return nullptr;
    }
    // Made anew at each request; the member keeps the latest one so that changeSkinAction can
    // restyle it.
    headerView_ = KNHeadViewForFind::create({0, 0, view()->bounds().width(), KNHeadViewForFind::kHeight});
    return headerView_;
}

ui::TableViewCellPtr KNFindPeopleViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == kFindersSection) {
        if (row >= cellsArray_.size()) {
            return ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
        }
        if (peopleCount() >= 2) {
            // The last finder draws no lines above the may-know header.
            for (size_t i = 1; i < cellsArray_.size(); ++i) {
                // Row 0 is the id row, which is no KNFindPeopleCell, so the loop starts at 1. With
                // 5 cells the flag becomes true for index 4 and false for 1 to 3.
                if (auto* finder = dynamic_cast<KNFindPeopleCell*>(cellsArray_[i].get())) {
                    finder->setSuitMoreSection(i + 1 == cellsArray_.size());
                }
            }
        }
        // The cells are kept and not dequeued, and the flag matters only in drawRect, so a kept
        // cell has to be told to draw again.
        cellsArray_[row]->setNeedsDisplay();
        return cellsArray_[row];
    }
    const auto people = recommendModel();
    if (people && row < people->people().size()) {
        const std::string identifier(kPersonCellId);
        auto cell =
            std::dynamic_pointer_cast<KNRecommendFriendCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = KNRecommendFriendCell::create(identifier);
        }
        cell->setTagDescription(std::string(KNRecommendFriendCell::kHubTag));
        cell->resetWithFriendItem(people->people()[row]);
        return cell;
    }
    // Reached for the row past the people, and also when the model is missing.
    return KNFriendsScreenParts::inactiveLoadMoreCell(tableView, kLoadMoreId);
}

void KNFindPeopleViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == kFindersSection) {
        // Stays null on the paths that return early; the cases that reach the record below have
        // set it.
        const char* extra = nullptr;
        switch (indexPath.row) {
        case kAddressBookRow:
            findInAddressBook();
            extra = "2";
            break;
        case kNearbyRow:
            enterNearbyUserViewContoller();
            extra = "4";
            break;
        case kQRRow:
            enterQRViewContoller();
            extra = "5";
            break;
        case kShakeRow:
            enterShakeView();
            // Returns before the search record below; enterShakeView has already written a log
            // entry of its own.
            return;
        default:
            return;
        }
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("search", base::Array{base::Value(extra)}, "0",
                                                                     false);
        return;
    }
    const auto people = recommendModel();
    if (!people) {
        return;
    }
    const auto row = static_cast<size_t>(indexPath.row);
    // The row past the people is load-more, so a tap there asks for more instead of opening a home
    // page.
    if (row >= people->people().size()) {
        resetLoadMoreCellIfneed(true);
        people->load(true);
        return;
    }
    const auto& person = people->people()[row];
    // A person without an id still has a row, but a tap on it opens nothing.
    if (person->userId) {
        KNFriendsScreenParts::openHome(navigationController(), *person->userId, person->userName, person->headURL);
    }
}

void KNFindPeopleViewController::modelDidFinishLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidFinishLoad(model);
    // A load can finish while there is no table, as createModel starts one without waiting for the
    // view.
    if (tableView()) {
        tableView()->reloadData();
    }
}

void KNFindPeopleViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    // The tap set the load-more row with true; after a failure it is set back, so that the row is
    // not left as loading.
    resetLoadMoreCellIfneed(false);
    error.showHUD();
}

// --- Search

void KNFindPeopleViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    searchBar.resignFirstResponder();
    // The hub does not search itself: the text travels as the route's parameter and the pushed
    // screen takes it from there.
    FriendsRoutes::kFindPeopleSearch.pushOn(navigationController(), {searchBar.text()});
}

void KNFindPeopleViewController::searchBarCancelButtonClicked(ui::SearchBar& searchBar) {
    KNFriendsScreenParts::searchBarCancelled(searchBar);
}

void KNFindPeopleViewController::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) {
    KNFriendsScreenParts::searchBarBeganEditing(searchBar, *this);
}

void KNFindPeopleViewController::searchBarTextDidEndEditing(ui::SearchBar&) {
    KNFriendsScreenParts::searchBarEndedEditing(*this);
}

void KNFindPeopleViewController::notifyMessage(const base::Notification& notice) {
    // The notice may carry a plain number or a base::Value. Anything else leaves kind empty, and
    // an empty optional equals no number, so the test below fails and the notice is ignored.
    std::optional<int64_t> kind;
    if (const auto number = notice.objectAs<int64_t>()) {
        kind = *number;
    } else if (const auto value = notice.objectAs<base::Value>()) {
        kind = value->asInt64();
    }
    if (kind == kMayKnowNoticeKind) {
        if (const auto people = recommendModel()) {
            people->load(false);
        }
    }
}
