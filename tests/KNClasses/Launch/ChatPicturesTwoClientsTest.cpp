// A conversation's pictures between two clients against one stand-in: 王小明's client in this process, 李娜's in a
// second process of this test program. In his conversation with her he opens 图片, cancels the client's picker
// (nothing is sent), opens it again, taps a photo that is not the newest of his library and confirms it in the
// editor; then 私密照片, where the tapped photo goes to the private picture editor and is sent. 李娜's client
// shows both, and what it shows is the photo he chose.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureEditViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/server/ChildProcess.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "core/KCConfig.h"
#include "core/Picwell/PWImageCache.h"

#include "platform/base/RunLoop.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Marks the variables meant for the second process: startPeer() puts it before each name and
// ChatPicturesPeer::environment() takes it off again.
constexpr std::string_view kPicturesPeerPrefix = "PICTURES_PEER_";
// The picture is known again at the other end by its colour alone, so no other photo in the
// library may be blue in the middle.
constexpr std::string_view kChosenPhoto = "IMG_0001.JPG";

// Whether a picture's middle is the chosen photo's blue.
bool isChosenBlue(const gfx::ImagePtr& picture) {
    // A missing or tiny picture counts as not chosen, so the peer reports "other" instead of
    // reading a bad pixel.
    if (!picture || picture->pixelWidth() < 2 || picture->pixelHeight() < 2) {
        return false;
    }
    const uint32_t middle = picture->bitmap()->pixel(picture->pixelWidth() / 2, picture->pixelHeight() / 2);
    // The low byte is read as blue and bits 16 to 23 as red. The chosen photo's 0.85 blue is about
    // 217 and its 0.15 red about 38, so both tests hold with room for compression. The yellow
    // photo (red 230, blue 77) and the green one (red and blue about 77) fail on blue.
    return (middle & 0xff) > 170 && ((middle >> 16) & 0xff) < 80;
}

class ChatPicturesClient : public launchtest::SignedInLaunchTest {
protected:
    ~ChatPicturesClient() override {
        testsupport::restart<KSAsycSocket>();
        // The variables belong to the whole process, so left in place they would send a later test
        // to this test's chat host.
        unsetenv("KELVOR_CHAT_HOST");
        unsetenv("KELVOR_CHAT_PORT");
    }
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        // The derived class is asked here and not in a constructor, where its override could not
        // yet be called. Values already set are overwritten.
        for (const auto& [name, value] : environment()) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        // Comes after the variables are set, so the configuration is made with this client's
        // addresses already in the environment.
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        // Chat events arrive on other threads; waking the main loop makes a waiting test look at
        // its condition again.
        KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
    }
    virtual std::vector<std::pair<std::string, std::string>> environment() = 0;

    // A failed ASSERT leaves just this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void signInAndConnect(const std::string& account, const std::string& password) {
        ASSERT_NO_FATAL_FAILURE(signInAs(account, password));
        ASSERT_TRUE(within(10, [] { return launchtest::startupChainEnded(); }));
        answerAlerts();
        // Launching may have connected the chat already. Such a connection is kept, and a restart
        // is forced only where there is none.
        if (!KSShellChat::get()->isSocketConnected()) {
            KSShellChat::get()->forceRestartSession();
        }
        ASSERT_TRUE(withinChat(30, [] { return KSShellChat::get()->isSocketConnected(); }));
    }
    // Finds the conversation on top of the active content or, failing that, of the talk list. With
    // no main controller both entries are null and the result is null, so it can be polled at any
    // moment. The view must be loaded because the tests go on to use its parts.
    static std::shared_ptr<KSChatMucDialogueViewController> shownDialogue() {
        const auto main = KNNavigation::mainViewController();
        for (const auto& navigation :
             {main ? main->activeContentViewController() : nullptr, main ? main->talkListController() : nullptr}) {
            const auto shown =
                navigation ? std::dynamic_pointer_cast<KSChatMucDialogueViewController>(navigation->topViewController())
                           : nullptr;
            if (shown && shown->isViewLoaded()) {
                return shown;
            }
        }
        return nullptr;
    }
    std::shared_ptr<KSChatMucDialogueViewController> openConversation(const std::string& uid, const std::string& name) {
        ChatRoutes::kDialogue.push({uid, name, "NO", ChatRoutes::Dialogue::talkDomain(), std::nullopt});
        std::shared_ptr<KSChatMucDialogueViewController> screen;
        // The result of the wait is not checked: on a timeout the screen stays null, and the
        // caller's ASSERT_TRUE(screen) reports it.
        within(30, [&] { return (screen = shownDialogue()) != nullptr; });
        advanceBy(1);
        return screen;
    }
};

