/*
 * Fetches a blog post or shared blog and shows its html in a web view below a native header.
 * viewDidLoad starts the request that fits type_; the reply goes through onBlogReply to
 * computeWebData, where parserDic fills the fields and htmlString_ before the views are built from
 * them. The ids in the reply replace those the reader was opened with, so later actions use the
 * server's. A post refused for want of a password prompts for one and repeats the request. Taps
 * and drags slide the bar, unless the comment bar is open.
 */
#include "KNClasses/Tessel/KNNBlogViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Tessel/KNBlogBarSlider.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCGetShareRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdio>

namespace {

constexpr std::string_view kBlogBackgroundKey = "38aFriendListBackgroundColor";
constexpr int64_t kBlogOverlayNone = 1;
constexpr int64_t kBlogOverlayLoading = 2;
constexpr int64_t kBlogOverlayError = 4;
constexpr int64_t kBlogOverlayForbidden = 5;

// Decides which request fetches the blog. A type that is neither a post nor a share has no request
// and ends in the error overlay.
bool knBlogIsPost(int32_t type) {
    return type == 601 || type == 2012;
}

// Besides choosing the request, this sets isShared_, which the title, comment type, forwarded text
// and more sheet depend on.
bool knBlogIsShare(int32_t type) {
    return type == 102 || type == 2003 || type == 2032;
}

// Accepts a field sent as text or as a number: "42" and 42 both give "42". Null and other kinds
// give an empty string.
std::string knBlogText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

std::string knBlogColourHex(const std::optional<gfx::Color>& colour) {
    const gfx::Color c = colour.value_or(gfx::Color(0, 0, 0, 1));
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", static_cast<int>(c.r() * 255) & 0xff,
                  static_cast<int>(c.g() * 255) & 0xff, static_cast<int>(c.b() * 255) & 0xff);
    return text;
}

} // namespace

// --- The request

KCNewsFeedGetBlogRequest::~KCNewsFeedGetBlogRequest() {
    // Letting go of the last reference cancels the request, so a new blogRequest_ in the reader
    // also ends the one before it.
    cancelRequest();
}

base::Dictionary KCNewsFeedGetBlogRequest::queryForSendBlogID(const std::string& blogID, const std::string& userID,
                                                              const std::optional<std::string>& password) {
    base::Dictionary query{
        {"id", base::Value(blogID)},      {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())},
        {"user_id", base::Value(userID)}, {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
        {"need_html", base::Value("1")},  {"ne_like", base::Value(int64_t{1})}};
    // Left out altogether until the reader has typed one, so the first try always goes without it.
    if (password) {
        query.set("password", base::Value(*password));
    }
    return query;
}

void KCNewsFeedGetBlogRequest::getBlogContentWithBlogID(const std::string& blogID, const std::string& userID,
                                                        const std::optional<std::string>& password) {
    // Checked first because building the query dereferences the main user for the session key.
    if (!KCMainUser::sharedInstance()) {
        return;
    }
    // The reader shows failures itself, through onBlogError's overlay and password prompt.
    setAutoShowError(false);
    sendQuery(queryForSendBlogID(blogID, userID, password), "blog/get");
}

// --- The reader

KNNBlogViewController::KNNBlogViewController() = default;

KNNBlogViewController::KNNBlogViewController(int64_t blogID, int64_t userID, std::optional<std::string> userName,
                                             int32_t type, bool isCollection)
    : blogID_(blogID), userID_(userID), userName_(std::move(userName)), isShared_(knBlogIsShare(type)), type_(type),
      isCollection_(isCollection) {}

