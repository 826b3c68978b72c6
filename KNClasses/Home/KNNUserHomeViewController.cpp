/*
 * Loads a member's profile, then their statuses, and draws them as a header and a table, with
 * menus that differ between the own home and another member's. initWithUserId picks the member,
 * loadView builds the views and calls getUserInfo, whose reply fills profile_, goes through
 * applyProfile to the header and menu, and then starts loadTimeline, which fills statuses_ for the
 * table. Both requests report failures to showFailure. moreList_ is built from the profile and
 * afterwards edited in place by changeRelation when the server confirms a change. Replies touch
 * the views, so loading has to start after loadView has created them.
 */
#include "KNClasses/Home/KNNUserHomeViewController.h"

#include "KNClasses/Components/Alert/KVActionSheet.h"
#include "KNClasses/Home/KCProfileGetInfoRequest.h"
#include "KNClasses/Home/KNNUserHomeHeadViewController.h"
#include "KNClasses/Publishing/Publisher/KNPublisherViewController.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

constexpr double kRowHeight = 64;

} // namespace

KNNUserHomeViewController::KNNUserHomeViewController() = default;

// Either request is null if the home was destroyed before it loaded. The callbacks lock a weak
// pointer as well, so one that still ran after this would find no home and do nothing.
KNNUserHomeViewController::~KNNUserHomeViewController() {
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    if (timelineRequest_) {
        timelineRequest_->cancelRequest();
    }
}

void KNNUserHomeViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNUserHomeViewController>(std::string(kClassName)));
}

// Compared afresh at each call, so the answer follows a change of the signed-in member or of
// userId_. With nobody signed in the right side is 0, and a home whose id is 0 counts as the own
// one.
bool KNNUserHomeViewController::isOwnHome() const {
    return userId_ == KCMainUser::getInstance()->userId().value_or(0);
}

// Must run on a home already held by a shared_ptr, because shared_from_this() is used; it cannot
// be called from the constructor. It also runs again when a home is refreshed, so the item code,
// index and observer are set anew for the new member.
void KNNUserHomeViewController::initWithUserId(std::optional<int64_t> userId) {
    // An id given by the caller wins, then the signed-in member's, then 0 when there is neither.
    userId_ = userId.value_or(KCMainUser::getInstance()->userId().value_or(0));
    setExtendItemsCode(isOwnHome() ? kOwnItems : kOtherItems);
    setCurrentExtendItemIndex(isOwnHome() ? 0 : 1);
    std::weak_ptr<KNNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeViewController>(shared_from_this());
    // A status the member published comes back from the send queue: show it.
    postObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kPostTypeWebViewNotification, [weak](const base::Notification&) {
            // The view test matters: the timeline reply reloads tableView_, which is null until
            // loadView has run. A home not yet loaded misses nothing, since loadView fetches the
            // statuses itself.
            if (const auto home = weak.lock(); home && home->isOwnHome() && home->isViewLoaded()) {
                home->loadTimeline();
            }
        });
}

// A missing "fid" and a "fid" of 0 both read as 0 and are passed on as no id, which opens the
// signed-in member's home. A "fid" of 12345 opens member 12345.
void KNNUserHomeViewController::initWithParams(const base::Value& params) {
    const int64_t fid = NSDictionaryKNAdditions::longLongForKey(params, "fid", 0);
    initWithUserId(fid != 0 ? std::optional<int64_t>(fid) : std::nullopt);
}

// Points an existing home at the member in the parameters. The statuses are emptied before
// getUserInfo because both the loading overlay and showFailure look at them: with old rows left,
// no loading state would show and a failure would appear just as a HUD. Before the view is loaded
// nothing is fetched here; loadView does it later.
void KNNUserHomeViewController::refreshWithParams(const base::Value& params) {
    initWithParams(params);
    statuses_.clear();
    if (isViewLoaded()) {
        getUserInfo();
    }
}

