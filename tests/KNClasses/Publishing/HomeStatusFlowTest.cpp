// The member's own home against the stand-in: it reads the profile and the statuses, its status entry opens
// the publisher, a status with an inline mention of a friend goes out as "@name(id)", and the home shows it
// once the send queue has the server's answer. A failed profile shows the error state with its text.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Home/UserHome/KNCoverEffectChooser.h"
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Publishing/PublishingRoutes.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/Pinyin.h"
#include "server/api/HomeApi.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/device/Camera.h"
#include "platform/device/PhotoLibrary.h"

#include "tests/KCCommon/NetworkSettle.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using publishtest::PublisherTest;

// Puts a member's home into the window as the root of a navigation controller, on top of the
// publisher fixture. Tests call showHome, then answered, and only then look at the screen, because
// the profile, the statuses and the cover arrive by separate requests.
class HomeTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        // The publishing module's part: the homes open the publisher by its route.
        KNPublisherViewController::registerClass();
        KNControllerFactory::registerControllerWithURL(PublishingRoutes::kPublisher.path(),
                                                       KNPublisherViewController::kClassName);
    }
    ~HomeTest() override {
        server::HomeApi::setRelationResult(1);
        if (auto window = KSAppDelegate::sharedInstance() ? KSAppDelegate::sharedInstance()->window() : nullptr) {
            window->setRootViewController(nullptr);
        }
    }

    // Without an id the home is the signed-in member's own. Each call replaces the window's root,
    // so a test can show several homes one after the other.
    std::shared_ptr<KNNUserHomeViewController> showHome(std::optional<int64_t> uid) {
        auto home = KNBaseViewController::make<KNNUserHomeViewController>();
        home->initWithUserId(uid);
        auto root = ui::NavigationController::create(home);
        root->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
        settle();
        return home;
    }
    // The timelines parse their pages on workers: the network and the queues settle before each round.
    void answered() {
        // Two rounds, since handling the first answers may itself send requests or queue work.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(netvanetest::settleNetwork());
            settle();
        }
    }
};

// Follows one status the whole way: from the home's entry through the publisher and its mention
// list to the server, and back into the timeline at the top.
TEST_F(HomeTest, AStatusWithAMentionFromTheOwnHomeShowsInItsTimeline) {
    // The mention list searches the locally stored friends. With 李娜 as the only one, the search
    // has exactly one possible hit.
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{base::Value(
        base::Dictionary{{"user_id", base::Value(int64_t{200000002})}, {"user_name", base::Value("李娜")}})}));
    // "li" can be matched to 李 only once the pinyin map has loaded, so the test waits for it
    // before typing.
    Pinyin::sharedInstance().waitForMap();
    const auto home = showHome(std::nullopt);
    answered();
    EXPECT_TRUE(home->isOwnHome());
    EXPECT_EQ(home->nameLabel()->text(), "王小明");
    EXPECT_EQ(sent("profile/getInfo", "type"), "8418368");
    const size_t before = home->statuses().size();
    ASSERT_GT(before, 0u);
    // The cover picture is loaded separately from the profile, so its arrival is waited for and
    // not assumed after settling.
    EXPECT_TRUE(runUntil([&] { return home->userCoverView()->image() != nullptr; }));
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "own_home.png");

    tap(*home->statusButton());
    settle();
    // A modal screen is wrapped in a navigation controller of its own; the publisher is the first
    // controller inside.
    const auto top = std::dynamic_pointer_cast<ui::NavigationController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_NE(top, nullptr);
    const auto publisher = std::dynamic_pointer_cast<KNPublisherViewController>(top->viewControllers().front());
    ASSERT_NE(publisher, nullptr);
    const auto editor = publisher->currentViewControl();
    type("周末一起去爬山吧@li");
    ASSERT_EQ(editor->fasrAtview()->searchData().size(), 1u);
    settle();
    // Picking the row replaces the typed "@li" with the friend's name and id, which gives
    // "@李娜(200000002)" in the status that is sent.
    tap(*editor->fasrAtview()->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    send(*publisher);
    waitForCall("status/set");
    EXPECT_EQ(sent("status/set", "status"), "周末一起去爬山吧@李娜(200000002)");
    answered();
    EXPECT_TRUE(closed());
    // The new status comes in front of those loaded earlier, so it is looked for at index 0.
    ASSERT_EQ(home->statuses().size(), before + 1);
    EXPECT_EQ(home->statuses()[0].find("content").asString(), "周末一起去爬山吧@李娜(200000002)");
}

