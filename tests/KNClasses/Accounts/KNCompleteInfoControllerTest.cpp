// The complete-profile step against the stand-in: what the form asks for, the head photo upload and the
// details sent, and what a finished step changes for the member.

#include "KNClasses/Accounts/KNCompleteInfoController.h"

#include "tests/KNClasses/Accounts/AlertTitles.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/platform/ui/ViewSearch.h"

#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"

#include "server/StandInServer.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace completeinfotest {

using testsupport::buttonTitled;

// Drives the profile form in a navigation stack while a local server answers its requests, then
// checks the alerts shown, the requests logged at the server and what changed for the member.
// SetUp starts the server, points the client at it and signs in a member marked as new, all before
// the screen is created. Tests fill the cells, call the screen's actions or tap, and then run the
// loop until an answer shows. The action counts, one user-defaults key, the global config and the
// host variable outlive a test, so the destructor clears them once no request is running.
class CompleteInfoTest : public testsupport::ScreensTest {
protected:
    // Begins with no counts, because the photo test compares two of them with exactly 1.
    CompleteInfoTest() { KNActionLogManager::sharedInstance()->setActionLogDic({}); }
    ~CompleteInfoTest() override {
        // The order matters: the screen leaves the window, requests are cancelled and the server
        // stops, then the workers go idle and the loop drains. Only after that are the shared
        // values cleared, so a late answer cannot write to them once they have been reset.
        window->setRootViewController(nullptr);
        NetvaneEngine::cancelAllRequest();
        api.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
        base::UserDefaults::standardUserDefaults().removeObjectForKey(
            KNCompleteInfoController::kNewUserFromFillInfoKey);
        KCConfig::setGlobalConfig(nullptr);
        unsetenv("KELVOR_API_HOST");
    }
    void SetUp() override {
        // The port is known only once the server runs, and the host variable is set before the new
        // KCConfig is built. A failed start ends SetUp here, and gtest then skips the test body.
        ASSERT_TRUE(api.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(api.port(server::Endpoint::Api))).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        // The keys the server issued are copied into the client's member, so both sides agree on
        // the session of the same id.
        const auto session = api.signIn(200000002);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(200000002);
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        // Starts as true because its change to false is how the tests recognise a finished step.
        user->setCheckIsNewUser(true);
        screen = KNCompleteInfoController::create();
        auto stack = ui::NavigationController::create(screen);
        stack->setNavigationBarHidden(true, false);
        window->setRootViewController(stack);
        runUntilIdle();
    }
    // Waits for the workers first, so that the loop run afterwards has their answers to deliver.
    // The clock then moves on to let short animations and delays finish.
    void settle() {
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        advanceBy(1);
    }
    static std::vector<std::string> alertTitles() { return accountstest::shownAlertTitles(); }
    // Leaves the head as the one missing item, so each test decides when the photo comes in. The
    // gender has no text cell and is chosen through its button's event.
    void fillEverythingButThePhoto() {
        screen->nameCell()->setLabelText("李娜");
        screen->genderView()->femaleButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        screen->birthdayCell()->setLabelText("1995-03-08");
        screen->workCell()->setLabelText("大学生");
    }
    // A real picture: the first new-features page of the resources.
    static gfx::ImagePtr photo() {
        // Gives null if the file cannot be read; otherwise the picture is decoded as a thumbnail,
        // with 272 as its size limit.
        const auto bytes = base::AtomicFile::read(testsupport::sourcePath("resources/introduced_2.png"));
        return bytes ? gfx::ImageDecoder::thumbnail(*bytes, 272) : nullptr;
    }

    server::StandInServer api;
    std::shared_ptr<KNCompleteInfoController> screen;
};

