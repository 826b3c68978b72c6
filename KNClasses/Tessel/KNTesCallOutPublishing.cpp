// The product plug-in's publishers: the full-screen publisher, the comment bar with its transparent view and
// the page scrolling around it, and the answers that reach the page's callbacks.

#include "KNClasses/Tessel/KNTesCallOut.h"

#include "KCCommon/KCProfileInfo.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/KNTesPublishing.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Tessel/KNBaseCommentViewController.h"
#include "KNClasses/Tessel/KNBlogViewController.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cstdio>

namespace {

// One keyboard for every page.
double& knTesCallOutKeyboardHeight() {
    // A static shared by all plug-in objects: keyboardHeightAdjust writes through the returned
    // reference, and visibleHeight reads the same value for whichever page asks next.
    static base::NoDestructor<double> height{KNTesCallOut::kDefaultKeyboardHeight};
    // The reset puts back the default height, so a measured keyboard doesn't carry over a reset.
    // The lambda needs no capture because height is a static.
    static const base::ResetRegistry::Registration reset("KNTesCallOut keyboard height",
                                                         [] { *height = KNTesCallOut::kDefaultKeyboardHeight; });
    return *height;
}

// The order matters: knTesCallOutReplyKey returns the first of these that is set. With both re_id
// and reUserId in a query, the answer is re_id.
constexpr std::string_view kTesCallOutReplyKeys[] = {"rid", "re_id", "reUserId"};

// Tells whether a comment's options answer somebody, by the first reply key that holds a value. A
// key that is missing or null doesn't count, so such options are treated as a plain comment on the
// item.
std::optional<std::string> knTesCallOutReplyKey(const base::Dictionary& query) {
    for (const std::string_view key : kTesCallOutReplyKeys) {
        if (!query.find(key).isNull()) {
            return std::string(key);
        }
    }
    return std::nullopt;
}

// Page scripts may send an id or a type as a string or as a number, so 8 and "8" both come out as
// "8". Any other value, null included, gives an empty string, which atoll then reads as 0.
std::string knTesCallOutText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

} // namespace

double KNTesCallOut::keyboardHeight() {
    return knTesCallOutKeyboardHeight();
}

double KNTesCallOut::visibleHeight() {
    // Depends on the keyboard height stored at the moment of the call, so results must not be kept
    // across keyboard changes. A screen 568 high with the default keyboard of 216 gives 568 - 155
    // - 216 + 4 = 201.
    return (UIDeviceIdentifierAddition::mainScreenHeight() - 20 - 44 - 43 - 48) - knTesCallOutKeyboardHeight() + 4;
}

double KNTesCallOut::contentHeight() const {
    const auto page = controller();
    const auto scroll = page ? page->webScrollView() : nullptr;
    return scroll ? scroll->contentSize().height : 0;
}

double KNTesCallOut::bottomLimit() const {
    // With the item's bottom at 900 and 201 visible, the page has to stand at offset 699. Without
    // a transparent view the bottom counts as 0 and the result is negative, so callers create the
    // view and set its edges first.
    return (transparentView_ ? transparentView_->newsFeedBottom() : 0) - visibleHeight();
}

void KNTesCallOut::scrollPageTo(double y, bool animated) {
    const auto page = controller();
    const auto scroll = page ? page->webScrollView() : nullptr;
    if (!scroll) {
        return;
    }
    // The block captures y and scroll by reference, so it relies on being run before this method
    // returns.
    if (animated) {
        ui::View::animate(0.3, [&] { scroll->setContentOffset({0, y}); });
    } else {
        scroll->setContentOffset({0, y});
    }
}

bool KNTesCallOut::isKindOfBottomMiniPublisherController() const {
    const auto page = controller();
    return page && (KNControllerFactory::isKindOfClass(page.get(), "KNBaseCommentViewController") ||
                    KNControllerFactory::isKindOfClass(page.get(), "KNBlogViewController"));
}

bool KNTesCallOut::miniPublisherStatus() const {
    // The flag alone isn't enough: on a page that isn't a KNTesViewController the status reads
    // false, and setMiniPublisherStatus leaves the flag untouched there.
    return std::dynamic_pointer_cast<KNTesViewController>(controller()) && isMiniPublisherEnabled_;
}

