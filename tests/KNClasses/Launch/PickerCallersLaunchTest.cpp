// The screens that take one photo, in the assembled program from a fresh device: each opens the client's own
// picker over a library of three photos of different colours, the person taps one that is not the newest, and
// what reaches the stand-in is that photo; a cancelled picker sends nothing. The own home's cover (相册选择), the
// voice status recorder's photo, a location group's head from the conversation's hint and the chat background
// are walked here; a conversation's photo and private picture, which must reach the other member's client, in
// ChatPicturesTwoClientsTest.

#include "KNClasses/Chat/Background/KNChatBackgroundPreViewController.h"
#include "KNClasses/Chat/Background/KNChatBackgroundSettingViewController.h"
#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueTopHintView.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"
#include "KNClasses/NewsFeed/KNNPublishView.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/Publishing/Recorder/KNNRecordViewController.h"
#include "tests/KNClasses/Floors/Audio/AudioSignals.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "platform/device/LocationManager.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/InputQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

// The library's photos, oldest first: the person chooses the first, which is neither the newest nor alone.
constexpr std::string_view kChosen = "IMG_0001.JPG";
// With channels scaled to 0–255 this is about red 38 and blue 217, well inside the limits
// isChosenPicture tests. The other two photos, about red 230 with blue 77 and red 77 with blue 77,
// fail on the blue limit. Change a library colour only together with those limits.
const gfx::Color kChosenColour(0.15, 0.35, 0.85, 1);

// Whether a picture's middle is the chosen photo's blue.
bool isChosenPicture(const gfx::ImagePtr& picture) {
    // A null picture counts as not chosen, and so does one under two pixels either way, so callers
    // can pass a result that may be missing without checking it first.
    if (!picture || picture->pixelWidth() < 2 || picture->pixelHeight() < 2) {
        return false;
    }
    // One pixel at the centre is enough because each library photo is a single colour. It also
    // keeps the answer independent of the size at which a screen hands the picture on.
    const uint32_t middle = picture->bitmap()->pixel(picture->pixelWidth() / 2, picture->pixelHeight() / 2);
    // The pixel is one 32-bit word with red in bits 16 to 23 and blue in the lowest eight. Green
    // isn't read, since blue and red already tell the three photos apart.
    const int red = int((middle >> 16) & 0xff);
    const int blue = int(middle & 0xff);
    // The limits are loose on purpose: an uploaded or stored picture has been encoded again, so
    // its colour may differ slightly from the one in the library. The red limit alone would let
    // the green photo through at about 77; the blue limit stops it.
    return blue > 170 && red < 80;
}

// Takes the raw content of an uploaded file. When decoding yields no picture, isChosenPicture
// answers false, so this can be asked of a file that isn't an image.
bool isChosenFile(const std::string& bytes) {
    return isChosenPicture(gfx::ImageDecoder::decode(base::Bytes(bytes.begin(), bytes.end())));
}

// The list of groups under the view: the table holding group rows.
std::shared_ptr<ui::TableView> groupTable(const ui::ViewPtr& view) {
    // A table counts only once a group row is among its visible cells. One that is still empty is
    // passed over, so callers poll until the rows have come.
    if (const auto table = std::dynamic_pointer_cast<ui::TableView>(view)) {
        for (const auto& cell : table->visibleCells()) {
            if (std::dynamic_pointer_cast<KNLBSGroupItemCell>(cell)) {
                return table;
            }
        }
    }
    // The search goes depth first and the first match wins. A table without group rows still has
    // its own subviews searched. The view passed in must not be null.
    for (const auto& subview : view->subviews()) {
        if (auto found = groupTable(subview)) {
            return found;
        }
    }
    return nullptr;
}