// Covers two things: what a stranger's home leaves out, and how a failed profile is shown
// depending on whether the page already has statuses.
TEST_F(HomeTest, AStrangersHomeHasNoStatusEntryAndAFailureShowsTheErrorState) {
    const auto home = showHome(200000005);
    answered();
    EXPECT_FALSE(home->isOwnHome());
    EXPECT_TRUE(home->statusButton()->isHidden());
    EXPECT_EQ(home->nameLabel()->text(), "陈静");
    ui::Snapshot::writePng(ui::Snapshot::screen(), "stranger_home.png");

    // With statuses shown a failure is only told; an empty home shows the state of the code.
    const auto own = showHome(std::nullopt);
    answered();
    ASSERT_FALSE(own->statuses().empty());
    // The same code 10202 is in the table below with another outcome: here the statuses stay and
    // no overlay appears, while an empty home becomes forbidden.
    server.failNext("profile/getInfo", server::Fault::error(10202, "用户已被封禁"));
    own->getUserInfo();
    answered();
    EXPECT_EQ(own->overlayView()->status(), KNOverlayView::kStatusNone);

    // One server error with the overlay state it leads to. A null text means that the wording
    // isn't checked for that code.
    struct Case {
        int code;
        int32_t status;
        const char* text;
    };
    // Code 6 gets the client's own wording with the number added, "(6)", although the server sent
    // 出错了. Code 1 shows the server's text as it came. The four codes between them lead to the
    // forbidden state.
    for (const Case& c :
         {Case{6, KNOverlayView::kStatusError, "网络不给力，请稍候重试(6)"},
          Case{104, KNOverlayView::kStatusForbidden, nullptr}, Case{200, KNOverlayView::kStatusForbidden, nullptr},
          Case{10202, KNOverlayView::kStatusForbidden, nullptr}, Case{20006, KNOverlayView::kStatusForbidden, nullptr},
          Case{1, KNOverlayView::kStatusError, "出错了"}}) {
        SCOPED_TRACE(c.code);
        // The first load fails: the page has nothing to keep.
        server.failNext("profile/getInfo", server::Fault::error(c.code, "出错了"));
        const auto empty = showHome(200000005);
        answered();
        // Without this the overlay check would mean nothing, since a page with statuses keeps them
        // and shows no error state.
        ASSERT_TRUE(empty->statuses().empty());
        EXPECT_EQ(empty->overlayView()->status(), c.status);
        if (c.text) {
            EXPECT_EQ(empty->overlayView()->errorText(), c.text);
        }
    }
}

// Checks the menu of the own home and that starting an entry both opens the right kind of
// publisher and is counted in the action log.
TEST_F(HomeTest, TheOwnHomesEntriesOpenTheirPublishersAndAreCounted) {
    const auto home = showHome(std::nullopt);
    answered();
    std::vector<std::string> titles;
    for (const auto& [title, action] : home->moreList()) {
        titles.push_back(title);
    }
    // The statuses page has its own entry on the bar; the menu holds the others.
    EXPECT_EQ(titles, (std::vector<std::string>{"传照片", "报到", "写日志"}));
    // Starts the log from empty, so that the count of 1 below belongs to this one action.
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    // Runs the action directly, without opening the menu, so the test depends on the action and
    // not on the menu's layout.
    home->run(KNNUserHomeViewController::Action::Blog);
    settle();
    const auto top = std::dynamic_pointer_cast<ui::NavigationController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_NE(top, nullptr);
    const auto publisher = std::dynamic_pointer_cast<KNPublisherViewController>(top->viewControllers().front());
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(publisher->publishType(), KNPublisherViewController::kBlog);
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10309").asInt64(), 1);
}

