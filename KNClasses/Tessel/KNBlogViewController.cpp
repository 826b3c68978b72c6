/*
 * Shows a blog page in the web host's web view, steered by one dictionary, blogInfoDic_, which the
 * constructors fill from the URL action's parsed path and query. viewDidLoad turns that dictionary
 * into the comment bar's options, adds the bar buttons disabled and starts the load;
 * webViewDidFinishLoad then enables the buttons and the comment bar. The same dictionary later
 * decides what is published, which rows the more sheet offers and whose home is opened. Drags and
 * full-screen requests both end in KNBlogBarSlider, which moves the bar and the web view together.
 */
#include "KNClasses/Tessel/KNBlogViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Tessel/KNBlogBarSlider.h"
#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

namespace {

constexpr std::string_view kBlogPageBackgroundKey = "38aFriendListBackgroundColor";

// Copies one entry under its own key or, when `as` is given, under that name. A null value is
// skipped rather than copied, so a key the page was not given stays out of the result and whatever
// `to` already held under it is kept.
void knBlogPageCopy(base::Dictionary& to, const base::Dictionary& from, std::string_view key,
                    std::optional<std::string_view> as = std::nullopt) {
    if (const base::Value& value = from.find(key); !value.isNull()) {
        to.set(std::string(as.value_or(key)), value);
    }
}

// Reads an id that may arrive as a number or as text: 123 and "123" both give 123. A null value or
// text that doesn't start with a number gives 0, so 0 has to be read as "no id".
int64_t knBlogPageId(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return *number;
    }
    return std::atoll(std::string(value.asString().value_or("0")).c_str());
}

} // namespace

KNBlogViewController::KNBlogViewController(std::shared_ptr<TesselURLAction> action)
    : KNTesViewController(std::move(action)) {
    blogInfoDic_.reserve(10);
    getItemsFromQuery(blogInfoDic_);
}

KNBlogViewController::KNBlogViewController(std::string_view urlString) : KNTesViewController(urlString) {
    blogInfoDic_.reserve(10);
    getItemsFromQuery(blogInfoDic_);
}

void KNBlogViewController::registerClass() {
    KNControllerClass screenClass;
    screenClass.name = std::string(kClassName);
    // dynamic_cast also accepts screens derived from this class.
    screenClass.isInstance = [](const ui::ViewController& screen) {
        return dynamic_cast<const KNBlogViewController*>(&screen) != nullptr;
    };
    KNControllerFactory::registerClass(std::move(screenClass));
    // The screen must be owned by a shared_ptr, because viewDidLoad and the actions call
    // sharedFromThis().
    TesselURLAction::registerControllerClass(std::string(kClassName), [](std::shared_ptr<TesselURLAction> action) {
        return KNBaseViewController::make<KNBlogViewController>(std::move(action));
    });
}

// The path's values go in first and the query's second, so a query value replaces a path value of
// the same name. Without an action the result is empty.
void KNBlogViewController::getItemsFromQuery(base::Dictionary& items) const {
    items.clear();
    const auto& action = urlAction();
    if (!action) {
        return;
    }
    if (action->pathParseResult()) {
        for (const auto& [key, value] : *action->pathParseResult()) {
            items.set(key, value);
        }
    }
    if (const auto& query = action->query()) {
        // Once there is a query, no_whisper always has a value: the query's own, or "0" when it
        // has none. That "0" also replaces a value taken from the path. The other query keys are
        // copied only if present.
        items.set("no_whisper", query->find("no_whisper").isNull() ? base::Value("0") : query->find("no_whisper"));
        for (const std::string_view key : {"password", "f_share", "source_owner_id", "source_type", "feedType"}) {
            knBlogPageCopy(items, *query, key);
        }
    }
}

