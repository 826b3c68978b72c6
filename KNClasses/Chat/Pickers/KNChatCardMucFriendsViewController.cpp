/*
 * Shows a friend list in which a single tap picks a friend and hands it on as a KCFriendItem. A
 * pick reaches the delegate by two paths: straight from a row of this list, or from the search
 * results, which call selectSearchFriend because this screen is their card delegate. Both paths
 * report first and pop afterwards. The delegates are held weakly, so a receiver that is gone is
 * skipped.
 */
#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"

#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/NavigationController.h"

void KNChatCardSearchFriendsViewController::didSelectMatch(const base::Value& person, const ui::IndexPath&) {
    if (const auto delegate = cardDelegate_.lock()) {
        delegate->selectSearchFriend(KCFriendItem::itemWithDicInfo(person));
    }
}

KNChatCardMucFriendsViewController::~KNChatCardMucFriendsViewController() = default;

void KNChatCardMucFriendsViewController::loadView() {
    KNFriendsPickerViewController::loadView();
    // Weak, so that neither the bar's action nor the search results keep this picker alive.
    std::weak_ptr<KNChatCardMucFriendsViewController> weak =
        std::dynamic_pointer_cast<KNChatCardMucFriendsViewController>(sharedFromThis());
    setPickerBar([weak] {
        if (const auto screen = weak.lock()) {
            screen->pop();
        }
    });
    auto results = KNBaseViewController::make<KNChatCardSearchFriendsViewController>();
    // Set before installSearch, so the results have their receiver by the time the search is in
    // place.
    results->setCardDelegate(weak);
    installSearch(results);
    tableView()->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    setTitle(std::string(kTitle));
    setPanOff();
    // The table starts right below the bar. On a screen 568 points high it gets 568 - 64 = 504
    // points.
    tableView()->setFrame(gfx::Rect(0, KNNavigationBar::kBarHeight, UIDeviceIdentifierAddition::screenWidth(),
                                    UIDeviceIdentifierAddition::mainScreenHeight() - 64));
    tableView()->setSectionIndexTrackingBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("40SectionIndexColor"));
}

ui::TableViewCellPtr KNChatCardMucFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)));
    if (!cell) {
        cell = KNChatMucFriendsTableItemCell::create(std::string(kCellIdentifier));
    }
    if (const base::Value* person = personAt(indexPath.section, indexPath.row)) {
        cell->setObject(KCFriendItem::itemWithDicInfo(*person), KNChatMucFriendsTableItemCell::kFriend);
    }
    // This picker has no ticks, so a new or recycled cell is put into the unchecked state whatever
    // it showed before.
    cell->setCellUnChecked();
    return cell;
}

void KNChatCardMucFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const base::Value* person = personAt(indexPath.section, indexPath.row);
    const auto delegate = delegate_.lock();
    // The pick is reported only with both a live delegate and a person behind the row, but the
    // screen pops in either case. selectSearchFriend differs: without a delegate it returns and
    // the screen stays.
    if (delegate && person) {
        delegate->selectFriend(KCFriendItem::itemWithDicInfo(*person));
    }
    pop();
}

void KNChatCardMucFriendsViewController::selectSearchFriend(const KCFriendItem& item) {
    const auto delegate = delegate_.lock();
    if (!delegate) {
        return;
    }
    delegate->selectFriend(item);
    pop();
}

void KNChatCardMucFriendsViewController::pop() {
    // Does nothing when the screen is not inside a navigation controller.
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}