// The small head leads to a page of its own, which asks the server for the member again to learn
// the address of the large picture.
TEST_F(HomeTest, AnotherMembersHeadOpensLargeAndATapClosesIt) {
    const auto home = showHome(200000002);
    answered();
    tap(*home->headView());
    settle();
    answered();
    const auto top = std::dynamic_pointer_cast<ui::NavigationController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_NE(top, nullptr);
    const auto page = std::dynamic_pointer_cast<KNNUserHomeHeadViewController>(top->viewControllers().front());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sent("user/getInfo", "type"), "8192");
    EXPECT_EQ(sent("user/getInfo", "uid"), "200000002");
    // The address is optional and is dereferenced on the following line, so its absence has to end
    // the test here.
    ASSERT_TRUE(page->largeURL());
    EXPECT_NE(page->largeURL()->find("200000002_large"), std::string::npos);

    tap(*page->imageView());
    // Gives the closing animation its time before the modal stack is checked.
    advanceBy(1);
    settle();
    EXPECT_TRUE(closed());
}

// Replies that can't be read carry no error code, so they all have to end in the general error
// state, never in the forbidden one, and with some text for the member.
TEST_F(HomeTest, BadRepliesEndInTheErrorStateWithAMessage) {
    for (const server::Fault::Kind fault : {server::Fault::EmptyBody, server::Fault::TruncatedBody,
                                            server::Fault::NonUtf8Body, server::Fault::UnparsableBody}) {
        SCOPED_TRACE(server::Fault::name(fault));
        // A cut reply may be asked again on a new connection: it is cut every time.
        server.failAlways("profile/getInfo", fault);
        const auto home = showHome(200000005);
        answered();
        // Taken away only after the home has its answers; the next round then starts with its own
        // fault alone.
        server.clearFaults();
        EXPECT_EQ(home->overlayView()->status(), KNOverlayView::kStatusError);
        EXPECT_FALSE(home->overlayView()->errorText().empty());
    }
}

// The id is 2^32 + 101. Cut to 32 bits anywhere on the way it would become 101, so the test
// follows it from the parameters through both requests to the name on screen.
TEST_F(HomeTest, AMemberAboveThirtyTwoBitsIsNamedWhole) {
    auto home = KNBaseViewController::make<KNNUserHomeViewController>();
    // The id comes as a string, the way a route's parameters can hold it, which is why this test
    // builds the home itself and doesn't use showHome.
    home->initWithParams(base::Value(base::Dictionary{{"fid", base::Value("4294967397")}}));
    EXPECT_EQ(home->userId(), 4294967397);
    auto root = ui::NavigationController::create(home);
    KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
    settle();
    answered();
    EXPECT_EQ(sent("profile/getInfo", "uid"), "4294967397");
    EXPECT_EQ(sent("feed/get", "uid"), "4294967397");
    EXPECT_EQ(home->nameLabel()->text(), "赵敏");
    EXPECT_FALSE(home->isOwnHome());
}