base::Dictionary KNBlogViewController::blogCommentOptions() const {
    const base::Dictionary& info = blogInfoDic_;
    base::Dictionary options;
    knBlogPageCopy(options, info, "no_whisper");
    knBlogPageCopy(options, info, "password");
    // Both ids are needed to count as a site entry; one alone falls through to the blog forms
    // below. f_share is enough by itself, and the ids it lacks are then simply left out.
    const bool siteEntry = !info.find("siteId").isNull() && !info.find("ugcId").isNull();
    if (!info.find("f_share").isNull() || siteEntry) {
        knBlogPageCopy(options, info, "f_share");
        knBlogPageCopy(options, info, "siteId", "site_id");
        knBlogPageCopy(options, info, "ugcId", "ugc_id");
        knBlogPageCopy(options, info, "source_owner_id");
        options.set("comment_type", base::Value("9"));
        return options;
    }
    knBlogPageCopy(options, info, "ownerId", "user_id");
    const std::string section(info.find("firstSection").asString().value_or(""));
    // For example, firstSection "blog" with ownerId "5" and blogId "77" gives user_id "5", id "77"
    // and comment_type "2". A share takes its id from shareId and gets "3".
    if (section == "blog") {
        knBlogPageCopy(options, info, "blogId", "id");
        options.set("comment_type", base::Value("2"));
    } else if (section == "share" || section == "collection") {
        knBlogPageCopy(options, info, "shareId", "id");
        options.set("comment_type", base::Value("3"));
        // A collection is sent as a share, told apart only by this extra type.
        if (section == "collection") {
            options.set("type", base::Value("1"));
        }
    } else {
        // With any other section the owner's id serves as both user_id and id, and no comment_type
        // is set.
        knBlogPageCopy(options, info, "ownerId", "id");
    }
    return options;
}

// --- The view

void KNBlogViewController::viewDidLoad() {
    // Set before the base class's viewDidLoad, so that the choice is already in force while the
    // base sets the view up.
    setNeedDragRefresh(false);
    KNTesViewController::viewDidLoad();
    if (const auto colour = KCResManager::sharedInstance()->colorForKey(kBlogPageBackgroundKey)) {
        view()->setBackgroundColor(*colour);
    }
    const double width = UIDeviceIdentifierAddition::screenWidth();
    // The page starts at y 44 and gives up 107 points of the screen's height in all: a height of
    // 480 leaves 373.
    webView()->setFrame({0, 44, width, UIDeviceIdentifierAddition::mainScreenHeight() - 20 - 44 - 43});
    // If the plugin is absent or of another class the cast gives null, and the page goes on
    // without a comment bar.
    if (const auto plugin = std::dynamic_pointer_cast<KNTesCallOut>(getPluginInstance("com.tessel.tes"))) {
        plugin->createMiniPublisher(blogCommentOptions());
    }
    const auto skin = KCResManager::sharedInstance();
    // The buttons keep these callbacks, so they hold the screen weakly; a strong pointer would let
    // a button keep its own screen alive.
    const std::weak_ptr<KNBlogViewController> weak = std::static_pointer_cast<KNBlogViewController>(sharedFromThis());
    navBar()->addExtendButtonWithTarget(
        base::bindWeak(weak, [](KNBlogViewController& self, ui::Control&) { self.shareLink(); }),
        skin->imageForKey("navigationbar_btn_share"), skin->imageForKey("navigationbar_btn_share_hl"));
    // The more button is left out for an f_share page. When both are there, share is button 0 and
    // more is button 1, the order changeSkinAction relies on.
    if (blogInfoDic_.find("f_share").isNull()) {
        navBar()->addExtendButtonWithTarget(
            base::bindWeak(weak, [](KNBlogViewController& self, ui::Control&) { self.showMore(); }),
            skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"),
            kMoreButtonTag);
    }
    // Has to follow the adding of the buttons, as it walks those in the bar now.
    // webViewDidFinishLoad enables them again.
    setButtonsEnabled(false);
    loadWithCacheThenServer();
    webScrollView()->setBounces(false);
}

void KNBlogViewController::kelvorViewDidUnload() {
    // viewDidLoad adds the buttons anew each time, so without this a view loaded again would show
    // them twice.
    navBar()->cleanExtendButtons();
    KNTesViewController::kelvorViewDidUnload();
}

void KNBlogViewController::setButtonsEnabled(bool enabled) {
    for (const auto& button : navBar()->extendButtons()) {
        button->setEnabled(enabled);
    }
}

void KNBlogViewController::webViewDidFinishLoad(web::WebView& webView) {
    const auto& plugins = pluginObjects();
    const auto it = plugins.find(KNTesCallOut::kClassName);
    const auto plugin = it == plugins.end() ? nullptr : std::dynamic_pointer_cast<KNTesCallOut>(it->second);
    if (plugin && plugin->miniPublisher()) {
        plugin->miniPublisher()->setMiniEnable(true);
    }
    setButtonsEnabled(true);
    KNTesViewController::webViewDidFinishLoad(webView);
}