// 李娜's client: run only as the second process, which the test below starts.
class ChatPicturesPeer : public ChatPicturesClient {
protected:
    // The prewarming switch is static and outlives the fixture, so it is turned on again here.
    ~ChatPicturesPeer() override { web::WebEngine::setPrewarmingForTesting(true); }
    void SetUp() override {
        // Her client opens no page: the feed's warming would start WebKit's processes for nothing.
        web::WebEngine::setPrewarmingForTesting(false);
        ChatPicturesClient::SetUp();
    }
    std::vector<std::pair<std::string, std::string>> environment() override {
        std::vector<std::pair<std::string, std::string>> given;
        // The pairs are copied into a list before SetUp() sets any of them, since setenv may move
        // the environment while it is being walked. The prefix has 14 characters, so
        // "PICTURES_PEER_A=1" has its equals sign at 15 and gives the name "A" and the value "1".
        // The first equals sign divides the text, so a value may contain others.
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            const auto equals = text.find('=');
            if (text.starts_with(kPicturesPeerPrefix) && equals != std::string_view::npos) {
                given.emplace_back(
                    std::string(text.substr(kPicturesPeerPrefix.size(), equals - kPicturesPeerPrefix.size())),
                    std::string(text.substr(equals + 1)));
            }
        }
        return given;
    }
    // std::endl flushes, which matters because the parent process reads this output and waits for
    // the line; buffered text would reach it late.
    static void tell(std::string_view line) { std::cout << line << std::endl; }
    // His pictures of one kind (private or not) that the conversation lists, oldest first.
    static std::vector<std::shared_ptr<KSPhotoElement>> receivedPictures(const KSChatMucDialogueViewController& screen,
                                                                         bool secret) {
        std::vector<std::shared_ptr<KSPhotoElement>> pictures;
        for (const auto& message : screen.dataSource()->getAllMessages()) {
            // This cast accepts both kinds, private pictures being photo elements too; the second
            // cast below tells them apart. A message that ends in anything else gives null and is
            // passed over, as are her own messages.
            const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(message->lastElement());
            if (!message->isSend() && photo &&
                (std::dynamic_pointer_cast<KSPrivatePhotoElement>(photo) != nullptr) == secret) {
                pictures.push_back(photo);
            }
        }
        return pictures;
    }
    // What the conversation shows for the first of his pictures after the `known` older ones (the history has
    // some), once its download is in the image cache.
    static gfx::ImagePtr shownPicture(const KSChatMucDialogueViewController& screen, bool secret, size_t known) {
        const auto cache = PWImageCache::sharedImageCache();
        const auto pictures = receivedPictures(screen, secret);
        // The number of old pictures is also the index of the first new one: with 3 known, a
        // fourth must be listed, and it is pictures[3].
        if (pictures.size() <= known || !cache) {
            return nullptr;
        }
        const auto& photo = pictures[known];
        // Either address may be absent or empty. The large picture is preferred and the main one
        // accepted; while neither is cached the result is null and the caller goes on polling.
        for (const auto& url : {photo->largeUrl(), photo->mainUrl()}) {
            if (auto image = url && !url->empty() ? cache->imageFromKey(*url) : nullptr) {
                return image;
            }
        }
        return nullptr;
    }
};