// Without an integer blogId the call changes nothing. Otherwise missing fields get fallbacks:
// userId -1, type 0, not a collection; a missing name leaves userName_ as it was.
void KNNBlogViewController::initWithParams(const base::Value& params) {
    const auto blog = params["blogId"].asInt64();
    if (!blog) {
        return;
    }
    blogID_ = *blog;
    userID_ = params["userId"].asInt64().value_or(-1);
    if (const auto name = params["userName"].asString()) {
        userName_ = std::string(*name);
    }
    type_ = static_cast<int32_t>(params["type"].asInt64().value_or(0));
    isCollection_ = params["isCollection"].asBool().value_or(false);
    // Derived from type_, so it must be worked out again whenever type_ is set, and after it.
    isShared_ = knBlogIsShare(type_);
}

void KNNBlogViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNBlogViewController>(std::string(kClassName)));
}

std::weak_ptr<KNNBlogViewController> KNNBlogViewController::weakSelf() {
    return std::static_pointer_cast<KNNBlogViewController>(sharedFromThis());
}

void KNNBlogViewController::setBlogTitle() {
    if (!userName_) {
        return;
    }
    const std::string prefix = *userName_ + "的";
    // Collection is tested before share, so an entry that is both gets the collection title. For a
    // user "A" the three titles are "A的收藏", "A的分享" and "A的日志".
    setTitle(prefix + (isCollection_ ? "收藏" : isShared_ ? "分享" : "日志"));
}

void KNNBlogViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    setBlogTitle();
    if (const auto colour = KCResManager::sharedInstance()->colorForKey(kBlogBackgroundKey)) {
        view()->setBackgroundColor(*colour);
    }
    // Comes before the request, because getBlogDataByHttpMethod sets the error overlay at once for
    // a type it can't fetch, and a later loading status would cover that.
    setOverlayStatus(kBlogOverlayLoading);
    getBlogDataByHttpMethod();
}