// The menu's titles mirror the relation the home believes in. They may change only after a
// positive answer, so the test reads them after each successful change and after a refused one.
TEST_F(HomeTest, RelationsChangeOnlyWhenTheServerSaysSo) {
    const auto home = showHome(200000002);
    answered();
    // Builds the list anew on every call, so a later call shows the relation as it is then and not
    // as it was at the start.
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& [title, action] : home->moreList()) {
            out.push_back(title);
        }
        return out;
    };
    // The focus entry, the friendship, the block list.
    ASSERT_EQ(titles()[1], "解除好友关系");
    EXPECT_EQ(titles().back(), "加入黑名单");

    home->run(KNNUserHomeViewController::Action::AddToBlockList);
    answered();
    EXPECT_EQ(sent("friends/addToBlocklist", "uids"), "200000002");
    EXPECT_EQ(titles().back(), "移出黑名单");
    // Sent under its own name, without a blank after it.
    home->run(KNNUserHomeViewController::Action::RemoveFromBlockList);
    answered();
    EXPECT_EQ(sent("friends/delFromBlocklist", "uids"), "200000002");
    EXPECT_EQ(titles().back(), "加入黑名单");

    // A result other than 1 changed nothing: the menu stays.
    server::HomeApi::setRelationResult(0);
    const auto before = titles();
    home->run(KNNUserHomeViewController::Action::RemoveFriend);
    answered();
    // Put back only after the answer has arrived; any earlier and the server could have answered
    // with 1.
    server::HomeApi::setRelationResult(1);
    // The request did go out once, so the unchanged menu is due to the refusal and not to an
    // action that never ran.
    EXPECT_EQ(callsOf("friends/removeFriend"), 1u);
    EXPECT_EQ(titles(), before);

    home->run(KNNUserHomeViewController::Action::RemoveFriend);
    answered();
    // Ending the friendship takes the other entries with it: adding the member as a friend is all
    // that remains.
    EXPECT_EQ(titles(), std::vector<std::string>{"加为好友"});
}

// Positions in the strip and effect numbers are two different counts: position 2 holds effect 9,
// while position 5 holds effect 5.
TEST(KNCoverEffectChooserTest, PositionsEffectsTitlesAndOffsets) {
    EXPECT_EQ(KNCoverEffectChooser::effectForPosition(2), 9);
    EXPECT_EQ(KNCoverEffectChooser::effectForPosition(5), 5);
    // Neither the 2, whose place in the strip effect 9 has taken, nor numbers outside the range
    // have a title; they give an empty string.
    for (const int effect : {2, 10, -1}) {
        EXPECT_EQ(KNCoverEffectChooser::EmitterString(effect), "") << effect;
    }
    EXPECT_EQ(KNCoverEffectChooser::EmitterString(9), "萤火虫");
    // Pairs an effect, not a position, with the strip's scroll offset, at 72 points a position.
    // Effect 9 stands at position 2, so 2 × 72 = 144; effect 5 gives 5 × 72 = 360. Effect 8 gives
    // 360 as well, the largest offset here.
    const std::pair<int, double> offsets[] = {{0, 0}, {9, 144}, {1, 72}, {4, 288}, {5, 360}, {8, 360}};
    for (const auto& [selected, offset] : offsets) {
        EXPECT_EQ(KNCoverEffectChooser::computeOffset(selected), offset) << selected;
    }
}

