/*
 * Runs a table of group notices from messageList_, which starts with the stored rows and takes in
 * fetched ones when modelDidFinishLoad is called. The table callbacks index straight into
 * messageList_, so a change to it has to be followed by reloadData. Each notice's sub_type picks
 * its cell class, its height and what a tap opens, and these choices have to agree with each
 * other. A row's button goes from the cell through a weakly held listener to the screen, which
 * sends the answer, marks the matching rows, saves and reloads. Saving first merges the store into
 * the list.
 */
#include "KNClasses/Groups/KNLBSGroupMessageListViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KLBaseLibs/Categories/NSDateExt.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <set>

namespace {

using D = NSDictionaryKNAdditions;

// The first element of one of a notice's arrays.
const base::Value& first(const base::Value& message, std::string_view key) {
    // The function returns a reference, so the fallback null has to outlive the call. A found
    // element is a reference into the notice itself and is valid only as long as that notice; the
    // helpers below copy the value out at once.
    static const base::Value none;
    const base::Value& values = message[key];
    return values.isArray() && !values.asArray().empty() ? values.asArray().front() : none;
}

// Rewraps the bare element in a dictionary because the conversion helper reads by key. An absent
// id gives 0, so callers that must tell "no id" from an id of 0 ask hasFirst before using this.
int64_t firstId(const base::Value& message) {
    const base::Value& id = first(message, "id");
    return D::longLongForKey(base::Value(base::Dictionary{{"id", id}}), "id", 0);
}

bool hasFirst(const base::Value& message, std::string_view key) {
    return !first(message, key).isNull();
}

std::string firstText(const base::Value& message, std::string_view key) {
    return D::stringForKey(base::Value(base::Dictionary{{"v", first(message, key)}}), "v", "");
}

// A notice without sub_type becomes kind 0: it gets the plain cell, the fixed height of 64, and no
// reaction to a tap.
int32_t kindOf(const base::Value& message) {
    return static_cast<int32_t>(D::intForKey(message, "sub_type", 0));
}

// The plain row's text: at most two lines within the screen's width less 95.
gfx::Size textSize(const std::string& text) {
    // Measured on a throwaway label with the same skin font and line count as desLabel_, so
    // getCellHeightWith can compute a height before a cell exists and setData still arrives at the
    // same size.
    auto label = ui::Label::create();
    KCResManager::sharedInstance()->setLabel(label.get(), "lbsItemCellDistanceFont");
    label->setNumberOfLines(2);
    label->setText(text);
    return label->sizeThatFits(gfx::Size(gfx::Screen::size().width - 95, 40));
}

} // namespace

// The rows' buttons, handed to the notices screen while it lives.
class KNLBSGroupMessageCellsListener final : public MessageCellActionDelegate {
public:
    explicit KNLBSGroupMessageCellsListener(std::weak_ptr<KNLBSGroupMessageListViewController> screen)
        : screen_(std::move(screen)) {}
    void agreeButtonClicked(const base::Value& message) override {
        // The locked pointer keeps the screen alive until its handler returns. Once the screen is
        // gone, the button press is dropped.
        if (const auto screen = screen_.lock()) {
            screen->agreeButtonClicked(message);
        }
    }
    void refuseButtonClicked(const base::Value& message) override {
        if (const auto screen = screen_.lock()) {
            screen->refuseButtonClicked(message);
        }
    }
    void enterGroupChat(const base::Value& message) override {
        if (const auto screen = screen_.lock()) {
            screen->enterGroupChat(message);
        }
    }

private:
    // Weak because the screen owns this listener through cellsListener_; a strong pointer back
    // would keep both alive forever.
    std::weak_ptr<KNLBSGroupMessageListViewController> screen_;
};

// --- Rows

KNLBSMessageItemCell::KNLBSMessageItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    auto selected = ui::ImageView::create();
    selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
    setSelectedBackgroundView(selected);
}