void KNNUserHomeViewController::loadView() {
    // Opened by its name alone (the menu's head): the signed-in member's own home.
    if (userId_ == 0) {
        initWithUserId(std::nullopt);
    }
    // The base goes first because navBar() and view() are used from here on.
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    auto skin = KCResManager::getInstance();
    // The table starts under the bar, or at 44 without one, and ends 20 short of the given screen
    // height. For a 320 x 480 screen and a top of 44 it is 480 - 20 - 44 = 416 high.
    const double top = navBar() ? navBar()->frame().maxY() : 44;
    tableView_ = ui::TableView::create(gfx::Rect(0, top, screen.width, screen.height - 20 - top));
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(
        std::dynamic_pointer_cast<KNNUserHomeViewController>(shared_from_this())));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));

    // The cover fills the upper 160 of the header's 200. The head spans 110 to 180, so it hangs 20
    // below the cover, and the status button spans 166 to 194, in the strip under the cover.
    // Changing kHeaderHeight or the cover's height means moving these too.
    auto header = std::make_shared<ui::View>(gfx::Rect(0, 0, screen.width, kHeaderHeight));
    userCoverView_ = KVUICover::create(gfx::Rect(0, 0, screen.width, 160));
    header->addSubview(userCoverView_);
    // Created before getUserInfo runs, which uses coverEditor_ without a null check.
    coverEditor_ = KNUserHomeCoverEditor::create(userCoverView_, view());
    headView_ = KNUserHead::create(gfx::Rect(15, 110, 70, 70));
    headView_->setUserInteractionEnabled(true);
    header->addSubview(headView_);
    // Lies on the cover picture, hence the clear background, white text and dark shadow. The width
    // leaves 15 at the right edge: at 320 wide the label runs from 95 to 305.
    nameLabel_ = ui::Label::create(gfx::Rect(95, 125, screen.width - 110, 24));
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setTextColor(gfx::Color::whiteColor());
    nameLabel_->setFont(gfx::Font::boldSystemFont(18));
    nameLabel_->setShadowColor(gfx::Color::rgba(0, 0, 0, 0.6));
    nameLabel_->setShadowOffset(gfx::Size(0, 1));
    header->addSubview(nameLabel_);
    statusButton_ = ui::Button::create(gfx::Rect(screen.width - 90, 166, 80, 28));
    statusButton_->setTitle(std::string(kStatusEntryTitle), ui::ControlStateNormal);
    statusButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(14));
    statusButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    statusButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                      ui::ControlStateNormal);
    statusButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                      ui::ControlStateHighlighted);
    // The handlers below are kept by views this home owns, so a strong pointer in them would form
    // a cycle and keep the home alive.
    std::weak_ptr<KNNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeViewController>(shared_from_this());
    statusButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto home = weak.lock()) {
            home->statusbtnClick();
        }
    });
    statusButton_->setHidden(!isOwnHome());
    // Cover and head taps complement each other: the cover reacts in the own home, the head in
    // another member's. Ownership is tested at the tap rather than here, since refreshWithParams
    // can change the member while the views stay.
    userCoverView_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto home = weak.lock(); home && home->isOwnHome()) {
            home->coverEditor_->editCover();
        }
    });
    headView_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto home = weak.lock(); home && !home->isOwnHome()) {
            home->showLargeHead();
        }
    }));
    if (const auto& bar = navBar()) {
        auto skin = KCResManager::getInstance();
        bar->addExtendButtonWithTarget(
            [weak](ui::Control&) {
                if (const auto home = weak.lock()) {
                    home->morebtnClick();
                }
            },
            skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"));
    }
    header->addSubview(statusButton_);
    header->setBackgroundColor(skin->colorForKey("profileBackgroundColor").value_or(gfx::Color::whiteColor()));
    tableView_->setTableHeaderView(header);
    view()->addSubview(tableView_);
    // Comes last, as the replies write to the label, cover, head and table made above.
    getUserInfo();
}

void KNNUserHomeViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
}

// Serves both the profile and the timeline request. What it shows depends on whether rows are
// present: with rows a passing HUD, without them an overlay chosen by the error code.
void KNNUserHomeViewController::showFailure(const KCError& error) {
    if (!statuses_.empty()) {
        // Content stays; the error is only told.
        setOverlayStatus(KNOverlayView::kStatusNone);
        error.showHUD();
        return;
    }
    switch (error.code()) {
    case 6:
        overlayView()->setErrorText("网络不给力，请稍候重试(6)");
        setOverlayStatus(KNOverlayView::kStatusError);
        break;
    // These four codes share the closed-profile overlay, which takes no error text here.
    case 104:
    case 200:
    case 10202:
    case 20006:
        setOverlayStatus(KNOverlayView::kStatusForbidden);
        break;
    default:
        // An empty failed load is an error, not a closed profile.
        overlayView()->setErrorText(error.titleForError());
        setOverlayStatus(KNOverlayView::kStatusError);
        break;
    }
}