// Fixture for the four walks. It gives each one a signed-in launch's helpers, a position and a
// library of three photos, and adds the steps they share: choosing in the picker, cancelling it,
// picking a sheet entry and opening the own home.
class PickerCallersLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // The stand-in's hosts (its chat among them), as the program has them.
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        useTheStandInsHosts();
        // The phone on the campus, where the groups are.
        device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
        // The photos are written in the order of their names, so the chosen one is the oldest, and
        // a picker that just took the newest would hand over the wrong colour. The library becomes
        // the program's photo library only after all three are there.
        const auto library = dir.path() / "library";
        ASSERT_TRUE(pickertest::addPhoto(library, std::string(kChosen), kChosenColour));
        ASSERT_TRUE(pickertest::addPhoto(library, "IMG_0002.JPG", gfx::Color(0.9, 0.8, 0.3, 1)));
        ASSERT_TRUE(pickertest::addPhoto(library, "IMG_0003.JPG", gfx::Color(0.3, 0.7, 0.3, 1)));
        device::PhotoLibrary::setRoot(library);
    }
    void TearDown() override {
        // The position is set through a static call and would outlast this test, so it is cleared
        // before the base class tears down.
        device::LocationManager::setDevicePosition(std::nullopt);
        SignedInLaunchTest::TearDown();
    }
    bool until(const std::function<bool()>& done) { return within(10, done); }
    void tap(const ui::View& view) { tapOn(view); }
    // The person's way through the picker to the chosen photo (and its editor, where one opens).
    bool chooseThePhoto() {
        // The picker driver gets the fixture's own waiting and tapping as callbacks, so its steps
        // run under this test's clock and input.
        const bool chosen = pickertest::chooseByTaps([this](const std::function<bool()>& done) { return until(done); },
                                                     kChosen, [this](const ui::View& view) { tap(view); });
        advanceBy(1);
        if (!chosen) {
            look("picker_callers_not_chosen");
        }
        return chosen;
    }
    // The picker's cancel, at its top left.
    bool cancelThePicker() {
        std::shared_ptr<KNImagePickerController> picker;
        // Waits until the title bar is in a window, not merely created: a button outside a window
        // has no place on screen to tap.
        if (!until([&] {
                picker = pickertest::shownPicker();
                return picker && picker->assetsController()->titleBar().bar &&
                       picker->assetsController()->titleBar().bar->window();
            })) {
            look("picker_callers_no_picker");
            ADD_FAILURE() << "no picker on screen";
            return false;
        }
        advanceBy(1);
        look("picker_callers_picker");
        tap(*picker->assetsController()->titleBar().cancelButton);
        advanceBy(1);
        // Success means that no picker is shown after the tap, so a cancel that leaves it open
        // fails the caller's ASSERT_TRUE.
        return pickertest::shownPicker() == nullptr;
    }
    // The entry of that title in the action sheet on screen.
    bool tapSheetEntry(const std::string& title) {
        std::shared_ptr<ui::Button> entry;
        // The assignment inside the condition keeps the button found by the last poll, so the tap
        // below uses that same one without a second search.
        if (!until([&] { return (entry = testsupport::buttonOnScreen(title)) != nullptr; })) {
            look("picker_callers_no_sheet");
            return false;
        }
        // The sheet has slid in.
        advanceBy(1);
        tap(*entry);
        advanceBy(1);
        return true;
    }
    // Goes by way of the menu, tapping the head of its table. Null means that the table had no
    // head or that no user home came to the top.
    std::shared_ptr<KNNUserHomeViewController> openOwnHome() {
        answerAlerts();
        const auto catalog = menu();
        advanceBy(1);
        if (!catalog->tableView()->tableHeaderView()) {
            return nullptr;
        }
        tapOn(*catalog->tableView()->tableHeaderView());
        std::shared_ptr<KNNUserHomeViewController> home;
        // The top screen is looked up afresh on each poll, because the navigation is still
        // changing. The wait runs until the own home is there and its cover's photo id is no
        // longer 0.
        within(20, [&] {
            const auto shown = content() ? content()->topViewController() : nullptr;
            home = std::dynamic_pointer_cast<KNNUserHomeViewController>(shown);
            return home && home->isOwnHome() && home->coverEditor()->coverPhotoId() != 0;
        });
        advanceBy(2);
        return home;
    }
};

TEST_F(PickerCallersLaunchTest, TheOwnCoversLibraryEntryTakesThePhotoChosenInThePicker) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto home = openOwnHome();
    ASSERT_TRUE(home) << "the menu's head opens the own home with its cover";
    const auto editor = home->coverEditor();

    // Cancelled in the picker: no panel, nothing sent.
    answerAlerts();
    tapOn(*home->userCoverView());
    ASSERT_TRUE(tapSheetEntry("相册选择"));
    ASSERT_TRUE(cancelThePicker());
    // Without a chosen photo the cover editor must not have entered its change state. The same
    // question turns true below, once a photo has been picked.
    EXPECT_FALSE(editor->isCoverChange());

    tapOn(*home->userCoverView());
    ASSERT_TRUE(tapSheetEntry("相册选择"));
    ASSERT_TRUE(chooseThePhoto());
    ASSERT_TRUE(within(5, [&] { return editor->isCoverChange(); })) << "the chosen photo is placed on the panel";
    EXPECT_TRUE(isChosenPicture(editor->changeCoverPosition()->image()));
    look("picker_callers_cover_panel");
    tapOn(*editor->useButton());
    // The log covers the whole test, the cancelled round included, so the count of exactly one
    // upload below speaks for both rounds.
    ASSERT_TRUE(soon([&] { return !server.log().forMethod("photos/uploadCover").empty(); }));
    const auto uploads = server.log().forMethod("photos/uploadCover");
    ASSERT_EQ(uploads.size(), 1u) << "the cancelled pick sent nothing";
    // Stops the test before files[0] is read from an empty list.
    ASSERT_FALSE(uploads[0].files.empty());
    EXPECT_TRUE(isChosenFile(uploads[0].files[0].content)) << "the cover sent is the photo chosen";
}