void KNTesCallOut::setMiniPublisherStatus(bool status) {
    if (std::dynamic_pointer_cast<KNTesViewController>(controller())) {
        isMiniPublisherEnabled_ = status;
    }
}

// --- The public command

void KNTesCallOut::publicCommand(base::Array& arguments, base::Dictionary& options) {
    // signedIn asks for the sign-in itself. The command is dropped, not queued, so the page has to
    // send it again afterwards.
    if (!signedIn()) {
        return;
    }
    // Options and callback id are stored before the cases split, because later steps read them
    // from arguments_: createBigPublisher takes the options, and publishRequestData finds the
    // callback under kPublicKey. A following public command replaces both.
    arguments_.set(std::string(kPublicOptionsKey), base::Value(options));
    storeId(kPublicKey, arguments);
    const int64_t type = options.find("publishertype").asInt64().value_or(0);
    if (type == 9) {
        // The page is asked whether the member is a friend. No answer, or one that doesn't start
        // with a number, becomes 0 and counts as "not a friend". Only comment type 8 is refused
        // for that; other types go on to the bar.
        const auto page = controller();
        const std::string friendAnswer = page ? writeJavascript("TES.isFriend()").value_or("") : "";
        if (std::atoll(friendAnswer.c_str()) == 0 && knTesCallOutText(options.find("comment_type")) == "8") {
            if (page && page->view()) {
                const auto hud = ui::HUD::showHUDAddedTo(page->view(), true);
                hud->setMode(ui::HUD::Mode::Text);
                hud->setLabelText(std::string(kNotFriendText));
                // The message is taken off the page's view once hidden, so repeated refusals don't
                // pile up views.
                hud->setRemoveFromSuperViewOnHide(true);
                hud->hide(true, 1.3);
            }
            return;
        }
        // Works on a copy, so the stored public options keep the comment type the page sent.
        base::Dictionary commentOptions = options;
        if (const base::Value& kind = options.find("comment_type"); !kind.isNull()) {
            const int64_t commentType = std::atoll(knTesCallOutText(kind).c_str());
            const base::Value* owner = nullptr;
            int64_t newType = 0;
            // Types 4 and 1 have a second number for owners that aren't page users: type 4 with
            // such an owner_id becomes 15, type 1 with such a uid becomes 13. A missing owner, a
            // page user or another type leaves comment_type as it was.
            if (commentType == 4) {
                owner = &options.find("owner_id");
                newType = 15;
            } else if (commentType == 1) {
                owner = &options.find("uid");
                newType = 13;
            }
            if (owner && !owner->isNull() && !KCUser::isPageUser(*owner)) {
                commentOptions.set("comment_type", base::Value(newType));
            }
        }
        createMiniPublisher(commentOptions);
        return;
    }
    KNTesPublishing::countPublisherType(type);
    (void)createBigPublisher();
    // Splash pages also log the publisher's opening under their id plus 5, so splash id 3 is
    // logged as "8".
    if (const auto splash = std::dynamic_pointer_cast<KNTesSplashPage>(controller())) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(std::to_string(splash->splashId() + 5));
    }
}

// Shared by the public command and both answers of the share request. The options come from
// arguments_, so a public command must have stored them before. The result may be null, which
// callers have to check before presetting anything.
std::shared_ptr<KNPublisherViewController> KNTesCallOut::createBigPublisher() {
    if (!controller()) {
        return nullptr;
    }
    const base::Value& options = arguments_.find(kPublicOptionsKey);
    return KNTesPublishing::presentBigPublisher(options, std::static_pointer_cast<KNTesCallOut>(shared_from_this()),
                                                std::string(options["publisherContent"].asString().value_or("")));
}

// --- The comment bar

void KNTesCallOut::initTransparentView() {
    // The view and its two recognizers are made once and kept together; pullDownBegin only takes
    // the view off the page, so the next opening reuses it with new edges.
    if (transparentView_) {
        return;
    }
    auto made = KNTesPublisherTransparentView::createFor(weakSelf().lock());
    transparentView_ = std::move(made.view);
    tapGesture_ = std::move(made.tap);
    panGesture_ = std::move(made.pan);
}