// Runs at load and again on a refresh. The statuses are requested from the success callback, so a
// failed profile request leaves the timeline unrequested.
void KNNUserHomeViewController::getUserInfo() {
    coverEditor_->getCoverURL(userId_, isOwnHome());
    // Dropped before being replaced, so that an older reply, perhaps for the previous member, does
    // not compete with the new one.
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    userInfoRequest_ = KCBaseRequest::create();
    // showFailure decides how an error appears, so the request's own error display is switched off
    // to avoid telling it twice.
    userInfoRequest_->setAutoShowError(false);
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                            {"uid", base::Value(std::to_string(userId_))},
                            {"type", base::Value(std::to_string(KCProfileGetInfoRequest::kHomeType))},
                            {"head_url_switch", base::Value(int64_t{31})}};
    std::weak_ptr<KNNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeViewController>(shared_from_this());
    userInfoRequest_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto home = weak.lock()) {
            // The order counts: applyProfile reads profile_, and the table's cells later take the
            // author's name from it.
            home->profile_ = reply;
            home->applyProfile();
            home->loadTimeline();
        }
    });
    userInfoRequest_->setOnError([weak](const KCError& error) {
        if (const auto home = weak.lock()) {
            home->showFailure(error);
        }
    });
    // With rows on screen the reload is silent and they stay visible.
    if (statuses_.empty()) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
    userInfoRequest_->sendQuery(params, KCProfileGetInfoRequest::kMethod);
}

// Hands over the picture headView_ already holds, so the large page has an image to start with.
void KNNUserHomeViewController::showLargeHead() {
    auto page = KNBaseViewController::make<KNNUserHomeHeadViewController>();
    page->initWithUserId(userId_, headView_->image());
    if (const auto app = KSAppDelegate::shared()) {
        app->presentModelViewController(page, 5);
    }
}

// Rebuilds the whole menu from profile_. The own home gets four publishing entries. A friend who
// is neither focused nor blocked gets "解除好友关系", "加为特别关注" and "加入黑名单"; a stranger who is not
// blocked gets "加为好友" and "加入黑名单".
void KNNUserHomeViewController::buildMoreList() {
    moreList_.clear();
    if (isOwnHome()) {
        moreList_ = {
            {"发状态", Action::Status}, {"传照片", Action::Photo}, {"报到", Action::CheckIn}, {"写日志", Action::Blog}};
        return;
    }
    // Accepts a flag sent as the number 1 or as the boolean true; an absent one counts as unset.
    const auto flag = [this](std::string_view key) {
        return NSDictionaryKNAdditions::intForKey(profile_, key, 0) == 1 || profile_.find(key).asBool().value_or(false);
    };
    if (flag("is_friend")) {
        moreList_.push_back({"解除好友关系", Action::RemoveFriend});
        // The pairs are spelled out because a conditional expression cannot take bare braced lists
        // as its operands.
        moreList_.push_back(flag("is_focus_friend") ? std::pair{std::string("取消特别关注"), Action::RemoveFocus}
                                                    : std::pair{std::string("加为特别关注"), Action::AddFocus});
    } else {
        moreList_.push_back({"加为好友", Action::AddFriend});
    }
    moreList_.push_back(flag("in_block_list") ? std::pair{std::string("移出黑名单"), Action::RemoveFromBlockList}
                                              : std::pair{std::string("加入黑名单"), Action::AddToBlockList});
}

// Before the first profile reply moreList_ is empty, and the sheet then has just its cancel
// button.
void KNNUserHomeViewController::morebtnClick() {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeViewController>(shared_from_this());
    for (const auto& [title, action] : moreList_) {
        // The title is copied into the closure, as moreList_ may be replaced while the sheet is
        // open. It serves as the lookup key, so titles must be unique within the list; if the
        // title is gone by the time of the tap, nothing happens.
        sheet->addButtonWithTitle(title, [weak, title = title] {
            const auto home = weak.lock();
            if (!home) {
                return;
            }
            // Looked up at the tap: an answer in between may have changed the menu.
            for (const auto& [entry, current] : home->moreList_) {
                if (entry == title) {
                    // Returns right after running, so the loop does not go on over a list the
                    // action might have changed.
                    home->run(current);
                    return;
                }
            }
        });
    }
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(view());
}

