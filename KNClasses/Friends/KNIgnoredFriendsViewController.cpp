/*
 * Pages through the friends whose feeds are hidden and lets the member restore them from a button
 * in the row. The screen starts the model's first load when it is attached; the model hands a page
 * back through a weak delegate, and the table is drawn from list_. A tap posts the action
 * notification, on which the screen marks the record pending and sends the request. The request
 * then posts its outcome: the screen removes or unmarks the record, and the cell enables its
 * button again after a failure. The model's offset and list_ must shrink together, because the
 * next page is asked for by offset.
 */
#include "KNClasses/Friends/KNIgnoredFriendsViewController.h"

#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/FriendsRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ActivityIndicator.h"

namespace {

constexpr std::string_view kLoadMoreIdentifier = "loadMoreCell";

// The request posts uid as text while a record holds it as the server sent it, so ids are compared
// only after this conversion.
int64_t uidIn(const base::Value& info) {
    return KCFriendItem::integerOf(info["uid"]);
}

// A call answered with an error, or with a result other than 1.
bool failed(const base::Value& outcome) {
    return outcome.contains("error") || KCFriendItem::integerOf(outcome["result"]) != 1;
}

} // namespace

// --- The request

std::shared_ptr<KCCancelIgnoreFriendsRequest> KCCancelIgnoreFriendsRequest::create() {
    return std::make_shared<KCCancelIgnoreFriendsRequest>();
}

KCCancelIgnoreFriendsRequest::KCCancelIgnoreFriendsRequest() {
    setAutoShowError(false);
    // The callbacks capture a plain this: in a constructor no shared pointer to the object exists
    // yet.
    setOnCompletion([this](const base::Value& reply) {
        base::Value outcome = reply.isDictionary() ? reply : base::Value(base::Dictionary{});
        // Set over whatever the reply holds, because the screen and the cells find the person
        // concerned by this id alone.
        outcome.set("uid", std::to_string(userId_));
        base::NotificationCenter::defaultCenter().post(kCancelIgnoreFriendRequestNotification, std::move(outcome));
    });
    setOnError([this](const KCError& error) {
        base::NotificationCenter::defaultCenter().post(
            kCancelIgnoreFriendRequestNotification,
            base::Value(base::Dictionary{{"error", base::Value(error.titleForError())},
                                         {"uid", base::Value(std::to_string(userId_))}}));
    });
}

void KCCancelIgnoreFriendsRequest::sendCancelIgnoreFriendRequest(int64_t uid) {
    if (uid < 1) {
        return;
    }
    // Kept before sending, since both callbacks read it to say whose outcome they post.
    userId_ = uid;
    sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                               {"uids", base::Value(std::to_string(uid))}},
              "friends/unBanfriend");
}

// --- The model

KNIgnoredFriendsModel::KNIgnoredFriendsModel() {
    request_->setAutoShowError(false);
}

// The callbacks hold a raw pointer to the model and the request is shared, so they are removed
// before the cancel; nothing the request reports afterwards can reach a destroyed model.
KNIgnoredFriendsModel::~KNIgnoredFriendsModel() {
    request_->setOnCompletion(nullptr);
    request_->setOnError(nullptr);
    request_->cancelRequest();
}

// Asks for the page starting at offset_. A call during a running load is dropped without a word to
// the delegate, while one after the last page is answered with kNoMoreText. A failure leaves
// offset_ and hasMore_ as they were, so the next call asks for the same page again.
void KNIgnoredFriendsModel::loadData() {
    if (isLoading_) {
        return;
    }
    if (hasMore_ == 0 || method_.empty()) {
        tell(false, {}, kNoMoreText);
        return;
    }
    request_->cancelRequest();
    request_->setOnCompletion([this](const base::Value& reply) { didFinishLoad(reply); });
    request_->setOnError([this](const KCError& error) {
        tell(false, {}, error.titleForError());
        isLoading_ = false;
    });
    request_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                         {"offset", base::Value(std::to_string(offset_))}},
                        method_);
    isLoading_ = true;
}