void KNNBlogViewController::kelvorViewDidUnload() {
    webView_.reset();
    headerView_.reset();
    htmlString_.clear();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Picks the request by type_ and can be run again: the password prompt calls it once password_ is
// set. The handlers hold the reader weakly, so a reply that comes after the reader is gone is
// dropped.
void KNNBlogViewController::getBlogDataByHttpMethod() {
    const auto weak = weakSelf();
    if (knBlogIsPost(type_)) {
        blogRequest_ = std::make_shared<KCNewsFeedGetBlogRequest>();
        blogRequest_->setOnCompletion([weak](const base::Value& reply) {
            if (const auto self = weak.lock()) {
                self->onBlogReply(reply);
            }
        });
        blogRequest_->setOnError([weak](const KCError& error) {
            if (const auto self = weak.lock()) {
                // Only this request sends password_, so only its errors may lead to the prompt;
                // the share request below passes false.
                self->onBlogError(error, true);
            }
        });
        blogRequest_->getBlogContentWithBlogID(std::to_string(blogID_), std::to_string(userID_), password_);
        return;
    }
    if (knBlogIsShare(type_)) {
        auto request = std::make_shared<KCGetShareRequest>();
        request->setOnCompletion([weak](const base::Value& reply) {
            if (const auto self = weak.lock(); self && !reply.isNull()) {
                self->onBlogReply(reply);
            }
        });
        request->setOnError([weak](const KCError& error) {
            if (const auto self = weak.lock()) {
                self->onBlogError(error, false);
            }
        });
        // The share's id travels as share_id, taken from blogID_. Type 2003 is asked for with
        // source_type 20, while 102 and 2032 use 1.
        base::Dictionary item{{"source_type", base::Value(int64_t{type_ == 2003 ? 20 : 1})},
                              {"owner_id", base::Value(userID_)},
                              {"share_id", base::Value(blogID_)}};
        if (isCollection_) {
            item.set("type", base::Value(int64_t{1}));
        }
        request->sendGetShareResuest(base::Value(std::move(item)));
        shareRequest_ = std::move(request);
        return;
    }
    // Reached when type_ is neither a post nor a share; no request is made.
    setOverlayStatus(kBlogOverlayError);
}

void KNNBlogViewController::onBlogReply(const base::Value& reply) {
    setOverlayStatus(kBlogOverlayNone);
    if (reply.isNull()) {
        return;
    }
    // Stored first because computeWebData takes everything from blogData_, and kept afterwards so
    // that a skin change can rebuild the page without a new request.
    blogData_ = reply;
    computeWebData();
    // A reply without the post's html has nothing to read: say so rather than show an empty page.
    if (!reply["content"].isString() && !reply["blog_info"]["content"].isString()) {
        setOverlayStatus(kBlogOverlayError);
    }
}

void KNNBlogViewController::onBlogError(const KCError& error, bool mayAskPassword) {
    const int64_t code = error.code();
    // For a post, these two codes mean the prompt is shown over the forbidden overlay; a retry
    // that fails with one of them asks again. The same code from a share request falls through to
    // the plain forbidden text below.
    if (mayAskPassword && (code == 20701 || code == 20003)) {
        if (overlayView()) {
            overlayView()->setForbitText(error.titleForError());
        }
        setOverlayStatus(kBlogOverlayForbidden);
        showAlertForPWD("请输入密码");
        return;
    }
    // Codes below 1 get the general error overlay, while higher ones show the error's own title.
    if (code < 1) {
        setOverlayStatus(kBlogOverlayError);
        return;
    }
    // The text is set before the status, so the overlay already carries it when it changes over.
    if (overlayView()) {
        overlayView()->setForbitText(error.titleForError());
    }
    setOverlayStatus(kBlogOverlayForbidden);
}

void KNNBlogViewController::showAlertForPWD(const std::optional<std::string>& message) {
    const auto weak = weakSelf();
    auto prompt = KVPromptView::passwordWithTitle(
        std::nullopt, message,
        [weak, message](KVPromptView&, const std::string& text) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // An empty answer is never sent: a fresh prompt opens with the same message, which is
            // why the closure keeps a copy of it.
            if (text.empty()) {
                self->showAlertForPWD(message);
                return;
            }
            // Stays set for the reader's life. Besides the request it goes into the comment
            // parameters, and it makes addBarButtons leave the buttons out.
            self->password_ = text;
            self->getBlogDataByHttpMethod();
        },
        [weak] {
            // Cancelling the prompt leaves the reader altogether, as there is no post to show
            // behind it.
            const auto self = weak.lock();
            if (const auto navigation = self ? self->navigationController() : nullptr) {
                navigation->popViewControllerAnimated(true);
            }
        });
    prompt->setMaxLength(16);
    passwordPrompt_ = prompt;
    prompt->show();
}

// --- The page

void KNNBlogViewController::parserDic() {
    // Runs both after a reply and on a skin change, so it must give the same fields when repeated
    // on the same blogData_. A reply that isn't a dictionary leaves them all as they were.
    if (!blogData_.isDictionary()) {
        return;
    }
    const base::Value& data = blogData_;
    std::optional<std::string> content;
    // The entry's own text comes first. When it is missing or empty, the text inside blog_info is
    // used, and only then is sourceOwnerID_ read from there. An empty own text without blog_info
    // still makes an empty page, whereas no text at all leaves htmlString_ untouched.
    if (const auto text = data["content"].asString(); text && !text->empty()) {
        content = std::string(*text);
    } else if (data["blog_info"].isDictionary()) {
        content = std::string(data["blog_info"]["content"].asString().value_or(""));
        if (const auto owner = data["blog_info"]["user_id"].asInt64()) {
            sourceOwnerID_ = *owner;
        }
    } else if (text) {
        content = std::string();
    }
    if (content) {
        setHtmlStringWithContent(*content);
    }
    if (isShared_) {
        // Builds the quoted tail for sharing a share again: user "A" with the comment "hi" gives
        // "//A: hi".
        forwardComment_ = "//" + knBlogText(data["user_name"]) + ": " + knBlogText(data["forward_comment"]);
    }
    blogName_ = knBlogText(data["title"]);
    headUrl_ = knBlogText(data["head_url"]);
    const int64_t millis = data["time"].asInt64().value_or(0);
    // The reply's time is in milliseconds and the formatter takes seconds: 1500000 becomes 1500.
    // Missing counts below are shown as 0.
    const std::string time =
        NSDateExt::stringForTimeRelativeForFeed(static_cast<base::Date>(millis / 1000)).value_or("");
    blogDesc_ = time + " " + std::to_string(data["share_count"].asInt64().value_or(0)) + "次分享 " +
                std::to_string(data["view_count"].asInt64().value_or(0)) + "次浏览";
    // The server's ids take over here, before the header, comment parameters and later actions
    // read them. A reply without them keeps the ids the reader was opened with.
    if (const auto id = data["id"].asInt64()) {
        blogID_ = *id;
    }
    if (const auto owner = data["user_id"].asInt64()) {
        userID_ = *owner;
    }
}