// Opens the bar for one item of the page. The item's edges go into the transparent view before the
// scroll, since setOffSetWithPublisher works out its target from them. Pages with a bottom bar get
// neither the overlay nor the scroll here.
void KNTesCallOut::createMiniPublisher(const base::Dictionary& options) {
    const auto page = controller();
    if (!page || !page->view()) {
        return;
    }
    initTransparentView();
    const bool bottomBar = isKindOfBottomMiniPublisherController();
    if (!bottomBar && !transparentView_->superview()) {
        page->view()->addSubview(transparentView_);
    }
    transparentView_->setNewsFeedTop(options.find("offset_top").asDouble().value_or(0));
    const base::Value& bottom = options.find("offset_bottom");
    // Without offset_bottom the item is taken to reach the end of the content. A given value is
    // raised to at least the visible height, so that bottomLimit doesn't go below 0: a bottom of
    // 150 with 201 visible becomes 201, and the target is 0 rather than -51.
    transparentView_->setNewsFeedBottom(bottom.isNull() ? contentHeight()
                                                        : std::max(bottom.asDouble().value_or(0), visibleHeight()));
    resetMiniPublisher(options);
    if (!bottomBar) {
        setOffSetWithPublisher(true);
    }
}

void KNTesCallOut::resetMiniPublisher(const base::Dictionary& options) {
    const auto page = controller();
    if (!page || !page->view()) {
        return;
    }
    // A bar is built for one comment type. The same type reuses the present bar with a new query;
    // a different one takes the old bar off the page and builds another.
    const int commentType = static_cast<int>(std::atoll(knTesCallOutText(options.find("comment_type")).c_str()));
    if (miniPublisher_ && miniPublisher_->commentType() == commentType) {
        miniPublisher_->resetQuery(options);
        // pullDownFinished fades the bar to alpha 0 and keeps the object, so a reused bar has to
        // be made visible again.
        miniPublisher_->setHidden(false);
        miniPublisher_->setAlpha(1);
    } else {
        if (miniPublisher_) {
            miniPublisher_->removeFromSuperview();
        }
        const double height = UIDeviceIdentifierAddition::mainScreenHeight();
        // The frame reaches below the screen, leaving only the top 68 in sight. On a screen 568
        // high the bar starts at 500 and 239 of its 307 lie out of view.
        miniPublisher_ = KNMiniPublisherView::create(
            gfx::Rect(0, height - kBarVisibleHeight, UIDeviceIdentifierAddition::screenWidth(), kBarHeight),
            commentType, options, false);
        miniPublisher_->setMiniPublisherDelegate(std::static_pointer_cast<KNTesCallOut>(shared_from_this()));
        miniPublisher_->setParentControl(page);
        if (KNControllerFactory::isKindOfClass(page.get(), "KNBlogViewController")) {
            miniPublisher_->setShowCommentCount(true);
        }
        miniPublisher_->resetQuery(options);
    }
    // A reply key decides whether typing starts at once. On pages with a bottom bar a plain
    // comment leaves the bar resting, while a reply brings up the keyboard. On other pages the
    // keyboard comes up in both cases.
    const bool reply = knTesCallOutReplyKey(options).has_value();
    page->view()->addSubview(miniPublisher_);
    if (isKindOfBottomMiniPublisherController() && !reply) {
        miniPublisher_->setMiniEnable(false);
    } else {
        // The bar rises with the keyboard for typing.
        miniPublisher_->growingTextView()->becomeFirstResponder();
    }
}

// Scrolls to the smaller of the content height and bottomLimit. With a content height of 1000 and
// a limit of 699 the page goes to 699. It runs on opening the bar and again when the keyboard
// changes while the bar is up.
void KNTesCallOut::setOffSetWithPublisher(bool animated) {
    if (!controller()) {
        return;
    }
    const double height = contentHeight();
    const double limit = bottomLimit();
    scrollPageTo(height > limit ? limit : height, animated);
}

void KNTesCallOut::showAndPullUpMiniPublisher() {
    const auto page = controller();
    if (!page || !page->view() || !miniPublisher_) {
        return;
    }
    initTransparentView();
    // Here the whole page is the commented item, so the edges are the top and the end of the
    // content.
    transparentView_->setNewsFeedTop(0);
    transparentView_->setNewsFeedBottom(contentHeight());
    if (!transparentView_->superview()) {
        page->view()->addSubview(transparentView_);
    }
    // Added after the transparent view, so that the bar lies in front of it and still gets its own
    // touches.
    page->view()->addSubview(miniPublisher_);
    miniPublisher_->growingTextView()->becomeFirstResponder();
    const auto scroll = page->webScrollView();
    const double target = bottomLimit();
    // Long ways aren't animated. From offset 500 a target of 1200 is 700 away and scrolls
    // smoothly; a target of 2000 is 1500 away, over kBigJump, and is left to pullUpFinished, which
    // jumps there on pages with a bottom bar.
    if (scroll && target - scroll->contentOffset().y <= kBigJump) {
        scrollPageTo(target, true);
    }
}