// An untouched form gets a general text, a partly filled one a tip that names the gaps. With only
// the gender missing the tip starts with 性别; with head and birthday missing they are joined as
// 头像、生日.
TEST_F(CompleteInfoTest, TheTipNamesWhatIsMissing) {
    EXPECT_FALSE(screen->isCompleteInfo());
    EXPECT_EQ(screen->tipText(), "完善资料后，朋友就可以快速找到你啦~");

    // An image in the head view is enough for the tip to count the head as filled.
    screen->headEditView()->updateHeadWithImg(photo());
    screen->nameCell()->setLabelText("李娜");
    screen->birthdayCell()->setLabelText("1995-03-08");
    screen->workCell()->setLabelText("大学生");
    EXPECT_FALSE(screen->isCompleteInfo());
    EXPECT_EQ(screen->tipText(), "性别尚未填写哦～完整的资料可以让朋友们快速找到你!");

    auto other = KNCompleteInfoController::create();
    // Asking for the view loads it before its cells are used, since this second controller is
    // never put in a window.
    other->view();
    other->nameCell()->setLabelText("李娜");
    other->genderView()->maleButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    other->genderView()->maleButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(other->genderView()->isMale()) << "the chosen gender stays chosen when tapped again";
    other->workCell()->setLabelText("工作者");
    EXPECT_FALSE(other->isCompleteInfo());
    EXPECT_EQ(other->tipText(), "头像、生日尚未填写哦～完整的资料可以让朋友们快速找到你!");

    // Completing an unfinished form shows the same tip as an alert. The log is read only after
    // settle(), so a request sent by mistake would have had time to arrive.
    screen->completeAction();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"性别尚未填写哦～完整的资料可以让朋友们快速找到你!"});
    settle();
    EXPECT_TRUE(api.log().forMethod("user/fillInfo").empty());
}

TEST_F(CompleteInfoTest, TheStepEndsOnlyOnceThePhotoIsOnTheServer) {
    // Two accepted requests are stored as if left by the guide's earlier steps. They come back at
    // the end as the two inner calls of the one batch/run request.
    KNUserGuideMgr::HeldLists held;
    held.acceptRequests = {200000001, 200000003};
    KNUserGuideMgr::sharedInstance().persistWithState(2, held, true);
    fillEverythingButThePhoto();

    // The photo is picked, its upload held at the server: the details go, the step does not end.
    api.failNext("photos/uploadHead", server::Fault::Stall);
    // The stall is set before this call because finishing the pick starts the upload. Waiting for
    // one stalled request makes sure the upload is at the server, still unanswered, when complete
    // runs.
    screen->pickPhotoFinished(photo(), base::Value());
    ASSERT_TRUE(api.faults().waitForStalled(1));
    screen->completeAction();
    // The upload is still in flight, so the test watches for the view to take input again instead
    // of waiting for every request to end.
    ASSERT_TRUE(runUntil([&] { return screen->view()->isUserInteractionEnabled(); })) << "the fill has answered";
    advanceBy(1);
    const auto sent = api.log().forMethod("user/fillInfo")[0];
    EXPECT_EQ(sent.params.value("gender"), "女生");
    EXPECT_EQ(sent.params.value("stage"), "20");
    // The birthday text is split for the request: 1995-03-08 sends 1995 as the year.
    EXPECT_EQ(sent.params.value("year"), "1995");
    EXPECT_EQ(alertTitles().back(), "很抱歉头像上传失败，请重试！");
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkIsNewUser());

    // Once the upload is in, the member's details are asked again and completing ends the step.
    api.faults().releaseStalled();
    // The held upload finishes by itself once released; the photo is not picked a second time.
    ASSERT_TRUE(runUntil([&] { return screen->isHeadUploaded(); }));
    ASSERT_TRUE(runUntil([&] { return !api.log().forMethod("user/getInfo").empty(); }));
    EXPECT_EQ(api.log().forMethod("user/getInfo")[0].params.value("type"), "16777215");
    screen->completeAction();
    ASSERT_TRUE(runUntil([&] { return !KCMainUser::sharedInstance()->checkIsNewUser(); }));
    // What a kill right now would leave on disk: the new-user flag with the member it belongs to.
    EXPECT_EQ(base::UserDefaults(base::UserDefaults::standardUserDefaults().file())
                  .objectForKey(KNCompleteInfoController::kNewUserFromFillInfoKey),
              base::Value("1"));
    ASSERT_TRUE(runUntil([&] { return api.log().forMethod("batch/run").size() == 1; }));
    settle();
    EXPECT_EQ(KCMainUser::sharedInstance()->userName(), "李娜");
    EXPECT_EQ(
        base::UserDefaults::standardUserDefaults().objectForKey(KNCompleteInfoController::kNewUserFromFillInfoKey),
        base::Value("1"));
    EXPECT_EQ(api.log().forMethod("batch/run")[0].innerCalls.size(), 2u) << "the held answers in one batch";
    // Both counts are 1 even though completeAction ran twice in this test.
    const auto counts = KNActionLogManager::sharedInstance()->actionLogDic();
    EXPECT_EQ(counts.find("10481"), base::Value(1));
    EXPECT_EQ(counts.find("10482"), base::Value(1));
    writePicture(*window, "complete_info");
}