void KNNBlogViewController::setHtmlStringWithContent(const std::string& content) {
    // The colour is written into the html itself, so a new skin shows only after the html is built
    // and loaded again, as changeSkinAction does.
    const std::string colour =
        knBlogColourHex(KCResManager::sharedInstance()->colorForKey("_newsFeedShareTargetBlogTitle"));
    // The format-detection tag keeps numbers in the text from being turned into phone links, and
    // the viewport scales, all 1.0, fix the page at its natural size.
    std::string html = "<!DOCTYPE html><html><head><meta http-equiv='Content-Type' content='text/html; "
                       "charset=utf-8' /><meta content='telephone=no' name='format-detection' /><meta "
                       "name='viewport' content='width=device-width, initial-scale=1.0, minimum-scale=1.0, "
                       "maximum-scale=1.0' />";
    // On screens up to 320 points wide, images are held to the text's width so that they don't
    // push the page wider than the screen.
    if (UIDeviceIdentifierAddition::screenWidth() <= 320) {
        html += "<style type='text/css'>img{max-width: 100%;}</style>";
    }
    html += "</head><body><div style='padding:0 9px;margin-top:0px;font-size:15;color:#" + colour +
            ";-webkit-box-sizing: border-box; word-wrap: break-word; word-break: break-all; display:block;'><p>" +
            content + "</p></div></body></html>";
    htmlString_ = std::move(html);
}

