// The address-book match screens against the stand-in and the address-book stand-in: the declaration that waits
// only the first time, refused access, the failed and re-run looks, the visitor's two ways on, and the results
// from find-people (shown as they came, paged on from there, one action for "确定", text-message invitations).

#include "KNClasses/Friends/KNMatchForFindFriendsController.h"
#include "KNClasses/Friends/KNMatchForUnRegController.h"
#include "KNClasses/Friends/KNRmdFriendsForFindController.h"
#include "KNClasses/Friends/KNRmdFriendsForInviteController.h"
#include "KNClasses/Friends/KNRmdFriendsForUnRegController.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"
#include "tests/platform/ui/ViewSearch.h"

#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"

#include "platform/device/AddressBook.h"
#include "platform/device/MessageComposer.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/DeviceRotation.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Builds a reply of the match service. The count and the number of people listed are set apart, so
// a partial page can be made: peopleReply(45, 20) says 45 but lists 20 people with the ids 800 to
// 819.
base::Value peopleReply(int64_t count, int listed, int64_t firstId = 800) {
    base::Array list;
    for (int i = 0; i < listed; ++i) {
        list.push_back(base::Value(base::Dictionary{{"user_id", base::Value(firstId + i)},
                                                    {"user_name", base::Value("成员" + std::to_string(i))}}));
    }
    return base::Value(base::Dictionary{{"count", base::Value(count)}, {"friend_list", base::Value(std::move(list))}});
}

using testsupport::labelOnScreen;

// Each test starts with one contact in the address book, access allowed, no marker file and a
// launched app with one plain screen at the root. A screen pushed on top therefore makes a stack
// of two, which is the number the tests check after a screen has been replaced.
class MatchScreensTest : public liststest::ListsTest {
protected:
    MatchScreensTest() {
        device::AddressBook::reset();
        // The book's file lies in the test's own directory and is set before people are written,
        // so the contact below goes there.
        device::AddressBook::setFile(dir / "book.json");
        device::AddressBookPerson member;
        member.recordId = 1;
        member.lastName = "陈";
        member.firstName = "静";
        member.phones = {{"mobile", "13800000005"}};
        device::AddressBook::writePeople({member});
        // Access is granted by default, so a test that wants a refusal or a question sets the
        // status itself before it opens the match.
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
        device::MessageComposer::reset();
        // A marker left on disk by an earlier test would make the first match start at once and
        // skip the declaration.
        std::filesystem::remove(KNBaseMatchAddressBookController::markerFile());
        app = KSAppDelegate::create();
        EXPECT_TRUE(ui::Application::sharedInstance().launch(app));
        root = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        // The app comes up with its own first screen. The root is replaced after the launch so
        // that the depth of the stack is known.
        app->setRootNavViewController(root);
        settle();
    }
    // The address book and the composer are static and outlive the fixture, so they are put back
    // for whatever test runs next.
    ~MatchScreensTest() override {
        device::AddressBook::reset();
        device::MessageComposer::reset();
    }