// An edit sends the effect along with the crop, so a move that doesn't touch the strip has to send
// the old effect again or it would be lost.
TEST_F(HomeTest, AMovedCoverKeepsItsEffectUnlessAnotherIsChosen) {
    const auto home = showHome(std::nullopt);
    answered();
    EXPECT_EQ(sent("photos/getCover", "uid"), std::to_string(publishtest::kXiaoming));
    const auto editor = home->coverEditor();
    // The id is 0 until the cover's answer is in, and an edit needs it to name the photo.
    EXPECT_TRUE(runUntil([&] { return editor->coverPhotoId() != 0; }));
    ASSERT_EQ(editor->coverPhotoId(), 7000000000101);
    EXPECT_TRUE(runUntil([&] { return home->userCoverView()->image() != nullptr; }));

    // Choosing fireflies (position 2) and using the cover sends effect 9 with the crop.
    tap(*home->userCoverView());
    settle();
    ASSERT_NE(editor->sheet(), nullptr);
    const auto& entries = editor->sheet()->blocks();
    const auto move = std::find_if(entries.begin(), entries.end(),
                                   [](const KVButtonTriple& entry) { return entry.title == "调整位置/特效"; });
    ASSERT_NE(move, entries.end());
    // The sheet counts its buttons from 1 and the entries count from 0, hence the added one.
    // Searching by title keeps the test independent of the entries' order.
    editor->sheet()->buttonClicked(static_cast<int>(move - entries.begin()) + 1);
    settle();
    ASSERT_TRUE(editor->isCoverChange());
    ASSERT_NE(editor->effectStrip(), nullptr);
    // The tag is the position in the strip, not the effect: tag 2 gives effect 9.
    tap(*editor->effectStrip()->viewWithTag(2));
    settle();
    EXPECT_EQ(editor->emitterType(), 9);
    // The mark has moved to the chosen cell: 154 is 2 × 72 plus 10.
    EXPECT_EQ(editor->effectStrip()->viewWithTag(KNCoverEffectChooser::kMarkTag)->frame().x(), 154);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "own_home_cover_effects.png");
    tap(*editor->useButton());
    answered();
    EXPECT_FALSE(editor->isCoverChange());
    EXPECT_EQ(editor->coverHideView(), nullptr);
    EXPECT_EQ(sent("photos/editCover", "special"), "9");
    EXPECT_EQ(sent("photos/editCover", "pid"), "7000000000101");
    EXPECT_EQ(sent("photos/editCover", "thumb_width"), "70");
    EXPECT_EQ(home->userCoverView()->special(), 9);

    // A later move that only drags the cover keeps effect 9.
    const auto again = showHome(std::nullopt);
    answered();
    EXPECT_EQ(again->userCoverView()->special(), 9);
    again->coverEditor()->beginMove();
    settle();
    // The strip opens scrolled to the effect in use: 144 is the offset of effect 9.
    EXPECT_EQ(again->coverEditor()->effectStrip()->contentOffset().x, 144);
    again->coverEditor()->usePhotoAsCover();
    answered();
    // The count runs over the whole test: one edit from the first home and one from this one. It
    // must still be 2 after the cancelled move.
    EXPECT_EQ(callsOf("photos/editCover"), 2u);
    EXPECT_EQ(sent("photos/editCover", "special"), "9");

    // Cancelling sends nothing and closes the panel.
    again->coverEditor()->beginMove();
    advanceBy(1);
    tap(*again->coverEditor()->retakeButton());
    settle();
    EXPECT_FALSE(again->coverEditor()->isCoverChange());
    EXPECT_EQ(callsOf("photos/editCover"), 2u);
}