// The 45 is the text's top at 36, the gap of 8 below it and the 1 of the line. A text 32 high
// gives 77, and setData puts the line at 36 + 32 + 8 = 76, filling the last point. With no title
// the sum is 45, so the minimum of 64 applies and the line sits at 63. Change these numbers
// together with the frames in setData.
double KNLBSMessageItemCell::getCellHeightWith(const base::Value& message) {
    const std::string title = D::stringForKey(message, "title", "");
    return std::max(64.0, (title.empty() ? 0 : textSize(title).height) + 45);
}

// Fills a new or reused row. Views are made on the first dictionary only; after that, each field
// either gets a fresh frame or an empty one, so a reused row shows nothing left over from its
// previous notice. Anything other than a dictionary leaves the row as it was.
void KNLBSMessageItemCell::setData(const base::Value& message) {
    if (!message.isDictionary()) {
        return;
    }
    // Kept so that tell can hand the whole notice to the delegate when a button is pressed later.
    messageData_ = message;
    auto& skin = *KCResManager::sharedInstance();
    const double width = gfx::Screen::size().width;
    if (!headView_) {
        headView_ = KNUserHead::create();
        nameLabel_ = ui::Label::create();
        timeLabel_ = ui::Label::create();
        desLabel_ = ui::Label::create();
        lineView_ = ui::ImageView::create();
        for (const auto& label : {nameLabel_, timeLabel_, desLabel_}) {
            label->setBackgroundColor(gfx::Color::clearColor());
            contentView()->addSubview(label);
        }
        contentView()->addSubview(headView_);
        contentView()->addSubview(lineView_);
    }
    skin.setLabel(nameLabel_.get(), "chatusername");
    skin.setLabel(timeLabel_.get(), "lbsItemCellDistanceFont");
    skin.setLabel(desLabel_.get(), "lbsItemCellDistanceFont");
    lineView_->setImage(skin.imageForKey("chatcelline"));

    const std::string head = firstText(message, "head_url");
    if (!head.empty()) {
        headView_->setFrame(gfx::Rect(7, 10, 48, 48));
        headView_->setImageWithResetURL(head, gfx::Size(48, 48), skin.imageForKey("main_head_profile"));
    } else {
        headView_->setFrame(gfx::Rect());
    }
    const std::string name = firstText(message, "user_name");
    nameLabel_->setText(name);
    nameLabel_->setNumberOfLines(1);
    if (!name.empty()) {
        const gfx::Size size = nameLabel_->sizeThatFits(gfx::Size(width - 110, 20));
        nameLabel_->setFrame(gfx::Rect(65, 10, std::min(size.width, width - 110), 20));
    } else {
        nameLabel_->setFrame(gfx::Rect());
    }
    std::optional<std::string> time;
    if (message.contains("time")) {
        // The stored time is in milliseconds while the date takes seconds. The division is between
        // integers and drops the rest: 1700000000999 becomes 1700000000.
        time = NSDateExt::stringForSectionTitle5(
            base::Date(static_cast<double>(D::longLongForKey(message, "time", 0) / 1000)));
    }
    timeLabel_->setText(time.value_or(""));
    if (time && !time->empty()) {
        const gfx::Size size = timeLabel_->sizeThatFits(gfx::Size(width, 20));
        // Placed from the right edge by its measured width, ending 10 short of the screen's side.
        // On a screen 320 wide, a time 50 wide starts at 260.
        timeLabel_->setFrame(gfx::Rect(width - 10 - size.width, 13, size.width, size.height));
    } else {
        timeLabel_->setFrame(gfx::Rect());
    }
    const std::string title = D::stringForKey(message, "title", "");
    desLabel_->setText(title);
    desLabel_->setNumberOfLines(2);
    if (!title.empty()) {
        const gfx::Size size = textSize(title);
        desLabel_->setFrame(gfx::Rect(65, 36, size.width, size.height));
    } else {
        desLabel_->setFrame(gfx::Rect());
    }
    // An empty title leaves desLabel_ with an empty frame, so its maxY is 0 and the line falls
    // back to 63. The subclasses with buttons move the line again after this.
    lineView_->setFrame(gfx::Rect(5, std::max(63.0, desLabel_->frame().maxY() + 8), 310, 1));
}