void KNBlogViewController::changeSkinAction(KCResManager& manager) {
    KNTesViewController::changeSkinAction(manager);
    if (view()) {
        if (const auto colour = manager.colorForKey(kBlogPageBackgroundKey)) {
            view()->setBackgroundColor(*colour);
        }
    }
    const auto& buttons = navBar()->extendButtons();
    if (buttons.size() > 1) {
        buttons[0]->setImage(manager.imageForKey("navigationbar_btn_share"), ui::ControlStateNormal);
        buttons[0]->setImage(manager.imageForKey("navigationbar_btn_share_hl"), ui::ControlStateHighlighted);
        buttons[1]->setImage(manager.imageForKey("navigationbar_btn_more"), ui::ControlStateNormal);
        buttons[1]->setImage(manager.imageForKey("navigationbar_btn_more_hl"), ui::ControlStateHighlighted);
    }
    navBar()->setNeedsLayout();
}

// --- Bars

void KNBlogViewController::enterFullScreen() {
    if (!pluginObjects().contains(KNTesCallOut::kClassName)) {
        return;
    }
    // The slider hides the bar by moving it up off the screen, so a negative y is the only record
    // of the hidden state.
    if (navBar()->frame().y() < 0) {
        showNavBar();
    } else {
        hideNavBar();
    }
}

void KNBlogViewController::hideNavBar() {
    // The slider takes references, so a missing web view has to be ruled out before the
    // dereference.
    if (webView()) {
        KNBlogBarSlider::hide(*navBar(), *webView());
    }
}

void KNBlogViewController::showNavBar() {
    if (webView()) {
        KNBlogBarSlider::show(*navBar(), *webView());
    }
}

void KNBlogViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // No pull-to-refresh and no quick scroll bar on a blog page.
    TesselBaseViewController::scrollViewDidScroll(scrollView);
}

void KNBlogViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    TesselBaseViewController::scrollViewDidEndDragging(scrollView, decelerate);
    // Only drags of the page's own scroll view that stop without gliding on are judged. A skipped
    // drag leaves lastContentOffset_ alone, so the next one is compared with the last judged
    // resting place: from 100, resting at 250 hides the bar, and then resting at 180 shows it. An
    // equal offset changes nothing.
    if (decelerate || &scrollView != webScrollView().get()) {
        return;
    }
    const double y = scrollView.contentOffset().y;
    if (y > lastContentOffset_.y) {
        hideNavBar();
    } else if (y < lastContentOffset_.y) {
        showNavBar();
    }
    lastContentOffset_ = scrollView.contentOffset();
}

// --- Share and more

base::Dictionary KNBlogViewController::shareInformation() const {
    const base::Dictionary& info = blogInfoDic_;
    base::Dictionary publish;
    if (const base::Value& kind = info.find("f_share"); !kind.isNull()) {
        publish.set("f_share", kind);
        // shareLink reads this number back to choose the publisher's mode; without it kShare is
        // used.
        publish.set("publishertype", base::Value(int64_t{14}));
        knBlogPageCopy(publish, info, "feedType");
        const int64_t share = knBlogPageId(kind);
        // The same two ids travel under different names: site_id and ugc_id for 1, owner and
        // share_id for 2. For any other f_share value neither is sent.
        if (share == 1) {
            knBlogPageCopy(publish, info, "siteId", "site_id");
            knBlogPageCopy(publish, info, "ugcId", "ugc_id");
        } else if (share == 2) {
            knBlogPageCopy(publish, info, "siteId", "owner");
            knBlogPageCopy(publish, info, "ugcId", "share_id");
        }
        return publish;
    }
    // A blogId wins over a shareId when both are known.
    knBlogPageCopy(publish, info, info.find("blogId").isNull() ? "shareId" : "blogId", "id");
    knBlogPageCopy(publish, info, "ownerId", "uid");
    publish.set("source_type", base::Value(int64_t{1}));
    publish.set("type", base::Value(int64_t{0}));
    return publish;
}

