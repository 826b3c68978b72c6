/*
 * Runs the home screen of a public page or of a site; siteFlag_ picks the host, path, request
 * methods, id key and menu entries for the two kinds. The id and the flag must be set through
 * initWithPageId before any address is built. A refresh reloads the web page and asks for the
 * header separately, whose answer fills in the name, the picture and whether the user is an owner.
 * The friend state is not kept here: the loaded page is asked by script at each tap, and a change
 * of it ends in another refresh.
 */
#include "KNClasses/Home/UserHome/KNPublicHomeViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/PhotosShared/KNHeadPhotoViewing.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <charconv>

namespace {

// A member id in a list of owners, numbers or texts alike.
bool listsMember(const base::Value& owners, int64_t member) {
    for (const base::Value& owner : owners.asArray()) {
        // The owner is wrapped in a one-entry dictionary so that longLongForKey can do the
        // conversion, which works on a keyed value and not on a bare one.
        if (NSDictionaryKNAdditions::longLongForKey(base::Value(base::Dictionary{{"id", owner}}), "id", 0) == member) {
            return true;
        }
    }
    return false;
}

std::string withoutTags(std::string_view text) {
    std::string plain;
    // Characters between '<' and the next '>' are dropped: "<b>Tea</b> time" becomes "Tea time". A
    // '>' outside a tag is kept, and a '<' that is never closed drops the rest of the text.
    // Entities are left as they are.
    bool inTag = false;
    for (const char c : text) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>' && inTag) {
            inTag = false;
        } else if (!inTag) {
            plain += c;
        }
    }
    return plain;
}

} // namespace

void KNPublicHomeViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNPublicHomeViewController>(std::string(kClassName)));
    // The second registration lets a URL action open the screen. It gives null for a null action,
    // as initWithURLAction does for an address it cannot use.
    TesselURLAction::registerControllerClass(
        std::string(kClassName),
        [](const std::shared_ptr<TesselURLAction>& action) -> std::shared_ptr<ui::ViewController> {
            return action ? initWithURLAction(*action) : nullptr;
        });
}

std::shared_ptr<KNPublicHomeViewController>
KNPublicHomeViewController::initWithURLAction(const TesselURLAction& action) {
    const auto& path = action.pathParseResult();
    if (!path) {
        return nullptr;
    }
    // A pageId decides for a page even if a siteId is there too; with neither, no screen is made.
    const bool site = !path->contains("pageId");
    if (site && !path->contains("siteId")) {
        return nullptr;
    }
    auto screen = KNBaseViewController::make<KNPublicHomeViewController>();
    screen->initWithPageId(NSDictionaryKNAdditions::longLongForKey(base::Value(*path), site ? "siteId" : "pageId", 0),
                           site);
    return screen;
}

void KNPublicHomeViewController::initWithPageId(int64_t id, bool site) {
    userId_ = id;
    siteFlag_ = site;
    // Ownership is otherwise never taken back, so it has to be cleared when the screen gets an id.
    owners_ = false;
    setNeedDragRefresh(true);
    setTitleFromDOM(false);
    // This comes last because pageURL reads both the id and the flag.
    setURLString(pageURL());
}

std::optional<std::string> KNPublicHomeViewController::pageHost() const {
    const auto& settings = TesselSettings::shareInstance();
    return siteFlag_ ? settings.defaultSiteHost() : settings.defaultHost();
}

std::string KNPublicHomeViewController::pageURL() const {
    return "http://" + pageHost().value_or("") + (siteFlag_ ? "/site/" : "/page/") + pageIdText();
}

std::optional<std::string> KNPublicHomeViewController::firstPageURL() const {
    return pageURL();
}

KNCoverWire KNPublicHomeViewController::coverWire() const {
    // A page keeps the defaults of KNCoverWire; a site replaces just the method and the key.
    KNCoverWire wire;
    if (siteFlag_) {
        wire.coverMethod = "site/getCover";
        wire.coverIdKey = "site_id";
    }
    return wire;
}

void KNPublicHomeViewController::viewDidLoad() {
    KNUserHomeViewController::viewDidLoad();
    close_ = false;
    if (!isFromNotify_) {
        return;
    }
    // From a notice: the menu's last sub-page, when it has a page of its own.
    const auto& items = extendItems();
    // Besides having nothing to open, an empty list would make size() - 1 wrap round to a huge
    // index.
    if (items.empty()) {
        return;
    }
    const auto last = static_cast<uint32_t>(items.size() - 1);
    // Title and current index change only together with the load, so a sub-page without an address
    // leaves the screen as the base class set it up.
    if (const auto url = pageURLForIndex(last)) {
        loadWithCacheThenServerByURLString(*url);
        setTitle(items[last]->title);
        setCurrentExtendItemIndex(last);
    }
}