void KNTesCallOut::onSingleTap() {
    if (miniPublisher_) {
        miniPublisher_->pullViewDown();
    }
}

// The overlay covers the page and takes the drag, so the pan is passed on to the web scroll view
// by hand. The current visible height goes along because it changes with the keyboard.
void KNTesCallOut::onPanGesture(ui::PanGestureRecognizer& pan) {
    const auto page = controller();
    const auto scroll = page ? page->webScrollView() : nullptr;
    if (scroll && transparentView_) {
        transparentView_->scrollWithPan(pan, *scroll, visibleHeight());
    }
}

// Lets the recognizers have touches above the bar only; otherwise a tap on the bar would reach
// onSingleTap and close it.
bool KNTesCallOut::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    const auto page = controller();
    return page && KNTesPublisherTransparentView::touchIsAboveBar(touch, page->view().get(), miniPublisher_.get());
}

// --- Bar events

void KNTesCallOut::pullUpFinished() {
    const auto page = controller();
    const auto scroll = page ? page->webScrollView() : nullptr;
    // Makes up for the scroll that showAndPullUpMiniPublisher skipped because the way was longer
    // than kBigJump, now in one step without animation.
    if (scroll && isKindOfBottomMiniPublisherController() && bottomLimit() - scroll->contentOffset().y > kBigJump) {
        scroll->setContentOffset({0, bottomLimit()});
    }
    // From here on keyboard changes move the page, because keyboardHeightAdjust checks this
    // status. The page's own gesture handling is held off until pullDownBegin undoes both.
    setMiniPublisherStatus(true);
    if (const auto product = std::dynamic_pointer_cast<KNTesViewController>(page)) {
        product->setDonotReceiveGesture(true);
    }
}

// Undoes what opening the bar set up: the status, the gesture block and the overlay. The status
// goes first, so a keyboard notice arriving afterwards no longer scrolls the page.
void KNTesCallOut::pullDownBegin() {
    setMiniPublisherStatus(false);
    const auto page = controller();
    if (const auto product = std::dynamic_pointer_cast<KNTesViewController>(page)) {
        product->setDonotReceiveGesture(false);
    }
    if (transparentView_) {
        transparentView_->removeFromSuperview();
    }
    const auto scroll = page ? page->webScrollView() : nullptr;
    if (!scroll) {
        return;
    }
    // The last offset at which the content still fills the web view: content of 1500 in a view of
    // 460 ends at 1040. A page pushed to 1200 to clear the bar returns to 1040, while a smaller
    // offset stays. Pages with a bottom bar go to the end in either case.
    const double end = contentHeight() - page->webView()->frame().height();
    if (isKindOfBottomMiniPublisherController() || scroll->contentOffset().y > end) {
        scroll->setContentOffset({0, end});
    }
}

void KNTesCallOut::pullDownFinished() {
    pullDownBegin();
    if (isKindOfBottomMiniPublisherController() || !miniPublisher_) {
        return;
    }
    // The end of the fade holds the bar weakly and by its own pointer, so it removes the bar that
    // was faded even if miniPublisher_ has been replaced meanwhile, and does nothing if that bar
    // is gone.
    const std::weak_ptr<KNMiniPublisherView> bar = miniPublisher_;
    ui::View::animate(
        0.3, [&] { miniPublisher_->setAlpha(0); },
        [bar](bool) {
            if (const auto view = bar.lock()) {
                view->removeFromSuperview();
            }
        });
}

void KNTesCallOut::sendDataFinished() {
    if (!isKindOfBottomMiniPublisherController() || !miniPublisher_) {
        return;
    }
    // The bottom bar stays on the page after sending. Its reply key is taken out, or the next
    // comment typed would go out as a reply to the same person. Bars without a reply key keep
    // their query.
    base::Dictionary query = miniPublisher_->query();
    if (const auto key = knTesCallOutReplyKey(query)) {
        query.erase(*key);
        miniPublisher_->resetQuery(query);
    }
}

