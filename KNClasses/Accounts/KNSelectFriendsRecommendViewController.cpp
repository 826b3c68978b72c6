/*
 * Shows the recommended people as a table with a check box per row and turns the ticked rows into
 * one batch of friend requests. The people and their ticks live in two parallel arrays joined by
 * row index; cells only mirror them and are refilled whenever they are reused. A tick changes
 * either through a tap on the row, which updates the array and redraws the row, or through the box
 * itself, which reports its new state back. goNext collects the ticked ids, sends the batch or
 * leaves at once when there are none, and records the usage in both cases.
 */
#include "KNClasses/Accounts/KNSelectFriendsRecommendViewController.h"

#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KCCommon/KCBatchRequest.h"
#include "KCCommon/KCMainUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace {

// The tags are how a reused cell's subviews are found again, so the values must differ within one
// cell.
enum CellTag : int { kHeadTag = 101, kNameTag = 102, kReasonTag = 103, kCheckTag = 104 };

// Server fields may hold text or a number: "42" and 42 both give "42". Anything else, including a
// missing field, gives an empty string.
std::string textOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

ui::LabelPtr makeRowLabel(const gfx::Rect& frame, double size, int greyLevel, int tag) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(KNRegisterStepViewController::grey(greyLevel));
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTag(tag);
    return label;
}

} // namespace

void KNSelectFriendsRecommendViewController::initWithParams(const base::Value& params) {
    recommendList_ = params["friends"].asArray().toArray();
    // Sized from the list so that both arrays share one index; code that changes the length of one
    // must change the other as well.
    checkRecommend_.assign(recommendList_.size(), true);
}

void KNSelectFriendsRecommendViewController::viewDidLoad() {
    KNRegisterStepViewController::viewDidLoad();
    const gfx::Rect screen = gfx::Screen::bounds();
    view()->setBackgroundColor(grey(246));
    setTitle(std::string(kTitle));
    navBar()->setBackButtonEnable(false);

    // The table takes what is left after 20 points, the 44-point bar and the bottom panel. On a
    // screen 480 points high that is 480 - (20 + 44 + 81) = 335, so the panel starts at 44 + 335 =
    // 379 and ends at 460.
    const double tableHeight = screen.height() - (20 + 44 + kPanelHeight);
    recommendListView_ = ui::TableView::create({0, 44, screen.width(), tableHeight}, ui::TableViewStyle::Plain);
    recommendListView_->setBackgroundColor(gfx::Color::whiteColor());
    recommendListView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    recommendListView_->setDataSource(weakSelf<KNSelectFriendsRecommendViewController>());
    recommendListView_->setDelegate(weakSelf<KNSelectFriendsRecommendViewController>());
    view()->addSubview(recommendListView_);

    botPanel_ = ui::View::create({0, 44 + tableHeight, screen.width(), kPanelHeight});
    botPanel_->setBackgroundColor(grey(246));
    view()->addSubview(botPanel_);
    // The frame adds the panel's own y, so it is in the coordinates of the whole view and not of
    // the panel: with the panel at 379 the button sits at 401.
    nextButton_ = makeImageButton({34, botPanel_->frame().y() + 22, screen.width() - 68, 37}, "下一步", "btn_blue_30",
                                  "btn_blue_30_hl", "btn_blue_dis");
    addAction(*nextButton_, &KNSelectFriendsRecommendViewController::goNext);

    progressHD_ = makeWaitView(std::string(kWaitText));
}

// Only views are dropped. The people and their ticks stay, so a view that is loaded again shows
// the same choice.
void KNSelectFriendsRecommendViewController::kelvorViewDidUnload() {
    recommendListView_.reset();
    botPanel_.reset();
    nextButton_.reset();
    progressHD_.reset();
    KNRegisterStepViewController::kelvorViewDidUnload();
}

// --- The list

int KNSelectFriendsRecommendViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return static_cast<int>(recommendList_.size());
}

ui::TableViewCellPtr KNSelectFriendsRecommendViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                   const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier));
    const double width = tableView.bounds().width();
    // Subviews are built only for a new cell. Whatever depends on the row is set further down,
    // because a reused cell still carries the content of its previous row.
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string(kCellIdentifier));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        const auto& content = cell->contentView();
        auto head = ui::ImageView::create({10, 10, 35, 35});
        head->setBackgroundColor(grey(200));
        head->setTag(kHeadTag);
        content->addSubview(head);
        content->addSubview(makeRowLabel({56, 12, 150, 15}, 15, 40, kNameTag));
        content->addSubview(makeRowLabel({56, 35, 100, 12}, 12, 160, kReasonTag));
        auto divider = ui::ImageView::create({0, 53, width, 2});
        divider->setImage(KCResManager::sharedInstance()->imageForKey("divider"));
        content->addSubview(divider);
        // The box starts 41 points from the right edge and is 15 wide, which leaves 26 points free
        // beside it: on a width of 320 it spans 279 to 294.
        auto check = CheckButton::create({width - 41, 20, 15, 15});
        check->setStyle(1);
        check->setTag(kCheckTag);
        check->setDelegate(weakSelf<KNSelectFriendsRecommendViewController>());
        content->addSubview(check);
    }
    const size_t row = static_cast<size_t>(indexPath.row);
    // A row beyond the list gets the bare cell, so neither array is read out of range.
    if (row >= recommendList_.size()) {
        return cell;
    }
    const base::Value& person = recommendList_[row];
    const auto& content = cell->contentView();
    if (auto head = std::dynamic_pointer_cast<ui::ImageView>(content->viewWithTag(kHeadTag))) {
        UIImageViewWebCache::setImageWithURL(head, textOf(person["head_url"]));
    }
    if (auto name = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kNameTag))) {
        name->setText(textOf(person["user_name"]));
    }
    if (auto reason = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kReasonTag))) {
        reason->setText(textOf(person["reason"]));
    }
    if (auto check = std::dynamic_pointer_cast<CheckButton>(content->viewWithTag(kCheckTag))) {
        check->setChecked(checkRecommend_[row]);
        // The row travels with the box, as checkButtonClicked receives only the button. It has to
        // be set again on each reuse, or a click would change the entry of the row shown before.
        check->setValue(base::Value(static_cast<int64_t>(row)));
    }
    return cell;
}

std::optional<double> KNSelectFriendsRecommendViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return kRowHeight;
}

void KNSelectFriendsRecommendViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
    const size_t row = static_cast<size_t>(indexPath.row);
    if (row >= checkRecommend_.size()) {
        return;
    }
    // The array changes first, because the reload makes cellForRowAtIndexPath read the tick from
    // it.
    checkRecommend_[row] = !checkRecommend_[row];
    tableView.reloadRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::None);
}

void KNSelectFriendsRecommendViewController::checkButtonClicked(CheckButton& button) {
    // The box already shows its new state; the row's entry follows it.
    const auto row = button.value().asInt64();
    // A box without a row number, or with one outside the list, changes nothing. The sign is
    // tested before the cast, since a negative number would become a huge index.
    if (row && *row >= 0 && static_cast<size_t>(*row) < checkRecommend_.size()) {
        checkRecommend_[static_cast<size_t>(*row)] = button.isChecked();
    }
}

// --- Moving on

void KNSelectFriendsRecommendViewController::goNext() {
    std::vector<std::string> ids;
    std::string idText;
    for (size_t i = 0; i < recommendList_.size(); ++i) {
        if (checkRecommend_[i]) {
            ids.push_back(textOf(recommendList_[i]["user_id"]));
            // The separator is written only once there is text in front of it, so ids 7 and 9
            // become "7,9".
            idText += (idText.empty() ? "" : ",") + ids.back();
        }
    }
    // The source of the first recommendation tags the requests, ticked or not.
    const std::string type = recommendList_.empty() ? std::string() : textOf(recommendList_[0]["type"]);
    if (!ids.empty()) {
        sendFriendRequests(ids, type);
        showWaitView();
    } else {
        // With nobody ticked no wait view was shown, hence false: there is nothing to hide before
        // leaving.
        enterNextPage(false);
    }
    // The record carries the number of people offered and the number ticked, for example "5" and
    // "3", and the joined ids only when there are some. It is written without waiting for the
    // batch to answer.
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        kUsageIdentifier,
        base::Array{base::Value("2"), base::Value(KNPageIdentity::pageIDWithSource(*this)),
                    base::Value(std::to_string(recommendList_.size())), base::Value(std::to_string(ids.size()))},
        ids.empty() ? std::nullopt : std::optional<std::string_view>(idText), false);
}

void KNSelectFriendsRecommendViewController::sendFriendRequests(const std::vector<std::string>& ids,
                                                                const std::string& type) {
    auto batch = std::make_shared<KCBatchRequest>();
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    for (const std::string& id : ids) {
        base::Dictionary call{{"method", base::Value("friends.request")},
                              {"uid", base::Value(id)},
                              {"session_key", base::Value(sessionKey)}};
        // An empty source leaves the tag out altogether, so the server is not sent a bare prefix.
        // Otherwise the source is appended to the prefix.
        if (!type.empty()) {
            call.set("addfriendfrom", base::Value(std::string(kAddFriendFromFormat) + type));
        }
        batch->requestAry().emplace_back(std::move(call));
    }
    const auto weak = weakSelf<KNSelectFriendsRecommendViewController>();
    // Success and failure share one handler, so a failed batch cannot hold the member on this
    // step. The weak reference keeps the pending batch from owning the screen.
    const auto done = [weak] {
        withSelf<KNSelectFriendsRecommendViewController>(weak, [](auto& self) { self.enterNextPage(true); });
    };
    batch->setOnCompletion([done](const base::Value&) { done(); });
    batch->setOnError([done](const KCError&) { done(); });
    batch->sendBatchQuery();
}

void KNSelectFriendsRecommendViewController::enterNextPage(bool waitViewShown) {
    if (waitViewShown) {
        cancelWaitView();
    }
    KNRegisterGuideManager::sharedInstance().enterMainViewController();
}

// The HUD stands for the loaded view: it is created last in viewDidLoad and dropped together with
// the button and the table, so this one test covers all three. Disabling the button prevents a
// second batch while the first is under way.
void KNSelectFriendsRecommendViewController::showWaitView() {
    if (!progressHD_) {
        return;
    }
    progressHD_->show(true);
    nextButton_->setEnabled(false);
    recommendListView_->setAllowsSelection(false);
}

void KNSelectFriendsRecommendViewController::cancelWaitView() {
    if (!progressHD_) {
        return;
    }
    // Undoes each step of showWaitView; a control that is added to one of the two must be added to
    // the other.
    progressHD_->hide(true);
    nextButton_->setEnabled(true);
    recommendListView_->setAllowsSelection(true);
}