void KNPublicHomeViewController::buildBarButtons(std::optional<int32_t>) {
    const auto& bar = navBar();
    if (!bar) {
        return;
    }
    auto skin = KCResManager::sharedInstance();
    std::weak_ptr<KNPublicHomeViewController> weak =
        std::dynamic_pointer_cast<KNPublicHomeViewController>(shared_from_this());
    // Clearing first keeps a second call from adding the same buttons again.
    bar->cleanExtendButtons();
    // Only a page has the message button; a site gets the "more" button alone.
    if (!siteFlag_) {
        bar->addExtendButtonWithTarget(
            base::bindWeak(weak, [](KNPublicHomeViewController& page, ui::Control&) { page.gossipbtnClick(); }),
            skin->imageForKey("navigationbar_btn_gossip"), skin->imageForKey("navigationbar_btn_gossip_hl"));
    }
    bar->addExtendButtonWithTarget(
        base::bindWeak(weak, [](KNPublicHomeViewController& page, ui::Control&) { page.morebtnClick(); }),
        skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"), kMoreButtonTag);
    // Nothing to offer until the page has loaded.
    bar->setExtendButtonsEnable(false);
}

void KNPublicHomeViewController::refresh() {
    KNUserHomeViewController::refresh();
    getUserInfo();
    if (coverEditor_) {
        coverEditor_->getCoverURL(userId_, isOwnPage());
    }
}

void KNPublicHomeViewController::stopLoading() {
    KNUserHomeViewController::stopLoading();
    // The header may answer before or after the page has loaded. If ownership is known by now the
    // buttons stay disabled; if it is learned later, applyHeader disables them again. Either order
    // ends the same for an owner.
    if (const auto& bar = navBar(); bar && !owners_) {
        bar->setExtendButtonsEnable(true);
    }
}

// --- Header

void KNPublicHomeViewController::getUserInfo() {
    // A refresh during a pending header request replaces it, so an older answer does not land on
    // top of a newer one.
    if (headerRequest_) {
        headerRequest_->cancelRequest();
    }
    headerRequest_ = KCBaseRequest::create();
    // The error handler below shows nothing and just records whether the page is closed, so the
    // request's own error display is turned off as well.
    headerRequest_->setAutoShowError(false);
    std::weak_ptr<KNPublicHomeViewController> weak =
        std::dynamic_pointer_cast<KNPublicHomeViewController>(shared_from_this());
    headerRequest_->setOnCompletion(base::bindWeak(
        weak, [](KNPublicHomeViewController& page, const base::Value& reply) { page.applyHeader(reply); }));
    headerRequest_->setOnError(base::bindWeak(weak, [](KNPublicHomeViewController& page, const KCError& error) {
        // An error with any other code resets the flag too, so close_ reflects the latest answer.
        page.close_ = error.code() == kClosedPageCode;
    }));
    headerRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                               {siteFlag_ ? "site_id" : "page_id", base::Value(userId_)},
                                               {"head_url_switch", base::Value(int64_t{31})},
                                               {"fields", base::Value("base_info")}},
                              siteFlag_ ? "site/getSite" : "page/getInfo");
}

void KNPublicHomeViewController::applyHeader(const base::Value& reply) {
    close_ = false;
    std::string name;
    std::string head;
    bool resized = false;
    if (siteFlag_) {
        siteLargeUrl_ = std::string(reply.find("lagerHead").asString().value_or(""));
        // Once an owner, always: a later answer does not take it back.
        const int64_t member = KCMainUser::sharedInstance()->userId().value_or(0);
        // Being in either list is enough.
        owners_ =
            owners_ || listsMember(reply.find("owners"), member) || listsMember(reply.find("superOwners"), member);
        if (owners_) {
            if (const auto& bar = navBar()) {
                bar->setExtendButtonsEnable(false);
            }
        }
        name = std::string(reply.find("name").asString().value_or(""));
        head = std::string(reply.find("head").asString().value_or(""));
    } else {
        const base::Value& urls = reply.find("user_urls");
        // A page answer without this dictionary is ignored, and the name and picture on show
        // remain. close_ has been cleared by then all the same.
        if (!urls.isDictionary()) {
            return;
        }
        name = std::string(reply.find("page_name").asString().value_or(""));
        if (const auto main = urls.find("main_url").asString()) {
            head = std::string(*main);
            // Only main_url goes through the 200 by 200 resizing; the fallback head_url is loaded
            // as given.
            resized = true;
        } else {
            head = std::string(reply.find("head_url").asString().value_or(""));
        }
    }
    // An answer without a picture leaves the one already shown.
    if (headView_ && !head.empty()) {
        if (resized) {
            headView_->setImageWithResetURL(head, gfx::Size(200, 200), nullptr);
        } else {
            UIImageViewWebCache::setImageWithURL(headView_, head);
        }
    }
    // The name can carry markup, which would otherwise appear as text; the stripped form is both
    // stored and shown.
    userName_ = withoutTags(name);
    showName(userName_);
}