TEST_F(PickerCallersLaunchTest, TheVoiceStatusGoesWithThePhotoChosenInThePicker) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    // Permission and microphone input are both set before the recorder opens, so recording can
    // start on the press and has sound to take in.
    media::AudioSession::sharedInstance().setRecordPermission(true);
    media::Microphone::setSource(media::PcmAudio{8000, 1, audiotest::speechLike(100, 8000)});
    // A drag to the right along the top bar brings the main content back over the screen;
    // contentLeft reaching 0 shows that it has arrived.
    input.drag({15, 30}, {300, 30}, 0.3);
    ASSERT_TRUE(within(5, [&] { return KNNavigation::mainViewController()->contentLeft() == 0; }));
    const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(feed);
    ASSERT_TRUE(soon([&] { return feed->tableView()->visibleCells().size() > 2; }));
    answerAlerts();
    advanceBy(1);
    // The button is found by its tag, so its position among the others doesn't matter. If no
    // button had that tag, nothing would be tapped and the wait for the recorder would fail.
    for (const auto& button : feed->publishView()->buttons()) {
        if (button->tag() == KNNPublishView::kSpeakTag) {
            tapOn(*button);
        }
    }
    std::shared_ptr<KNNRecordViewController> recorder;
    ASSERT_TRUE(within(10, [&] {
        // The recorder may be presented inside a navigation controller or by itself. The first
        // screen of a non-empty stack is tried, otherwise the presented controller; a null or
        // different controller casts to null and the wait goes on.
        const auto presented = KSAppDelegate::sharedInstance()->currentModelViewContrller();
        const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        recorder = std::dynamic_pointer_cast<KNNRecordViewController>(
            stack && !stack->viewControllers().empty() ? stack->viewControllers().front() : presented);
        return recorder != nullptr;
    }));
    advanceBy(1);
    // Converted to window coordinates once and used for both press and release, so the finger
    // lifts exactly where it went down.
    const gfx::Point hold = recorder->recordBtn()->convertPointTo(recorder->recordBtn()->bounds().center(), nullptr);
    input.down(hold);
    // Recording has to be under way before time is moved on, or part of the hold would pass with
    // nothing being recorded.
    ASSERT_TRUE(soon([] { return AudioManager::sharedInstance()->recordState() == 3; }));
    // Holds for 30 steps of 0.1, 3 seconds in all. The small steps with a settle after each let
    // pending work run during the hold, instead of in one jump at its end.
    for (int tick = 0; tick < 30; ++tick) {
        advanceBy(0.1);
        settle();
    }
    input.up(hold);
    // This 3 is the recorder screen's own state, reached after the release; it is separate from
    // the AudioManager's recordState of 3 awaited above.
    ASSERT_TRUE(soon([&] { return recorder->state() == 3; }));
    advanceBy(1);

    // Cancelled in the picker: no photo.
    tapOn(*recorder->addPhotoBtn());
    ASSERT_TRUE(cancelThePicker());
    // The recorder must stand just as it did after the recording, so that the same button can be
    // used again for the second round.
    EXPECT_EQ(recorder->state(), 3);
    EXPECT_FALSE(recorder->imageValue());

    tapOn(*recorder->addPhotoBtn());
    ASSERT_TRUE(chooseThePhoto());
    // The result is kept in a variable so that the failure's screen can be looked at before the
    // assertion ends the test.
    const bool attached = within(5, [&] { return recorder->state() == 9; });
    if (!attached) {
        look("picker_callers_recorder_no_photo");
    }
    ASSERT_TRUE(attached) << "the photo is attached, state " << recorder->state();
    EXPECT_TRUE(isChosenPicture(recorder->imageValue()));
    look("picker_callers_recorder_photo");
    tapOn(*recorder->accessoryBar()->rightButton());
    ASSERT_TRUE(soon([&] { return !server.log().forMethod("photos/uploadbin").empty(); }));
    const auto uploads = server.log().forMethod("photos/uploadbin");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_FALSE(uploads[0].files.empty());
    // The upload may carry more than the photo, so each file is tried and one match is enough.
    // Nothing here depends on the order of the files.
    bool chosen = false;
    for (const auto& file : uploads[0].files) {
        chosen = chosen || isChosenFile(file.content);
    }
    EXPECT_TRUE(chosen) << "the photo that goes with the voice is the one chosen";
}