// Takes the delegate's method as a pointer, so the three buttons share one path. It sends the
// notice from the latest setData, which in a reused cell is the one now on show. Without a living
// delegate nothing happens.
void KNLBSMessageItemCell::tell(void (MessageCellActionDelegate::*action)(const base::Value&)) {
    if (const auto delegate = delegate_.lock()) {
        ((*delegate).*action)(messageData_);
    }
}

// The highlighted image is found by adding "_hl" to the normal image's skin key, so a new colour
// needs both images under matching names.
std::shared_ptr<ui::Button> KNLBSMessageItemCell::makeButton(const gfx::Rect& frame, std::string title, bool blue) {
    auto button = ui::Button::create(frame);
    button->setTitle(std::move(title));
    button->titleLabel()->setFont(gfx::Font::systemFont(13));
    button->setTitleColor(gfx::Color::whiteColor());
    const std::string key = blue ? "lbs_item_cell_blue_button" : "lbs_item_cell_red_button";
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(key));
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(key + "_hl"),
                               ui::ControlStateHighlighted);
    return button;
}

void KNLBSApplyJoinGroupMessageCell::setData(const base::Value& message) {
    KNLBSMessageItemCell::setData(message);
    // The cell is reused, so the buttons and their targets are set up once. Repeating this for
    // each notice would stack up more buttons. The rest of the method runs every time to show the
    // current notice's answer.
    if (!agreeButton_) {
        agreeButton_ = makeButton(gfx::Rect(65, 76, 72, 26), "同意", true);
        agreeButton_->setBackgroundImage(
            UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_disable"),
            ui::ControlStateDisabled);
        agreeButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                [this](ui::Control&) { tell(&MessageCellActionDelegate::agreeButtonClicked); });
        refuseButton_ = makeButton(gfx::Rect(144, 76, 72, 26), "拒绝", false);
        refuseButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                 [this](ui::Control&) { tell(&MessageCellActionDelegate::refuseButtonClicked); });
        contentView()->addSubview(agreeButton_);
        contentView()->addSubview(refuseButton_);
    }
    // 0 means no answer yet: both buttons show and agree can be pressed. From 1 up, the agree
    // button turns into a disabled "已同意" label; below 0 it reads "已忽略". Refuse is hidden in both
    // answered cases. handleInvitedMessage writes 1 or -1 here.
    const int64_t answer = D::longLongForKey(message, "is_accepted", 0);
    agreeButton_->setEnabled(answer == 0);
    agreeButton_->setTitle(answer == 0 ? "同意" : answer >= 1 ? "已同意" : "已忽略");
    refuseButton_->setHidden(answer != 0);
    // The base setData returns before making any views when the notice is not a dictionary, so the
    // line may not exist yet. At 108 with a height of 1 it ends at 109, the height that
    // heightForRowAtIndexPath gives these rows.
    if (lineView_) {
        lineView_->setFrame(gfx::Rect(5, 108, 310, 1));
    }
}

void KNLBSCreateGroupSuccessCell::setData(const base::Value& message) {
    // Checked here as well as in the base, because the line's frame is set below without a null
    // check and the base makes the line only for a dictionary.
    if (!message.isDictionary()) {
        return;
    }
    KNLBSMessageItemCell::setData(message);
    if (!enterGroupChat_) {
        enterGroupChat_ = makeButton(gfx::Rect(65, 76, 72, 26), "进入群聊", true);
        enterGroupChat_->addTarget(this, ui::ControlEventTouchUpInside,
                                   [this](ui::Control&) { tell(&MessageCellActionDelegate::enterGroupChat); });
        contentView()->addSubview(enterGroupChat_);
    }
    lineView_->setFrame(gfx::Rect(5, 108, 310, 1));
}