void KNTesCallOut::keyboardHeightAdjust(const base::Notification& notice, bool willShow) {
    // The height has to be stored before setOffSetWithPublisher, which reads it through
    // visibleHeight. When the keyboard hides, the measured height gives way to the default, and
    // the page moves without animation.
    knTesCallOutKeyboardHeight() =
        ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardFrameEndUserInfoKey).height();
    if (!willShow) {
        knTesCallOutKeyboardHeight() = kDefaultKeyboardHeight;
    }
    if (miniPublisherStatus()) {
        setOffSetWithPublisher(willShow);
    }
}

// --- Answers to the page

void KNTesCallOut::publishRequestData(const base::Dictionary& data) {
    const auto user = KCMainUser::sharedInstance();
    const auto page = controller();
    if (!user || !page || KNControllerFactory::isKindOfClass(page.get(), "KNBlogViewController") ||
        arguments_.empty()) {
        return;
    }
    // Comment pages register their callback through sendCallback, the others through the public
    // command, so the id lies under different keys.
    const base::Value& callbackId = KNControllerFactory::isKindOfClass(page.get(), "KNBaseCommentViewController")
                                        ? arguments_.find(kSendCallbackKey)
                                        : arguments_.find(kPublicKey);
    // The server's reply comes later and carries just the call id; this entry leads it back to the
    // right callback. Null values are left out, so updateComments reads them as missing.
    if (const base::Value& callId = data.find("call_id"); !callId.isNull()) {
        base::Dictionary context;
        for (const auto& [key, value] : {std::pair<std::string_view, const base::Value*>{"callbackId", &callbackId},
                                         {"publisher_type", &data.find("publisher_type")},
                                         {"source_type", &data.find("source_type")},
                                         {"is_comment", &data.find("is_comment")}}) {
            if (!value->isNull()) {
                context.set(std::string(key), *value);
            }
        }
        callIdMaps_.set(knTesCallOutText(callId), base::Value(std::move(context)));
    }
    base::Dictionary answer;
    const int64_t type = std::atoll(knTesCallOutText(data.find("publisher_type")).c_str());
    // Details go out for type 1 with is_comment and for type 0, which a missing publisher_type
    // also becomes. Other types answer with an empty dictionary.
    const bool comment = type == 1 && !data.find("is_comment").isNull();
    if (comment || type == 0) {
        auto put = [&answer](std::string_view key, const base::Value& value) {
            if (!value.isNull()) {
                answer.set(std::string(key), value);
            }
        };
        if (comment) {
            put("is_comment", data.find("is_comment"));
        }
        put("user_id", user->userId() ? base::Value(*user->userId()) : base::Value());
        put("user_name", user->userName() ? base::Value(*user->userName()) : base::Value());
        const auto& profile = user->profileInfo();
        put("tiny_url", profile && profile->tinyURL() ? base::Value(*profile->tinyURL()) : base::Value());
        put("content", data.find("content"));
        put("is_whisper", data.find("is_whisper"));
    }
    TesPluginResult result(TesPluginResult::kOK, base::Value(std::move(answer)));
    // The callback has to survive this first answer, because updateComments uses the same id again
    // for the server's reply.
    result.setKeepCallbackAsBool(true);
    writeJavascript(result.toSuccessCallbackString(callbackId.asString().value_or("")));
}

void KNTesCallOut::updateComments(const base::Notification& notice) {
    const base::Value& info = notice.userInfo();
    const std::string callId = knTesCallOutText(info["call_id"]);
    const base::Value& context = callIdMaps_.find(callId);
    // Notices without a call id, or with one this plug-in didn't note in publishRequestData,
    // belong to other posts and are ignored.
    if (callId.empty() || context.isNull()) {
        return;
    }
    if (std::atoll(knTesCallOutText(context["publisher_type"]).c_str()) == 1) {
        base::Dictionary reply = info["result"].asDictionary();
        if (!info["is_comment"].isNull()) {
            reply.set("is_comment", info["is_comment"]);
        }
        answer(context["callbackId"], base::Value(std::move(reply)));
    }
    // Erased whatever the type, so a second notice for the same call does nothing. It has to come
    // last, since context refers into this entry.
    callIdMaps_.erase(callId);
}