// A picture from the library passes a check of its width, is placed under the cover panel and then
// goes out as an upload, with the chosen effect among its parameters.
TEST_F(HomeTest, ANewCoverPictureIsCheckedPlacedAndUploadedWithItsEffect) {
    const auto home = showHome(std::nullopt);
    answered();
    const auto editor = home->coverEditor();
    ASSERT_TRUE(runUntil([&] { return editor->coverPhotoId() != 0; }));
    // Draws a plain JPEG of the given size, puts it into the library and picks it through the
    // cover's sheet. A failed assertion inside leaves only the lambda, so the checks after each
    // call have to notice a picture that never arrived.
    const auto pickFrom = [&](const std::string& name, int width, int height) {
        auto context = gfx::Context::createBitmap(width, height, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color::rgb255(40, 120, 200));
        context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
        const auto file = dir.path() / name;
        ASSERT_TRUE(base::AtomicFile::write(file, *gfx::ImageEncoder::jpeg(*context->image(), 0.9)));
        const auto picked = pickertest::putInLibrary(dir.path() / "library", file);
        ASSERT_TRUE(picked);
        tap(*home->userCoverView());
        settle();
        const auto& entries = editor->sheet()->blocks();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].title == "相册选择") {
                editor->sheet()->buttonClicked(static_cast<int>(i) + 1);
            }
        }
        // The member taps the photo in the client's picker, which hands it back at once.
        ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return within(5, done); }, *picked));
        settle();
        EXPECT_FALSE(pickertest::shownPicker());
    };

    // 399 is the widest picture still refused, as the width has to be greater than that. The panel
    // stays closed and an alert gives the reason.
    pickFrom("narrow.jpg", 399, 600);
    EXPECT_FALSE(editor->isCoverChange());
    ASSERT_FALSE(alertTitles().empty());
    EXPECT_EQ(alertTitles().back(), "宽度需要大于399哦!");
    // The alert has to be gone before the second pick, which begins with a tap on the cover.
    pressAlertButton(1);

    pickFrom("wide.jpg", 800, 600);
    ASSERT_TRUE(editor->isCoverChange());
    ASSERT_NE(editor->changeCoverPosition()->image(), nullptr);
    tap(*editor->effectStrip()->viewWithTag(3));
    settle();
    tap(*editor->useButton());
    waitForCall("photos/uploadCover");
    const auto upload = server.lastRequest("photos/uploadCover");
    ASSERT_TRUE(upload);
    // Position 3 holds effect 3, so here the tag and the number sent are the same.
    EXPECT_EQ(upload->params.get("special"), "3");
    EXPECT_EQ(upload->params.get("upload_type"), "1");
    EXPECT_EQ(upload->params.get("thumb_width"), "70");
    ASSERT_EQ(upload->files.size(), 1u);
    EXPECT_EQ(upload->files[0].name, "data");
    // A new picture goes out by the upload alone; the edit call is for moving a cover the server
    // already has.
    EXPECT_EQ(callsOf("photos/editCover"), 0u);
}