TEST_F(PickerCallersLaunchTest, TheGroupHeadHintUploadsThePhotoChosenInThePicker) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    const auto main = KNNavigation::mainViewController();
    main->bringTalkListViewToFront();
    advanceBy(1);
    const auto chats = std::dynamic_pointer_cast<KNInstantMessageViewController>(
        main->talkListController()->viewControllers().front());
    ASSERT_TRUE(chats);
    chats->groupListButtonClicked();
    advanceBy(1);
    // The tab's introduction goes with a tap.
    input.tap({160, 300});
    const auto& talk = main->talkListController();
    // The owner's young group, still with the default head: its chat offers to change it.
    const auto openChat = [&]() -> std::shared_ptr<KSChatMucDialogueViewController> {
        // Returns to the root first, so the walk can be repeated: the second call starts with the
        // first visit's conversation still on the stack.
        talk->popToRootViewControllerAnimated(false);
        advanceBy(1);
        std::shared_ptr<KNLBSGroupItemCell> row;
        // Coming back, the list stands where the person left it, not at its top.
        if (!soon([&] { return groupTable(chats->view()) != nullptr; })) {
            return nullptr;
        }
        advanceBy(1);
        // Further down the list: the person scrolls until it shows.
        const auto table = groupTable(chats->view());
        // The row is looked for before each drag and once more after the last. Each drag moves
        // half the table's height, so successive views overlap and no row is skipped. With a
        // height of 400 and content of 1000, offset runs 0, 200, 400, 600, 800: at most five
        // drags.
        for (double offset = 0; table && !(row = launchtest::groupRowNamed(chats->view(), "五道口美食群")) &&
                                offset < table->contentSize().height;
             offset += table->bounds().height() / 2) {
            input.drag({200, 400}, {200, 400 - table->bounds().height() / 2}, 0.5);
            advanceBy(1);
        }
        if (!row) {
            return nullptr;
        }
        tapOn(*row);
        std::shared_ptr<KNGroupMainProfileViewController> page;
        // The profile page can be on top before its bar has buttons, so the wait asks for a loaded
        // view, then the bar, then at least one button, in that order.
        if (!soon([&] {
                page = std::dynamic_pointer_cast<KNGroupMainProfileViewController>(talk->topViewController());
                return page && page->isViewLoaded() && page->navBar() && !page->navBar()->extendButtons().empty();
            })) {
            return nullptr;
        }
        advanceBy(1);
        tapOn(*page->navBar()->extendButtons().front());
        std::shared_ptr<KSChatMucDialogueViewController> dialogue;
        // The hint can come later than the conversation itself, so the wait asks for the group
        // head tip as well as the screen.
        soon([&] {
            dialogue = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(talk->topViewController());
            return dialogue && dialogue->hints().topHintView() &&
                   dialogue->hints().topHintView()->messageTip() == KSChatMucDialogueTopHintView::kTipGroupHead;
        });
        advanceBy(1);
        return dialogue;
    };

    // Acted on and cancelled in the picker: nothing goes, and the hint is gone for this visit.
    auto dialogue = openChat();
    if (!dialogue) {
        look("picker_callers_no_group_chat");
    }
    ASSERT_TRUE(dialogue) << "the group's chat";
    ASSERT_EQ(dialogue->hints().topHintView()->messageTip(), KSChatMucDialogueTopHintView::kTipGroupHead)
        << "the owner is asked for a head";
    look("picker_callers_group_hint");
    tapOn(*dialogue->hints().topHintView()->textLabel());
    ASSERT_TRUE(cancelThePicker());
    // Lets pending work finish before the log is read; an upload started by mistake would
    // otherwise be missed by the check for an empty log.
    settle();
    EXPECT_TRUE(server.log().forMethod("lbsgroup/updateGroupHeadPhoto").empty()) << "a cancelled pick sends nothing";

    // Back in the chat another time: chosen, confirmed in the editor, uploaded.
    dialogue = openChat();
    ASSERT_TRUE(dialogue);
    ASSERT_EQ(dialogue->hints().topHintView()->messageTip(), KSChatMucDialogueTopHintView::kTipGroupHead);
    tapOn(*dialogue->hints().topHintView()->textLabel());
    ASSERT_TRUE(chooseThePhoto());
    ASSERT_TRUE(soon([&] { return !server.log().forMethod("lbsgroup/updateGroupHeadPhoto").empty(); }));
    const auto uploads = server.log().forMethod("lbsgroup/updateGroupHeadPhoto");
    // Exactly one upload over both visits: the first, cancelled one added nothing and the second
    // sent its photo once.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].params.value("group_id"), "7002");
    ASSERT_FALSE(uploads[0].files.empty());
    EXPECT_TRUE(isChosenFile(uploads[0].files[0].content)) << "the group's head is the photo chosen";
}

