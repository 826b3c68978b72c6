/*
 * Chooses, measures and fills the cell for a feed, and passes its taps on to the screen.
 * Specialised cells are found through a registry keyed by class name, with the base cell as
 * fallback. A list asks for cellIdentifier and cellHeight, makes a cell with cellWithObject when
 * it has none to reuse, and then calls setObject, which builds the header and computes the
 * operation mask for the more button. Taps come back through listener objects that lock the cell
 * before calling it, and leave through the weakly held delegate as action codes with the feed.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedOperationManger.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/WeakCallback.h"

#include <cstdio>
#include <map>

namespace {

using Registry = std::map<std::string, KNNFeedCellClass, std::less<>>;

// Built on first use, so a class can be registered during static initialisation without depending
// on the order of translation units. The reset hook empties the map, after which kinds fall back
// to the base cell until they are registered again.
Registry& registry() {
    static base::NoDestructor<Registry> classes;
    static base::ResetRegistry::Registration reset("KNNNewsFeedCell classes", [] { classes->clear(); });
    return *classes;
}

// The pointer leads into the map: it stays valid while other classes are added, but not once its
// own entry is removed. Use it at once and do not store it.
const KNNFeedCellClass* registeredClass(const KNNFeedCellKind& kind) {
    const auto it = registry().find(kind.className);
    return it == registry().end() ? nullptr : &it->second;
}

constexpr std::string_view kCellBackgroundColorKey = "38aFriendListBackgroundColor";
constexpr std::string_view kCellSeparatorKey = "news_feed_cell_separate_line";

} // namespace

// Registering a name again replaces the earlier class.
void KNNNewsFeedCell::registerCellClass(std::string_view className, KNNFeedCellClass cellClass) {
    registry()[std::string(className)] = std::move(cellClass);
}

void KNNNewsFeedCell::unregisterCellClass(std::string_view className) {
    // The map's transparent comparator lets find take a string_view without building a string; the
    // erase then goes through the iterator.
    if (const auto it = registry().find(className); it != registry().end()) {
        registry().erase(it);
    }
}

KNNFeedCellKind KNNNewsFeedCell::cellKindFor(const KNNNewsFeedItemBase& item) {
    // Only the download form of a link feed renders differently; favourites entries carry their kind.
    const uint32_t type = static_cast<uint32_t>(item.type());
    std::optional<int32_t> collection;
    if (type == KNNNewsFeedCellTable::kCollectionType) {
        collection = item.collectionKind();
    }
    // A feed that is not a link counts as render type 0.
    const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(&item);
    return KNNNewsFeedCellTable::cellKindFor(type, link ? link->renderType() : 0, collection);
}

// The returned cell is still empty: the caller has to pass the feed to setObject. Without an item
// there is no cell.
std::shared_ptr<KNNNewsFeedCell> KNNNewsFeedCell::cellWithObject(const KNNFeedItemPtr& item, int32_t cellType,
                                                                 const std::string& identifier) {
    if (!item) {
        return nullptr;
    }
    std::shared_ptr<KNNNewsFeedCell> cell;
    if (const KNNFeedCellClass* cellClass = registeredClass(cellKindFor(*item)); cellClass && cellClass->make) {
        cell = cellClass->make(identifier);
    }
    if (!cell) {
        // setUp uses shared_from_this, so it cannot run in the constructor and follows
        // make_shared. A cell from a registered factory gets no setUp call here.
        cell = std::make_shared<KNNNewsFeedCell>(identifier);
        cell->setUp();
    }
    // Set before any setObject, which reads the type to lay out the header and to compute the
    // operation mask.
    cell->setNewsFeedCellType(cellType);
    cell->setTouchesEnabled(true);
    return cell;
}

// The answer has to match the class cellWithObject would make, or the table could reuse a cell of
// one class for a feed of another.
std::optional<std::string> KNNNewsFeedCell::cellIdentifier(const KNNFeedItemPtr& item) {
    if (!item) {
        return std::nullopt;
    }
    const KNNFeedCellKind kind = cellKindFor(*item);
    // A kind cell that is not registered draws as the base cell and shares its pool.
    if (!kind.isBaseCell() && !registeredClass(kind)) {
        return std::string(KNNFeedCellKind::kBaseCellIdentifier);
    }
    return std::string(kind.identifier);
}

// Works from the feed alone, without making a cell. No item gives 0, and a kind without a
// registered height function gets the base height.
float KNNNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType) {
    if (!item) {
        return 0;
    }
    const KNNFeedCellKind kind = cellKindFor(*item);
    const KNNFeedCellClass* cellClass = kind.isBaseCell() ? nullptr : registeredClass(kind);
    if (!cellClass || !cellClass->height) {
        return kBaseCellHeight;
    }
    return cellClass->height(table, item, cellType);
}

KNNNewsFeedCell::KNNNewsFeedCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

KNNNewsFeedCell::~KNNNewsFeedCell() {
    // The feed may have been handed to another cell in the meantime, so its delegate is cleared
    // only while it is still this cell's listener.
    if (newsFeedItem_ && itemListener_ && newsFeedItem_->delegate() == itemListener_) {
        newsFeedItem_->setDelegate({});
    }
}

// Call once the cell is owned by a shared_ptr. The skin is applied directly as well, since
// registering only concerns later changes.
void KNNNewsFeedCell::setUp() {
    skinRegistration_.registerObject(std::dynamic_pointer_cast<KCResChangeSkinProtocol>(shared_from_this()));
    changeSkinAction(*KCResManager::sharedInstance());
}

// Fills the cell for a new feed and can be called again on a reused one. The old feed is detached
// first, so its changes no longer reach this cell. A null item stops there and leaves the views as
// they are.
void KNNNewsFeedCell::setObject(const KNNFeedItemPtr& item) {
    if (newsFeedItem_) {
        newsFeedItem_->setDelegate({});
    }
    if (!item) {
        return;
    }
    // Everything is taken out and then added back as needed. The header and the more button
    // survive because members hold them; whatever is not added again below simply does not show.
    contentView()->removeAllSubviews();
    newsFeedItem_ = item;
    // Made on first use, because it needs a pointer to the cell that the constructor cannot
    // supply, and then kept for every later feed.
    if (!itemListener_) {
        itemListener_ =
            std::make_shared<KNNFeedCellItemListener>(std::static_pointer_cast<KNNNewsFeedCell>(shared_from_this()));
    }
    newsFeedItem_->setDelegate(itemListener_);

    const gfx::Rect headerFrame(0, 0, bounds().width(), KNNNewsFeedCellTitleControl::kHeaderHeight);
    if (cellTitleControl_) {
        cellTitleControl_->resetWitnFrame(headerFrame, item, newsFeedCellType_);
    } else {
        cellTitleControl_ = KNNNewsFeedCellTitleControl::create(headerFrame, item, newsFeedCellType_);
        // Needed only on creation: the taps object lasts as long as the cell, so a reused header
        // keeps it.
        cellTitleControl_->setDelegate(taps());
    }
    // Cell type 1 shows only the header's time label, taken out of the control; the other types
    // show the whole header.
    if (newsFeedCellType_ == 1) {
        if (cellTitleControl_->timeLabel()) {
            contentView()->addSubview(cellTitleControl_->timeLabel());
        }
    } else {
        contentView()->addSubview(cellTitleControl_);
    }
    // Set on every call because the control is reused: a header disabled for one feed must work
    // again for the next.
    cellTitleControl_->setUserInteractionEnabled(item->type() != 8905 && item->type() != 8906);

    const auto delegate = delegate_.lock();
    const auto user = KCMainUser::sharedInstance();
    // The mask depends on who is looking and where. Without a delegate the sub-page is -1 and the
    // page does not count as the member's own; without a signed-in user the feed does not count as
    // the member's own either.
    operationType_ = KNNNewsFeedOperationManger::getOperationTypeByNewsFeedType(
        static_cast<uint32_t>(item->type()), newsFeedCellType_,
        delegate ? delegate->currentHomePageSubPage().value_or(-1) : -1,
        user->userId().has_value() && *user->userId() == item->userId(),
        delegate ? delegate->checkIsMyHomePage().value_or(false) : false, KCUser::isPageUser(item->userId()));
    // With a mask of 0 the button is not added back, so one left from an earlier feed is gone
    // after the removal above.
    if (operationType_ != 0) {
        if (!plusButton_) {
            // Placed 3 from the right edge: in a cell 320 wide it starts at 320 - 40 - 3 = 277.
            // The frame is set only when the button is made.
            plusButton_ = ui::Button::create({bounds().width() - 40 - 3, 1.0, 40.0, 40.0});
            plusButton_->setImage(KCResManager::sharedInstance()->imageForKey("news_feed_cell_title_add_icon"),
                                  ui::ControlStateNormal);
            plusButton_->setImageEdgeInsets({0, 0, -2, 0});
            plusButton_->addTarget(
                this, ui::ControlEventTouchUpInside,
                base::bindWeak(this, [](KNNNewsFeedCell& self, ui::Control&) { self.popButtonAction(); }));
        }
        plusButton_->setHidden(false);
        // Added after the header so that it lies above it and receives the taps in that corner.
        contentView()->addSubview(plusButton_);
    }
    if (!separateLineIconView_ && displaySeparateLine_) {
        separateLineIconView_ = ui::ImageView::create();
        separateLineIconView_->setImage(KCResManager::sharedInstance()->imageForKey(kCellSeparatorKey));
    }
}

void KNNNewsFeedCell::loadMyImage() {
    if (cellTitleControl_) {
        cellTitleControl_->loadMyImage();
    }
}

void KNNNewsFeedCell::cancelLoadMyImage() {
    if (cellTitleControl_) {
        cellTitleControl_->cancelLoadMyImage();
    }
}

void KNNNewsFeedCell::refreshObject() {
    auto manager = KCResManager::sharedInstance();
    // A skin without this colour leaves the present background alone.
    if (const auto colour = manager->colorForKey(kCellBackgroundColorKey)) {
        setBackgroundColor(*colour);
    }
    if (separateLineIconView_) {
        separateLineIconView_->setImage(manager->imageForKey(kCellSeparatorKey));
    }
}

void KNNNewsFeedCell::cellDidSelected() {}

// Selecting the row must not light up the header and the more button with it, so both are reset
// after the base class has run. Deselecting needs no such step.
void KNNNewsFeedCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
    if (selected) {
        if (cellTitleControl_) {
            cellTitleControl_->setHighted(false);
        }
        if (plusButton_) {
            plusButton_->setHighlighted(false);
        }
    }
}

void KNNNewsFeedCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    if (highlighted) {
        if (cellTitleControl_) {
            cellTitleControl_->setHighted(false);
        }
        if (plusButton_) {
            plusButton_->setHighlighted(false);
        }
    }
}

void KNNNewsFeedCell::prepareForReuse() {
    if (cellTitleControl_) {
        cellTitleControl_->clearOldData();
    }
    ui::TableViewCell::prepareForReuse();
}

// Lights the row as soon as it is touched; any movement or cancellation puts it out again, so a
// scroll that starts on the row does not leave it lit.
void KNNNewsFeedCell::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    ui::TableViewCell::touchesBegan(touches, event);
    setHighlighted(true, false);
}

void KNNNewsFeedCell::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    ui::TableViewCell::touchesMoved(touches, event);
    setHighlighted(false, false);
}

void KNNNewsFeedCell::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    ui::TableViewCell::touchesCancelled(touches, event);
    setHighlighted(false, false);
}

void KNNNewsFeedCell::changeSkinAction(KCResManager& manager) {
    if (const auto colour = manager.colorForKey(kCellBackgroundColorKey)) {
        setBackgroundColor(*colour);
    }
    if (separateLineIconView_) {
        separateLineIconView_->setImage(manager.imageForKey(kCellSeparatorKey));
    }
    // A new background view is made for each skin change, so the selected state also follows the
    // skin.
    auto selected = ui::ImageView::create();
    selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
    setSelectedBackgroundView(selected);
    // setUp calls this before the first setObject, when there is no header yet.
    if (cellTitleControl_) {
        cellTitleControl_->changeSkin();
    }
}

void KNNNewsFeedCell::report(KNNFeedActionCode code) {
    if (auto delegate = delegate_.lock()) {
        delegate->newsFeedTableCellAction(static_cast<int32_t>(code), newsFeedItem_);
    }
}

void KNNNewsFeedCell::headerClickAction() {
    if (newsFeedItem_ && (newsFeedItem_->type() == 8026 || newsFeedItem_->type() == 8028)) {
        // These two check-in kinds also send a click report, before the tap is passed on as usual.
        checkInClickReport(9);
    }
    report(KNNFeedActionCode::Author);
}

// Check-in kinds are reported first, with 11 for types 8026 and 8028 and 12 for 8027 and 8029.
// Then the tapped name decides the action: in a feed by user 5, a tap on 5 reports Author and a
// tap on 7 reports SourceOwner.
void KNNNewsFeedCell::nameButtonAction(int64_t userId) {
    if (!newsFeedItem_) {
        return;
    }
    const int32_t type = newsFeedItem_->type();
    if (type == 8026 || type == 8028) {
        checkInClickReport(11);
    } else if (type == 8027 || type == 8029) {
        checkInClickReport(12);
    }
    // This is a reserved id rather than a member's, so it is tested before the comparison with the
    // feed's user.
    if (userId == kMerchantNameId) {
        report(KNNFeedActionCode::Merchant);
    } else {
        report(userId == newsFeedItem_->userId() ? KNNFeedActionCode::Author : KNNFeedActionCode::SourceOwner);
    }
}

// Joins the click address, the encoded link and a tail of parameters. For user 42, action 9 and nc
// 0 the tail is "&platformref=3G&uid=42&action_type=9&nc=0". The link is appended directly, so the
// click address must end where a value can follow. Without a click address there is no result; a
// link that cannot be encoded is left out.
std::optional<std::string> KNNNewsFeedCell::checkInTrackingAddress(const base::Value& para, std::string_view link,
                                                                   int32_t actionType, int32_t nc) {
    const std::string clickUrl(para.find("ss_click_url").asString().value_or(""));
    if (clickUrl.empty()) {
        return std::nullopt;
    }
    const int64_t uid = KCMainUser::sharedInstance()->userId().value_or(0);
    // Large enough for the extremes: 37 fixed characters, up to 20 for the uid, 11 for each of the
    // two ints and the terminator make 80. A longer tail needs this checked again, as snprintf
    // would cut it off silently.
    char tail[96];
    std::snprintf(tail, sizeof tail, "&platformref=3G&uid=%lld&action_type=%d&nc=%d", static_cast<long long>(uid),
                  actionType, nc);
    return clickUrl + NSStringEx::urlEncode(std::string(link)).value_or("") + tail;
}

// Sends nothing when the cell has no check-in parameters, when they are not a dictionary, or when
// they hold no click address.
void KNNNewsFeedCell::checkInClickReport(int32_t actionType) {
    const base::Value* para = checkInPara();
    if (!para || !para->isDictionary()) {
        return;
    }
    if (auto address = checkInTrackingAddress(*para, para->find("user_url").asString().value_or(""), actionType, 0)) {
        KCBaseRequest::create()->sendCPCLogRequest(*address);
    }
}

void KNNNewsFeedCell::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    // The flag is set only when the delegate exists and returns true; a refused tap leaves it
    // unchanged. The link and title handlers below keep the same rule.
    if (auto delegate = delegate_.lock(); delegate && delegate->attributedLabelAtAction(user)) {
        attributeElementClicked_ = true;
    }
}

void KNNNewsFeedCell::attributedLabelLinkAction(const std::string& url) {
    if (auto delegate = delegate_.lock(); delegate && delegate->attributedLabelLinkAction(url)) {
        attributeElementClicked_ = true;
    }
}

void KNNNewsFeedCell::attributedLabelAction(int32_t actionType) {
    if (auto delegate = delegate_.lock(); delegate && delegate->attributedLabelTitleAction(newsFeedItem_, actionType)) {
        attributeElementClicked_ = true;
    }
}

void KNNNewsFeedCell::popButtonAction() {
    if (auto delegate = delegate_.lock()) {
        // Passes the mask computed by the last setObject, so the entries offered belong to the
        // feed now shown.
        delegate->newsFeedMoreOperation(operationType_, newsFeedItem_);
    }
}

// Made on first use, since shared_from_this is not available during construction; later calls
// return the same object.
const std::shared_ptr<KNNFeedCellTaps>& KNNNewsFeedCell::taps() {
    if (!taps_) {
        taps_ = std::make_shared<KNNFeedCellTaps>(std::static_pointer_cast<KNNNewsFeedCell>(shared_from_this()));
    }
    return taps_;
}

// --- The listeners

namespace {

// Does nothing once the cell is gone. The locked pointer is held during the call, so a handler
// that makes the table drop the cell does not destroy it halfway through.
template <class F> void withCell(const std::weak_ptr<KNNNewsFeedCell>& cell, F&& work) {
    if (const auto shown = cell.lock()) {
        work(*shown);
    }
}

} // namespace

void KNNFeedCellTaps::headClicked() {
    withCell(cell_, [](KNNNewsFeedCell& cell) { cell.headClicked(); });
}

void KNNFeedCellTaps::nameClicked(int64_t userId) {
    withCell(cell_, [userId](KNNNewsFeedCell& cell) { cell.nameClicked(userId); });
}

void KNNFeedCellTaps::terminalClicked() {
    withCell(cell_, [](KNNNewsFeedCell& cell) { cell.terminalClicked(); });
}

void KNNFeedCellTaps::vipIconTap() {
    withCell(cell_, [](KNNNewsFeedCell& cell) { cell.vipIconTap(); });
}

void KNNFeedCellTaps::nameButtonAction(int64_t userId) {
    withCell(cell_, [userId](KNNNewsFeedCell& cell) { cell.nameButtonAction(userId); });
}

void KNNFeedCellTaps::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    // Capturing by reference is enough, because withCell runs the lambda before it returns.
    withCell(cell_, [&user](KNNNewsFeedCell& cell) { cell.attributedLabelAtAction(user); });
}

void KNNFeedCellTaps::attributedLabelLinkAction(const std::string& url) {
    withCell(cell_, [&url](KNNNewsFeedCell& cell) { cell.attributedLabelLinkAction(url); });
}

void KNNFeedCellTaps::attributedLabelAction(int32_t actionType) {
    withCell(cell_, [actionType](KNNNewsFeedCell& cell) { cell.attributedLabelAction(actionType); });
}

void KNNFeedCellTaps::praiseButtonPraiseAction() {
    withCell(cell_, [](KNNNewsFeedCell& cell) { cell.praiseButtonPraiseAction(); });
}

void KNNFeedCellTaps::praiseButtonCancelPraiseAction() {
    withCell(cell_, [](KNNNewsFeedCell& cell) { cell.praiseButtonCancelPraiseAction(); });
}

void KNNFeedCellTaps::shareButtonClickAction() {
    withCell(cell_, [](KNNNewsFeedCell& cell) { cell.shareButtonClickAction(); });
}

void KNNFeedCellTaps::commentButtonAction() {
    withCell(cell_, [](KNNNewsFeedCell& cell) { cell.commentButtonAction(); });
}

// A feed can outlive the cell showing it, so a change that arrives after the cell is gone is
// dropped.
void KNNFeedCellItemListener::newsFeedItemDataChanged(KNNNewsFeedItemBase& item) {
    withCell(cell_, [&item](KNNNewsFeedCell& cell) { cell.newsFeedItemDataChanged(item); });
}