// Goes through the panel's states in order: live camera, still, camera again, second still,
// upload, closed. At each step the capture session, the position of the bar and the home behind it
// must agree.
TEST_F(HomeTest, ThePanelsOwnCameraTakesRetakesAndUploadsTheCoverWhoseIdComesFromTheAnswer) {
    // The camera looks at a landscape picture: its left half red, its right half blue.
    auto context = gfx::Context::createBitmap(800, 600, true, gfx::Context::Origin::TopLeft);
    context->setFillColor(gfx::Color::rgb255(220, 0, 0));
    context->fillRect({0, 0, 400, 600});
    context->setFillColor(gfx::Color::rgb255(0, 0, 220));
    context->fillRect({400, 0, 400, 600});
    std::filesystem::create_directories(dir.path() / "frames");
    ASSERT_TRUE(
        base::AtomicFile::write(dir.path() / "frames" / "frame.png", *gfx::ImageEncoder::png(*context->image())));
    // The camera takes its frames from this folder and the album is kept under the temporary one,
    // so the test needs no device and leaves no pictures behind.
    device::CaptureDevice::setFramesFolder(dir.path() / "frames");
    device::PhotoLibrary::setRoot(dir.path() / "library");
    std::vector<int64_t> pops;
    // Collects the states in the order they are posted, 13 when the panel opens and 12 when it
    // closes. A notice without a number counts as 0, so it would show up in the comparison.
    const auto popObserver = base::NotificationCenter::defaultCenter().addObserver(
        KNUserHomeCoverEditor::kPopShowNotification, [&](const base::Notification& notice) {
            const auto state = notice.objectAs<base::Value>();
            pops.push_back(state ? state->asInt64().value_or(0) : 0);
        });
    const auto home = showHome(std::nullopt);
    answered();
    const auto editor = home->coverEditor();
    ASSERT_TRUE(runUntil([&] { return editor->coverPhotoId() != 0; }));
    // Remembered so that the id given by the upload's answer can be told from that of the old
    // cover.
    const int64_t idBefore = editor->coverPhotoId();
    const double w = home->view()->bounds().width();
    const double h = home->view()->bounds().height();

    // 立刻拍照 opens the panel with the live camera: pop-ups held, the bar gone, no swipe, no scrolling.
    tap(*home->userCoverView());
    settle();
    const auto& entries = editor->sheet()->blocks();
    const auto camera = std::find_if(entries.begin(), entries.end(),
                                     [](const KVButtonTriple& entry) { return entry.title == "立刻拍照"; });
    ASSERT_NE(camera, entries.end());
    editor->sheet()->buttonClicked(static_cast<int>(camera - entries.begin()) + 1);
    advanceBy(1);
    settle();
    ASSERT_TRUE(editor->isCoverChange());
    EXPECT_EQ(pops, std::vector<int64_t>{13});
    ASSERT_TRUE(editor->session() && editor->session()->isRunning());
    EXPECT_TRUE(device::CaptureDevice::log().contains("flash auto"));
    EXPECT_EQ(editor->previewLayer()->superlayer(), editor->changeCoverPosition()->layer());
    // The cover takes the top 246 points and the panel the rest of the height.
    EXPECT_EQ(editor->coverHideView()->frame(), gfx::Rect(0, 246, w, h - 246)) << "slid up under the cover";
    // The bar is two screens wide, with the camera's controls in its left half and the still's in
    // its right. It lies at the foot of the panel: the panel is h - 246 high and the bar takes the
    // last 53 points.
    EXPECT_EQ(editor->bar()->frame(), gfx::Rect(0, h - 246 - 53, 2 * w, 53));
    EXPECT_EQ(home->navBar()->frame().minY(), -KNNavigationBar::kBarHeight) << "the bar slid away";
    EXPECT_FALSE(home->backScrollView()->isScrollEnabled());
    ui::Snapshot::writePng(ui::Snapshot::screen(), "own_home_cover_camera.png");

    // The shutter: the still goes upright into the cover and into the album; the bar shows its right half.
    device::setDeviceOrientation(device::DeviceOrientation::Portrait);
    tap(*editor->cameraButton());
    ASSERT_TRUE(runUntil([&] { return editor->changeCoverPosition()->image() != nullptr; }));
    settle();
    EXPECT_LT(editor->changeCoverPosition()->image()->size().width,
              editor->changeCoverPosition()->image()->size().height)
        << "the sensor's landscape still, held upright";
    EXPECT_FALSE(editor->session()->isRunning());
    // Moved one screen width to the left, the bar shows its right half, with the buttons to retake
    // or use the still.
    EXPECT_EQ(editor->bar()->frame().minX(), -w);
    EXPECT_TRUE(runUntil([] { return device::PhotoLibrary::log().contains("save"); })) << "kept in the album";
    ui::Snapshot::writePng(ui::Snapshot::screen(), "own_home_cover_still.png");

    // 重拍: the camera again; a second still, then 使用 uploads it with its crop and effect.
    tap(*editor->retakeButton());
    settle();
    EXPECT_TRUE(editor->session()->isRunning());
    EXPECT_EQ(editor->bar()->frame().minX(), 0);
    tap(*editor->cameraButton());
    // Waits for the button and the stopped session together, which mark the second still as ready
    // to be used.
    ASSERT_TRUE(runUntil([&] { return editor->useButton()->isEnabled() && !editor->session()->isRunning(); }));
    settle();
    tap(*editor->useButton());
    waitForCall("photos/uploadCover");
    const auto upload = server.lastRequest("photos/uploadCover");
    ASSERT_TRUE(upload && !upload->files.empty());
    EXPECT_TRUE(upload->params.get("x_scale"));
    EXPECT_EQ(upload->params.get("thumb_width"), "70");
    const std::string& jpeg = upload->files[0].content;
    // Reading the header is enough to compare width and height, without decoding the picture.
    const auto header =
        gfx::ImageDecoder::readHeader(std::span(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()));
    ASSERT_TRUE(header);
    EXPECT_LT(header->width, header->height) << "the still as placed, upright";
    EXPECT_FALSE(editor->isCoverChange());
    EXPECT_EQ(editor->session(), nullptr);
    EXPECT_EQ(pops, (std::vector<int64_t>{13, 12}));
    // The upload's answer names the new cover photo, which a later move edits.
    ASSERT_TRUE(runUntil([&] { return editor->coverPhotoId() != idBefore; }));
    advanceBy(1);
    EXPECT_EQ(home->navBar()->frame().minY(), 0);
    EXPECT_TRUE(home->backScrollView()->isScrollEnabled());
}