TEST_F(PickerCallersLaunchTest, TheChatBackgroundIsThePhotoChosenInThePicker) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    ChatRoutes::kDialogue.push({"200000002", "李娜", "NO", ChatRoutes::Dialogue::talkDomain(), std::nullopt});
    std::shared_ptr<KSChatMucDialogueViewController> dialogue;
    std::shared_ptr<ui::NavigationController> stack;
    ASSERT_TRUE(soon([&] {
        const auto main = KNNavigation::mainViewController();
        // The route decides which navigation stack the conversation opens on, so both are
        // searched. The stack is kept too, because the settings screen is pushed onto it and the
        // final check looks at its top.
        for (const auto& navigation : {main->activeContentViewController(), main->talkListController()}) {
            if (const auto shown = navigation ? std::dynamic_pointer_cast<KSChatMucDialogueViewController>(
                                                    navigation->topViewController())
                                              : nullptr) {
                dialogue = shown;
                stack = navigation;
            }
        }
        return dialogue != nullptr;
    }));
    advanceBy(1);
    // The program knows the settings screen by its name; nothing in the conversation's own screens leads to it.
    const KNControllerClass* named = KNControllerFactory::classNamed("KNChatBackgroundSettingViewController");
    // Both the registration and its maker are checked, since make is called on the next line.
    ASSERT_TRUE(named && named->make) << "the program registers the chat background screen";
    stack->pushViewController(named->make(), true);
    std::shared_ptr<KNChatBackgroundSettingViewController> settings;
    ASSERT_TRUE(within(5, [&] {
        settings = std::dynamic_pointer_cast<KNChatBackgroundSettingViewController>(stack->topViewController());
        return settings && settings->mytableView();
    }));
    advanceBy(1);
    // Finds the first row of the second section. It is scrolled into view and laid out first so
    // that its cell exists and can be tapped, and it is fetched anew for each tap because the
    // table may have replaced the cell.
    const auto ownPhotoRow = [&] {
        const auto path = ui::IndexPath::forRow(0, 1);
        settings->mytableView()->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Bottom, false);
        settings->mytableView()->layoutIfNeeded();
        return settings->mytableView()->cellForRowAtIndexPath(path);
    };
    ASSERT_TRUE(ownPhotoRow());

    // Cancelled in the picker: the settings stay as they were.
    tapOn(*ownPhotoRow());
    ASSERT_TRUE(cancelThePicker());
    // Compares the controller itself, so a second settings screen put in its place would fail too.
    EXPECT_EQ(stack->topViewController(), settings);

    tapOn(*ownPhotoRow());
    ASSERT_TRUE(chooseThePhoto());
    std::shared_ptr<KNChatBackgroundPreViewController> preview;
    ASSERT_TRUE(within(5, [&] {
        preview = std::dynamic_pointer_cast<KNChatBackgroundPreViewController>(stack->topViewController());
        return preview != nullptr;
    })) << "the tapped photo comes back at once into the preview";
    EXPECT_TRUE(isChosenPicture(preview->reSizeImage()));
    advanceBy(1);
    look("picker_callers_background_preview");
    // Confirms by calling the handler directly, without a tap on the button.
    preview->buttonConfirm();
    advanceBy(1);
    // Reads the saved setting instead of the screen, which shows that the choice was stored and
    // not merely displayed. The picture is kept there as encoded bytes, hence the decoding below.
    const base::Value info = KCDataPersistenceAssistant::getChatBackgroundInfo();
    EXPECT_EQ(info.find("isUserDefine").asBool(), true);
    EXPECT_TRUE(isChosenPicture(gfx::ImageDecoder::decode(info.find("image").asBytes())))
        << "the conversations' background is the photo chosen";
    // Confirming has to leave both the preview and the settings, and uncover the same conversation
    // object that was open at the start.
    EXPECT_EQ(stack->topViewController(), dialogue) << "back in the conversation";
}

} // namespace