void KNPublicHomeViewController::largeHeadView() {
    const auto viewing = KNHeadPhotoViewing::get();
    const auto app = KSAppDelegate::sharedInstance();
    if (!viewing || !app) {
        return;
    }
    // The viewer gets the picture now on screen along with its source. For a site that source is
    // the address applyHeader stored, for a page the id alone.
    const gfx::ImagePtr shown = headView_ ? headView_->image() : nullptr;
    app->presentModelViewController(siteFlag_ ? viewing->headViewerForURL(siteLargeUrl_, shown)
                                              : viewing->headViewerForUser(userId_, shown),
                                    KNHeadPhotoViewing::kFadeAnimation);
}

// --- Bar

std::optional<int64_t> KNPublicHomeViewController::isFriendAnswer() {
    const auto& page = webView();
    if (!page) {
        return std::nullopt;
    }
    const std::string answer = base::text::trim(page->stringByEvaluatingJavaScriptFromString(kIsFriendScript));
    // Anything but a number (nothing, undefined, a script error) is no answer.
    int64_t value = 0;
    // The whole answer has to be a number: "1" gives 1, while "12a" stops at the letter, before
    // the end, and counts as no answer. Callers treat that as not knowing and do nothing.
    const auto [end, failed] = std::from_chars(answer.data(), answer.data() + answer.size(), value);
    if (answer.empty() || failed != std::errc() || end != answer.data() + answer.size()) {
        return std::nullopt;
    }
    return value;
}

// Returns true if there was a menu to close. The bar's buttons then treat the tap as used up and
// start nothing else.
bool KNPublicHomeViewController::closeOpenMenu() {
    if (const auto& bar = navBar(); bar && bar->isExpand()) {
        bar->setIsExpand(false);
        return true;
    }
    return false;
}

void KNPublicHomeViewController::morebtnClick() {
    if (closeOpenMenu()) {
        return;
    }
    const auto answer = isFriendAnswer();
    if (!answer) {
        return;
    }
    // Any number but 0 counts as following here, whereas gossipbtnClick asks for exactly 1. An
    // answer of 2 would therefore offer to remove the friend and still refuse a message.
    const bool follows = *answer != 0;
    if (siteFlag_) {
        // The list pairs a title with the method to run and is rebuilt at each tap from the page's
        // current answer, so one entry is offered, the opposite of the present state.
        moreEntries_ = {follows ? Entry{"取消关注", &KNPublicHomeViewController::siteUnFollowClick}
                                : Entry{"关注小站", &KNPublicHomeViewController::siteFollowClick}};
    } else {
        moreEntries_ = {follows ? Entry{"解除好友关系", &KNPublicHomeViewController::delFriendbtnClick}
                                : Entry{"加为好友", &KNPublicHomeViewController::addFriendbtnClick}};
    }
    moreSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    const auto& sheet = moreSheet_;
    std::weak_ptr<KNPublicHomeViewController> weak =
        std::dynamic_pointer_cast<KNPublicHomeViewController>(shared_from_this());
    for (const auto& [title, operation] : moreEntries_) {
        // The entry's operation as the sheet holds it when tapped.
        sheet->addButtonWithTitle(title, base::bindWeak(weak, [title = title](KNPublicHomeViewController& page) {
                                      // The title is looked up at the tap because a follow request
                                      // may finish while the sheet is open and replace the list.
                                      // If the sheet still shows "加为好友" but the list now holds
                                      // "解除好友关系", nothing matches and the tap does nothing.
                                      for (const auto& [known, run] : page.moreEntries_) {
                                          if (known == title) {
                                              (page.*run)();
                                              // Leaving at once matters, since the method just run
                                              // may lead to a new list while this loop still
                                              // refers to the old one.
                                              return;
                                          }
                                      }
                                  }));
    }
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(view());
}