// Publishing actions log their code and open the publisher, adding a friend sends a post, and the
// rest go to changeRelation. A new Action needs its own case here or a branch there, because
// changeRelation treats an action it does not name as removal from the block list.
void KNNUserHomeViewController::run(Action action) {
    switch (action) {
    case Action::Status:
        KNActionLogManager::getInstance()->addAnActionWithHtf("10307");
        openPublisher(KNPublisherViewController::kStatus);
        break;
    case Action::Photo:
        KNActionLogManager::getInstance()->addAnActionWithHtf("10308");
        openPublisher(KNPublisherViewController::kPhoto);
        break;
    case Action::CheckIn:
        KNActionLogManager::getInstance()->addAnActionWithHtf("10310");
        openPublisher(KNPublisherViewController::kCheckIn);
        break;
    case Action::Blog:
        KNActionLogManager::getInstance()->addAnActionWithHtf("10309");
        openPublisher(KNPublisherViewController::kBlog);
        break;
    // Sent as a post rather than through changeRelation, and the menu is left as it is: "加为好友"
    // stays until the list is next rebuilt.
    case Action::AddFriend: {
        auto post = std::make_shared<KCPublishPost>();
        base::Dictionary fields{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                {"uid", base::Value(std::to_string(userId_))},
                                {"addfriendfrom", base::Value("3G_iphone_PROFILEACTION_addFriend")}};
        if (const auto name = profile_.find("user_name").asString(); name && !name->empty()) {
            fields.set("user_name", base::Value(*name));
        }
        post->postState()->setTitle("加为好友");
        post->publishPostWith(nullptr, fields, "friends/request");
        break;
    }
    default:
        changeRelation(action);
        break;
    }
}

void KNNUserHomeViewController::showResult(const std::string& text) {
    showSimpleHUD(text);
}

// Picks the method, parameter form and texts from the action, sends the request, and edits the
// menu once the server confirms. The profile is not fetched again, so profile_ keeps the old flags
// until the next getUserInfo.
void KNNUserHomeViewController::changeRelation(Action action) {
    struct Change {
        const char* method;
        bool uidsAsText;
        const char* progress;
        const char* success;
    };
    const Change change =
        action == Action::RemoveFriend ? Change{"friends/removeFriend", false, "正在解除好友关系", "解除好友关系成功"}
        : action == Action::AddFocus ? Change{"friends/addFocusFriend", false, "正在加为特别关注", "加为特别关注成功"}
        : action == Action::RemoveFocus
            ? Change{"friends/delFocusFriend", false, "正在取消特别关注", "取消特别关注成功"}
        : action == Action::AddToBlockList ? Change{"friends/addToBlocklist", true, "", "已成功添加到黑名单"}
                                           : Change{"friends/delFromBlocklist", true, "", "已成功移出黑名单"};
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())}};
    // The block list methods take the id as text under "uids"; the friend and focus methods take
    // it as a number under "uid".
    if (change.uidsAsText) {
        params.set("uids", base::Value(std::to_string(userId_)));
    } else {
        params.set("uid", base::Value(userId_));
    }
    auto request = KCGeneralRequestAssistant::requestAssistant();
    std::weak_ptr<KNNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeViewController>(shared_from_this());
    // The change is captured by copy, as the local one is gone when the reply comes. Its text
    // pointers stay valid because they point to string literals.
    request->setOnCompletion([weak, action, change](const base::Value& reply) {
        const auto home = weak.lock();
        if (!home) {
            return;
        }
        // Only a result of 1 is a change: anything else keeps the menu and says so.
        if (reply.find("result").asInt64().value_or(0) != 1) {
            home->showResult(KCError::errorWithCode(KCError::kBrokenReplyCode, std::nullopt).titleForError());
            return;
        }
        MoreList& list = home->moreList_;
        // Taken before the switch because the focus cases assign a whole new list and then need to
        // know whether "加入黑名单" was in the old one.
        const bool hadBlock = std::any_of(list.begin(), list.end(),
                                          [](const auto& entry) { return entry.second == Action::AddToBlockList; });
        switch (action) {
        case Action::RemoveFriend:
            list = {{"加为好友", Action::AddFriend}};
            break;
        case Action::AddFocus:
        case Action::RemoveFocus:
            // The entry just used turns into its opposite and moves to the front. From "解除好友关系",
            // "加为特别关注", "加入黑名单", adding the focus gives "取消特别关注", "解除好友关系", "加入黑名单".
            list = {action == Action::AddFocus ? std::pair{std::string("取消特别关注"), Action::RemoveFocus}
                                               : std::pair{std::string("加为特别关注"), Action::AddFocus},
                    {"解除好友关系", Action::RemoveFriend}};
            if (hadBlock) {
                list.push_back({"加入黑名单", Action::AddToBlockList});
            }
            break;
        case Action::AddToBlockList:
        case Action::RemoveFromBlockList: {
            // Swaps the used entry for its opposite and leaves the others in place: "加为好友",
            // "加入黑名单" becomes "加为好友", "移出黑名单".
            const bool adding = action == Action::AddToBlockList;
            std::erase_if(list, [adding](const auto& entry) {
                return entry.second == (adding ? Action::AddToBlockList : Action::RemoveFromBlockList);
            });
            list.push_back(adding ? std::pair{std::string("移出黑名单"), Action::RemoveFromBlockList}
                                  : std::pair{std::string("加入黑名单"), Action::AddToBlockList});
            break;
        }
        default:
            break;
        }
        home->showResult(change.success);
    });
    request->setOnError([weak](const KCError& error) {
        if (const auto home = weak.lock()) {
            home->showResult(error.titleForError());
        }
    });
    request->sendQuery(params, change.method);
    // Looks at the first character: the block list changes have an empty progress text and show no
    // HUD while they wait.
    if (*change.progress) {
        showSimpleHUD(change.progress);
    }
}