    // Makes the screen, pushes it without animation and lets the pending work run. A match that
    // starts at once may later give its place to the results, so the returned pointer isn't
    // necessarily the top screen for long.
    template <class Screen> std::shared_ptr<Screen> push() {
        auto screen = KNBaseViewController::make<Screen>();
        root->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Runs until a screen of that class is on top, moving the clock as the progress bar animates.
    template <class Screen> std::shared_ptr<Screen> waitForTop() {
        std::shared_ptr<Screen> top;
        EXPECT_TRUE(runUntil([&] {
            // Results follow only when the progress animation has run, so each look at the stack
            // also moves the clock by a tenth of a second. Waiting without that would run out.
            advanceBy(0.1);
            // The cast result is stored while it is tested, so the screen that ended the wait is
            // the one returned. After a timeout it is null, which the callers check.
            return (top = std::dynamic_pointer_cast<Screen>(root->topViewController())) != nullptr;
        }));
        settle();
        return top;
    }

    std::shared_ptr<KSAppDelegate> app;
    std::shared_ptr<KNNavigationController> root;
};

TEST_F(MatchScreensTest, TheDeclarationWaitsOnlyTheFirstTimeAndOnlyWhileTheAlertIsDue) {
    // The declaration depends on this alert still being due, so that is made certain before the
    // first match opens.
    ASSERT_TRUE(FeatureIntroManager::sharedInstance().ifShowFeatureIntroWithKey("watch_addressbook_alert"));
    const auto first = push<KNMatchForFindFriendsController>();
    ASSERT_TRUE(first->declareView()->superview()) << "the first match waits on its declaration";
    EXPECT_EQ(first->title(), "通讯录找好友");
    EXPECT_FALSE(first->navBar()->rightButtonEnable());
    // The marker is written when the declaration is shown, not when a match succeeds. That is why
    // the second match below counts as a later one although this one read nothing.
    EXPECT_TRUE(std::filesystem::exists(KNBaseMatchAddressBookController::markerFile()));
    EXPECT_FALSE(server.lastRequest("contact/getUpdatedList"));
    writePicture(*first->view(), "match_declaration");

    // Refused access: the declaration stays, nothing is read.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Denied);
    // Stands for the tap on the declaration's button while access is denied. The clock is moved a
    // second afterwards, so that a match that did start would have left the declaration by then.
    first->searchAction();
    advanceBy(1);
    settle();
    EXPECT_TRUE(first->declareView()->superview());
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    root->popViewControllerAnimated(false);
    settle();

    // With the marker the next match starts at once, and its results take its place.
    const auto second = push<KNMatchForFindFriendsController>();
    // The match doesn't leave its declaration within the push itself; it needs the clock to move
    // on first.
    advanceBy(1);
    settle();
    EXPECT_FALSE(second->declareView()->superview());
    const auto found = waitForTop<KNRmdFriendsForFindController>();
    ASSERT_TRUE(found);
    // The plain root and the results make two. Had the results been pushed on top of the match,
    // there would be three.
    EXPECT_EQ(root->viewControllers().size(), 2u) << "the match is no longer on the way back";
    EXPECT_TRUE(server.lastRequest("contact/getUpdatedList"));

    // Without the marker but with the alert shown, it starts at once too.
    std::filesystem::remove(KNBaseMatchAddressBookController::markerFile());
    // A shown count of 1 means the alert is no longer due. With the marker removed just before,
    // this is the only thing that lets the third match start.
    FeatureIntroManager::sharedInstance().resetFeatureItemShowedNumWithKey("watch_addressbook_alert", 1);
    const auto third = push<KNMatchForFindFriendsController>();
    advanceBy(1);
    EXPECT_FALSE(third->declareView()->superview());
    // A match that skips the declaration doesn't write the marker either.
    EXPECT_FALSE(std::filesystem::exists(KNBaseMatchAddressBookController::markerFile()));
}

TEST_F(MatchScreensTest, AMatchOpenedBeforeAccessWasAskedRunsOnceThePersonAllowsIt) {
    std::filesystem::create_directories(KNBaseMatchAddressBookController::markerFile().parent_path());
    // An empty file is enough, since its presence is what counts. With the marker there the
    // declaration no longer holds the match back, so only the question for access can.
    std::ofstream(KNBaseMatchAddressBookController::markerFile()).close();
    // A "不允许" leaves the declaration and reads nothing.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::NotDetermined);
    // The question is answered with no as soon as it is asked, so the push alone runs through the
    // refusal.
    device::AddressBook::setRequestAnswer(false);
    const auto refused = push<KNMatchForFindFriendsController>();
    advanceBy(1);
    settle();
    EXPECT_TRUE(refused->declareView()->superview());
    EXPECT_FALSE(server.lastRequest("contact/getUpdatedList"));
    root->popViewControllerAnimated(false);
    settle();

    // A "好" starts the upload without a second tap, and its results take the screen's place.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::NotDetermined);
    // The status was put back to undetermined just above, because the question is asked only in
    // that state.
    device::AddressBook::setRequestAnswer(true);
    // The returned screen isn't kept: once access is allowed the match runs by itself and the
    // results replace it.
    push<KNMatchForFindFriendsController>();
    const auto found = waitForTop<KNRmdFriendsForFindController>();
    ASSERT_TRUE(found);
    EXPECT_TRUE(server.lastRequest("contact/getUpdatedList"));
    EXPECT_EQ(found->numberOfRowsInSection(*found->tableView(), 0), 1) << "陈静 found";
}

TEST_F(MatchScreensTest, AFailedUploadOffersToMatchAgain) {
    std::filesystem::create_directories(KNBaseMatchAddressBookController::markerFile().parent_path());
    std::ofstream(KNBaseMatchAddressBookController::markerFile()).close();
    // The fault applies to one request, so the upload fails the first time and the second match
    // further down gets a normal answer.
    server.failNext("contact/getUpdatedList", server::Fault::error(40171, "通讯录数据错误"));
    const auto match = push<KNMatchForFindFriendsController>();
    const auto& progress = match->progressView();
    std::shared_ptr<ui::Button> confirm;
    // The button is looked up anew on every turn and kept once found, because the alert appears
    // only after the failed answer has come back.
    ASSERT_TRUE(runUntil([&] { return (confirm = testsupport::buttonOnScreen("确定")) != nullptr; }))
        << "the alert 通讯录匹配失败，请重试";
    advanceBy(1);
    settle();
    // The button's window is used for the picture on the next lines, so it has to be on screen by
    // now.
    ASSERT_TRUE(confirm->window());
    writePicture(*confirm->window(), "match_failed_alert");
    writePicture(*match->view(), "match_failed_progress");
    confirm->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    settle();
    // The two looks exclude each other: the failed one holds the button without the label, the
    // running one the label without the button. Having a superview is what tells which one is up.
    EXPECT_TRUE(progress->resyncBtn()->superview()) << "the failed look";
    EXPECT_FALSE(progress->progressLabel()->superview());
    EXPECT_EQ(progress->resyncBtn()->currentTitle(), "重新匹配");

    // "重新匹配": the running look, and this time the results.
    progress->resyncBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // This is read straight after the tap with no time passing, so the look must change within the
    // tap and not when the upload answers.
    EXPECT_TRUE(progress->progressLabel()->superview());
    EXPECT_FALSE(progress->resyncBtn()->superview());
    EXPECT_TRUE(waitForTop<KNRmdFriendsForFindController>());

    // A network failure shows the failed look at once, without an alert.
    const auto again = push<KNMatchForFindFriendsController>();
    // The manager's callback is called by hand with the no-network state, so no request has to
    // fail. The failed look is checked without moving the clock, unlike the case above, which had
    // to get past its alert first.
    again->syncProgressOfAdressBookManager(*again->adressBookMgr(), KNAddressBookManager::kStateNoNetwork, 0, "", {});
    EXPECT_TRUE(again->progressView()->resyncBtn()->superview());
}

TEST_F(MatchScreensTest, TheFindResultsShowWhatCameAndPageOnFromThere) {
    // A model that arrives full: shown at once, nothing asked.
    auto full = std::make_shared<KNFriendsForFindModel>();
    full->setTotal(2);
    // Only the list is taken from the reply, so its count has no effect here and the total is set
    // separately. With 2 of 2 the model is complete.
    full->appendPeople(peopleReply(2, 2)["friend_list"]);
    auto screen = KNBaseViewController::make<KNRmdFriendsForFindController>();
    // The model is handed over before the push, because the screen decides when it loads whether
    // there is something to show or to ask for.
    screen->initWithModel(full);
    root->pushViewController(screen, false);
    settle();
    EXPECT_FALSE(full->isLoadding());
    // With no request made there is no answer that could end a loading state, so the screen has to
    // clear it on its own.
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusNone) << "never left loading";
    ASSERT_TRUE(screen->headerView());
    // The number in the header is the model's total, here 2.
    EXPECT_EQ(screen->headerView()->label()->text(),
              "找到了2个还未在凯沃网中结识的朋友，赶快加为好友，让你们更加熟悉吧！");
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 2);
    EXPECT_FALSE(screen->navBar()->backButtonEnable());
    // No request for people has been sent in this test so far, which shows that the full model was
    // shown from memory.
    EXPECT_FALSE(server.lastRequest("contact/getFriends"));

    // A partial one: its 20 rows, a load-more row, and the next page is page 2 (no duplicates of page 1).
    auto partial = std::make_shared<KNFriendsForFindModel>();
    partial->setTotal(45);
    partial->appendPeople(peopleReply(45, 20)["friend_list"]);
    auto paged = KNBaseViewController::make<KNRmdFriendsForFindController>();
    paged->initWithModel(partial);
    root->pushViewController(paged, false);
    settle();
    EXPECT_FALSE(partial->isLoadding());
    // Twenty people and the load-more row, since 20 of 45 are there.
    EXPECT_EQ(paged->numberOfRowsInSection(*paged->tableView(), 0), 21);
    partial->load(true);
    ASSERT_TRUE(runUntil([&] { return !partial->isLoadding(); }));
    // The model was filled by hand and never loaded page 1 itself. Its next page has to follow
    // from the 20 rows it holds, as asking for page 1 would bring the same people again.
    EXPECT_EQ(lastParams("contact/getFriends").value("page"), "2");
    EXPECT_EQ(lastParams("contact/getFriends").value("friend_type_switch"), "1");

    // Nobody: the empty text, no header.
    auto none = KNBaseViewController::make<KNRmdFriendsForFindController>();
    none->initWithModel(std::make_shared<KNFriendsForFindModel>());
    root->pushViewController(none, false);
    // An empty model may need an answer before the screen can say that there is nobody, so the
    // wait comes before the state is read.
    ASSERT_TRUE(runUntil([&] { return !none->findModel()->isLoadding(); }));
    settle();
    EXPECT_EQ(none->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(none->overlayView()->emptyText(), "很遗憾，暂时没有好友为您推荐");
    EXPECT_FALSE(none->headerView());
}