// The header's height follows the offset its cover reports, and the parts below are placed from
// that height. The editor needs the full 246 points, so opening it has to undo any folding.
TEST_F(HomeTest, TheOwnCoversHeightLaysTheHeaderOutAgainAndItsEditorOpensWholeFromAFoldedHeader) {
    // Stored beforehand so that its absence after the changes of height proves that it was
    // removed.
    base::UserDefaults::standardUserDefaults().setObject(base::Value(base::Dictionary{{"photo_id", base::Value(1)}}),
                                                         "MainuserCoverInfo");
    const auto home = showHome(std::nullopt);
    answered();
    const auto cover = home->userCoverView();
    ASSERT_TRUE(runUntil([&] { return cover->image() != nullptr; }));
    // The cover tells its owner how far its picture stands lower: the header follows, never under 96 points.
    struct Case {
        float offset;
        double height;
    };
    // The height is 246 less the whole points of the offset: 30.6 gives 246 - 30 = 216, and 200
    // would leave 46 but stops at 96. A negative offset changes nothing, so -4 still shows the 216
    // of the case before it, which makes the order of the cases matter.
    for (const Case c : {Case{30.6f, 216}, Case{-4, 216}, Case{200, 96}, Case{0, 246}}) {
        SCOPED_TRACE(c.offset);
        home->coverDidUpdate(c.offset);
        EXPECT_EQ(cover->frame().height(), c.height);
        // The name and the head hang from the cover's lower edge and the content starts at it. At
        // a height of 216 their tops are 170, 138 and 216.
        EXPECT_EQ(home->nameBlock()->frame().minY(), c.height - 46);
        EXPECT_EQ(home->headView()->frame().minY(), c.height - 78);
        EXPECT_EQ(home->contentScrollView()->frame().minY(), c.height);
    }
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().objectForKey("MainuserCoverInfo").isNull())
        << "the kept cover information goes with a change of height";
    // The cover holds its delegate weakly, so it is locked to see that the home is still there to
    // be told.
    ASSERT_TRUE(home->userCoverView()->delegate().lock()) << "the native home hears its cover";

    // Folded by a scroll, the header opens whole for the editor: the cover at full height at the top.
    home->backScrollView()->setContentOffset({0, 150});
    home->coverDidUpdate(150);
    settle();
    home->coverEditor()->beginMove();
    advanceBy(1);
    settle();
    EXPECT_EQ(cover->frame().height(), 246);
    EXPECT_EQ(home->backScrollView()->contentOffset().y, 0);
    // Both sides are converted to window coordinates before they are compared, as the cover sits
    // inside a scroll view. It begins one point above the top of the home's view.
    EXPECT_EQ(cover->convertRectTo(cover->bounds(), nullptr).minY(),
              home->view()->convertPointTo(gfx::Point(0, 0), nullptr).y - 1)
        << "at the top of the screen's view";
    EXPECT_EQ(home->coverEditor()->changeCoverPosition()->frame().height(), 246);
    ui::Snapshot::writePng(ui::Snapshot::screen(), "own_home_cover_editor_from_folded.png");
    // Closes the panel and lets its animation end before the fixture takes the window apart.
    home->coverEditor()->cancelAction();
    advanceBy(1);
}

} // namespace
