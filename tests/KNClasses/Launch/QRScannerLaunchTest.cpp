// The find-people hub's finders in the assembled program, from the menu's 找人: the 二维码 row opens the
// scanner, whose camera looks at 李娜's QR card as the card screen draws it, and the code opens her home; the
// 面对面 row opens the shake screen, where the host's shake key finds the stand-in's partner, and adding the
// partner ends in "加为好友成功".

#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Friends/KNFindPeopleViewController.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Places/KNMetrixCodeController.h"
#include "KNClasses/Places/KNMotionShakeViewController.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "app/DemoCamera.h"

#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "core/KCConfig.h"
#include "server/ShakeHost.h"

#include "platform/device/Camera.h"
#include "platform/device/MotionManager.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class QRScannerLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    QRScannerLaunchTest() { device::CaptureDevice::reset(); }
    ~QRScannerLaunchTest() override { device::CaptureDevice::reset(); }

    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // The row of a table under the view whose texts hold the text.
    static std::shared_ptr<ui::TableViewCell> rowWith(const ui::TableView& table, const std::string& text) {
        for (const auto& cell : table.visibleCells()) {
            if (textsOf(cell).find(text) != std::string::npos) {
                return cell;
            }
        }
        return nullptr;
    }
    // From the main menu's 找人 to the hub, and a tap on the hub's row of that title.
    void tapHubRow(const std::string& title) {
        const auto main = KNNavigation::mainViewController();
        main->bringMainCatlogViewToFront();
        advanceBy(1);
        const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
            main->catalogNavViewController()->topViewController());
        ASSERT_TRUE(menu);
        const auto findPeople = rowWith(*menu->tableView(), "找人");
        ASSERT_TRUE(findPeople) << "the menu has its 找人 row";
        answerAlerts();
        tapOn(*findPeople);
        std::shared_ptr<KNFindPeopleViewController> hub;
        ASSERT_TRUE(soon([&] {
            hub = std::dynamic_pointer_cast<KNFindPeopleViewController>(shownContent());
            return hub != nullptr;
        })) << "找人 opens the hub";
        advanceBy(1);
        hub->tableView()->layoutIfNeeded();
        const auto row = rowWith(*hub->tableView(), title);
        ASSERT_TRUE(row) << "the hub's row " << title;
        answerAlerts();
        tapOn(*row);
    }
};

TEST_F(QRScannerLaunchTest, TheHubsCodeRowOpensTheScannerWhichOpensTheHomeOfTheCardItSees) {
    // The camera sees 李娜's card as her card screen draws it.
    const auto card = KNMyMetrixCodeController::genMetrixCode(200000002);
    ASSERT_TRUE(card);
    ASSERT_TRUE(device::CaptureDevice::writeFrame(dir / "card.png", card, gfx::Rect(76, 100, 280, 280)));
    device::CaptureDevice::setFramesFolder(dir.path());
    ASSERT_NO_FATAL_FAILURE(signIn());

    ASSERT_NO_FATAL_FAILURE(tapHubRow("二维码"));
    std::shared_ptr<KNMetrixCodeController> scanner;
    ASSERT_TRUE(soon([&] {
        scanner = std::dynamic_pointer_cast<KNMetrixCodeController>(shownContent());
        return scanner != nullptr;
    })) << "the row opens the scanner";

    std::shared_ptr<KNNUserHomeViewController> hers;
    ASSERT_TRUE(soon([&] {
        if (const auto& camera = scanner->metrixView(); camera && camera->captureQueue()) {
            camera->captureQueue().drain();
        }
        hers = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent());
        return hers && hers->userId() == 200000002;
    })) << "the card's code opens 李娜's home";
    EXPECT_FALSE(scanner->metrixView()->isSessionRun()) << "the camera stops under her home";
}