void KNNBlogViewController::computeWebData() {
    // Must come first: the header below is built from the name, line of details, picture address
    // and user id it sets.
    parserDic();
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    // The height of 40 is only a start; the header fits its own to its content.
    headerView_ = KNNBlogHeaderView::create({0, 0, width, 40}, headUrl_, blogDesc_, blogName_, userID_);
    const auto font = KCResManager::sharedInstance()->fontForKey("14WhiteTextView");
    const double lineHeight = font ? font->lineHeight() : 17;
    // A later reply makes a new web view, and the old one has to leave the screen or both would
    // lie on top of each other.
    if (webView_) {
        webView_->removeFromSuperview();
    }
    // The height depends on the skin font's line height. With the fallback of 17 and a 480-point
    // screen it is 480 - 20 - 44 - 46 + 4 = 374.
    webView_ = ComposeWebView::create({0, 44, width, height - 20 - 44 - (lineHeight + 24 + 5) + 4});
    webView_->setBackgroundColor(gfx::Color::clearColor());
    // Not opaque and with a clear background, so that the skin's colour on the reader's own view
    // shows through behind the text.
    webView_->setOpaque(false);
    webView_->setHeaderView(headerView_);
    webView_->scrollView()->setBounces(false);
    // Brings drag ends to scrollViewDidEndDragging; the delegate on the next line brings link
    // checks and the end of loading.
    webView_->scrollView()->setDelegate(std::static_pointer_cast<KNNBlogViewController>(sharedFromThis()));
    webView_->setDelegate(std::static_pointer_cast<KNNBlogViewController>(sharedFromThis()));
    if (!htmlString_.empty()) {
        webView_->loadHTMLString(htmlString_, "");
    }
    view()->addSubview(webView_);
    addBarButtons();
    navBar()->setExpandEnable(false);
    // The web view was just added on top, so the bar has to be raised above it again.
    view()->bringSubviewToFront(navBar());
    // The plugin is made once and reused by later replies, while its comment bar is set up again
    // each time with the new parameters.
    if (!plugin_) {
        const base::Value& settings = TesselSettings::shareInstance().pluginSettings()[KNNativeBlogPlugIn::kClassName];
        plugin_ =
            std::make_shared<KNNativeBlogPlugIn>(std::static_pointer_cast<KNNBlogViewController>(sharedFromThis()),
                                                 settings.isNull() ? std::nullopt : std::optional(settings));
    }
    base::Dictionary comment = fetchAddCommentParams();
    // Kept for onClickMiniPublisherSendButton, which reports it when a comment is sent. extra3 is
    // the comment type as text: "3" for a shared blog, "2" for a post.
    statisticalParams_ =
        base::Dictionary{{"identifier", base::Value("reply")},
                         {"extra1", base::Value("0")},
                         {"expand", base::Value(std::to_string(userID_))},
                         {"extra3", base::Value(std::to_string(comment.find("comment_type").asInt64().value_or(0)))}};
    // Added to this copy only, so the parameters fetchAddCommentParams returns elsewhere don't
    // carry it.
    if (!blogData_["like"].isNull()) {
        comment.set("like", blogData_["like"]);
    }
    plugin_->createMiniPublisher(comment);
    const auto weak = weakSelf();
    // A small object between the reader and what it owns: it holds the reader weakly, so the
    // plugin and the recognizer can call back without owning the reader.
    listener_ = std::make_shared<KNNBlogReaderListener>(weak);
    plugin_->setOtherDelegate(listener_);
    tapGesture_ = ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto self = weak.lock()) {
            self->toggleBars();
        }
    });
    // Sends each touch through shouldReceiveTouch first, so taps on links and on the head picture
    // don't move the bars.
    tapGesture_->setDelegate(listener_);
    webView_->addGestureRecognizer(tapGesture_);
}