void KNBlogViewController::shareLink() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10318");
    base::Dictionary info = shareInformation();
    // Must be read before the next lines move info into the publisher: 14 for an f_share page,
    // kShare otherwise.
    const int64_t type = info.find("publishertype").asInt64().value_or(KNPublisherViewController::kShare);
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    publisher->setPublishType(static_cast<int32_t>(type));
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(publisher, 1);
    }
}

void KNBlogViewController::showMore() {
    const std::weak_ptr<KNBlogViewController> weak = std::static_pointer_cast<KNBlogViewController>(sharedFromThis());
    moreSheet_ = KVActionSheet::sheetWithTitle("更多操作");
    moreSheet_->addButtonWithTitle("收藏日志", base::bindWeak(weak, [](KNBlogViewController& self) {
                                       base::Dictionary info;
                                       const base::Dictionary& blog = self.blogInfoDic_;
                                       // The entry has the shape shareInformation gives an
                                       // ordinary blog, but with type 1 where a share has 0. It is
                                       // built when the row is tapped, not when the sheet opens.
                                       knBlogPageCopy(info, blog, blog.find("blogId").isNull() ? "shareId" : "blogId",
                                                      "id");
                                       knBlogPageCopy(info, blog, "ownerId", "uid");
                                       info.set("source_type", base::Value(int64_t{1}));
                                       info.set("type", base::Value(int64_t{1}));
                                       KNPublisherViewController::publishFavorites(info);
                                   }));
    const auto user = KCMainUser::sharedInstance();
    // Whole 64-bit ids: an owner past 2^31 is still the owner.
    const bool owner = user && user->userId() && *user->userId() == knBlogPageId(blogInfoDic_.find("ownerId"));
    // At most one of these two rows appears. The owner may delete a page with a blogId, another
    // reader of a share may look up its source, and an owner looking at a page with only a shareId
    // gets neither.
    if (owner && !blogInfoDic_.find("blogId").isNull()) {
        moreSheet_->addButtonWithTitle("删除日志",
                                       base::bindWeak(weak, [](KNBlogViewController& self) { self.deleteBlog(); }));
    } else if (!owner && !blogInfoDic_.find("shareId").isNull()) {
        moreSheet_->addButtonWithTitle(
            "查看源作者", base::bindWeak(weak, [](KNBlogViewController& self) { self.showSourceAuthor(); }));
    }
    moreSheet_->setCancelButtonWithTitle("取消", [] {});
    moreSheet_->showInView(view());
}

void KNBlogViewController::deleteBlog() {
    // Kept in a member so that the request outlives this call while the reply is awaited.
    deleteRequest_ = KCGeneralRequestAssistant::requestAssistant();
    const std::weak_ptr<KNBlogViewController> weak = std::static_pointer_cast<KNBlogViewController>(sharedFromThis());
    deleteRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto self = weak.lock();
        const auto navigation = self ? self->navigationController() : nullptr;
        // The screen may be gone or off its navigation stack by the time the reply comes. Only a
        // result of 1 closes the page; a missing result compares unequal to 1 and leaves it open.
        if (navigation && reply["result"].asInt64() == 1) {
            navigation->popViewControllerAnimated(true);
        }
    });
    deleteRequest_->setOnError([](const KCError&) {});
    deleteRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                               {"id", blogInfoDic_.find("blogId")}},
                              "blog/delete");
}

void KNBlogViewController::showSourceAuthor() {
    const int64_t source = knBlogPageId(blogInfoDic_.find("sourceUserId"));
    std::shared_ptr<ui::ViewController> screen;
    // Public pages and ordinary users have different home screens with different initialisers.
    // Both are looked up by name in the factory; if the name isn't registered, screen stays null
    // and nothing is pushed.
    if (KCUser::isPageUser(source)) {
        if (const KNControllerClass* page = KNControllerFactory::classNamed("KNNPublicPageHomeViewController")) {
            screen = KNControllerFactory::invoke(*page, "initWithPageId:", {base::Value(source)});
        }
    } else if (const KNControllerClass* home = KNControllerFactory::classNamed("KNUserHomeViewController")) {
        screen = KNControllerFactory::invoke(
            *home, "initWithUserInfo:", {base::Value(base::Dictionary{{"id", base::Value(source)}})});
    }
    if (screen) {
        pushViewController(std::move(screen), true);
    }
}
