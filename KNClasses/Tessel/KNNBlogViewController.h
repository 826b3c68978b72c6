#pragma once
// The native reader of one blog post or one shared blog ("blogPage"): it fetches the post ("blog/get", or
// "share/get" for a shared item), asks for the password of a protected post, shows the post's html under a
// native header, slides the bar away while the reader scrolls down and back when a tap or an upward scroll
// asks, and offers share, collect, delete (own posts) and the source author (shared blogs).
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Tessel/ComposeWebView.h"
#include "KNClasses/Tessel/KNNBlogHeaderView.h"
#include "KNClasses/Tessel/KNNativeBlogPlugIn.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/web/WebViewDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// "blog/get" for the reader; it cancels its call when it goes.
class KCNewsFeedGetBlogRequest : public KCBaseRequest {
public:
    ~KCNewsFeedGetBlogRequest() override;
    void getBlogContentWithBlogID(const std::string& blogID, const std::string& userID,
                                  const std::optional<std::string>& password = std::nullopt);
    static base::Dictionary queryForSendBlogID(const std::string& blogID, const std::string& userID,
                                               const std::optional<std::string>& password);
};

class KNNBlogViewController;

// The reader's comment bar sends and the page's tap: handed to the reader while it lives.
class KNNBlogReaderListener final : public KNMiniPublisherDelegate, public ui::GestureRecognizerDelegate {
public:
    explicit KNNBlogReaderListener(std::weak_ptr<KNNBlogViewController> reader) : reader_(std::move(reader)) {}
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

private:
    std::weak_ptr<KNNBlogViewController> reader_;
};

class KNNBlogViewController : public KNNavigationViewController,
                              public KNNavigationViewControllerDelegate,
                              public web::WebViewDelegate,
                              public KNNativeBlogPlugInHost {
public:
    static constexpr std::string_view kClassName = "KNNBlogViewController";
    static constexpr std::string_view kScreenName = TesselRoutes::kBlog.name;
    static constexpr int32_t kMoreButtonTag = 1001;
    static constexpr double kBarSlide = 0.5;

    KNNBlogViewController();
    // initWithBlogID:withUserID:withUserName:withType:isCollection:
    KNNBlogViewController(int64_t blogID, int64_t userID, std::optional<std::string> userName, int32_t type,
                          bool isCollection);
    static void registerClass();

    // The router's entry: screens that cannot link to the reader name the post with "blogId", "userId",
    // "userName", "type" and "isCollection"; without a post the reader shows the error state.
    void initWithParams(const base::Value& params) override;

    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    // --- Fetching and building
    void getBlogDataByHttpMethod();
    void onBlogReply(const base::Value& reply);
    void onBlogError(const KCError& error, bool mayAskPassword);
    void showAlertForPWD(const std::optional<std::string>& message);
    void computeWebData();
    void parserDic();
    void setHtmlStringWithContent(const std::string& content);
    base::Dictionary fetchAddCommentParams() const;

    // --- Actions
    void shareBtnClick();
    void moreBtnClick();
    void collectBlog();
    void deleteBlog();
    void showSourceAuthor();
    void toggleBars();
    // The page's tap toggles the bars, except on a link or on the author's picture, which act themselves.
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch);
    void hideNavBar();
    void showNavBar();

    // --- The page
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    // A comment went out: one "reply" statistics record.
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo);
    // The reader's comment bar, made with the page.
    const std::shared_ptr<KNNativeBlogPlugIn>& plugin() const { return plugin_; }
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    const std::shared_ptr<ComposeWebView>& webView() const { return webView_; }
    const std::shared_ptr<KNNBlogHeaderView>& headerView() const { return headerView_; }
    const std::string& htmlString() const { return htmlString_; }
    const base::Value& blogData() const override { return blogData_; }
    const std::optional<std::string>& password() const override { return password_; }
    std::shared_ptr<ui::ViewController> hostScreen() override { return sharedFromThis(); }
    std::shared_ptr<ui::ScrollView> hostScrollView() const override {
        return webView_ ? webView_->scrollViewios4() : nullptr;
    }
    const std::string& forwardComment() const { return forwardComment_; }
    const std::string& blogDesc() const { return blogDesc_; }
    int64_t blogID() const { return blogID_; }
    int64_t userID() const { return userID_; }
    int64_t sourceOwnerID() const { return sourceOwnerID_; }
    int32_t type() const override { return type_; }
    bool isShared() const { return isShared_; }
    const std::shared_ptr<class KVActionSheet>& moreSheet() const { return moreSheet_; }
    // The password prompt on screen, if any.
    std::shared_ptr<class KVPromptView> passwordPrompt() const { return passwordPrompt_.lock(); }

private:
    void setBlogTitle();
    void addBarButtons();
    std::weak_ptr<KNNBlogViewController> weakSelf();

    std::shared_ptr<ComposeWebView> webView_;
    std::shared_ptr<KNNBlogHeaderView> headerView_;
    std::string htmlString_;
    std::string headUrl_;
    std::string blogName_;
    std::string blogDesc_;
    int64_t blogID_ = -1;
    int64_t userID_ = -1;
    std::optional<std::string> userName_;
    base::Value blogData_;
    bool isShared_ = false;
    int64_t sourceOwnerID_ = -1;
    int32_t type_ = 0;
    bool isCollection_ = false;
    std::optional<std::string> password_;
    std::string forwardComment_;
    gfx::Point lastContentOffset_;
    std::shared_ptr<KCNewsFeedGetBlogRequest> blogRequest_;
    std::shared_ptr<KCBaseRequest> shareRequest_;
    std::shared_ptr<class KCGeneralRequestAssistant> deleteRequest_;
    std::shared_ptr<class KVActionSheet> moreSheet_;
    std::weak_ptr<class KVPromptView> passwordPrompt_;
    std::shared_ptr<KNNativeBlogPlugIn> plugin_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    base::Dictionary statisticalParams_;
    std::shared_ptr<KNNBlogReaderListener> listener_;
};