TEST_F(MatchScreensTest, ConfirmChangesTheStackOnceAndContactsAreInvitedByText) {
    auto people = std::make_shared<KNFriendsForFindModel>();
    people->setTotal(1);
    // This entry has a phone number and no user id, so it is a contact from the book and not a
    // member. That makes it someone to invite by text and leaves no home to open.
    people->appendPeople(base::Value(base::Array{base::Value(
        base::Dictionary{{"user_name", base::Value("老周")}, {"phone_number", base::Value("13911112222")}})}));
    auto screen = KNBaseViewController::make<KNRmdFriendsForFindController>();
    screen->initWithModel(people);
    root->pushViewController(screen, false);
    settle();
    writePicture(*screen->view(), "find_results");

    // A contact's row opens nothing.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(0, 0));
    settle();
    EXPECT_EQ(root->topViewController(), screen);

    const auto contact = people->people()[0];
    EXPECT_EQ(KNRmdFriendsForFindController::invitationBody("小明"),
              "小明 邀请你加入凯沃网，老同学都在这里，你也来玩玩吧。注册地址：" +
                  KCConfig::globalConfig()->registerURL() + " 记得注册后加他为好友哦。");
    // Each case sets what the device can do and how the composer ends, then gives the number of
    // messages and the notice expected. A null notice means that none may appear. In the first
    // case the result is of no use, since the composer never opens.
    struct Case {
        const char* name;
        bool canSend;
        device::MessageComposeResult result;
        size_t messages;
        const char* hud;
    } cases[] = {
        {"no texting", false, device::MessageComposeResult::Sent, 0, "亲,您的设备没有短信功能哦~"},
        {"sent", true, device::MessageComposeResult::Sent, 1, nullptr},
        {"failed", true, device::MessageComposeResult::Failed, 1, "短信发送失败"},
        {"cancelled", true, device::MessageComposeResult::Cancelled, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the two settings so that they hold for this case, and it empties
        // the log, which lets the message count start from 0 each time.
        device::MessageComposer::reset();
        device::MessageComposer::setCanSendText(c.canSend);
        device::MessageComposer::setResult(c.result);
        screen->showSMSPicker(contact);
        const auto log = device::MessageComposer::log().entries();
        EXPECT_EQ(log.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(log.back(), "sms 13911112222");
            // The invitation's text reaches the composer, whose sheet comes up over the navigation.
            ASSERT_TRUE(device::MessageComposer::lastMessage());
            EXPECT_EQ(
                device::MessageComposer::lastMessage()->body,
                KNRmdFriendsForFindController::invitationBody(KCMainUser::sharedInstance()->userName().value_or("")));
            // The sheet is presented by the navigation and not by the results screen, so it is
            // looked for at the root.
            const auto sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(root->presentedViewController());
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->bodyView()->text(), device::MessageComposer::lastMessage()->body);
            // The member is done with it.
            advanceBy(ui::ComposeViewController::kAnswerDelay + 1);
            settle();
            EXPECT_FALSE(root->presentedViewController());
        }
        // Where no notice is expected there is no text to look for, so the failure text is used
        // and must not be found.
        const auto hud = labelOnScreen(c.hud ? c.hud : "短信发送失败");
        EXPECT_EQ(hud != nullptr, c.hud != nullptr);
        // The notice has to be gone before the next case. Otherwise the failure text would still
        // be up when the cancelled case checks that it is absent.
        advanceBy(2);
        settle();
    }

    // "确定": the invitations in this screen's place, one change of the stack.
    ASSERT_EQ(root->viewControllers().size(), 2u);
    // The stack has two screens before and after the tap, so the invitations replaced the results
    // in one step instead of being added above them.
    screen->navBar()->rightButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    ASSERT_EQ(root->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNRmdFriendsForInviteController>(root->topViewController()));
}