// --- Model

void KNLBSMessageModel::getMoreLBSMessage() {
    auto params = query();
    params.set("sub_types", base::Value("661,663"));
    params.set("type", base::Value(1));
    params.set("page_size", base::Value(100));
    sendQuery(params, kMethod);
    didStartLoad();
}

// Appends the reply's rows as base::Value, the exact type modelDidFinishLoad casts back to; a row
// stored as another type would be skipped there. The rows go in before the base class handles the
// reply, so they are in place when the screen reads resultAry().
void KNLBSMessageModel::didFinishLoad(const base::Value& reply) {
    for (const base::Value& row : reply["news_list"].asArray()) {
        resultAry().emplace_back(row);
    }
    KNModel::didFinishLoad(reply);
}

// --- Screen

void KNLBSGroupMessageListViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNLBSGroupMessageListViewController>(std::string(kClassName)));
}

// Ignores the parameters. It loads the stored notices into the list before any request is made, so
// the table has rows while the server is being asked and still has them if the request fails.
void KNLBSGroupMessageListViewController::initWithParams(const base::Value&) {
    messageModel_ = std::make_shared<KNLBSMessageModel>();
    messageModel_->sessionKeyChanged();
    for (const base::Value& row : KCDataPersistenceAssistant::getLBSMessageList()["data"].asArray()) {
        messageList_.push_back(row);
    }
}

void KNLBSGroupMessageListViewController::loadView() {
    KNNavigationViewController::loadView();
    // A screen opened without initWithParams still needs its model and stored rows; the check also
    // prevents loading them twice.
    if (!messageModel_) {
        initWithParams(base::Value());
    }
    setTitle(std::string(kTitle));
    auto& skin = *KCResManager::sharedInstance();
    view()->setBackgroundColor(skin.colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::white(0.95)));
    const gfx::Size screen = gfx::Screen::size();
    tableView_ = ui::TableView::create(gfx::Rect(0, 44, screen.width, screen.height - 64), ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    // The table and the model take the screen as a shared pointer, so it must already be owned by
    // one when loadView runs.
    const auto self = std::static_pointer_cast<KNLBSGroupMessageListViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
    if (navBar()) {
        navBar()->setRightButtonEnable(true);
        const auto& clear = navBar()->rightButton();
        clear->setFrame(gfx::Rect(clear->frame().x(), clear->frame().y(), 40, 44));
        clear->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
        clear->setTitle("清空");
        skin.setButton(clear.get(), "3NavigationBarTitleButton", false);
        clear->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { onDeleteAllMessage(); });
        // The table was added after the bar, so the bar is brought back above it.
        view()->bringSubviewToFront(navBar());
    }
    // The delegate and the loading message are in place before the request goes out, so its result
    // finds a listener and hideLoading has something to hide.
    messageModel_->addDelegate(self);
    showLoading("正在加载中...");
    messageModel_->getMoreLBSMessage();
}

// While the screen is showing, the session's current chat target is kSystemTargetId;
// viewWillDisappear clears it again, so the two must stay paired. Without a current session both
// skip this step.
void KNLBSGroupMessageListViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    if (const auto member = KCUserSession::current()) {
        member->chatSessions().setCurrentChatTargetId(std::string(kSystemTargetId));
    }
}

void KNLBSGroupMessageListViewController::viewWillDisappear(bool animated) {
    KNNavigationViewController::viewWillDisappear(animated);
    if (const auto member = KCUserSession::current()) {
        member->chatSessions().setCurrentChatTargetId(std::nullopt);
    }
}

