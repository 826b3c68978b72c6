// The blog reader against the stand-in: the post under its header, the password loop of a protected post, the
// owner's delete, the shared blog's source author, the page document and the bar that slides away.

#include "KNClasses/Tessel/KNNBlogViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Tessel/KNNativeBlogPlugIn.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "server/api/BlogApi.h"

#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kBlogOwner = 200000002;
constexpr int64_t kWorldBlog = 880001;

class KNNBlogViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNNBlogViewControllerTest() {
        EXPECT_TRUE(server.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(),
               1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        // The network state is fixed by hand so that the result does not depend on the machine the
        // test runs on.
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        signIn(kBlogOwner);
    }
    ~KNNBlogViewControllerTest() override {
        // The order matters. Screens go first so that none is left to start a request, then open
        // requests are cancelled and the server stops. Only then can the workers be expected to
        // fall idle, and runUntilIdle() delivers what they posted while the config is still in
        // place.
        navigation.reset();
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        KCConfig::setGlobalConfig(nullptr);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    void signIn(int64_t uid) {
        // The keys come from the server's own sign-in, so the member's later requests carry a
        // session the server has issued.
        const server::Session session = server.signIn(static_cast<uint64_t>(uid));
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(uid);
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
    }
    std::shared_ptr<KNNBlogViewController> open(int64_t blog, int32_t type) {
        // The owner's id and name are the same for each post opened here. The last argument is the
        // collection flag, which changes the title from "李娜的日志" to "李娜的收藏".
        auto reader = KNBaseViewController::make<KNNBlogViewController>(blog, kBlogOwner, "李娜", type, false);
        show(reader);
        return reader;
    }
    bool settled(const std::function<bool()>& done) {
        return loadedWithin(30, done);
    }
    static std::string text(const std::shared_ptr<KNNBlogViewController>& reader) {
        // The reader may have no web view yet. An empty string lets a waiting condition call this
        // from the first moment without a null check.
        return reader->webView() ? reader->webView()->pageText() : std::string();
    }
    // Gives the labels in the order of the sheet's blocks, the cancel entry included, so a test
    // can compare the whole menu at once.
    static std::vector<std::string> sheetTitles(const KVActionSheet& sheet) {
        std::vector<std::string> titles;
        for (const auto& entry : sheet.blocks()) {
            titles.push_back(entry.title);
        }
        return titles;
    }

    server::StandInServer server;
};

TEST_F(KNNBlogViewControllerTest, ShowsThePostUnderItsHeaderAndTheOwnerMayDeleteIt) {
    const auto reader = open(kWorldBlog, 601);
    EXPECT_EQ(reader->title(), "李娜的日志");
    ASSERT_TRUE(settled([&] { return text(reader).find("感谢我的导师") != std::string::npos; }));
    const auto request = server.log().last("blog/get");
    // The log may hold no such request, so the result is asserted before it is dereferenced.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->params.value("need_html"), "1");
    EXPECT_EQ(reader->headerView()->blogNameLabel()->text(), "我的毕业论文致谢");
    EXPECT_NE(reader->blogDesc().find("0次分享 0次浏览"), std::string::npos);
    EXPECT_EQ(reader->navBar()->extendButtons().size(), 2u);
    // The header sits above the text inside the page's scroll view.
    EXPECT_EQ(reader->webView()->scrollViewios4()->contentOffset().y, -reader->headerView()->frame().height());
    EXPECT_EQ(reader->fetchAddCommentParams().find("no_whisper").isNull(), true) << "plain posts may whisper";
    advanceBy(1);
    writePicture(*window, "blog_reader");

    reader->moreBtnClick();
    EXPECT_EQ(sheetTitles(*reader->moreSheet()), (std::vector<std::string>{"收藏日志", "删除日志", "取消"}));
    // The sheet is closed without animation, and the deletion is then called directly rather than
    // through the sheet's button.
    reader->moreSheet()->dismissWithAnimated(false);
    reader->deleteBlog();
    // The delete goes to the server, and the reader leaves the navigation stack by itself, so the
    // test waits for another screen on top before it reads the log.
    ASSERT_TRUE(settled([&] { return navigation->topViewController() != reader; }));
    EXPECT_EQ(server.log().last("blog/delete")->params.value("id"), std::to_string(kWorldBlog));
}

TEST_F(KNNBlogViewControllerTest, AProtectedPostAsksForItsPasswordUntilItIsRight) {
    const auto reader = open(server::BlogApi::kProtectedBlogId, 2012);
    ASSERT_TRUE(settled([&] { return reader->passwordPrompt() != nullptr; }));
    // 5 is the overlay's status while the password is asked for; a failed post shows 4 in the
    // tests below.
    EXPECT_EQ(reader->overlayView()->status(), 5);
    auto prompt = reader->passwordPrompt();
    prompt->textField()->setText("wrong");
    prompt->textFieldShouldReturn(*prompt->textField());
    // The first blog/get was sent without a password and the second carries the wrong one, hence
    // two requests. The old prompt may still be there, or none at all, while the reply is on its
    // way, so the wait also needs a prompt that is present and different.
    ASSERT_TRUE(settled([&] {
        return server.log().forMethod("blog/get").size() == 2 && reader->passwordPrompt() &&
               reader->passwordPrompt() != prompt;
    }));
    prompt = reader->passwordPrompt();
    prompt->textField()->setText(std::string(server::BlogApi::kProtectedBlogPassword));
    prompt->textFieldShouldReturn(*prompt->textField());
    ASSERT_TRUE(settled([&] { return text(reader).find("火锅") != std::string::npos; }));
    // The accepted password is the one in the latest request, not the wrong one sent before it.
    EXPECT_EQ(server.log().last("blog/get")->params.value("password"), server::BlogApi::kProtectedBlogPassword);
    // The post's photo comes from the image host and stands under the text, as wide as it.
    ASSERT_TRUE(settled([&] { return server.imageHost().requestCount("/blog/hotpot.jpg?w=480&h=320") == 1; }));
    // Probes the middle of the 320 point wide page every 8 points from 0 to 472, which finds an
    // image 8 or more points high in that range. tagName is in capitals in an HTML document, hence
    // "IMG".
    const auto onPhoto = [&] {
        for (int y = 0; y < 480; y += 8) {
            if (reader->webView()->stringByEvaluatingJavaScriptFromString(
                    "document.elementFromPoint(160, " + std::to_string(y) + ").tagName") == "IMG") {
                return true;
            }
        }
        return false;
    };
    // The image request being logged does not mean the picture is laid out, so its place on the
    // page is waited for separately.
    EXPECT_TRUE(settled(onPhoto));
    writePicture(*window, "blog_photo");
    EXPECT_TRUE(reader->navBar()->extendButtons().empty()) << "a protected post is not shared on";
    // Comments on a protected post must carry the password too, so the reader keeps it after the
    // post has opened.
    EXPECT_EQ(reader->fetchAddCommentParams().find("password").asString(), server::BlogApi::kProtectedBlogPassword);
}

TEST_F(KNNBlogViewControllerTest, OthersSeeNoDeleteAndAnUnknownKindShowsTheError) {
    // Replaces the owner signed in by the constructor. This must happen before the reader opens,
    // so that it works for the other member from the start.
    signIn(200000003);
    const auto reader = open(kWorldBlog, 601);
    ASSERT_TRUE(settled([&] { return text(reader).find("感谢我的导师") != std::string::npos; }));
    reader->moreBtnClick();
    EXPECT_EQ(sheetTitles(*reader->moreSheet()), (std::vector<std::string>{"收藏日志", "取消"}));
    reader->moreSheet()->dismissWithAnimated(false);

    // Opened by its name, the reader takes the post from the parameters.
    const auto named = KNBaseViewController::make<KNNBlogViewController>();
    // The parameters go in before the screen is shown. They carry the same five values as the long
    // constructor, under names.
    named->initWithParams(base::Value(base::Dictionary{{"blogId", base::Value(int64_t{kWorldBlog})},
                                                       {"userId", base::Value(kBlogOwner)},
                                                       {"userName", base::Value("李娜")},
                                                       {"type", base::Value(int64_t{601})},
                                                       {"isCollection", base::Value(true)}}));
    show(named);
    EXPECT_EQ(named->title(), "李娜的收藏");
    ASSERT_TRUE(settled([&] { return text(named).find("感谢我的导师") != std::string::npos; }));

    // A reply without the post's html is an error, not an empty page.
    reader->onBlogReply(base::Value(base::Dictionary{{"id", base::Value(kWorldBlog)}, {"title", base::Value("t")}}));
    EXPECT_EQ(reader->overlayView()->status(), 4);

    // Neither constructor arguments nor parameters are given, so there is no post to ask for; the
    // error is there right after showing, without a wait.
    const auto unknown = KNBaseViewController::make<KNNBlogViewController>();
    show(unknown);
    EXPECT_EQ(unknown->overlayView()->status(), 4);
}

TEST_F(KNNBlogViewControllerTest, ThePageDocumentAndTheSlidingBar) {
    const auto reader = open(kWorldBlog, 601);
    ASSERT_TRUE(settled([&] { return text(reader).find("感谢我的导师") != std::string::npos; }));
    reader->setHtmlStringWithContent("<b>x</b>");
    const std::string& html = reader->htmlString();
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html><html><head><meta http-equiv='Content-Type'"));
    // The content is put inside a paragraph of its own and not escaped: "<b>x</b>" stays markup in
    // the finished document.
    EXPECT_NE(html.find("display:block;'><p><b>x</b></p></div></body></html>"), std::string::npos);
    const size_t colour = html.find("color:#");
    ASSERT_NE(colour, std::string::npos);
    // "color:#" is 7 characters long and six digits follow, so the closing semicolon must be at
    // offset 7 + 6 = 13.
    EXPECT_EQ(html.substr(colour + 13, 1), ";") << "six hexadecimal digits";

    reader->toggleBars();
    // The extra tenth of a second takes the clock past the end of the slide, so the frames below
    // are the final ones.
    advanceBy(KNNBlogViewController::kBarSlide + 0.1);
    // The bar moves up by its full height of 44, and the web view takes over the space from 0. The
    // second toggle brings the bar back.
    EXPECT_EQ(reader->navBar()->frame().y(), -44);
    EXPECT_EQ(reader->webView()->frame().y(), 0);
    reader->toggleBars();
    advanceBy(KNNBlogViewController::kBarSlide + 0.1);
    EXPECT_EQ(reader->navBar()->frame().y(), 0);
}

TEST_F(KNNBlogViewControllerTest, TheDockedCommentBarCarriesThePostAndKeepsTheReadersPlace) {
    const auto reader = open(kWorldBlog, 601);
    // The plug-in and its bar are not taken for granted after showing, so both are waited for
    // before they are used.
    ASSERT_TRUE(settled([&] { return reader->plugin() && reader->plugin()->miniPublisher(); }));
    const auto plugin = reader->plugin();
    const auto bar = plugin->miniPublisher();
    EXPECT_EQ(bar->superview(), reader->view());
    EXPECT_EQ(bar->query().find("comment_type").asInt64(), 2);
    EXPECT_EQ(plugin->likeInfoDic().find("like_count").asInt64(), 8) << "the post's like state travels with the bar";
    ASSERT_TRUE(settled([&] { return text(reader).find("感谢我的导师") != std::string::npos; }));

    // A short post: the end of the text meets the open bar even above the top of the post.
    const auto scroll = reader->webView()->scrollViewios4();
    // The editing and pull callbacks are called by hand in the order the bar would send them:
    // editing puts the transparent view over the page, pull-up scrolls, pull-down takes the view
    // away again.
    plugin->textViewShouldBeginEditing();
    EXPECT_EQ(plugin->transparentView()->superview(), reader->view());
    plugin->pullUpFinished();
    advanceBy(0.5);
    // The expected offset puts the end of the content at the end of the visible height. With
    // content 300 high and 380 visible it would be 300 - 380 = -80, above the top, and it is not
    // clamped while the bar is open.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, scroll->contentSize().height - plugin->currentScreenHeight());
    plugin->pullDownFinished();
    EXPECT_FALSE(plugin->transparentView()->superview());
    EXPECT_GE(scroll->contentOffset().y, 0) << "closing never leaves the post above its top";

    // A reply names its target in the bar at once.
    plugin->resetMiniPublisher(base::Dictionary{{"comment_type", base::Value(int64_t{2})},
                                                {"rid", base::Value(int64_t{5})},
                                                {"user_name", base::Value("赵敏")}});
    EXPECT_EQ(bar->growingTextView()->text(), "回复赵敏: ");
    EXPECT_EQ(plugin->miniPublisher(), bar) << "the same kind reuses the bar";
}

TEST_F(KNNBlogViewControllerTest, TheCountButtonOpensTheCommentListWithThePassword) {
    // Stands in for the comment list: it records the item and password it is given and returns a
    // plain screen, so the reader has something to push.
    struct Lists final : KNFeedCommentLists {
        std::shared_ptr<KNNNewsFeedItemBase> item;
        std::optional<std::string> password;
        std::shared_ptr<ui::ViewController> withoutFeed(const std::shared_ptr<KNNNewsFeedItemBase>& given,
                                                        std::optional<std::string> word) override {
            item = given;
            password = std::move(word);
            return KNBaseViewController::make<KNBaseViewController>();
        }
    };
    const auto lists = std::make_shared<Lists>();
    // Installed before the count button is pressed, as the press looks up the installed lists. The
    // test keeps its own pointer to read what was recorded.
    KNFeedCommentLists::install(lists);
    const auto reader = open(server::BlogApi::kProtectedBlogId, 2012);
    ASSERT_TRUE(settled([&] { return reader->passwordPrompt() != nullptr; }));
    const auto prompt = reader->passwordPrompt();
    prompt->textField()->setText(std::string(server::BlogApi::kProtectedBlogPassword));
    prompt->textFieldShouldReturn(*prompt->textField());
    ASSERT_TRUE(settled([&] { return text(reader).find("火锅") != std::string::npos; }));
    // This local hides the fixture's member of the same name and is taken from the reader before
    // the press covers it.
    const auto navigation = reader->navigationController();
    reader->plugin()->onClickCommentCountButton();
    ASSERT_TRUE(lists->item);
    EXPECT_EQ(lists->item->feedSourceId(), static_cast<int64_t>(server::BlogApi::kProtectedBlogId));
    EXPECT_EQ(lists->item->userId(), static_cast<int64_t>(server::BlogApi::kProtectedBlogOwner));
    EXPECT_EQ(lists->item->type(), 2012);
    // An empty optional does not equal a value, so this also proves that a password was passed at
    // all.
    EXPECT_EQ(lists->password, server::BlogApi::kProtectedBlogPassword);
    EXPECT_NE(navigation->topViewController(), reader) << "the list is pushed over the reader";
}

} // namespace