void KNTesCallOut::onClickCommentCountButton() {
    const auto page = std::dynamic_pointer_cast<KNBlogViewController>(controller());
    const auto navigation = page ? page->navigationController() : nullptr;
    if (!navigation) {
        return;
    }
    const base::Dictionary& blog = page->blogInfoDic();
    const TesselSettings& settings = TesselSettings::shareInstance();
    const std::string share = knTesCallOutText(blog.find("f_share"));
    std::string url;
    // A shared blog, or one with both siteId and ugcId, uses the site address: siteId 5 and ugcId
    // 9 give the path /blog/5/9/comments. One id alone isn't enough and falls through to the
    // section.
    if (std::atoll(share.c_str()) != 0 || (!blog.find("siteId").isNull() && !blog.find("ugcId").isNull())) {
        url = "http://" + settings.defaultSiteHost().value_or("") + "/blog/" + knTesCallOutText(blog.find("siteId")) +
              "/" + knTesCallOutText(blog.find("ugcId")) + "/comments?no_feed=1&no_collection=1&f_share=" + share +
              "&source_owner_id=" + knTesCallOutText(blog.find("source_owner_id"));
    } else {
        // The section picks the path and the id: "blog" takes blogId, while "share" and
        // "collection" take shareId. A share with ownerId 7 and shareId 3 gives
        // share/7/3/blog/comments. For another section no screen is opened.
        const std::string section(blog.find("firstSection").asString().value_or(""));
        const std::string owner = "http://" + settings.defaultHost().value_or("") + "/";
        const std::string ownerId = knTesCallOutText(blog.find("ownerId"));
        if (section == "blog") {
            url = owner + "blog/" + ownerId + "/" + knTesCallOutText(blog.find("blogId")) + "/comments?no_feed=1";
        } else if (section == "share" || section == "collection") {
            url = owner + section + "/" + ownerId + "/" + knTesCallOutText(blog.find("shareId")) +
                  "/blog/comments?no_feed=1";
        } else {
            return;
        }
    }
    // Joined with "&" because each address built above already has its "?" part. A value that
    // isn't a number is sent as 0.
    if (const base::Value& whisper = blog.find("no_whisper"); !whisper.isNull()) {
        url += "&no_whisper=" + std::to_string(std::atoll(knTesCallOutText(whisper).c_str()));
    }
    navigation->pushViewController(KNBaseViewController::make<KNPublishCommentViewController>(std::string_view(url)),
                                   true);
}

// --- Photos and shares

void KNTesCallOut::imagePickerDidFinishPickingMedia(const base::Value& mediaInfo) {
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate) {
        return;
    }
    // The picker is dismissed before the photo publisher is presented in its place.
    delegate->dismissModelViewController(0);
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(base::Dictionary{{"KNPublisherViewControllerInfoMediaProperty", mediaInfo}}));
    publisher->setPublishType(KNPublisherViewController::kPhoto);
    // The share chain comes from the "content" of the last public command's options; without it
    // the publisher opens with the media alone.
    if (const auto chain = arguments_.find(kPublicOptionsKey)["content"].asString()) {
        publisher->setShareChain(std::string(*chain));
    }
    delegate->presentModelViewController(publisher, 1);
}

void KNTesCallOut::onGetShareSuccess(const base::Dictionary& reply) {
    if (!controller()) {
        return;
    }
    // The publisher comes first, as the texts are set on it. It is null when, for example, one is
    // already showing, and then the reply is dropped.
    const auto publisher = createBigPublisher();
    if (!publisher) {
        return;
    }
    const std::string name(reply.find("user_name").asString().value_or(""));
    const base::Value& forward = reply.find("forward_comment");
    // The preset text depends on forward_comment. For a user_name "Ann", a missing comment gives
    // "转自Ann", the comment "hi" gives "//Ann:hi", and an empty one gives "//Ann" without the
    // colon.
    if (forward.isNull()) {
        publisher->setPublishDefaultText("转自" + name);
    } else if (const std::string text(forward.asString().value_or("")); !text.empty()) {
        publisher->setPublishDefaultText("//" + name + ":" + text);
    } else {
        publisher->setPublishDefaultText("//" + name);
    }
    publisher->setCheckBoxInfo("评论给" + name);
}

// A failed request still opens the publisher, with the stored options but without the chain text
// and the check box.
void KNTesCallOut::onGetShareFailed() {
    (void)createBigPublisher();
}