void KNLBSGroupMessageListViewController::clearDuplicateMessageToTarget(std::vector<base::Value>& target,
                                                                        const std::vector<base::Value>& source) {
    // An empty target takes the source as it is, including repeated ids and rows without an id.
    if (target.empty()) {
        target = source;
        return;
    }
    std::set<int64_t> held;
    for (const auto& row : target) {
        if (hasFirst(row, "id")) {
            held.insert(firstId(row));
        }
    }
    std::vector<base::Value> fresh;
    for (const auto& row : source) {
        if (hasFirst(row, "id") && !held.contains(firstId(row))) {
            // Adding the id at once also catches repeats within the source. With target ids 5, 3
            // and source ids 7, 5, 7, 6, the fresh rows are 7, 6 and the result is 7, 6, 5, 3.
            // Where both sides hold an id, the target's row stays.
            held.insert(firstId(row));
            fresh.push_back(row);
        }
    }
    target.insert(target.begin(), fresh.begin(), fresh.end());
}

void KNLBSGroupMessageListViewController::saveToLocal() {
    std::vector<base::Value> stored;
    for (const base::Value& row : KCDataPersistenceAssistant::getLBSMessageList()["data"].asArray()) {
        stored.push_back(row);
    }
    // The list in memory is the target, so a row just marked as answered wins over its older
    // stored copy. An empty list skips the merge, which would otherwise copy the whole store into
    // it and bring back rows after a clear. Because the merge can add rows, callers reload the
    // table afterwards.
    if (!messageList_.empty()) {
        clearDuplicateMessageToTarget(messageList_, stored);
    }
    KCDataPersistenceAssistant::saveLBSMessageList(
        base::Value(base::Dictionary{{"data", base::Value(base::Array(messageList_.begin(), messageList_.end()))}}));
}

void KNLBSGroupMessageListViewController::modelDidFinishLoad(KNModel& model) {
    std::vector<base::Value> fetched;
    for (const auto& row : model.resultAry()) {
        if (const auto* value = std::any_cast<base::Value>(&row)) {
            fetched.push_back(*value);
        }
    }
    if (!fetched.empty()) {
        clearDuplicateMessageToTarget(messageList_, fetched);
        tableView_->reloadData();
        // Stored first: the server forgets what it delivered.
        saveToLocal();
        // saveToLocal may have added stored rows in front, so the table's row count has to be read
        // again.
        tableView_->reloadData();
        // The block holds its own copy of the fetched rows and does not touch the screen, so it
        // works even if the screen has closed. It names every fetched row that has an id,
        // including those the merge dropped as already held: ids 7 and 6 are sent as "7,6". Errors
        // are not shown; if the server delivers such a row again, the merge drops it by id.
        base::mainQueue().async([fetched] {
            std::string ids;
            for (const auto& row : fetched) {
                if (hasFirst(row, "id")) {
                    ids += (ids.empty() ? "" : ",") + std::to_string(firstId(row));
                }
            }
            if (ids.empty()) {
                return;
            }
            auto request = KCBaseRequest::create();
            request->setAutoShowError(false);
            request->sendQuery(
                base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                 {"news_id", base::Value(ids)}},
                "news/removeNewsById");
        });
    }
    hideLoading();
}

void KNLBSGroupMessageListViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    hideLoading();
    showSimpleHUD(error.titleForError());
}

// Besides counting, this keeps the clear button and the empty overlay in step with the list, so a
// reloadData is enough to update both after rows come or go.
int KNLBSGroupMessageListViewController::numberOfRowsInSection(ui::TableView&, int) {
    const bool empty = messageList_.empty();
    if (navBar()) {
        navBar()->rightButton()->setEnabled(!empty);
    }
    if (empty) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(3);
    } else {
        setOverlayStatus(1);
    }
    return static_cast<int>(messageList_.size());
}

