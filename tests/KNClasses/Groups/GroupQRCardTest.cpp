// A group's QR card against the stand-in: the server's picture, the local code when there is none, the save
// as the album answers it, and the share as a queued photo with the group's link.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Groups/KNGroupQRController.h"

#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/QRCode.h"
#include "platform/ui/HUD.h"

#include "tests/support/TempDir.h"

namespace groupstest {
namespace {

// The tests fetch a group's profile from the fixture's server, put its card on screen and check
// which code picture it shows and what saving and sharing do with it. open() needs the group
// before it can set up the card, then waits for the save button, which is enabled once a picture
// is there. A further open() replaces the card and its navigation, so the members stand for the
// newest one. The photo library is shared, so its folder and permission are reset when a test
// ends, after the screens are gone.
class GroupQRCardTest : public GroupsServerTest {
protected:
    ~GroupQRCardTest() override {
        navigation.reset();
        device::PhotoLibrary::reset();
    }
    std::shared_ptr<KNGroupQRController> open(int64_t id) {
        KNGroupItemPtr group;
        KNGroupManager::sharedInstance()->getGroupProfile(
            base::Value(base::Dictionary{{"groupid", id}}), [&](const KNGroupItemPtr& g) { group = g; }, nullptr);
        // init() takes the group as it is, so the profile has to have arrived first.
        EXPECT_TRUE(settle([&] { return group != nullptr; }));
        card = KNBaseViewController::make<KNGroupQRController>();
        card->init(group);
        navigation = KNNavigationController::create(card);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // The code picture comes through the picture loader's own threads: wait for its answer.
        EXPECT_TRUE(runUntil([&] { return card->saveBtn() && card->saveBtn()->isEnabled(); }));
        window->layoutIfNeeded();
        return card;
    }
    bool messageShown(std::string_view text) {
        // Looks through all the messages on the code view and not just the newest, since an
        // earlier one may still be up.
        for (const auto& hud : ui::HUD::allHUDsForView(*card->QRView())) {
            if (hud->labelText() == text) {
                return true;
            }
        }
        return false;
    }
    std::shared_ptr<KNGroupQRController> card;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(GroupQRCardTest, TheServersPictureShowsAndAMissingAddressFallsBackToTheLocalCode) {
    open(7006);
    EXPECT_FALSE(card->showsLocalCode());
    EXPECT_TRUE(card->shareBtn()->isEnabled());
    EXPECT_EQ(card->groupIDLabel()->text(), "群号码:107006");
    EXPECT_EQ(card->groupNameLabel()->text(), "凯沃同学会");
    writePicture(*window, "group_qr_card");

    // No code address in the reply: the code drawn here, which leads to the group.
    open(7004);
    ASSERT_TRUE(card->showsLocalCode());
    ASSERT_TRUE(card->QRView()->image());
    // The drawn picture is decoded again, which proves that a scan leads to this group and not
    // merely that some picture is there.
    const auto text = gfx::QRCode::read(*card->QRView()->image());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->ends_with("/qr/group/7004")) << *text;
    EXPECT_EQ(*text, KNGroupUtility::groupLink(7004));
    EXPECT_TRUE(card->shareText().ends_with(KNGroupUtility::groupLink(7004)));
    writePicture(*window, "group_qr_card_local");
}

TEST_F(GroupQRCardTest, SavingReportsWhatTheAlbumAnsweredAndSharingQueuesThePhoto) {
    testsupport::TempDir album;
    // Set before the card is saved, so the picture lands in the temporary folder, where exactly
    // one asset can be expected.
    device::PhotoLibrary::setRoot(album.path());
    open(7004);
    card->saveQRImage();
    EXPECT_TRUE(messageShown(KNGroupQRController::kSavedText));
    const auto saved = device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum);
    ASSERT_EQ(saved.size(), 1u);
    const auto data = device::PhotoLibrary::data(saved[0]);
    ASSERT_TRUE(data);

    // Gives the first message time to go away; otherwise the check below that no success is shown
    // would still find it.
    advanceBy(2);
    // Without permission the save must end in the failure text.
    device::PhotoLibrary::setAuthorized(false);
    card->saveQRImage();
    EXPECT_TRUE(messageShown(KNGroupQRController::kSaveFailedText));
    EXPECT_FALSE(messageShown(KNGroupQRController::kSavedText));

    card->showAlert();
    ASSERT_TRUE(card->shareAlert());
    // Buttons are counted from 1. The share goes through the upload queue, so the request comes
    // some time after the press and has to be waited for.
    card->shareAlert()->buttonClicked(2);
    ASSERT_TRUE(settle([&] { return !calls("photos/uploadbin").empty(); }));
    EXPECT_EQ(sentFields("photos/uploadbin").at("caption"), card->shareText());
    EXPECT_NE(sentFields("photos/uploadbin").at("log_info").find("sharebin-success"), std::string::npos);
}

} // namespace
} // namespace groupstest
