// The QR scanner: own codes read from their links, camera frames decoded at most once a second within the square
// under the viewfinder, what each kind of text opens or shows, and pictures read from the album.

#include "KNClasses/Places/KNMetrixCodeController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "tests/KNClasses/Places/PlacesFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/KCConfig.h"

#include "platform/base/Json.h"
#include "platform/device/Camera.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/UrlOpener.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// The first two ids are both used in "profile" links, so it is the id that decides whether a
// member's home or a page opens. The third belongs to a public account, which the scanner looks up
// among the stored ones.
constexpr int64_t kLiNa = 200000002;
constexpr int64_t kPage = 600100001;
constexpr int64_t kWall = 630000003;

// Takes the host from the configuration, since the scanner accepts only links to that host as its
// own codes.
std::string link(const std::string& rest) {
    return "http://" + KCConfig::host("mobileWeb") + "/qr/" + rest;
}

// Stands for a screen the scanner opens: the parameters it was opened with.
template <int Kind> class OpenedScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    // The factory makes the screens, so a test has no instance to ask. The static member keeps the
    // last parameters instead, and each Kind has its own. It outlives a test and must be cleared
    // before something is expected not to open.
    inline static base::Value opened;
};
using OpenedHome = OpenedScreen<0>;
using OpenedPage = OpenedScreen<1>;
using OpenedGroup = OpenedScreen<2>;
using OpenedChat = OpenedScreen<3>;

class KNMetrixCodeTest : public placestest::PlacesTest {
protected:
    // Camera and link opener are shared by the process; resetting them here removes frames and
    // opened links left by an earlier test.
    KNMetrixCodeTest() {
        device::CaptureDevice::reset();
        device::UrlOpener::reset();
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PlacesTest::SetUp());
        // Registers a recording screen under a route the scanner uses: first the class by its
        // name, then the route pointing to that name. The null pointer passed as the last argument
        // only carries the type and is never followed. Clearing the record here makes each test
        // start with nothing opened.
        const auto stand = [](const char* route, const char* name, auto screen) {
            using Screen = std::remove_pointer_t<decltype(screen)>;
            Screen::opened = base::Value();
            KNControllerFactory::registerClass(KNControllerClass::of<Screen>(name));
            KNControllerFactory::registerControllerWithURL(route, name);
        };
        stand("userhome", "OpenedHome", static_cast<OpenedHome*>(nullptr));
        stand("publishPageHome", "OpenedPage", static_cast<OpenedPage*>(nullptr));
        stand("KNGroupMainProfileViewController", "OpenedGroup", static_cast<OpenedGroup*>(nullptr));
        stand("chatDialogueViewController", "OpenedChat", static_cast<OpenedChat*>(nullptr));
        // The start-up screen list names the scanner's class under its screen name.
        KNControllerFactory::registerControllerWithURL(std::string(KNMetrixCodeController::kRouteName),
                                                       KNMetrixCodeController::kClassName);
    }
    ~KNMetrixCodeTest() override {
        // Decoding works on the camera's own queue. It is stopped first and the queue then
        // drained, so no frame is still being decoded while the camera is reset below. The scanner
        // is null if a test ended before opening it, or never opened one.
        if (scanner) {
            scanner->stopDecode();
            if (const auto& camera = scanner->metrixView(); camera && camera->captureQueue()) {
                camera->captureQueue().drain();
            }
        }
        device::CaptureDevice::reset();
        device::UrlOpener::reset();
        device::PhotoLibrary::setRoot(std::nullopt);
        // Stored accounts would otherwise carry over, so the list is put back to empty.
        KCDataPersistenceAssistant::savePublicAccount(base::Value(base::Array{}));
    }

    // The scanner by its screen name, as the menu and the hub open it, shown on a navigation of its own.
    void openScanner() {
        // Takes the registered route name instead of the class, so this also covers the way from
        // the name to the scanner.
        scanner = std::dynamic_pointer_cast<KNMetrixCodeController>(KNControllerFactory::createControllerWithInfo(
            KNControllerInitInfo::controllerInitInfoWithClassURL(std::string(KNMetrixCodeController::kRouteName),
                                                                 std::string(KNControllerInitInfo::kInitWithParams), {},
                                                                 KNControllerInitInfo::kModeNew)));
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap openScanner() in ASSERT_NO_FATAL_FAILURE; without it they would go on with a null
        // scanner.
        ASSERT_NE(scanner, nullptr) << "\"metrixCode\" makes the scanner";
        // As the menu pushes it: on a content navigation, not on the modal stack that pushes close.
        KSAppDelegate::sharedInstance()->window()->setRootViewController(KNNavigationController::create(scanner));
        // Time for the screen to appear and for the camera, if there is one, to start.
        advanceBy(1.0);
        runUntilIdle();
    }
    // A frame folder of one picture: the text's code in the square the scanner decodes, or a blank frame.
    std::filesystem::path frames(const std::string& name, const std::optional<std::string>& text) {
        const auto folder = dir / name;
        std::filesystem::create_directories(folder);
        // The code is drawn 20 inside the square on each side, 280 across, so that it keeps a
        // blank margin within the part that is decoded.
        const gfx::Rect square(56, 80, 320, 320);
        EXPECT_TRUE(device::CaptureDevice::writeFrame(folder / "frame.png", text, square.insetBy(20, 20)));
        return folder;
    }
    // Moves the clock one camera frame at a time and lets each frame's decoding answer.
    void runFrames(double seconds) {
        // The length is rounded up to whole frames: 1.0 / 15 gives exactly one, 1.5 seconds give
        // 23.
        for (double passed = 0; passed < seconds; passed += 1.0 / 15) {
            advanceBy(1.0 / 15);
            if (const auto& camera = scanner->metrixView(); camera->captureQueue()) {
                // Draining waits for the decoding on the camera's queue; only then can
                // runUntilIdle() deliver its answer. The other way round, the answer would slip
                // into a later frame.
                camera->captureQueue().drain();
            }
            runUntilIdle();
        }
    }
    std::shared_ptr<ui::ViewController> pushedOnScanner() const {
        const auto navigation = scanner->navigationController();
        return navigation ? navigation->topViewController() : nullptr;
    }

    // Kept by the fixture so that a test can still ask the scanner after another screen has
    // covered it, and the destructor can stop it.
    std::shared_ptr<KNMetrixCodeController> scanner;
};

