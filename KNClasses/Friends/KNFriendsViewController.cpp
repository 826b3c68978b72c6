#include "KNClasses/Friends/KNFriendsViewController.h"

#include "KNClasses/Components/Heads/KNUserHead.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Label.h"

namespace {

constexpr int kFriendsListHeadTag = 2101;
constexpr int kFriendsListNameTag = 2102;
constexpr int kFriendsListNetworkTag = 2103;
constexpr double kFriendsListHeadSide = 45;

} // namespace

KNFriendsViewController::KNFriendsViewController() = default;

KNFriendsViewController::~KNFriendsViewController() {
    if (request_) {
        request_->cancelRequest();
    }
}

void KNFriendsViewController::initWithUid(int64_t uid, int32_t friendsType) {
    uid_ = uid;
    friendsType_ = friendsType;
    if (friendsType_ == kSharedFriends) {
        setTitle("共同好友");
    }
}

void KNFriendsViewController::setUserNameForFriend(std::string name) {
    userName_ = std::move(name);
    if (friendsType_ == kFriends) {
        setTitle(userName_ + "的好友");
    }
}

void KNFriendsViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    tableView_ = ui::TableView::create({0, 44, screen.width, screen.height - 20 - 44});
    tableView_->setBackgroundColor(gfx::Color::whiteColor());
    const auto self = std::static_pointer_cast<KNFriendsViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void KNFriendsViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    load();
}

void KNFriendsViewController::load() {
    setOverlayStatus(KNOverlayView::kStatusLoading);
    request_ = KCBaseRequest::create();
    request_->setAutoShowError(false);
    request_->setOnCompletion(base::bindWeak(this, [](KNFriendsViewController& screen, const base::Value& reply) {
        const base::Value& list = reply.find("friend_list");
        screen.friends_ = list.isArray() ? list.asArray() : base::Array();
        if (screen.friends_.empty()) {
            if (const auto& overlay = screen.overlayView()) {
                overlay->setEmptyText("暂无好友");
            }
        }
        screen.setOverlayStatus(screen.friends_.empty() ? KNOverlayView::kStatusEmpty : KNOverlayView::kStatusNone);
        screen.tableView_->reloadData();
    }));
    request_->setOnError(base::bindWeak(this, [](KNFriendsViewController& screen, const KCError& error) {
        if (const auto& overlay = screen.overlayView()) {
            overlay->setErrorText(error.titleForError());
        }
        screen.setOverlayStatus(KNOverlayView::kStatusError);
    }));
    base::Dictionary query{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                           {"userId", base::Value(uid_)}};
    if (friendsType_ == kSharedFriends) {
        request_->sendQuery(std::move(query), "friends/getSharedFriends");
        return;
    }
    query.set("page", base::Value(int64_t{1}));
    query.set("page_size", base::Value(int64_t{1000}));
    request_->sendQuery(std::move(query), "friends/getFriends");
}

int KNFriendsViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(friends_.size());
}

ui::TableViewCellPtr KNFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    static const std::string kFriendsListCellId = "KNFriendsListCell";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kFriendsListCellId);
    const auto skin = KCResManager::getInstance();
    const double width = tableView.bounds().width();
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kFriendsListCellId);
        auto head = KNUserHead::create(
            {10, (kRowHeight - kFriendsListHeadSide) / 2, kFriendsListHeadSide, kFriendsListHeadSide});
        head->setTag(kFriendsListHeadTag);
        cell->contentView()->addSubview(head);
        const double left = 20 + kFriendsListHeadSide;
        auto name = ui::Label::create({left, 10, width - left - 10, 22});
        name->setTag(kFriendsListNameTag);
        skin->setLabel(name.get(), "4ListMainLabel");
        name->setFont(gfx::Font::systemFont(16));
        name->setBackgroundColor(gfx::Color::clearColor());
        cell->contentView()->addSubview(name);
        auto network = ui::Label::create({left, 34, width - left - 10, 16});
        network->setTag(kFriendsListNetworkTag);
        skin->setLabel(network.get(), "5ListViceLabel");
        network->setFont(gfx::Font::systemFont(12));
        network->setBackgroundColor(gfx::Color::clearColor());
        cell->contentView()->addSubview(network);
    }
    const base::Value& person = friends_.at(static_cast<size_t>(indexPath.row));
    const auto& content = cell->contentView();
    if (const auto head = std::dynamic_pointer_cast<KNUserHead>(content->viewWithTag(kFriendsListHeadTag))) {
        head->setImageWithResetURL(person.find("head_url").asString().value_or(""),
                                   gfx::Size(kFriendsListHeadSide, kFriendsListHeadSide),
                                   skin->imageForKey("main_head_profile"));
    }
    if (const auto name = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kFriendsListNameTag))) {
        name->setText(std::string(person.find("user_name").asString().value_or("")));
    }
    if (const auto network = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kFriendsListNetworkTag))) {
        network->setText(std::string(person.find("network").asString().value_or("")));
    }
    return cell;
}

std::optional<double> KNFriendsViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void KNFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (static_cast<size_t>(indexPath.row) >= friends_.size()) {
        return;
    }
    HomeRoutes::kUserHome.push(
        {KNRouteValue::readId(friends_[static_cast<size_t>(indexPath.row)], "user_id").value_or(0)});
}