// The DISABLED_ prefix keeps this out of ordinary runs; startPeer() asks for it by its full name,
// so renaming it means changing the filter there. The "peer ..." lines it prints are what the
// parent waits for, in this order: ready, photo, private picture.
TEST_F(ChatPicturesPeer, DISABLED_LiNaSeesThePhotoAndThePrivatePicture) {
    ASSERT_NO_FATAL_FAILURE(signInAndConnect("lina@kelvor.test", "lina2012"));
    tell("peer ready");
    const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
    ASSERT_TRUE(sessions);
    // His pictures arrive over the chat's threads: the clock stands still meanwhile.
    ASSERT_TRUE(runUntil([&] { return sessions->getSessionByTargetUserId("200000001") != nullptr; }, 120))
        << "王小明's conversation reaches 李娜";
    const auto screen = openConversation("200000001", "王小明");
    ASSERT_TRUE(screen);
    // Pictures already listed are counted by kind, so that shownPicture() waits for the entry
    // after them.
    const size_t knownPhotos = receivedPictures(*screen, false).size();
    const size_t knownSecrets = receivedPictures(*screen, true).size();
    gfx::ImagePtr photo;
    ASSERT_TRUE(runUntil(
        [&] {
            // runUntil() leaves the clock standing, so each check moves it a tenth of a second for
            // whatever waits on a timer.
            advanceBy(0.1);
            return (photo = shownPicture(*screen, false, knownPhotos)) != nullptr;
        },
        120))
        << "the photo shows";
    // The finding is printed, not asserted: this process goes on to the private picture either
    // way, and the parent's EXPECT_EQ on the line decides.
    tell(isChosenBlue(photo) ? "peer photo chosen" : "peer photo other");
    gfx::ImagePtr secret;
    ASSERT_TRUE(runUntil(
        [&] {
            advanceBy(0.1);
            return (secret = shownPicture(*screen, true, knownSecrets)) != nullptr;
        },
        120))
        << "the private picture comes";
    look("chat_pictures_peer");
    tell(isChosenBlue(secret) ? "peer private chosen" : "peer private other");
}

// 王小明's client, with the stand-in both clients use; 李娜 stays out of the new-user guide.
class ChatPicturesTwoClientsTest : public ChatPicturesClient {
protected:
    // Static because it initialises the member `shared`, before the fixture's constructor body or
    // SetUp() runs.
    static server::StandInOptions standInOptions() {
        auto files = server::World::builtInFiles();
        std::string& accounts = files.at("accounts.json");
        // Her password is part of the searched text so that the change falls on her account. The
        // match is exact, spaces and line breaks included; if the text is not found, the accounts
        // stay as they are.
        const std::string guide = "\"password\": \"lina2012\",\n      \"fill_stage\": 0,\n      \"is_guide\": 1";
        if (const auto at = accounts.find(guide); at != std::string::npos) {
            accounts.replace(at, guide.size(),
                             "\"password\": \"lina2012\",\n      \"fill_stage\": 0,\n      \"is_guide\": 0");
        }
        server::StandInOptions options;
        // If the edited texts do not make a world, the options keep their default one.
        if (auto world = server::World::fromTexts(files)) {
            options.world = std::move(*world);
        }
        return options;
    }
    ~ChatPicturesTwoClientsTest() override {
        testsupport::restart<KSAsycSocket>();
        NetvaneEngine::cancelAllRequest();
        shared.stop();
    }
    void SetUp() override {
        // Must come before the base SetUp(), which calls environment() and so needs the addresses
        // of a running server.
        ASSERT_TRUE(shared.start());
        ChatPicturesClient::SetUp();
        // The chat host's events wake the main loop too, so a wait on sentToLina() sees a new
        // message promptly.
        shared.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
        const auto library = dir.path() / "library";
        // The chosen photo is added first and two of other colours after it, so a picker that
        // returned the newest or a neighbouring photo would be found out at the other end.
        ASSERT_TRUE(pickertest::addPhoto(library, std::string(kChosenPhoto), gfx::Color(0.15, 0.35, 0.85, 1)));
        ASSERT_TRUE(pickertest::addPhoto(library, "IMG_0002.JPG", gfx::Color(0.9, 0.8, 0.3, 1)));
        ASSERT_TRUE(pickertest::addPhoto(library, "IMG_0003.JPG", gfx::Color(0.3, 0.7, 0.3, 1)));
        device::PhotoLibrary::setRoot(library);
    }
    std::vector<std::pair<std::string, std::string>> environment() override { return shared.clientEnvironment(); }