void KNIgnoredFriendsModel::didFinishLoad(const base::Value& reply) {
    // A reply that carries "result" is the server's refusal, whatever else it holds.
    if (!reply.isDictionary() || reply.contains("result")) {
        tell(false, {}, kFailedText);
    } else {
        // Updated before the delegate is told, because the screen reloads its table inside that
        // call and decides on the load-more row from this value.
        hasMore_ = static_cast<int32_t>(KCFriendItem::integerOf(reply["hasMore"]));
        base::Array records;
        for (const base::Value& record : reply["banFriends"].asArray()) {
            if (record.isDictionary()) {
                records.push_back(record);
            }
        }
        // Counts the records kept, not the entries received: a page of 20 dictionaries at offset 0
        // moves it to 20, where the next query starts.
        offset_ += static_cast<int32_t>(records.size());
        tell(true, records, "");
    }
    // Cleared only after the delegate has run, so a loadData made from inside its callback returns
    // at once instead of starting a second page.
    isLoading_ = false;
}

void KNIgnoredFriendsModel::tell(bool ok, const base::Array& records, std::string_view text) {
    // The delegate is weak, so a reply that comes after the screen is gone is dropped.
    if (const auto delegate = delegate_.lock()) {
        delegate->didFinishLoad(ok, records, std::string(text));
    }
}

// --- A row

std::shared_ptr<KNIgnoredFriendsTableViewCell> KNIgnoredFriendsTableViewCell::create() {
    return std::make_shared<KNIgnoredFriendsTableViewCell>();
}

KNIgnoredFriendsTableViewCell::KNIgnoredFriendsTableViewCell() : KNRelationPersonCell(std::string(kIdentifier)) {}

// Runs again whenever the cell is reused for another record; the observer is added only the first
// time and serves whichever person the cell shows at that moment.
void KNIgnoredFriendsTableViewCell::setObject(const base::Value& record) {
    // Observed once the cell is owned, so the observer can hold it weakly.
    if (!outcomeObserver_) {
        outcomeObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            kCancelIgnoreFriendRequestNotification,
            base::bindWeak(this, [](KNIgnoredFriendsTableViewCell& cell, const base::Notification& notification) {
                cell.cancelIgnoreFriendRequset(notification);
            }));
    }
    setRecord(record, kButtonTitle);
    if (const auto& button = actionButton()) {
        // The pending title belongs to the disabled state, so enabling or disabling the button is
        // enough to switch its text.
        button->setTitle(std::string(kPendingTitle), ui::ControlStateDisabled);
        // Set from the record both ways, since a reused cell may still carry the previous row's
        // disabled button.
        button->setEnabled(KCFriendItem::textOf(record["isInHand"]) != "1");
    }
}

// Disables the button before posting, so a second tap cannot ask twice; the screen does the
// sending.
void KNIgnoredFriendsTableViewCell::buttonClicked() {
    if (const auto& button = actionButton()) {
        button->setEnabled(false);
    }
    base::NotificationCenter::defaultCenter().post(kCancelIgnoreFriendActionNotification,
                                                   base::Value(base::Dictionary{{"uid", base::Value(userId())}}));
}

// The ids are compared because every living cell hears every outcome, and this one may have been
// reused since its tap. Success needs nothing here: the screen deletes the row.
void KNIgnoredFriendsTableViewCell::cancelIgnoreFriendRequset(const base::Notification& notification) {
    const base::Value& outcome = notification.userInfo();
    if (uidIn(outcome) == userId() && failed(outcome) && actionButton()) {
        actionButton()->setEnabled(true);
    }
}

// --- The screen

void KNIgnoredFriendsViewController::registerClass() {
    const std::string name(FriendsRoutes::kIgnoredFriends.name);
    KNControllerFactory::registerClass(KNControllerClass::of<KNIgnoredFriendsViewController>(name));
    KNControllerFactory::registerControllerWithURL(name, name);
}

KNIgnoredFriendsViewController::~KNIgnoredFriendsViewController() {
    model_->setDelegate({});
}