ui::TableViewCellPtr KNLBSGroupMessageListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                const ui::IndexPath& indexPath) {
    const base::Value& message = messageList_.at(static_cast<size_t>(indexPath.row));
    const int32_t kind = kindOf(message);
    std::shared_ptr<KNLBSMessageItemCell> cell;
    // The cell class is given explicitly because it cannot be deduced from the identifier. The
    // cast yields null both when no cell is waiting and when it is of another class, and then a
    // new one is made. Each class has its own identifier, so rows with different buttons do not
    // mix.
    const auto make = [&]<class Cell>(std::string_view identifier) {
        cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(std::string(identifier)));
        if (!cell) {
            cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, std::string(identifier));
        }
    };
    if (kind == 1 || kind == 8) {
        make.template operator()<KNLBSApplyJoinGroupMessageCell>(KNLBSApplyJoinGroupMessageCell::kReuseIdentifier);
    } else if (kind == 2 || kind == 5 || kind == 6) {
        make.template operator()<KNLBSCreateGroupSuccessCell>(KNLBSCreateGroupSuccessCell::kReuseIdentifier);
    } else {
        make.template operator()<KNLBSMessageItemCell>(KNLBSMessageItemCell::kReuseIdentifier);
    }
    // Cells hold the listener only weakly, so the screen has to own it; otherwise it would die at
    // once and the buttons would do nothing. One listener serves all rows.
    if (!cellsListener_) {
        cellsListener_ = std::make_shared<KNLBSGroupMessageCellsListener>(
            std::static_pointer_cast<KNLBSGroupMessageListViewController>(shared_from_this()));
    }
    cell->setDelegate(cellsListener_);
    cell->setData(message);
    return cell;
}

std::optional<double> KNLBSGroupMessageListViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                   const ui::IndexPath& indexPath) {
    const base::Value& message = messageList_.at(static_cast<size_t>(indexPath.row));
    const int32_t kind = kindOf(message);
    // These are the kinds that get button cells in cellForRowAtIndexPath, and 109 is where their
    // line ends. Adding a kind to one list means adding it to the other. Of the rest, 3 to 16 are
    // measured by their text and others get 64.
    if (kind == 1 || kind == 2 || kind == 5 || kind == 6 || kind == 8) {
        return 109;
    }
    return kind >= 3 && kind <= 16 ? KNLBSMessageItemCell::getCellHeightWith(message) : 64;
}

void KNLBSGroupMessageListViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const base::Value& message = messageList_.at(static_cast<size_t>(indexPath.row));
    const int32_t kind = kindOf(message);
    const auto navigation = navigationController();
    // Kinds 1 and 10 open the person's home page and stop there, even if the id or name is
    // missing. Among 2 to 16, all but 7 and 10 go on to the group page.
    if (kind == 1 || kind == 10) {
        if (hasFirst(message, "user_id") && hasFirst(message, "user_name")) {
            // firstId reads only the "id" key, so the user_id array is passed to it under that
            // name.
            HomeRoutes::kUserHome.pushOn(navigation,
                                         {firstId(base::Value(base::Dictionary{{"id", message["user_id"]}})),
                                          firstText(message, "user_name"), std::nullopt});
        }
        return;
    }
    if (kind == 0 || kind == 7 || kind > 16) {
        return;
    }
    const base::Value log(base::Dictionary{{"source", base::Value("ggp-message")}, {"action", base::Value("click")}});
    GroupsRoutes::kGroupPage.pushOn(navigation, {D::longLongForKey(message, "source_id", 0), base::Json::write(log)});
}

void KNLBSGroupMessageListViewController::enterGroupChat(const base::Value& message) {
    if (!message.contains("source_id") || !hasFirst(message, "user_name")) {
        return;
    }
    ChatRoutes::kDialogue.pushOn(navigationController(),
                                 {std::to_string(D::longLongForKey(message, "source_id", 0)),
                                  firstText(message, "user_name"), "YES", ChatRoutes::Dialogue::talkDomain()});
}

