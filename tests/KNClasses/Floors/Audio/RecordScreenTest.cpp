// The voice status recorder driven by touches on the manual clock, with the simulated microphone: too short
// attempts, the lock and cancel targets, the 90 s limit, and what the send button queues for the stand-in.

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Publishing/Recorder/KNNRecordViewController.h"
#include "tests/KCCommon/SendQueueFixture.h"
#include "tests/KNClasses/Floors/Audio/AudioSignals.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include "KCCommon/KCPublishPost.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageSource.h"
#include "platform/gfx/Screen.h"
#include "platform/media/AudioSession.h"
#include "platform/media/InputQueue.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class RecordScreenTest : public sendqueuetest::SendQueueFixture {
protected:
    void SetUp() override {
        SendQueueFixture::SetUp();
        media::Microphone::setSource(media::PcmAudio{16000, 1, audiotest::speechLike(120, 16000)});
        auto manager = AudioManager::sharedInstance();
        manager->setAudioPlayer(AudioManager::defaultAudioPlayer());
        manager->setAudioRecorder(AudioManager::defaultAudioRecorder());
        // Action counts live in a shared object. Starting from an empty log lets tests expect
        // exact numbers.
        KNActionLogManager::sharedInstance()->setActionLogDic({});
        window = ui::Window::create(gfx::Screen::bounds());
        window->makeKeyAndVisible();
        screen = KNBaseViewController::make<KNNRecordViewController>();
        window->setRootViewController(screen);
        // Touches are aimed at the centres of views, so the layout has to be done before the first
        // one.
        window->layoutIfNeeded();
        runUntilIdle();
    }
    void TearDown() override {
        // The window gives up the screen first, then the fixture's own reference goes, and the
        // base is torn down last.
        window->setRootViewController(nullptr);
        screen.reset();
        SendQueueFixture::TearDown();
    }

    gfx::Point centreOf(const std::shared_ptr<ui::View>& view) const {
        // Converting to a null view gives window coordinates, which the injector's touches use.
        return view->convertPointTo(view->bounds().center(), nullptr);
    }
    // Holds the record button for `seconds` of the clock (in small steps so the recorder keeps up).
    void hold(double seconds) {
        input.down(centreOf(screen->recordBtn()));
        // The recorder needs a moment to start. Waiting for state 3 here means that the seconds
        // are counted from a running recorder.
        ASSERT_TRUE(runUntil([&] { return AudioManager::sharedInstance()->recordState() == 3; }));
        step(seconds);
    }
    void step(double seconds) {
        // Accumulated steps of 0.1 are not exact: ten of them add up to slightly less than 1. The
        // 1e-9 margin prevents an extra, nearly empty step. A remainder is kept, so step(2.05)
        // takes twenty full steps and one of 0.05.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            advanceBy(std::min(0.1, seconds - t));
            runUntilIdle();
        }
    }
    void release(gfx::Point at) {
        input.up(at);
        // The end of an attempt is settled shortly after the finger lifts, so each release
        // includes this time.
        step(0.3);
    }
    int64_t counted(const char* code) {
        // A code that was never logged counts as zero.
        return KNActionLogManager::sharedInstance()->actionLogDic().find(code).asInt64().value_or(0);
    }
    std::string playTitle() const { return screen->audioPlayCntl()->titleLabel()->text(); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<KNNRecordViewController> screen;
    ui::EventInjector input;
};

TEST_F(RecordScreenTest, ATooShortFirstAttemptLeavesNothingAndAKeptRecordingSurvivesTheNext) {
    EXPECT_EQ(screen->state(), 0);
    EXPECT_EQ(screen->recordBtn()->currentTitle(), "按住录音");
    // Snapshots go to the working directory for viewing. No check depends on them.
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "record_state_0.png");
    hold(0.5);
    // State 1 is a first recording in progress. Further down the same hold gives state 2, because
    // a kept recording exists by then.
    EXPECT_EQ(screen->state(), 1);
    release(centreOf(screen->recordBtn()));
    EXPECT_EQ(screen->state(), 0);
    EXPECT_TRUE(screen->atButton()->isHidden());
    EXPECT_EQ(counted("10916"), 1) << "one count per start";

    hold(20.2);
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "record_state_1.png");
    release(centreOf(screen->recordBtn()));
    EXPECT_EQ(screen->state(), 3);
    EXPECT_NEAR(screen->totalTime(), 20, 0.5);
    // The title shows whole seconds, so a hold of 20.2 s reads as 20.
    EXPECT_EQ(playTitle(), "20''");
    EXPECT_FALSE(screen->atButton()->isHidden());
    EXPECT_EQ(screen->recordBtn()->currentTitle(), "按住重新录音");
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "record_state_3.png");

    hold(0.5);
    EXPECT_EQ(screen->state(), 2);
    release(centreOf(screen->recordBtn()));
    // The short second attempt returns to the kept recording, with its title and its file
    // unchanged.
    EXPECT_EQ(screen->state(), 3);
    EXPECT_EQ(playTitle(), "20''");
    EXPECT_TRUE(std::filesystem::exists(*screen->recordPath()));
}