// The invitation list never stays loading: a failed first page shows the error state. Its text message (which no
// button opens) starts with the member's name and goes to the one number.
TEST_F(MatchScreensTest, TheInvitationListShowsAFailureAndComposesItsText) {
    // The fault is set before the push because the list asks for its first page when it opens.
    server.failNext("contact/getFriends", server::Fault::error(40172, "通讯录中没有联系人"));
    const auto invite = push<KNRmdFriendsForInviteController>();
    ASSERT_TRUE(runUntil([&] { return !invite->inviteModel().isLoadding(); }));
    settle();
    EXPECT_EQ(invite->overlayView()->status(), KNOverlayView::kStatusError);
    // The expected text is made from the same code and message through KCError, so this follows
    // its wording and checks only that the screen shows that error's title.
    EXPECT_EQ(invite->overlayView()->errorText(),
              KCError::errorWithCode(40172, std::string_view("通讯录中没有联系人")).titleForError());

    // A search that may start only at position 0 finds the text there or not at all, so this
    // checks how the invitation begins and leaves the rest open.
    EXPECT_EQ(KNRmdFriendsForInviteController::invitationBody("小明").rfind("我是小明，我想在凯沃网加你为好友。", 0),
              0u);
    auto contact = KNRecommendFriendsItem::initWithDictionary(base::Value(
        base::Dictionary{{"user_name", base::Value("老周")}, {"phone_number", base::Value("13911112222")}}));
    // The method is called directly with a contact made by hand, so it doesn't matter that the
    // list itself failed to load.
    invite->displaySMSComposerSheet(contact);
    EXPECT_EQ(device::MessageComposer::log().entries(), std::vector<std::string>{"sms 13911112222"});
}