void KNNBlogViewController::addBarButtons() {
    // Runs for every reply, so the earlier buttons are cleared first or they would pile up.
    navBar()->cleanExtendButtons();
    // A post opened with a password offers neither sharing nor the more sheet.
    if (password_) {
        return;
    }
    const auto skin = KCResManager::sharedInstance();
    const auto weak = weakSelf();
    navBar()->addExtendButtonWithTarget(
        [weak](ui::Control&) {
            if (const auto self = weak.lock()) {
                self->shareBtnClick();
            }
        },
        skin->imageForKey("navigationbar_btn_share"), skin->imageForKey("navigationbar_btn_share_hl"));
    navBar()->addExtendButtonWithTarget(
        [weak](ui::Control&) {
            if (const auto self = weak.lock()) {
                self->moreBtnClick();
            }
        },
        skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"), kMoreButtonTag);
}

base::Dictionary KNNBlogViewController::fetchAddCommentParams() const {
    base::Dictionary params{{"comment_type", base::Value(int64_t{isShared_ ? 3 : 2})},
                            {"id", base::Value(blogID_)},
                            {"user_id", base::Value(userID_)}};
    // Every type but 601 gets the flag, so a post of type 2012 has it too.
    if (type_ != 601) {
        params.set("no_whisper", base::Value(int64_t{1}));
    }
    if (password_) {
        params.set("password", base::Value(*password_));
    }
    return params;
}

bool KNNBlogViewController::shouldStartLoadWithRequest(web::WebView&, const net::UrlRequest& request,
                                                       web::NavigationType) {
    const size_t scheme = request.url.find("://");
    const std::string_view rest =
        scheme == std::string::npos ? std::string_view() : std::string_view(request.url).substr(scheme + 3);
    const size_t slash = rest.find('/');
    if (request.url.empty() || request.url == "about:blank" || slash == std::string_view::npos ||
        rest.substr(slash).size() <= 1) {
        return true;
    }
    const KNControllerClass* browser = KNControllerFactory::classNamed("KNTesWebViewController");
    const auto root = KNNavigation::appRootNavController();
    if (browser && root) {
        if (auto screen = KNControllerFactory::invoke(*browser, "initWithURLString:", {base::Value(request.url)})) {
            // The old modal screen has to be gone before the next is presented; it goes without
            // animation so that only the new one is seen moving.
            if (root->modalViewController()) {
                root->dismissModalViewControllerAnimated(false);
            }
            root->presentModalViewController(KNNavigationController::createWithCustomRoot(std::move(screen)), true);
        }
    }
    // Also returned when no browser screen could be made, so such a link does nothing rather than
    // replace the text.
    return false;
}

void KNNBlogViewController::webViewDidFinishLoad(web::WebView&) {
    if (plugin_ && plugin_->miniPublisher()) {
        plugin_->miniPublisher()->setMiniEnable(true);
    }
}

void KNNBlogViewController::onClickMiniPublisherSendButton(const base::Dictionary&, const base::Dictionary&) {
    const base::Value& identifier = statisticalParams_.find("identifier");
    // statisticalParams_ is empty until computeWebData has run, and nothing is reported before
    // then.
    if (identifier.isNull()) {
        return;
    }
    base::Array extras;
    // The record takes its extras by position, so gaps are filled with "0": a shared blog gives
    // "0", "0", "3", "0", "0".
    for (const std::string_view key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
        const base::Value& value = statisticalParams_.find(key);
        extras.push_back(value.isNull() ? base::Value("0") : value);
    }
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(identifier.asString().value_or(""), extras,
                                                                 statisticalParams_.find("expand").asString(), false);
}

// --- Bars

bool KNNBlogViewController::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    // Only the bar-toggling tap is filtered; any other recognizer gets its touch.
    if (&recognizer != tapGesture_.get() || !webView_) {
        return true;
    }
    if (headerView_) {
        const gfx::Point at = touch.locationInView(headerView_.get());
        const int width = static_cast<int>(UIDeviceIdentifierAddition::screenWidth());
        const int height = static_cast<int>(UIDeviceIdentifierAddition::mainScreenHeight()) - 20;
        // The remainder is taken in whole points. The test for a positive size avoids dividing by
        // zero.
        const double x = width > 0 ? static_cast<int>(at.x) % width : at.x;
        const double y = height > 0 ? static_cast<int>(at.y) % height : at.y;
        const gfx::Rect head = headerView_->headImageView()->frame();
        // A touch on the head picture is left to the header's own recognizer, which opens the
        // author's home; otherwise the bars would move as well.
        if (x >= head.x() && x <= head.x() + head.width() && y >= head.y() && y <= head.y() + head.height()) {
            return false;
        }
    }
    // The page is laid out whole in the scroll view: its own points are the page's coordinates.
    const gfx::Point at = touch.locationInView(webView_->pageView().get());
    char script[96];
    std::snprintf(script, sizeof script, "document.elementFromPoint(%f, %f).tagName", at.x, at.y);
    // Asks the page which element lies under the finger. An html page reports tag names in
    // capitals, so a link answers "A" and the tap is left to it.
    return webView_->stringByEvaluatingJavaScriptFromString(script) != "A";
}

void KNNBlogViewController::toggleBars() {
    // As the slider moves the bar off the top, a negative y means hidden; there is no separate
    // flag to keep in step.
    if (navBar()->frame().y() < 0) {
        showNavBar();
    } else {
        hideNavBar();
    }
}