TEST_F(RecordScreenTest, LockKeepsRecordingAndCancelDropsTheAttempt) {
    hold(2);
    // The finger stays down while it moves to the lock target. Nothing is locked until it lifts
    // there.
    input.move(centreOf(screen->lockAudioImageView()));
    runUntilIdle();
    EXPECT_EQ(screen->overlayMode(), 0);
    EXPECT_FALSE(screen->lockAudioImageView()->isHidden());
    EXPECT_TRUE(screen->voiceView()->isHidden());
    release(centreOf(screen->lockAudioImageView()));
    // Lifting on the target switches the overlay to mode 4. From here the recording runs without a
    // finger, and the button's title now offers to end it.
    EXPECT_EQ(screen->overlayMode(), 4);
    EXPECT_EQ(screen->recordBtn()->currentTitle(), "点击结束录音");
    EXPECT_EQ(counted("10917"), 1);
    EXPECT_TRUE(AudioManager::sharedInstance()->recording()) << "locked: the recording goes on";

    input.tap({20, 200}); // anywhere but the button
    step(1);
    EXPECT_TRUE(AudioManager::sharedInstance()->recording());
    input.tap(centreOf(screen->recordBtn()));
    step(0.3);
    EXPECT_EQ(screen->state(), 3);
    // 2 s held, 0.3 s in release() and 1 s after the stray tap make 3.3 s. The tolerance covers
    // the time around the ending tap.
    EXPECT_NEAR(screen->totalTime(), 3.4, 0.6);

    // Again, released on the cancel target: the attempt goes, the kept recording stays.
    const double kept = screen->totalTime();
    hold(5);
    input.move(centreOf(screen->cancelAudioImageView()));
    runUntilIdle();
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "record_targets.png");
    release(centreOf(screen->cancelAudioImageView()));
    EXPECT_EQ(screen->state(), 10);
    // Compared exactly: the five-second attempt must not touch the stored length.
    EXPECT_EQ(screen->totalTime(), kept);
    EXPECT_FALSE(screen->audioPlayCntl()->isHidden());
    EXPECT_EQ(counted("10918"), 1);
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "record_state_10.png");
}

TEST_F(RecordScreenTest, NinetySecondsEndTheAttemptAndKeepIt) {
    // One second beyond the limit, with the finger still down, so the checks that follow see the
    // screen before any release.
    hold(91);
    EXPECT_FALSE(AudioManager::sharedInstance()->recording());
    EXPECT_EQ(screen->state(), 3);
    EXPECT_EQ(playTitle(), "90''");
    release(centreOf(screen->recordBtn()));
    EXPECT_EQ(screen->state(), 3) << "lifting the finger afterwards does nothing more";
}