// Turning the phone leaves the invitation list upright, also in a navigation that turns for another screen, and
// the text composer over it.
TEST_F(MatchScreensTest, TheInvitationListAndItsComposerStayInPortrait) {
    // The navigation would now turn with the phone, so a refused rotation has to come from the
    // screen on top.
    root->setIsRotate(true);
    const auto invite = push<KNRmdFriendsForInviteController>();
    // The frame is kept from before the first turn; a view that was turned and came back with
    // another size would be noticed.
    const gfx::Rect frame = invite->view()->frame();
    // Tries the three other orientations and expects each to be refused with status bar, screen
    // and frame unchanged. It is used twice, first with the list on top and then with the composer
    // over it, and both times it is the list that is measured.
    const auto turnsNot = [&](const char* what) {
        SCOPED_TRACE(what);
        for (const auto orientation : {ui::InterfaceOrientation::LandscapeLeft,
                                       ui::InterfaceOrientation::LandscapeRight,
                                       ui::InterfaceOrientation::PortraitUpsideDown}) {
            SCOPED_TRACE(static_cast<int>(orientation));
            EXPECT_FALSE(ui::DeviceRotation::rotateTo(orientation));
            settle();
            EXPECT_EQ(ui::Application::sharedInstance().statusBarOrientation(), ui::InterfaceOrientation::Portrait);
            EXPECT_EQ(invite->interfaceOrientation(), ui::InterfaceOrientation::Portrait);
            EXPECT_EQ(invite->view()->frame(), frame);
        }
    };
    turnsNot("the list");
    EXPECT_EQ(invite->preferredInterfaceOrientationForPresentation(), ui::InterfaceOrientation::Portrait);

    device::MessageComposer::setResult(device::MessageComposeResult::Cancelled);
    invite->displaySMSComposerSheet(KNRecommendFriendsItem::initWithDictionary(base::Value(
        base::Dictionary{{"user_name", base::Value("老周")}, {"phone_number", base::Value("13911112222")}})));
    // The clock isn't moved here, so the composer's answer delay hasn't passed and the sheet stays
    // up for the checks that follow.
    settle();
    const auto composer = std::dynamic_pointer_cast<ui::ComposeViewController>(ui::DeviceRotation::topScreen());
    ASSERT_TRUE(composer) << "the composer shows over the list";
    turnsNot("the composer");
    EXPECT_EQ(composer->interfaceOrientation(), ui::InterfaceOrientation::Portrait);
}