void KNNBlogViewController::hideNavBar() {
    // An open comment bar keeps the reader as it is.
    if (webView_ && !(plugin_ && plugin_->miniPublisher() && plugin_->miniPublisher()->isMiniPublishShow())) {
        KNBlogBarSlider::hide(*navBar(), *webView_);
    }
}

void KNNBlogViewController::showNavBar() {
    // The same test as in hideNavBar: while the comment bar is open, neither taps nor drags move
    // the bars in either direction.
    if (webView_ && !(plugin_ && plugin_->miniPublisher() && plugin_->miniPublisher()->isMiniPublishShow())) {
        KNBlogBarSlider::show(*navBar(), *webView_);
    }
}

void KNNBlogViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationViewController::scrollViewDidEndDragging(scrollView, decelerate);
    // A drag that glides on, or one from another scroll view, is passed over and doesn't update
    // lastContentOffset_.
    if (!webView_ || &scrollView != webView_->scrollView().get() || decelerate) {
        return;
    }
    // Down the text the bar goes; back towards the top it returns.
    const double y = scrollView.contentOffset().y;
    // From a last rest at 100, stopping at 250 hides the bar, and stopping next at 180 brings it
    // back. Ending at the same offset leaves it alone.
    if (y > lastContentOffset_.y) {
        hideNavBar();
    } else if (y < lastContentOffset_.y) {
        showNavBar();
    }
    lastContentOffset_ = scrollView.contentOffset();
}

// --- Actions

void KNNBlogViewController::shareBtnClick() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10318");
    base::Dictionary info{{"id", base::Value(blogID_)},
                          {"uid", base::Value(userID_)},
                          {"source_type", base::Value(int64_t{1})},
                          {"type", base::Value(int64_t{0})},
                          {"identifier", base::Value("share")},
                          {"extra1", base::Value("0")},
                          {"extra3", base::Value("0")},
                          {"expand", base::Value("0")}};
    // Carries the sharer's words along when a share is shared again. parserDic builds this text
    // only for shared blogs.
    if (isShared_ && !forwardComment_.empty()) {
        info.set("forward_comment", base::Value(forwardComment_));
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    // The publisher gets its contents first and its mode second, and is presented only after both.
    publisher->setPublishType(KNPublisherViewController::kShare);
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(publisher, 1);
    }
}

void KNNBlogViewController::moreBtnClick() {
    const auto weak = weakSelf();
    moreSheet_ = KVActionSheet::sheetWithTitle("更多操作");
    // The sheet is held by the reader and keeps these closures, so they take the reader weakly.
    moreSheet_->addButtonWithTitle("收藏日志", [weak] {
        if (const auto self = weak.lock()) {
            self->collectBlog();
        }
    });
    const auto user = KCMainUser::sharedInstance();
    // Ids are compared whole: owners past 2^31 are owners too.
    if (user && user->userId() && *user->userId() == userID_ && !isShared_) {
        // Offered only to a signed-in user on their own post; a shared blog is excluded even when
        // the share is theirs.
        moreSheet_->addButtonWithTitle("删除日志", [weak] {
            if (const auto self = weak.lock()) {
                self->deleteBlog();
            }
        });
    }
    // Depends on the share alone, so those who shared the blog can look up its source author too.
    if (isShared_) {
        moreSheet_->addButtonWithTitle("查看源作者", [weak] {
            if (const auto self = weak.lock()) {
                self->showSourceAuthor();
            }
        });
    }
    moreSheet_->setCancelButtonWithTitle("取消", [] {});
    moreSheet_->showInView(view());
}