    std::unique_ptr<servertest::ChildProcess> startPeer() {
        // The child takes over this process's environment when it starts, so the variables are set
        // just before and removed just after.
        for (const auto& [name, value] : shared.clientEnvironment()) {
            setenv((std::string(kPicturesPeerPrefix) + name).c_str(), value.c_str(), 1);
        }
        std::vector<std::pair<std::string, std::string>> shard;
        // Under a sharded run the child would inherit these and apply them to its single test.
        // That test is number 0, so with 4 shards and index 2 the child would run nothing and
        // "peer ready" would not come. They are copied, taken away for the start and put back
        // afterwards.
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}) {
            if (const char* value = std::getenv(name)) {
                shard.emplace_back(name, value);
                unsetenv(name);
            }
        }
        // The link /proc/self/exe leads to the running program, so the child is this same test
        // binary with a filter for one test.
        auto peer = std::make_unique<servertest::ChildProcess>(
            std::filesystem::read_symlink("/proc/self/exe").string(),
            std::vector<std::string>{"--gtest_also_run_disabled_tests",
                                     "--gtest_filter=ChatPicturesPeer.DISABLED_LiNaSeesThePhotoAndThePrivatePicture"});
        for (const auto& [name, value] : shard) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        for (const auto& [name, value] : shared.clientEnvironment()) {
            unsetenv((std::string(kPicturesPeerPrefix) + name).c_str());
        }
        return peer;
    }
    // The peer's next line, within two minutes.
    std::optional<std::string> peerLine(servertest::ChildProcess& peer) {
        // Lines without the "peer " prefix, such as gtest's own, are kept for the failure messages
        // and skipped. The limit of 120 applies to each read, so skipped lines start it afresh. An
        // empty result means no further line came.
        while (const auto said = peer.readLine(120)) {
            peerOutput += *said + "\n";
            if (said->starts_with("peer ")) {
                return said;
            }
        }
        return std::nullopt;
    }
    // Taps on the conversation's extension, then the entry.
    void openEntry(KSChatMucDialogueViewController& screen, const ui::ButtonPtr& entry) {
        const auto& bar = screen.bottomToolBar();
        // The extension may still be open from an earlier entry; its button is tapped only when
        // the entry is not on screen, as another tap could close it.
        if (!entry->window() || entry->isHidden()) {
            tapOn(*bar->extensionButton());
            advanceBy(1);
        }
        tapOn(*entry);
        advanceBy(1);
    }
    size_t sentToLina() {
        size_t sent = 0;
        // Counts every message at the host whose text holds her id, earlier ones included, so the
        // test compares against a count taken beforehand.
        for (const auto& message : shared.chatHost().messages()) {
            sent += message.text.find("200000002") != std::string::npos ? 1 : 0;
        }
        return sent;
    }

    server::StandInServer shared{standInOptions()};
    std::string peerOutput;
};