TEST_F(MatchScreensTest, TheVisitorFromTheLoginGuideMayLookAroundOrSeeWhomTheBookFound) {
    const auto match = push<KNMatchForUnRegController>();
    // A newly made match counts as opened from the login guide; the hub has to say otherwise, as
    // at the end of this test.
    ASSERT_TRUE(match->isFromLogin());
    const auto bar = std::dynamic_pointer_cast<KNMatchDeclareForUnregBottomView>(match->declareView()->bottomView());
    ASSERT_TRUE(bar) << "two buttons for a visitor from the login guide";
    EXPECT_EQ(bar->lookBtn()->currentTitle(), "跳过此步，随便看看");
    writePicture(*match->view(), "match_unreg_declaration");

    // The reply's list (its count is not read) becomes the visitor's list, in the match's place.
    match->setepToFriendRecommendCtl(peopleReply(40, 3));
    settle();
    const auto found = std::dynamic_pointer_cast<KNRmdFriendsForUnRegController>(root->topViewController());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->findModel()->total(), 3);
    EXPECT_TRUE(found->isFromLogin());
    // The root and the found people: the match has left the stack, just as it does for a member.
    EXPECT_EQ(root->viewControllers().size(), 2u);

    // After stopSyncProgress no result opens.
    const auto stopped = push<KNMatchForUnRegController>();
    // The stop comes first and the reply after it, as when an answer arrives late. The match must
    // then stay on top.
    stopped->stopSyncProgress();
    stopped->setepToFriendRecommendCtl(peopleReply(1, 1));
    settle();
    EXPECT_EQ(root->topViewController(), stopped);

    // "跳过此步，随便看看": the main screen with nothing below.
    const auto look = std::dynamic_pointer_cast<KNMatchDeclareForUnregBottomView>(stopped->declareView()->bottomView());
    ASSERT_TRUE(look);
    // The stack is at least two deep at this moment, so the single screen found below shows that
    // the whole stack was replaced and nothing was merely pushed.
    look->lookBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    settle();
    ASSERT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNMainViewController>(root->topViewController()));

    // From the hub there is no skip button.
    auto fromHub = KNBaseViewController::make<KNMatchForUnRegController>();
    // The origin is set before the push, because the declaration picks its bottom view when the
    // screen loads. The cast then fails, as that view is of another kind or absent.
    fromHub->setIsFromLogin(false);
    root->pushViewController(fromHub, false);
    settle();
    EXPECT_FALSE(std::dynamic_pointer_cast<KNMatchDeclareForUnregBottomView>(fromHub->declareView()->bottomView()));
}

} // namespace