TEST_F(CompleteInfoTest, AFillErrorKeepsTheForm) {
    fillEverythingButThePhoto();
    screen->pickPhotoFinished(photo(), base::Value());
    api.failNext("user/fillInfo", server::Fault::error(10801, "姓名不合法"));
    screen->completeAction();
    // The log shows that the request reached the server, not that the client has handled the
    // error, hence the settle() before the checks.
    ASSERT_TRUE(runUntil([&] { return api.log().forMethod("user/fillInfo").size() == 1; }));
    settle();
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    EXPECT_EQ(screen->nameCell()->getFillInfo(), "李娜");
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkIsNewUser());
}

TEST_F(CompleteInfoTest, ThePhotoButtonPicksFromTheLibraryAndUploadsTheHead) {
    // Set before the button is tapped, so that the sheet it opens offers the library alone.
    device::ImagePicker::setSourceTypeAvailable(device::ImagePickerSource::Camera, false);
    testsupport::TempDir library;
    const auto name = pickertest::putInLibrary(library.path(), testsupport::sourcePath("resources/introduced_3.png"));
    ASSERT_TRUE(name);
    // Wraps the fixture's runUntil so that the picker helpers, which are free functions, can run
    // this test's loop.
    const auto until = [&](const std::function<bool()>& done) { return runUntil(done); };
    screen->headEditView()->photoButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    EXPECT_FALSE(buttonTitled(BlockBackground::sharedInstance(), "立刻拍照")) << "no camera on this device";
    const auto entry = buttonTitled(BlockBackground::sharedInstance(), "相册选择");
    ASSERT_TRUE(entry);
    entry->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Chosen in the client's picker (this program has no photo editor).
    ASSERT_TRUE(pickertest::choose(until, *name));
    advanceBy(1);
    EXPECT_FALSE(pickertest::shownPicker());
    EXPECT_TRUE(screen->headEditView()->isHeadSelected());
    ASSERT_TRUE(runUntil([&] { return screen->isHeadUploaded(); }));
    EXPECT_EQ(api.log().forMethod("photos/uploadHead").size(), 1u);

    // A cancelled pick changes nothing.
    const auto shown = screen->headEditView()->getHeadImage();
    screen->uploadHeadAction();
    advanceBy(1);
    buttonTitled(BlockBackground::sharedInstance(), "相册选择")
        ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(pickertest::cancel(until));
    advanceBy(1);
    EXPECT_FALSE(pickertest::shownPicker());
    EXPECT_EQ(screen->headEditView()->getHeadImage(), shown);
}

// The middle of a view, in screen points.
gfx::Point centreOf(const ui::View& view) {
    // Converting to a null target gives window coordinates, the ones in which taps are sent.
    const gfx::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    return {frame.midX(), frame.midY()};
}