TEST_F(RecordScreenTest, SendingQueuesTheVoiceAloneOrWithThePhoto) {
    hold(12.6);
    release(centreOf(screen->recordBtn()));
    ASSERT_EQ(screen->state(), 3);
    screen->publisherAccessoryBarRightButtonClick(*screen->accessoryBar(), nullptr);
    waitUntilIdle();
    const auto voice = server.log().forMethod("status/createVoice");
    ASSERT_EQ(voice.size(), 1u);
    // The length is sent in whole seconds, with 12.6 cut to 12.
    EXPECT_EQ(voice[0].params.value("voice_length"), "12");
    // Matches the rate of the simulated microphone set in SetUp().
    EXPECT_EQ(voice[0].params.value("voice_rate"), "16000");
    // The number after the colon is the voice length again.
    EXPECT_TRUE(voice[0].params.value("misc").starts_with("10908,0,1,1:12")) << voice[0].params.value("misc");
    EXPECT_EQ(counted("10921"), 1);

    // A new screen: a photo chosen again through the photo menu.
    window->setRootViewController(nullptr);
    // Assigning here drops the fixture's reference to the first screen. The window gave up its own
    // just above.
    screen = KNBaseViewController::make<KNNRecordViewController>();
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    hold(3);
    release(centreOf(screen->recordBtn()));
    // A camera photo: a JPEG carrying its camera's and place's metadata.
    const auto png = base::AtomicFile::read(testsupport::sourcePath("resources/introduced_1.png"));
    ASSERT_TRUE(png);
    const auto picture = gfx::ImageDecoder::decode(*png);
    ASSERT_TRUE(picture);
    // Used purely as a tool to write the metadata into the JPEG. This object is never sent.
    KCPublishPost tagger;
    tagger.setImageExifInfo(
        base::Dictionary{{"{TIFF}", base::Value(base::Dictionary{{"Make", base::Value("凯沃相机")}})},
                         {"{GPS}", base::Value(base::Dictionary{{"Latitude", base::Value(39.9042)},
                                                                {"LatitudeRef", base::Value("N")},
                                                                {"Longitude", base::Value(116.4074)},
                                                                {"LongitudeRef", base::Value("E")}})}});
    const base::Bytes camera = tagger.writeExif(gfx::ImageEncoder::jpeg(*picture, 0.9).value_or(base::Bytes()));
    const auto photo = dir.path() / "camera.jpg";
    ASSERT_TRUE(base::AtomicFile::write(photo, std::span<const uint8_t>(camera)));
    const auto picked = pickertest::putInLibrary(dir.path() / "library", photo);
    ASSERT_TRUE(picked);
    // Lets the picker helpers wait with this fixture's clock and run loop.
    const auto until = [&](const std::function<bool()>& done) { return runUntil(done); };
    // Cancelled, then chosen in the client's picker and confirmed in its editor.
    screen->addPhotoButtonAction();
    ASSERT_TRUE(pickertest::cancel(until));
    advanceBy(1);
    // Leaving the picker without a choice puts the screen back as it was, with the recording and
    // without a photo.
    EXPECT_EQ(screen->state(), 3);
    EXPECT_FALSE(screen->imageValue());
    screen->addPhotoButtonAction();
    ASSERT_TRUE(pickertest::choose(until, *picked));
    advanceBy(1);
    EXPECT_FALSE(pickertest::shownPicker());
    // State 9 is a recording together with a photo.
    ASSERT_EQ(screen->state(), 9);
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "record_state_9.png");
    screen->photoButtonAction();
    runUntilIdle();
    // The menu's second button: "重新选择".
    bool chose = false;
    // Walks the view tree depth first and presses the first button with this title. It is a
    // std::function because the lambda has to call itself, and chose stops further matches from
    // being pressed.
    std::function<void(const ui::ViewPtr&)> find = [&](const ui::ViewPtr& view) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view);
            button && button->currentTitle() == "重新选择" && !chose) {
            chose = true;
            button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            return;
        }
        for (const auto& sub : view->subviews()) {
            find(sub);
        }
    };
    // The menu need not be in the test's own window, so the windows of the whole application are
    // searched.
    for (const auto& shown : ui::Application::sharedInstance().windows()) {
        find(shown);
    }
    ASSERT_TRUE(chose);
    runUntilIdle();
    EXPECT_EQ(counted("10910"), 1);
    // The picker opens on the photo chosen before; leaving it keeps that photo.
    std::shared_ptr<KNImagePickerController> again;
    // The condition also stores the picker it finds, so the controller is ready for use once the
    // wait ends.
    ASSERT_TRUE(runUntil([&] { return (again = pickertest::shownPicker()) != nullptr; }));
    EXPECT_EQ(again->assetsController()->selectedAssets().size(), 1u);
    again->assetsController()->clickCancelItem();
    advanceBy(1);
    EXPECT_EQ(screen->state(), 9);
    screen->publisherAccessoryBarRightButtonClick(*screen->accessoryBar(), nullptr);
    waitUntilIdle();
    const auto upload = server.log().forMethod("photos/uploadbin");
    ASSERT_EQ(upload.size(), 1u);
    // With a photo the request goes to another method, and misc starts with 10910 instead of the
    // 10908 of a voice alone.
    EXPECT_TRUE(upload[0].params.value("misc").starts_with("10910,")) << upload[0].params.value("misc");
    EXPECT_EQ(upload[0].params.value("default_album_switch"), "2");
    EXPECT_EQ(upload[0].params.value("upload_type"), "1");
    EXPECT_EQ(upload[0].params.value("voice_length"), "3");
    ASSERT_FALSE(upload[0].files.empty());
    const std::string& sentPhoto = upload[0].files.front().content;
    const auto source = gfx::ImageSource::create(base::Bytes(sentPhoto.begin(), sentPhoto.end()));
    ASSERT_TRUE(source);
    const base::Value properties = source->propertiesAt(0);
    // EXIF stores coordinates as fractions, so a small tolerance is needed. The check shows that
    // the photo's metadata survived the picker, the editor and the upload.
    EXPECT_NEAR(properties["{GPS}"]["Latitude"].asDouble().value_or(0), 39.9042, 1e-4);
    EXPECT_EQ(properties["{TIFF}"]["Make"], base::Value("凯沃相机"));
}