// Called from the profile reply, so the views exist by then. The menu is rebuilt from the new
// flags, replacing the edits changeRelation made to it.
void KNNUserHomeViewController::applyProfile() {
    buildMoreList();
    const std::string name(profile_.find("user_name").asString().value_or(" "));
    nameLabel_->setText(name.empty() ? " " : name);
    setTitle(name);
    const base::Value& cover = profile_.find("cover_photo");
    // Without a usable address the cover keeps the picture it has.
    if (const auto image = cover.find("img_large").asString(); image && !image->empty()) {
        userCoverView_->setImageWithURL(*image);
    }
    headView_->setImageWithResetURL(profile_.find("main_url").asString().value_or(""), gfx::Size(70, 70),
                                    KCResManager::getInstance()->imageForKey("main_head_profile"));
}

// Fetches the first page of 20 and replaces the list with it; nothing is appended. Called after a
// profile reply and when a status was published from the own home.
void KNNUserHomeViewController::loadTimeline() {
    if (timelineRequest_) {
        timelineRequest_->cancelRequest();
    }
    timelineRequest_ = KCBaseRequest::create();
    timelineRequest_->setAutoShowError(false);
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                            {"userId", base::Value(std::to_string(userId_))},
                            {"page", base::Value(int64_t{1})},
                            {"page_size", base::Value(int64_t{20})}};
    std::weak_ptr<KNNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNNUserHomeViewController>(shared_from_this());
    timelineRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto home = weak.lock();
        if (!home) {
            return;
        }
        const base::Value& list = reply.find("status_list");
        // A reply whose "status_list" is missing or not an array gives an empty list. The list is
        // set before reloadData because the table reads its row count and cells from statuses_.
        home->statuses_ = list.isArray() ? list.asArray() : base::Array();
        home->tableView_->reloadData();
        if (home->statuses_.empty()) {
            home->overlayView()->setEmptyText(std::string(kEmptyTimelineText));
        }
        home->setOverlayStatus(KNOverlayView::kStatusNone);
    });
    // Rows from an earlier load are still in statuses_ here, so a failed reload leaves them on
    // screen.
    timelineRequest_->setOnError([weak](const KCError& error) {
        if (const auto home = weak.lock()) {
            home->showFailure(error);
        }
    });
    timelineRequest_->sendQuery(params, "status/gets");
}

// The type is set before the publisher is presented. Without an app delegate nothing opens.
void KNNUserHomeViewController::openPublisher(int32_t type) {
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->setPublishType(type);
    if (const auto app = KSAppDelegate::shared()) {
        app->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    }
}

int KNNUserHomeViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(statuses_.size());
}

ui::TableViewCellPtr KNNUserHomeViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    // One identifier serves every row, so the fonts and selection style are set once at creation,
    // and the texts are written again for each row.
    auto cell = tableView.dequeueReusableCellWithIdentifier("status");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, "status");
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        KCResManager::getInstance()->setLabel(cell->textLabel().get(), "4ListMainLabel");
        KCResManager::getInstance()->setLabel(cell->detailTextLabel().get(), "5ListViceLabel");
    }
    const auto row = static_cast<size_t>(indexPath.row);
    // refreshWithParams empties statuses_ without reloading the table, so a row asked for in
    // between can lie past the end; its cell is returned without new text.
    if (row < statuses_.size()) {
        const base::Value& status = statuses_[row];
        cell->textLabel()->setText(std::string(status.find("content").asString().value_or("")));
        const int64_t comments = status.find("comment_count").asInt64().value_or(0);
        // The author comes from the profile, as the statuses were requested for this one member. A
        // name of "A" with 3 comments gives "A  评论 3"; with none, just "A".
        cell->detailTextLabel()->setText(std::string(profile_.find("user_name").asString().value_or("")) +
                                         (comments > 0 ? "  评论 " + std::to_string(comments) : std::string()));
    }
    return cell;
}

// The same for each row whatever its text, so a long status does not make its row taller.
std::optional<double> KNNUserHomeViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}