TEST_F(CompleteInfoTest, TheNameRowRidesOnTheKeyboardAndATapBesideItPutsItAway) {
    const auto& content = screen->contentView();
    const auto& name = screen->nameCell();
    // A real tap rather than a direct call, so that hit testing decides whether the field gets the
    // focus.
    input().tap(centreOf(*name->textField()));
    ASSERT_TRUE(ui::Keyboard::sharedInstance().isVisible()) << "a tap on the name field starts editing";
    // Goes just past the end of the move, so the frames below are final and not halfway through
    // the animation.
    advanceBy(KNCompleteInfoController::kKeyboardMoveDuration + 0.01);
    // The row's lower edge meets the keyboard's upper edge.
    const gfx::Rect row = name->convertRectTo(name->bounds(), nullptr);
    // The keyboard's upper edge is worked out as the bottom of the screen's view less the keyboard
    // height, in the same window coordinates as the row.
    EXPECT_DOUBLE_EQ(row.maxY(),
                     screen->view()->convertRectTo(screen->view()->bounds(), nullptr).maxY() - ui::Keyboard::kHeight);
    // Remembered to show later that taps on the row and the bar leave the form where it is.
    const double raised = content->frame().y();
    EXPECT_NE(raised, 0);
    advanceBy(ui::Keyboard::kAnimationDuration);
    ASSERT_TRUE(screen->isKeyBoardShow());

    // Taps on the row itself and on the bar keep the keyboard; the bar's button still answers.
    input().tap(centreOf(*name));
    input().tap(centreOf(*screen->navBar()->rightButton()));
    advanceBy(1);
    EXPECT_TRUE(ui::Keyboard::sharedInstance().isVisible());
    EXPECT_EQ(alertTitles().size(), 1u) << "complete ran and found the form empty";
    EXPECT_EQ(content->frame().y(), raised);
    // The alert is closed first, so that the next tap reaches the form below it.
    const auto done = buttonTitled(BlockBackground::sharedInstance(), std::string(KVAlertView::kDoneTitle));
    ASSERT_TRUE(done);
    done->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);

    // A tap beside them ends editing, and the form goes back down.
    const gfx::Rect head = screen->headEditView()->convertRectTo(screen->headEditView()->bounds(), nullptr);
    // This point lies 20 to the left of the head view and 10 below its top, so it hits neither the
    // head, the name row nor the bar.
    input().tap({head.minX() - 20, head.minY() + 10});
    EXPECT_FALSE(ui::Keyboard::sharedInstance().isVisible());
    advanceBy(ui::Keyboard::kAnimationDuration + 0.01);
    EXPECT_EQ(content->frame().y(), 0);
    EXPECT_FALSE(screen->isKeyBoardShow());

    // With the keyboard down the screen takes no taps: the gender buttons answer.
    input().tap(centreOf(*screen->genderView()->maleButton()));
    EXPECT_TRUE(screen->genderView()->isMale());
}

// Pushing another controller must end editing by itself: the keyboard goes, the flag falls and the
// form returns to 0 without a tap.
TEST_F(CompleteInfoTest, LeavingTheScreenPutsTheKeyboardAway) {
    ASSERT_TRUE(screen->nameCell()->textField()->becomeFirstResponder());
    advanceBy(1);
    ASSERT_TRUE(screen->isKeyBoardShow());
    screen->navigationController()->pushViewController(std::make_shared<ui::ViewController>(), false);
    advanceBy(1);
    EXPECT_FALSE(ui::Keyboard::sharedInstance().isVisible());
    EXPECT_FALSE(screen->isKeyBoardShow());
    EXPECT_EQ(screen->contentView()->frame().y(), 0);
}

// A picker that is shown has its top 260 above the bottom of the view, and a hidden one starts
// exactly at the bottom. In a view 568 high that would be 308 and 568.
TEST_F(CompleteInfoTest, ThePickersShowIndependently) {
    const double height = screen->view()->bounds().height();
    screen->userInfoCellTaped(*screen->birthdayCell());
    advanceBy(0.5);
    screen->userInfoCellTaped(*screen->workCell());
    advanceBy(0.5);
    EXPECT_EQ(screen->datePickerView()->frame().y(), height - 260) << "showing one picker leaves the other";
    EXPECT_EQ(screen->listPickerView()->frame().y(), height - 260);
    // Confirming writes the chosen text into the work cell and lowers only the picker passed in;
    // the date picker stays up.
    screen->confirmPickerView(*screen->listPickerView(), "中学生");
    advanceBy(0.5);
    EXPECT_EQ(screen->listPickerView()->frame().y(), height);
    EXPECT_EQ(screen->datePickerView()->frame().y(), height - 260);
    EXPECT_EQ(screen->workCell()->getFillInfo(), "中学生");
}

} // namespace completeinfotest