// Done here and not in a constructor because shared_from_this and the weak bindings need an owned
// object. The delegate is set before loadData, otherwise an early answer would find nobody to
// tell.
void KNIgnoredFriendsViewController::didAttachToOwner() {
    KNNavigationTableViewController::didAttachToOwner();
    model_->setDelegate(std::dynamic_pointer_cast<KNIgnoredFriendModelDelegate>(shared_from_this()));
    auto& center = base::NotificationCenter::defaultCenter();
    actionObserver_ = center.addObserver(
        kCancelIgnoreFriendActionNotification,
        base::bindWeak(this, [](KNIgnoredFriendsViewController& screen, const base::Notification& notification) {
            screen.cancelIgnoreFriendAction(notification);
        }));
    outcomeObserver_ = center.addObserver(
        kCancelIgnoreFriendRequestNotification,
        base::bindWeak(this, [](KNIgnoredFriendsViewController& screen, const base::Notification& notification) {
            screen.cancelIgnoreFriendRequset(notification);
        }));
    model_->loadData();
}

void KNIgnoredFriendsViewController::loadView() {
    KNNavigationTableViewController::loadView();
    setTitle(std::string(kTitle));
    KNRelationPersonCell::paintList(tableView(), *KCResManager::sharedInstance());
    // The load began on attachment, so it may already be over when the view is built; the
    // indicator is shown only while there is an answer to come that will hide it.
    if (model_->isLoading()) {
        hud_ = KNRelationPersonCell::showLoading(view());
    }
}

void KNIgnoredFriendsViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    if (KNRelationPersonCell::paintList(tableView(), manager)) {
        tableView()->reloadData();
    }
}

// One row beyond the records is the load-more row: 20 records with more to come give 21 rows. An
// empty list has no such row, which leaves the space to the overlay.
int KNIgnoredFriendsViewController::numberOfRowsInSection(ui::TableView&, int) {
    const bool more = !list_.empty() && model_->hasMore() > 0;
    return static_cast<int>(list_.size()) + (more ? 1 : 0);
}

std::optional<double> KNIgnoredFriendsViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return KNRelationPersonCell::kRowHeight;
}

ui::TableViewCellPtr KNIgnoredFriendsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < list_.size()) {
        auto cell = std::dynamic_pointer_cast<KNIgnoredFriendsTableViewCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNIgnoredFriendsTableViewCell::kIdentifier)));
        if (!cell) {
            cell = KNIgnoredFriendsTableViewCell::create();
        }
        cell->setObject(list_[row]);
        return cell;
    }
    // The row after the last record. Its single cell is kept in a member, not dequeued, so that
    // showLoadMoreLoading can change it in place.
    if (!loadMoreCell_) {
        loadMoreCell_ = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string(kLoadMoreIdentifier));
        const gfx::Rect frame = loadMoreCell_->frame();
        // Inset by 15 on both sides: a cell 320 wide gets a label 290 wide.
        auto label = ui::Label::create({15, 0, frame.width() - 30, KNRelationPersonCell::kRowHeight});
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setFont(gfx::Font::systemFont(15));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setText(std::string(kLoadMoreText));
        loadMoreCell_->contentView()->addSubview(label);
        loadMoreCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
        loadMoreCell_->setUserInteractionEnabled(true);
    }
    return loadMoreCell_;
}

void KNIgnoredFriendsViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (static_cast<size_t>(indexPath.row) >= list_.size()) {
        // The spinner has to come before loadData: once the model is loading, showLoadMoreLoading
        // returns without doing anything.
        showLoadMoreLoading();
        model_->loadData();
    }
    table.deselectRowAtIndexPath(indexPath, true);
}

void KNIgnoredFriendsViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    KNNavigationTableViewController::scrollViewDidScroll(scrollView);
    // Loads when the list is pulled more than 20 points past its end: with content 1000 high in a
    // frame of 400, that is beyond an offset of 620. The many calls during one drag are absorbed
    // by the model's loading check.
    if (model_->hasMore() >= 1 &&
        scrollView.contentOffset().y > scrollView.contentSize().height - scrollView.frame().height() + 20) {
        showLoadMoreLoading();
        model_->loadData();
    }
}

// Swaps the label for a spinner and blocks taps. Nothing here restores the label, because
// didFinishLoad drops the cell and a new one is built.
void KNIgnoredFriendsViewController::showLoadMoreLoading() {
    if (!loadMoreCell_ || model_->isLoading()) {
        return;
    }
    for (const auto& subview : loadMoreCell_->contentView()->subviews()) {
        subview->removeFromSuperview();
    }
    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    const gfx::Rect frame = loadMoreCell_->frame();
    // A square of 40 in the middle of the row: in a cell 320 wide it starts at x 140.
    spinner->setFrame({frame.width() / 2 - 20, (frame.height() - 40) / 2, 40, 40});
    spinner->startAnimating();
    loadMoreCell_->contentView()->addSubview(spinner);
    loadMoreCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    loadMoreCell_->setUserInteractionEnabled(false);
}

