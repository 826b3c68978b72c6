// The native screens' publishing plug-in on a table screen: sharing as a comment bar or the full-screen
// publisher, the sign-in first, the bar kept or replaced by comment kind, and the comment list as the docked host.

#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Calls the publishing plug-in's methods directly on a table screen, with no web page or server
// behind it, and checks which views it adds and how far it scrolls the table. hostedBy() makes and
// shows a host of the chosen type, then builds the plug-in for it. The empty list type below adds
// nothing to the plain table screen; the class name registered for it is what makes the plug-in
// treat it as a docked host. Member, action log and controller registry are shared singletons, so
// each test prepares them before the call that reads them.
class KNNativePlugInTestList : public KNNavigationTableViewController {};

class KNNativePlugInTest : public testsupport::TesselPageTest {
protected:
    KNNativePlugInTest() {
        // A signed-in member is the starting point, so commands are not stopped by the sign-in
        // request; one test takes the session away again.
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(7001);
        user->setSessionKey("session");
        user->setUserSecretKey("secret");
    }
    ~KNNativePlugInTest() override {}
    // Host must derive from KNNavigationTableViewController, because the fixture keeps it under
    // that type and sets up its table.
    template <class Host> std::shared_ptr<KNNativePlugIn> hostedBy() {
        host_ = KNBaseViewController::make<Host>();
        show(host_);
        // The content is made much taller than the screen so that targets such as 1200 can be
        // reached by scrolling.
        host_->tableView()->setContentSize({320, 3000});
        auto plugin = std::make_shared<KNNativePlugIn>(host_);
        return plugin;
    }
    std::shared_ptr<KNNavigationTableViewController> host_;
};

TEST_F(KNNativePlugInTest, ACommentShareOpensOnlyTheBarAndTheBarFollowsTheCommentKind) {
    const auto plugin = hostedBy<KNNavigationTableViewController>();
    // const auto makes a copy, so the log can be compared with its state before the command.
    const auto counts = KNActionLogManager::sharedInstance()->actionLogDic();
    plugin->publicCommand({base::Value("com.tessel.tes2")}, base::Dictionary{{"publishertype", base::Value(int64_t{9})},
                                                                             {"comment_type", base::Value(int64_t{4})},
                                                                             {"offset_bottom", base::Value(1200.0)}});
    const auto bar = plugin->miniPublisher();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), host_->view());
    EXPECT_EQ(plugin->transparentView()->superview(), host_->view());
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic(), counts) << "no publisher kind was counted";
    // The command's first argument is kept among the named ones under "tes.public".
    EXPECT_EQ(plugin->arguments().find("tes.public").asString(), "com.tessel.tes2");
    advanceBy(0.5);
    // offset_bottom is a position in the content: the table scrolls until y = 1200 lies at the
    // lower end of the height the plug-in counts as visible.
    EXPECT_DOUBLE_EQ(host_->tableView()->contentOffset().y, 1200 - plugin->currentScreenHeight());

    plugin->createMiniPublisher(base::Dictionary{{"comment_type", base::Value(int64_t{4})}});
    EXPECT_EQ(plugin->miniPublisher(), bar);
    // Kind 4 again kept the bar; kind 1 makes a new one and detaches the old. The test's own
    // pointer lets the old bar still be asked for its superview.
    plugin->createMiniPublisher(base::Dictionary{{"comment_type", base::Value(int64_t{1})}});
    EXPECT_NE(plugin->miniPublisher(), bar);
    EXPECT_FALSE(bar->superview());
    EXPECT_FALSE(plugin->miniPublisherStatus()) << "only a docked host keeps the status";
}

TEST_F(KNNativePlugInTest, WithoutAMemberNothingIsStored) {
    const auto plugin = hostedBy<KNNavigationTableViewController>();
    // Only the session key is emptied; the user id set by the constructor stays, so an id alone
    // does not count as being signed in.
    KCMainUser::sharedInstance()->setSessionKey("");
    int asked = 0;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationShowActionLogin, [&](const base::Notification&) { ++asked; });
    plugin->publicCommand({base::Value("id")}, base::Dictionary{{"publishertype", base::Value(int64_t{2})}});
    plugin->collectNewsFeed({}, base::Dictionary{{"id", base::Value(int64_t{1})}});
    // Each of the two commands asks for the sign-in once, and neither leaves its arguments behind
    // to be acted on later.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(plugin->arguments().empty());
}

TEST_F(KNNativePlugInTest, TheCommentListKeepsItsBarDockedUntilAReply) {
    KNControllerClass docked = KNControllerClass::of<KNNativePlugInTestList>("KNNCommentListController");
    // The type is registered under the comment list's name before the host is made, so the name is
    // known when the plug-in asks what kind of host it has.
    KNControllerFactory::registerClass(std::move(docked));
    const auto plugin = hostedBy<KNNativePlugInTestList>();
    // Asserted because the rest of the test has no meaning on a host that is not docked.
    ASSERT_TRUE(plugin->isKindOfBottomMiniPublisherController());
    plugin->createMiniPublisher(base::Dictionary{{"comment_type", base::Value(int64_t{2})}});
    EXPECT_FALSE(plugin->transparentView()->superview()) << "a docked bar leaves the list to the finger";
    EXPECT_EQ(host_->tableView()->contentOffset().y, 0) << "a new comment does not scroll";

    // Same kind, but now with a reply target and a position, so this time the table does scroll,
    // to 900 less the visible height.
    plugin->createMiniPublisher(base::Dictionary{{"comment_type", base::Value(int64_t{2})},
                                                 {"rid", base::Value(int64_t{5})},
                                                 {"offset_bottom", base::Value(900.0)}});
    advanceBy(0.5);
    EXPECT_DOUBLE_EQ(host_->tableView()->contentOffset().y, 900 - plugin->currentScreenHeight());
    plugin->pullUpFinished();
    // On a docked host the status follows the bar: set once the pull-up has finished, cleared by
    // the pull-down, while the bar itself stays in the view.
    EXPECT_TRUE(plugin->miniPublisherStatus());
    plugin->pullDownFinished();
    EXPECT_FALSE(plugin->miniPublisherStatus());
    EXPECT_EQ(plugin->miniPublisher()->superview(), host_->view()) << "the docked bar stays";
}

} // namespace