void KNPublicHomeViewController::gossipbtnClick() {
    // The title is sent to the publisher as the friend's name, so nothing opens before there is
    // one.
    if (closeOpenMenu() || title().empty()) {
        return;
    }
    const auto answer = isFriendAnswer();
    if (!answer) {
        return;
    }
    if (*answer != 1) {
        // close_ comes from the last header request. The closed-page text is for pages only;
        // otherwise the user is told to become a friend first.
        showSimpleHUD(close_ && !siteFlag_ ? "该公共主页已关闭" : "加为好友后才能留言哦~");
        return;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(
        base::Value(base::Dictionary{{"userId", base::Value(pageIdText())}, {"friend_name", base::Value(title())}}));
    publisher->setPublishType(KNPublisherViewController::kMessageBoard);
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    }
}

void KNPublicHomeViewController::addFriendbtnClick() {
    // This and the next three methods differ only in the request, the key of the id, the progress
    // text and the direction; changeFollow handles the answers for them all.
    changeFollow("page/becomeFan", "page_id", "正在加为好友", true);
}

void KNPublicHomeViewController::delFriendbtnClick() {
    changeFollow("page/quitFans", "page_id", "正在解除好友关系", false);
}

void KNPublicHomeViewController::siteFollowClick() {
    changeFollow("site/follow", "site_id", "正在关注小站", true);
}

void KNPublicHomeViewController::siteUnFollowClick() {
    changeFollow("site/unfollow", "site_id", "正在取消关注", false);
}

void KNPublicHomeViewController::changeFollow(std::string_view method, std::string_view idKey,
                                              std::string_view progress, bool follow) {
    // One change is pending at a time: a second tap cancels the first request, and only the newer
    // one reports.
    if (followRequest_) {
        followRequest_->cancelRequest();
    }
    followRequest_ = KCBaseRequest::create();
    std::weak_ptr<KNPublicHomeViewController> weak =
        std::dynamic_pointer_cast<KNPublicHomeViewController>(shared_from_this());
    // The direction is captured with the request, so the messages fit what was asked for even if
    // the menu has changed since.
    followRequest_->setOnCompletion(base::bindWeak(weak, [follow](KNPublicHomeViewController& page,
                                                                  const base::Value& reply) {
        // Only a result of 1 is success; a reply without the key reads as 0 and counts as refused.
        const bool done = NSDictionaryKNAdditions::longLongForKey(reply, "result", 0) == 1;
        const bool site = page.siteFlag_;
        if (done) {
            // After a success the list holds the reverse action: following a site leaves "取消关注".
            // The next tap on "more" rebuilds the list anyway, so this matters to a sheet that is
            // already open.
            page.moreEntries_ = {site ? (follow ? Entry{"取消关注", &KNPublicHomeViewController::siteUnFollowClick}
                                                : Entry{"关注小站", &KNPublicHomeViewController::siteFollowClick})
                                      : (follow ? Entry{"解除好友关系", &KNPublicHomeViewController::delFriendbtnClick}
                                                : Entry{"加为好友", &KNPublicHomeViewController::addFriendbtnClick})};
        } else if (site) {
            // A refused site change leaves everything as it was, and says so.
            page.showSimpleHUD(follow ? "关注小站失败" : "取消关注失败");
            return;
        }
        // A refused site change has returned above, so a site arriving here has succeeded. A page
        // arrives in both cases, and done picks its text.
        if (site) {
            page.showSimpleHUD(follow ? "关注小站成功" : "取消关注成功");
        } else if (follow) {
            page.showSimpleHUD(done ? "加为好友成功" : "加为好友失败");
        } else {
            page.showSimpleHUD(done ? "解除好友关系成功" : "解除好友关系失败");
        }
        // The friend state is read from the web page, so it must be reloaded before the menu and
        // the message button see the change. A refused page change refreshes as well.
        page.refresh();
    }));
    // A failed request shows its error text only: the entries stay and nothing is reloaded.
    followRequest_->setOnError(base::bindWeak(weak, [](KNPublicHomeViewController& page, const KCError& error) {
        page.showSimpleHUD(error.titleForError());
    }));
    followRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                               {std::string(idKey), base::Value(userId_)}},
                              std::string(method));
    showSimpleHUD(std::string(progress));
}