TEST_F(ChatPicturesTwoClientsTest, ThePhotoAndThePrivatePictureChosenInThePickerReachTheOtherClient) {
    ASSERT_NO_FATAL_FAILURE(signInAndConnect("xiaoming@kelvor.test", "xiaoming123"));
    const auto peer = startPeer();
    ASSERT_TRUE(peer->started());
    // Nothing is sent until her client is connected. An empty result from peerLine() is unequal to
    // the text and fails here with all she printed.
    ASSERT_EQ(peerLine(*peer), "peer ready") << peerOutput;

    const auto screen = openConversation("200000002", "李娜");
    ASSERT_TRUE(screen);
    const auto until = [&](const std::function<bool()>& done) { return within(10, done); };
    const auto tap = [&](const ui::View& view) { tapOn(view); };
    const auto& bar = screen->bottomToolBar();

    // 图片, cancelled in the picker: nothing goes.
    const size_t before = sentToLina();
    openEntry(*screen, bar->albumButton());
    std::shared_ptr<KNImagePickerController> picker;
    ASSERT_TRUE(until([&] { return (picker = pickertest::shownPicker()) != nullptr; })) << "图片 opens the picker";
    // Waits for the photo's own cell, so the cancel is made on a picker that has its photos
    // loaded.
    ASSERT_TRUE(until([&] { return pickertest::gridViewOf(*picker, kChosenPhoto) != nullptr; }));
    advanceBy(1);
    look("chat_pictures_picker");
    tapOn(*picker->assetsController()->titleBar().cancelButton);
    advanceBy(1);
    EXPECT_FALSE(pickertest::shownPicker());
    // Gives a message sent by mistake time to reach the host before the count is compared.
    settle();
    EXPECT_EQ(sentToLina(), before) << "a cancelled picker sends nothing";

    // 图片 again: the photo tapped, confirmed in the editor, is sent.
    openEntry(*screen, bar->albumButton());
    ASSERT_TRUE(pickertest::chooseByTaps(until, kChosenPhoto, tap));
    ASSERT_TRUE(soon([&] { return sentToLina() == before + 1; })) << "the photo goes to the chat host";
    advanceBy(1);
    look("chat_pictures_photo_sent");

    // 私密照片: the tapped photo comes back at once into the private picture editor.
    openEntry(*screen, bar->privetePicButton());
    ASSERT_TRUE(pickertest::chooseByTaps(until, kChosenPhoto, tap));
    std::shared_ptr<KSPrivatePictureEditViewController> editor;
    ASSERT_TRUE(within(10, [&] {
        const auto navigation = screen->navigationController();
        editor = navigation
                     ? std::dynamic_pointer_cast<KSPrivatePictureEditViewController>(navigation->modalViewController())
                     : nullptr;
        // Being presented is not enough: the button must be in a window before it can be tapped.
        return editor && editor->confirmButton()->window();
    })) << "the private picture editor opens on the tapped photo";
    advanceBy(1);
    look("chat_pictures_private_editor");
    // Its first visit's guide goes with a tap, then 确定.
    if (const auto guide = editor->guideImageView(); guide && guide->window()) {
        tapOn(*guide);
        advanceBy(1);
    }
    tapOn(*editor->confirmButton());
    ASSERT_TRUE(soon([&] { return sentToLina() == before + 2; })) << "the private picture goes to the chat host";

    // EXPECT, not ASSERT, so that after a wrong picture the child's output is still read and its
    // exit awaited.
    EXPECT_EQ(peerLine(*peer), "peer photo chosen") << peerOutput;
    EXPECT_EQ(peerLine(*peer), "peer private chosen") << peerOutput;
    // Reads the child's remaining output before waiting for its exit, so it cannot hang on a full
    // pipe and its last messages are there for a failure report.
    while (const auto rest = peer->readLine(60)) {
        peerOutput += *rest + "\n";
    }
    // The exit code carries the peer's own assertions: gtest returns 0 only if they all held.
    EXPECT_EQ(peer->wait(), 0) << peerOutput;
}

} // namespace