TEST_F(KNMetrixCodeTest, OwnCodesReadTheirTypeAndIdFromTheLink) {
    const std::string host = KCConfig::host("mobileWeb");
    struct Case {
        std::string text;
        std::optional<std::string> type;
        int64_t id;
        std::optional<std::string> activity;
    };
    // Digits are read up to the first other character, so "12abc" gives 12. A number too large
    // stops at INT64_MAX, and an id of 0 or without digits is no code. An extra part spoils a
    // profile link, while a "kelvorwall" link may carry two more, the last being the activity.
    // Either http or https must be there, and both the host and "/qr/" have to match.
    const Case cases[] = {
        {link("profile/123"), "profile", 123, std::nullopt},
        {link("profile/4294967397"), "profile", 4294967397, std::nullopt},
        {link("kelvorwall/630000003/x/8899"), "kelvorwall", kWall, "8899"},
        {link("group/12abc"), "group", 12, std::nullopt},
        {link("profile/99999999999999999999"), "profile", INT64_MAX, std::nullopt},
        {link("profile/abc"), std::nullopt, 0, std::nullopt},
        {link("profile/0"), std::nullopt, 0, std::nullopt},
        {link("profile/1/2"), std::nullopt, 0, std::nullopt},
        {"https://" + host + "/qr/profile/123", "profile", 123, std::nullopt},
        {"http://elsewhere.example/qr/profile/123", std::nullopt, 0, std::nullopt},
        {"http://" + host + "/code/profile/123", std::nullopt, 0, std::nullopt},
        {host + "/qr/profile/123", std::nullopt, 0, std::nullopt},
        {"", std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto code = KNMetrixOwnCode::parse(c.text);
        // Compared first and without stopping, so every case is reported; the fields are read only
        // when a code was both expected and found.
        EXPECT_EQ(code.has_value(), c.type.has_value()) << c.text;
        if (code && c.type) {
            EXPECT_EQ(code->type, *c.type) << c.text;
            EXPECT_EQ(code->id, c.id) << c.text;
            EXPECT_EQ(code->activityId, c.activity) << c.text;
        }
    }
}

TEST_F(KNMetrixCodeTest, BlankFramesAreDecodedAtMostOnceASecondAndACardOpensItsMembersHome) {
    // The frames must be in place before the scanner opens, since showing it starts the camera.
    device::CaptureDevice::setFramesFolder(frames("blank", std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openScanner());
    EXPECT_TRUE(scanner->metrixView()->isSessionRun());
    EXPECT_TRUE(scanner->coverView()->isLineScan());
    // Collects the different values of dateRecord(), which changes when a frame is taken for
    // decoding. The 45 frames of 1/15 second make three seconds, enough for at least three values.
    std::vector<double> decoded;
    for (int frame = 0; frame < 45; ++frame) {
        runFrames(1.0 / 15);
        if (decoded.empty() || scanner->dateRecord() != decoded.back()) {
            decoded.push_back(scanner->dateRecord());
        }
    }
    ASSERT_GE(decoded.size(), 3u) << "about three seconds of frames";
    for (size_t i = 1; i < decoded.size(); ++i) {
        // The small tolerance absorbs the rounding from adding up fifteenths of a second.
        EXPECT_GE(decoded[i] - decoded[i - 1], 1.0 - 1e-9);
    }
    EXPECT_EQ(scanner->instructionLabel()->text(), KNMetrixCodeController::kInstruction);
    EXPECT_TRUE(scanner->coding()) << "a frame without a code lets the next one be decoded";
    EXPECT_EQ(scanner->overlayView()->status(), KNOverlayView::kStatusNone) << "the first frame ends 准备中...";
    EXPECT_TRUE(OpenedHome::opened.isNull());
    writePicture(*scanner->view(), "qr_scanner");
    // Covering the scanner with another screen is enough to stop both the camera and the moving
    // line; the scanner itself still exists.
    scanner->navigationController()->pushViewController(KNBaseViewController::make<KNNavigationViewController>(),
                                                        false);
    advanceBy(1);
    runUntilIdle();
    EXPECT_FALSE(scanner->metrixView()->isSessionRun()) << "the camera stops when the scanner goes";
    EXPECT_FALSE(scanner->coverView()->isLineScan());

    // The second half uses a new scanner, which takes the place of the first in the fixture, and
    // frames that hold a code.
    device::CaptureDevice::setFramesFolder(frames("card", link("profile/" + std::to_string(kLiNa))));
    ASSERT_NO_FATAL_FAILURE(openScanner());
    // Longer than the one-second pause between decodings, so at least one frame with the code is
    // read.
    runFrames(1.5);
    ASSERT_TRUE(runUntil([&] { return !OpenedHome::opened.isNull(); }));
    EXPECT_EQ(HomeRoutes::UserHome::fromValue(OpenedHome::opened).fid, kLiNa);
    EXPECT_EQ(scanner->instructionLabel()->text(), KNMetrixCodeController::kInstruction)
        << "the card's raw address never shows under the viewfinder";
    EXPECT_FALSE(scanner->coding()) << "an own code stops decoding until the scanner shows again";
}

TEST_F(KNMetrixCodeTest, EachKindOfTextOpensItsScreenOrAsks) {
    // No frames folder means a phone without a camera. The texts are given to the scanner by hand
    // below, so what it does with them is tested apart from reading pictures.
    device::CaptureDevice::setFramesFolder(std::nullopt);
    // The scanner opens an account's chat only if the account is stored, and takes the chat's name
    // from here.
    KCDataPersistenceAssistant::savePublicAccount(base::Value(
        base::Array{base::Value(base::Dictionary{{"id", base::Value(kWall)}, {"name", base::Value("凯沃墙")}})}));
    ASSERT_NO_FATAL_FAILURE(openScanner());
    EXPECT_FALSE(scanner->metrixView()->isSessionRun()) << "a phone without a camera starts nothing";
    // Calls the decoder's delegate method directly; the new Decoder only fills the parameter. The
    // second afterwards lets a pushed screen arrive before the next text is given.
    const auto decoded = [this](const std::string& text) {
        scanner->decoderDidDecodeImage(*Decoder::create(), TwoDDecoderResult{text});
        advanceBy(1);
        runUntilIdle();
    };

    decoded(link("profile/" + std::to_string(kPage)));
    EXPECT_EQ(HomeRoutes::PageHome::fromValue(OpenedPage::opened).pageId, kPage) << "a page user's card";
    // The same kind of link as a member's card, so the home screen must stay unopened.
    EXPECT_TRUE(OpenedHome::opened.isNull());

    decoded(link("group/7001"));
    EXPECT_EQ(OpenedGroup::opened["groupid"].asInt64(), 7001);
    // "log_info" is JSON written as text inside the parameters and has to be parsed once more. If
    // it were missing, the empty string would not parse and the test would stop at the ASSERT.
    const auto log = base::Json::read(std::string(OpenedGroup::opened["log_info"].asString().value_or("")));
    ASSERT_TRUE(log);
    EXPECT_EQ((*log)["source"].asString(), "ggp-binary");
    EXPECT_EQ((*log)["action"].asString(), "click");

    decoded(link("kelvorwall/630000003/a/8899"));
    // The chat receives the id as text, not as a number. The part between id and activity, "a"
    // here and "x" in the parsing test, plays no role.
    EXPECT_EQ(OpenedChat::opened["uid"].asString(), "630000003");
    EXPECT_EQ(OpenedChat::opened["name"].asString(), "凯沃墙");
    EXPECT_EQ(OpenedChat::opened["group"].asString(), "NO");
    EXPECT_EQ(OpenedChat::opened["kelvorwallActivityID"].asString(), "8899");
    // The record would still hold the previous chat, so it is cleared before each step that
    // depends on whether a chat opened.
    OpenedChat::opened = base::Value();
    decoded(link("kelvorwall/630000003"));
    ASSERT_FALSE(OpenedChat::opened.isNull());
    EXPECT_FALSE(OpenedChat::opened.contains("kelvorwallActivityID")) << "a short code names no activity";
    OpenedChat::opened = base::Value();
    decoded(link("kelvorwall/630000099"));
    EXPECT_TRUE(OpenedChat::opened.isNull()) << "no stored account of that id";

    // From the camera, plain text only shows; a link asks first and opens only on 确定.
    shown->clear();
    // An https address counts as plain text here: it appears under the viewfinder and nothing is
    // asked.
    decoded("https://example.com/a");
    EXPECT_TRUE(shown->alerts().empty());
    EXPECT_EQ(scanner->instructionLabel()->text(), "https://example.com/a");
    EXPECT_TRUE(scanner->coding());
    // The bare prefix has no address behind it, so it is shown as text. It also sets the label for
    // the next step.
    decoded("http://");
    EXPECT_TRUE(shown->alerts().empty()) << "seven characters are no link";
    // The prefix is recognised in capitals too. The label keeping the previous text proves that
    // this link was not shown there.
    decoded("HTTP://example.com/b");
    EXPECT_EQ(scanner->instructionLabel()->text(), "http://") << "a link is asked about, not shown";
    ASSERT_EQ(shown->alerts().size(), 1u);
    EXPECT_EQ(shown->alerts()[0].title, "是否打开此链接");
    // Index 0 declines and opens nothing; index 1 confirms. A second link is needed because each
    // alert answers for its own.
    shown->alerts()[0].onButton(0);
    EXPECT_TRUE(device::UrlOpener::opened().empty());
    decoded("http://example.com/c");
    ASSERT_EQ(shown->alerts().size(), 2u);
    shown->alerts()[1].onButton(1);
    EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{"http://example.com/c"});
    // Unlike an own code, a link leaves decoding switched on after the answer.
    EXPECT_TRUE(scanner->coding());
}

TEST_F(KNMetrixCodeTest, AnAlbumPictureIsReadTurnedOrSaysItHoldsNoCode) {
    const auto library = dir / "library";
    std::filesystem::create_directories(library / "Saved Photos");
    // The three pictures hold no code, a card turned by a quarter and a text turned by half, so a
    // decoder that tried only the upright picture would miss the last two.
    const gfx::Rect square(100, 60, 300, 300);
    ASSERT_TRUE(device::CaptureDevice::writeFrame(library / "Saved Photos" / "a_blank.png", std::nullopt, square));
    ASSERT_TRUE(device::CaptureDevice::writeFrame(library / "Saved Photos" / "b_card.png",
                                                  link("profile/" + std::to_string(kLiNa)), square,
                                                  std::numbers::pi / 2));
    ASSERT_TRUE(
        device::CaptureDevice::writeFrame(library / "Saved Photos" / "c_text.png", "你好", square, std::numbers::pi));
    // Root and permission are set before the album is opened, because the picker reads the photos
    // from there.
    device::PhotoLibrary::setRoot(library);
    device::PhotoLibrary::setAuthorized(true);
    ASSERT_NO_FATAL_FAILURE(openScanner());
    // Builds the information a picker hands over: a list of dictionaries, each with a photo's url.
    // The photo is found by name; an unknown name would give an empty list.
    const auto pickOf = [](const std::string& name) {
        base::Array assets;
        for (const auto& photo : device::PhotoLibrary::assets("Saved Photos")) {
            if (photo.name == name) {
                assets.push_back(base::Value(base::Dictionary{{"url", base::Value(device::PhotoLibrary::url(photo))}}));
            }
        }
        return base::Value(base::Dictionary{{"KNImagePickerControllerALAssets", base::Value(std::move(assets))}});
    };

    // Presses the real button, which covers its connection to the album; the second visit below
    // calls openAlbum() directly.
    scanner->controlView()->albumButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    runUntilIdle();
    const auto picker = std::dynamic_pointer_cast<KNImagePickerController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_NE(picker, nullptr);
    // Automatic scanning is off while the album is open, so camera frames do not compete with the
    // chosen picture.
    EXPECT_FALSE(scanner->autoScan());
    EXPECT_TRUE(picker->assetsController()->needimmediateReturn());

    scanner->knImagePickerControllerDidFinishPickingMediaWithInfo(*picker, pickOf("a_blank.png"));
    // The message shows at once and hides itself a moment later: look before the run loop turns.
    bool said = false;
    // The message is looked for on the picker's grid, not on the scanner, because the picker still
    // covers the scanner at that moment.
    for (const auto& view : picker->assetsController()->view()->subviews()) {
        if (const auto hud = std::dynamic_pointer_cast<ui::HUD>(view)) {
            said = said || hud->labelText() == KNMetrixCodeController::kInvalidPicture;
        }
    }
    EXPECT_TRUE(said) << "无效图片，请检查！ on the grid";
    runUntilIdle();
    EXPECT_EQ(KSAppDelegate::sharedInstance()->currentModelViewContrller(), picker)
        << "the picker stays for another photo";

    // The picker left open after the blank picture is used again, so one failed choice must not
    // spoil the next.
    scanner->knImagePickerControllerDidFinishPickingMediaWithInfo(*picker, pickOf("c_text.png"));
    advanceBy(1);
    runUntilIdle();
    EXPECT_NE(KSAppDelegate::sharedInstance()->currentModelViewContrller(), picker)
        << "a read picture closes the picker";
    ASSERT_FALSE(shown->alerts().empty());
    EXPECT_EQ(shown->alerts().back().title, "扫描结果") << "plain text from the album is shown";
    EXPECT_EQ(shown->alerts().back().message, "你好");

    scanner->openAlbum();
    advanceBy(1);
    runUntilIdle();
    // The earlier picker has closed, so the new one has to be fetched; the old pointer is no
    // longer what is on screen.
    const auto again = std::dynamic_pointer_cast<KNImagePickerController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_NE(again, nullptr);
    scanner->knImagePickerControllerDidFinishPickingMediaWithInfo(*again, pickOf("b_card.png"));
    advanceBy(1);
    runUntilIdle();
    // The record was cleared in SetUp() and neither earlier picture opens a home, so the id can
    // only come from this card.
    EXPECT_EQ(HomeRoutes::UserHome::fromValue(OpenedHome::opened).fid, kLiNa) << "a card turned a quarter turn";
}

} // namespace