// Takes a page or a failure from the model. The records are appended before the reload, which
// counts its rows from list_.
void KNIgnoredFriendsViewController::didFinishLoad(bool ok, const base::Array& records, const std::string& text) {
    KNRelationPersonCell::hideLoading(hud_);
    setOverlayStatus(KNOverlayView::kStatusNone);
    loadMoreCell_ = nullptr; // the next load-more row is built fresh
    if (ok) {
        list_.insert(list_.end(), records.begin(), records.end());
    } else {
        showMessage(text);
    }
    // The overlay covers only an empty list; when a later page fails, the rows already loaded stay
    // and the message alone reports it.
    if (list_.empty()) {
        showOverlayViewWithStatus(ok ? KNOverlayView::kStatusEmpty : KNOverlayView::kStatusError);
    }
    // The load starts before the view does, so there may be no table yet; it will then read list_
    // when it is built.
    if (const auto table = tableView()) {
        table->reloadData();
    }
}

size_t KNIgnoredFriendsViewController::indexOf(int64_t uid) const {
    for (size_t i = 0; i < list_.size(); ++i) {
        if (uidIn(list_[i]) == uid) {
            return i;
        }
    }
    return list_.size();
}

void KNIgnoredFriendsViewController::cancelIgnoreFriendAction(const base::Notification& notification) {
    const int64_t uid = uidIn(notification.userInfo());
    // The mark goes on the record, not the cell, so the row stays disabled when it is drawn again.
    // It is set before sending, so a failure arriving at once can still clear it.
    if (const size_t index = indexOf(uid); index < list_.size()) {
        list_[index].set("isInHand", "1");
    }
    KCCancelIgnoreFriendsRequest::create()->sendCancelIgnoreFriendRequest(uid);
}

void KNIgnoredFriendsViewController::cancelIgnoreFriendRequset(const base::Notification& notification) {
    const base::Value& outcome = notification.userInfo();
    const size_t index = indexOf(uidIn(outcome));
    if (index >= list_.size()) {
        return;
    }
    if (!failed(outcome)) {
        // The record leaves list_ before its row is deleted, since numberOfRowsInSection answers
        // from list_.
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
        if (const auto table = tableView()) {
            table->deleteRowsAtIndexPaths({ui::IndexPath::forRow(static_cast<int>(index), 0)},
                                          ui::TableViewRowAnimation::Fade);
        }
        // The server's list is now one shorter too. With 40 received and one restored, the next
        // page begins at 39; asking from 40 would skip a friend.
        if (model_->offset() > 0) {
            model_->setOffset(model_->offset() - 1);
        }
        // With more pages to come, an empty list_ does not mean that nobody is hidden, so the
        // empty text waits for the last page.
        if (model_->hasMore() < 1 && list_.empty()) {
            showOverlayViewWithStatus(KNOverlayView::kStatusEmpty);
        }
        return;
    }
    // A failed call brings its own error text; a refusal that has only a result falls back to the
    // fixed one.
    const auto error = outcome["error"].asString();
    showMessage(error ? std::string(*error) : std::string(kCancelFailedText));
    // Only the record is unmarked, without a reload, as a cell showing this person enables its
    // button from the same notification.
    list_[index].set("isInHand", "0");
}

void KNIgnoredFriendsViewController::showOverlayViewWithStatus(int32_t status) {
    if (status == KNOverlayView::kStatusEmpty && overlayView()) {
        overlayView()->setEmptyText(std::string(kEmptyText));
    }
    setOverlayStatus(status);
}

void KNIgnoredFriendsViewController::showMessage(const std::string& text) {
    // A load can fail before the view exists; its message is then dropped.
    if (view()) {
        HUDShortcuts::showHUDWithFrame({0, 0, gfx::Screen::size().width, 140}, view(), text, kMessageSeconds);
    }
}