TEST_F(QRScannerLaunchTest, TheScannerWaitsForAPersonAndItsAlbumReadsTheCardOfThePhotoChosen) {
    // The program's own camera, a room without a code; the library holds a photo of 李娜's card among others.
    ASSERT_TRUE(DemoCamera::drawFrames(dir.path() / "camera"));
    device::CaptureDevice::setFramesFolder(dir.path() / "camera");
    const auto library = dir.path() / "library";
    ASSERT_TRUE(pickertest::addPhoto(library, "IMG_0001.JPG", gfx::Color(0.3, 0.6, 0.4, 1)));
    // A photo of her card's code.
    const std::string link = "http://" + KCConfig::host("mobileWeb") + "/qr/profile/200000002";
    ASSERT_TRUE(device::CaptureDevice::writeFrame(library / "Saved Photos" / "IMG_0002.PNG", link,
                                                  gfx::Rect(76, 100, 280, 280)));
    ASSERT_TRUE(pickertest::addPhoto(library, "IMG_0003.JPG", gfx::Color(0.8, 0.5, 0.3, 1)));
    device::PhotoLibrary::setRoot(library);
    ASSERT_NO_FATAL_FAILURE(signIn());

    ASSERT_NO_FATAL_FAILURE(tapHubRow("二维码"));
    std::shared_ptr<KNMetrixCodeController> scanner;
    ASSERT_TRUE(soon([&] {
        scanner = std::dynamic_pointer_cast<KNMetrixCodeController>(shownContent());
        return scanner != nullptr;
    }));
    // Five seconds of the camera's frames, each decoded: the scanner stays with its instruction.
    for (int second = 0; second < 5; ++second) {
        advanceBy(1);
        if (const auto& camera = scanner->metrixView(); camera && camera->captureQueue()) {
            camera->captureQueue().drain();
        }
        settle();
    }
    EXPECT_TRUE(scanner->metrixView()->isSessionRun());
    EXPECT_EQ(shownContent(), scanner) << "nothing opens by itself";
    EXPECT_EQ(scanner->instructionLabel()->text(), KNMetrixCodeController::kInstruction);
    look("qr_scanner_waiting");

    // 相册: the client's picker, where the person taps the card's photo.
    tapOn(*scanner->controlView()->albumButton());
    EXPECT_TRUE(pickertest::chooseByTaps([&](const std::function<bool()>& done) { return within(10, done); },
                                         "IMG_0002.PNG", [&](const ui::View& view) { tapOn(view); }));
    std::shared_ptr<KNNUserHomeViewController> hers;
    ASSERT_TRUE(soon([&] {
        hers = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent());
        return hers && hers->userId() == 200000002;
    })) << "the chosen photo's card opens 李娜's home";
}

// The scanner's 我的二维码: the member's own card says what the menu says of him, his network, not the job he left.
TEST_F(QRScannerLaunchTest, TheOwnCardFromTheScannerNamesWhatTheMenuNames) {
    ASSERT_TRUE(DemoCamera::drawFrames(dir.path() / "camera"));
    device::CaptureDevice::setFramesFolder(dir.path() / "camera");
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(tapHubRow("二维码"));
    std::shared_ptr<KNMetrixCodeController> scanner;
    ASSERT_TRUE(
        soon([&] { return (scanner = std::dynamic_pointer_cast<KNMetrixCodeController>(shownContent())) != nullptr; }));
    advanceBy(1);
    tapOn(*scanner->controlView()->cardButton());
    std::shared_ptr<KNMyMetrixCodeController> card;
    ASSERT_TRUE(soon([&] {
        card = std::dynamic_pointer_cast<KNMyMetrixCodeController>(shownContent());
        return card && card->schoolDescriptionLabel() && !card->schoolDescriptionLabel()->text().empty();
    })) << "我的二维码 opens the member's card";
    advanceBy(1);
    look("qr_own_card");
    EXPECT_EQ(card->schoolDescriptionLabel()->text(), "北京大学");
}

class ShakeLaunchTest : public QRScannerLaunchTest {
protected:
    ShakeLaunchTest() { device::MotionManager::reset(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QRScannerLaunchTest::SetUp());
        // As the program points itself at the stand-in it starts.
        setenv("KELVOR_SHAKE_HOST", hostOf(server::Endpoint::Shake).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    }
    ~ShakeLaunchTest() override {
        unsetenv("KELVOR_SHAKE_HOST");
        device::MotionManager::reset();
    }
};

TEST_F(ShakeLaunchTest, TheHubsFaceToFaceRowFindsThePartnerAndAddsAFriend) {
    const auto shown = std::make_shared<KLRecordingAlertPresenter>();
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_EQ(KCConfig::globalConfig()->shakeHostURL(), server.shakeUrl());
    KLAlertPresenter::install(shown);

    ASSERT_NO_FATAL_FAILURE(tapHubRow("面对面"));
    std::shared_ptr<KNMotionShakeViewController> shake;
    // The shake talks HTTP alone, which settle() sees: the clock steps without the chat's moments of real time.
    ASSERT_TRUE(within(20, [&] {
        shake = std::dynamic_pointer_cast<KNMotionShakeViewController>(shownContent());
        return shake && shake->type() == KNMotionShakeViewController::OwnCard;
    })) << "the row opens the shake screen, whose own card slides in";
    answerAlerts();

    // The window host's shake key.
    device::MotionManager::injectShake();
    ui::Application::sharedInstance().injectShake();
    ASSERT_TRUE(within(20, [&] { return shake->type() == KNMotionShakeViewController::MatchedCard; }))
        << "the stand-in's partner appears";
    // The card has slid in and the search overlay gone.
    ASSERT_TRUE(within(20, [&] { return !shake->lookingView() && !shake->profileView(); }));
    const auto card = shake->targetView();
    ASSERT_TRUE(card && card->addFriendButton());
    look("shake_launch_partner");
    tapOn(*card->addFriendButton());
    ASSERT_TRUE(within(20, [&] {
        for (const auto& headsUp : shown->headsUps()) {
            if (headsUp.text == "加为好友成功") {
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(server.shakeHost().addedFriends(200000001, server.shakeHost().scriptedPartner()));
    KLAlertPresenter::install(nullptr);
}

} // namespace