TEST_F(RecordScreenTest, MentionsNameThePickedFriendsAndBackAsksOnlyWithSomethingToLose) {
    base::Array picks;
    // The last id is larger than 32 bits can hold (4294967296 + 101), so cutting ids to that size
    // would change the text expected below.
    for (const auto& [id, name] : {std::pair{"200000002", "李娜"}, {"200000003", "张伟"}, {"4294967397", "赵敏"}}) {
        picks.push_back(base::Value(base::Dictionary{{id, base::Value(name)}}));
    }
    screen->atFriendFinished(&picks);
    EXPECT_EQ(screen->atButton()->currentTitle(), "@了3人");
    EXPECT_EQ(screen->atData(), "@李娜(200000002)@张伟(200000003)@赵敏(4294967397)");
    const base::Array none;
    // An empty choice replaces the earlier one completely, in both the title and the data.
    screen->atFriendFinished(&none);
    EXPECT_EQ(screen->atButton()->currentTitle(), "你想@谁");
    EXPECT_EQ(screen->atData(), "");

    // Nothing recorded and no photo: back leaves without a question.
    screen->publisherAccessoryBarLeftButtonClick(*screen->accessoryBar());
    runUntilIdle();
    EXPECT_TRUE(BlockBackground::sharedInstance()->subviews().empty());
    hold(2);
    release(centreOf(screen->recordBtn()));
    screen->publisherAccessoryBarLeftButtonClick(*screen->accessoryBar());
    runUntilIdle();
    EXPECT_FALSE(BlockBackground::sharedInstance()->subviews().empty()) << "a recording is not dropped unasked";
    // The question is still open in a shared object. Restarting it keeps that view out of the
    // tests that follow.
    testsupport::restart<BlockBackground>();
}

// An interruption (a call) ends the attempt at once, as a release would, and keeps what was recorded.
TEST_F(RecordScreenTest, AnInterruptionFinishesTheAttempt) {
    AudioManager::sharedInstance()->applicationDidBecomeActive();
    hold(3);
    media::AudioSession::sharedInstance().injectInterruption(media::InterruptionState::Begin);
    step(0.5);
    // Checked while the finger is still down, so the interruption alone must have ended the
    // attempt.
    EXPECT_FALSE(AudioManager::sharedInstance()->recording());
    EXPECT_EQ(screen->state(), 3);
    EXPECT_NEAR(screen->totalTime(), 3, 0.5);
    release(centreOf(screen->recordBtn()));
    EXPECT_EQ(screen->state(), 3) << "the release after it changes nothing";
    // The audio session is shared, so the interruption begun here is also ended.
    media::AudioSession::sharedInstance().injectInterruption(media::InterruptionState::End);
}

// With two fingers down, moves are ignored, and only the last finger's lifting ends the attempt.
TEST_F(RecordScreenTest, TwoFingersWaitForTheLastOne) {
    hold(2);
    // The second finger has number 1, and the holding finger is number 0 in the calls below.
    input.down({20, 100}, 1);
    input.move(centreOf(screen->lockAudioImageView()), 0);
    runUntilIdle();
    // Mode 3 is still set although finger 0 is on the lock target, where a single finger would
    // have given mode 0.
    EXPECT_EQ(screen->overlayMode(), 3) << "moves with two fingers down change nothing";
    input.up({20, 100}, 1);
    step(0.3);
    EXPECT_TRUE(AudioManager::sharedInstance()->recording());
    // With one finger left, moves count again. Going back to the button makes the release an
    // ordinary end instead of a lock.
    input.move(centreOf(screen->recordBtn()), 0);
    release(centreOf(screen->recordBtn()));
    EXPECT_FALSE(AudioManager::sharedInstance()->recording());
    EXPECT_EQ(screen->state(), 3);
}

// Play-back counts the seconds left; a tap while it plays stops it and shows the whole length again.
TEST_F(RecordScreenTest, PlayBackCountsDownAndATapStopsIt) {
    hold(5.2);
    release(centreOf(screen->recordBtn()));
    ASSERT_EQ(playTitle(), "5''");
    screen->previewButtonAction();
    EXPECT_EQ(screen->audioPlayCntl()->tag(), KNNRecordViewController::kPlaying);
    // Of 5.2 s about 3.15 s are left, shown as 3. The extra 0.05 s keeps the check off the exact
    // change of a second.
    step(2.05);
    EXPECT_EQ(playTitle(), "3''");
    // The same action both starts and stops, depending on whether the voice is playing.
    screen->previewButtonAction();
    EXPECT_EQ(screen->audioPlayCntl()->tag(), KNNRecordViewController::kStopped);
    EXPECT_FALSE(AudioManager::sharedInstance()->isPlaying());
    EXPECT_EQ(playTitle(), "5''");
}

} // namespace