void KNLBSGroupMessageListViewController::handleInvitedMessage(const base::Value& message, bool accepted) {
    if (!message.contains("source_id") || !hasFirst(message, "user_id")) {
        return;
    }
    const int64_t groupId = D::longLongForKey(message, "source_id", 0);
    const int64_t userId = firstId(base::Value(base::Dictionary{{"id", message["user_id"]}}));
    const int32_t kind = kindOf(message);
    // The server's answer and the stored mark use different numbers. Refusing kind 8 sends 3 and
    // accepting it sends 2; for kind 1 these are 0 and 1. The mark is 1 or -1 for both kinds,
    // because the cell reads a stored 0 as "not answered yet" and would offer the buttons again.
    const int answer = kind == 8 ? (accepted ? 2 : 3) : kind == 1 ? (accepted ? 1 : 0) : 0;
    const int mark = kind == 1 || kind == 8 ? (accepted ? 1 : -1) : 0;
    showLoading("处理中...");
    answerRequest_ = KCBaseRequest::create();
    answerRequest_->setAutoShowError(false);
    // The ids, kind and mark are copied into the callback, so it does not depend on the notice,
    // which belongs to a cell that may show another row by then. The screen is bound weakly, so a
    // waiting request does not keep it alive.
    answerRequest_->setOnCompletion(base::bindWeak(
        this, [groupId, userId, kind, mark](KNLBSGroupMessageListViewController& screen, const base::Value& reply) {
            if (D::intForKey(reply, "code", 0) == 1) {
                // Every stored notice of the same request is answered with it.
                for (auto& row : screen.messageList_) {
                    if (kindOf(row) == kind && D::longLongForKey(row, "source_id", 0) == groupId &&
                        firstId(base::Value(base::Dictionary{{"id", row["user_id"]}})) == userId) {
                        row.set("is_accepted", mark);
                    }
                }
                // Saved after the marks are set, so the answered rows are what gets written; the
                // reload then shows both the new state and any rows the merge brought in.
                screen.saveToLocal();
                screen.tableView_->reloadData();
            } else {
                screen.showSimpleHUD(D::stringForKey(reply, "summary", ""));
            }
            screen.hideLoading();
        }));
    answerRequest_->setOnError(
        base::bindWeak(this, [](KNLBSGroupMessageListViewController& screen, const KCError& error) {
            screen.hideLoading();
            screen.showSimpleHUD(error.titleForError());
        }));
    answerRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                               {"group_id", base::Value(groupId)},
                                               {"applied_user_id", base::Value(userId)},
                                               {"message_id", base::Value(0)},
                                               {"is_accepted", base::Value(answer)}},
                              "lbsgroup/handleJoinGroupRequest");
}

void KNLBSGroupMessageListViewController::onDeleteAllMessage() {
    clearAlert_ = KVAlertView::alertViewWith(
        std::string(kClearQuestion), std::nullopt,
        base::bindWeak(this, [](KNLBSGroupMessageListViewController& screen) { screen.clearAll(); }),
        KVAlertView::Block([] {}));
    clearAlert_->show();
}

// Memory and store are emptied together. If the store kept its rows, the next initWithParams, or a
// save after new notices arrive, would bring them back. The reload then disables the clear button
// and shows the empty text.
void KNLBSGroupMessageListViewController::clearAll() {
    showLoading("正在清除...");
    messageList_.clear();
    KCDataPersistenceAssistant::clearLBSMessage();
    hideLoading();
    if (tableView_) {
        tableView_->reloadData();
    }
}

// One HUD, made on first use, serves loading, answering and clearing. A later call replaces the
// text, and no count of calls is kept, so a single hideLoading ends it for all of them.
void KNLBSGroupMessageListViewController::showLoading(const std::string& text) {
    if (!loadingHUD_) {
        loadingHUD_ = ui::HUD::create(*view());
        view()->addSubview(loadingHUD_);
    }
    loadingHUD_->setLabelText(text);
    loadingHUD_->show(true);
}

void KNLBSGroupMessageListViewController::hideLoading() {
    if (loadingHUD_) {
        loadingHUD_->hide(false);
    }
}