void KNNBlogViewController::collectBlog() {
    // Recorded when the row is tapped, whatever then becomes of the favourite.
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "store", base::Array{base::Value("0"), base::Value("0"), base::Value("0"), base::Value("0")}, "0", false);
    // Names the blog as shareBtnClick does, but with type 1 in place of 0.
    KNPublisherViewController::publishFavorites(base::Dictionary{{"id", base::Value(blogID_)},
                                                                 {"uid", base::Value(userID_)},
                                                                 {"source_type", base::Value(int64_t{1})},
                                                                 {"type", base::Value(int64_t{1})}});
}

void KNNBlogViewController::deleteBlog() {
    // Held in a member so that the request lives on after this call returns.
    deleteRequest_ = KCGeneralRequestAssistant::requestAssistant();
    const auto weak = weakSelf();
    deleteRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto self = weak.lock();
        // The deletion counts, and is recorded, only when the server answers 1. With any other
        // answer, or none in the reply, the reader stays open.
        if (!self || reply["result"].asInt64() != 1) {
            return;
        }
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            "delete", base::Array{base::Value("0"), base::Value("0"), base::Value("0"), base::Value("0")}, "0", false);
        if (const auto navigation = self->navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
    });
    deleteRequest_->setOnError([](const KCError&) {});
    deleteRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                               {"id", base::Value(blogID_)}},
                              "blog/delete");
}

void KNNBlogViewController::showSourceAuthor() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    std::shared_ptr<ui::ViewController> screen;
    // Uses the id parserDic took from blog_info, not userID_, which belongs to the entry itself.
    // Page accounts and users have separate home screens, and an unregistered class name leaves
    // screen null, so nothing is pushed.
    if (KCUser::isPageUser(sourceOwnerID_)) {
        if (const KNControllerClass* page = KNControllerFactory::classNamed("KNNPublicPageHomeViewController")) {
            screen = KNControllerFactory::invoke(*page, "initWithPageId:", {base::Value(sourceOwnerID_)});
        }
    } else if (const KNControllerClass* home = KNControllerFactory::classNamed("KNNUserHomeViewController")) {
        screen = KNControllerFactory::invoke(
            *home, "initWithUserInfo:", {base::Value(base::Dictionary{{"id", base::Value(sourceOwnerID_)}})});
    }
    if (screen) {
        navigation->pushViewController(std::move(screen), true);
    }
}

void KNNBlogViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    if (view()) {
        if (const auto colour = manager.colorForKey(kBlogBackgroundKey)) {
            view()->setBackgroundColor(*colour);
        }
    }
    // The text colour is part of the html, so the page is rebuilt from the stored reply and loaded
    // again. Before the first reply there is nothing to rebuild.
    if (webView_ && blogData_.isDictionary()) {
        parserDic();
        webView_->loadHTMLString(htmlString_, "");
    }
    const auto& buttons = navBar()->extendButtons();
    // addBarButtons puts share at 0 and more at 1, or adds none for a post opened with a password,
    // so the size is checked before indexing.
    if (buttons.size() >= 2) {
        buttons[0]->setImage(manager.imageForKey("navigationbar_btn_share"), ui::ControlStateNormal);
        buttons[0]->setImage(manager.imageForKey("navigationbar_btn_share_hl"), ui::ControlStateHighlighted);
        buttons[1]->setImage(manager.imageForKey("navigationbar_btn_more"), ui::ControlStateNormal);
        buttons[1]->setImage(manager.imageForKey("navigationbar_btn_more_hl"), ui::ControlStateHighlighted);
    }
}

// --- The listener

void KNNBlogReaderListener::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                           const base::Dictionary& userInfo) {
    // The lock keeps the reader alive during the call; once it is gone the event is dropped.
    if (const auto reader = reader_.lock()) {
        reader->onClickMiniPublisherSendButton(info, userInfo);
    }
}

bool KNNBlogReaderListener::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    const auto reader = reader_.lock();
    // Without a reader the touch is let through, which does no more than run a tap handler that
    // finds the reader gone and returns.
    return !reader || reader->shouldReceiveTouch(recognizer, touch);
}
