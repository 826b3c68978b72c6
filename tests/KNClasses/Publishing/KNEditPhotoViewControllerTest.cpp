// The single-photo editor and the pick helper that opens it: quality pictures and their sizes, the display and
// the head photo's square, the album bar with its list from the stand-in and the kept choice, and a pick from
// the library and from the camera through the editor to the caller.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Photos/KNEditPhotoViewController.h"

#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

// Draws a blue picture with a yellow top left quarter, so a turn can be seen in the written
// screens. An orientation other than Up is attached to the same pixels rather than drawn: 3264 x
// 2448 marked Right counts as a picture 2448 wide and 3264 high.
gfx::ImagePtr pictureOf(int width, int height, gfx::ImageOrientation orientation = gfx::ImageOrientation::Up) {
    auto context = gfx::Context::createBitmap(width, height, true, gfx::Context::Origin::TopLeft);
    context->setFillColor(gfx::Color(0.2, 0.5, 0.7, 1));
    context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
    context->setFillColor(gfx::Color(0.9, 0.7, 0.2, 1));
    context->fillRect({0, 0, static_cast<double>(width) / 2, static_cast<double>(height) / 2});
    const auto image = context->image();
    return orientation == gfx::ImageOrientation::Up ? image : image->withScale(1.0, orientation);
}

// Keeps the last answer of a pick and counts the calls, so an answer given twice shows as 2 and
// not just as done.
class PickRecorder final : public KNPickPhotoHelperDelegate {
public:
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& info) override {
        picked = image;
        photoInfo = info;
        ++finished;
    }
    void pickPhotoCanceled() override { ++cancelled; }
    gfx::ImagePtr picked;
    base::Value photoInfo;
    int finished = 0;
    int cancelled = 0;
};

// Runs the editor and the pick helper on the publisher fixture's app and server, with a temporary
// folder for files and a watch on the pop-up switch. The user defaults, the picker and the notify
// window are shared by the whole process, so the constructor and destructor put back what a case
// may have changed there.
class EditPhotoTest : public PublisherTest {
protected:
    EditPhotoTest() {
        KNEditPhotoViewController::registerClass();
        // The defaults outlive a test object, so a version stored along with an earlier case's
        // album choice is removed first.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KNEditPhotoViewController::kAlbumVersionKey);
    }
    ~EditPhotoTest() override {
        device::ImagePicker::reset();
        KCSendQueueNotifyWindow::install(nullptr);
    }
    // An editor of the picture shown on the delegate's modal stack.
    std::shared_ptr<KNEditPhotoViewController> openEditor(const gfx::ImagePtr& picture, int32_t type) {
        // Type and picture are set before the editor is presented, because what comes up depends
        // on both: a head photo shows its square, other uploads do not.
        auto editor = KNBaseViewController::make<KNEditPhotoViewController>();
        editor->setUploadType(type);
        editor->loadImageToEdit(picture);
        KSAppDelegate::sharedInstance()->presentModelViewController(ui::NavigationController::create(editor), 0);
        settle();
        return editor;
    }
    // A JPEG file the picker hands over, with the metadata a camera writes.
    std::filesystem::path pickedFile(int width, int height) {
        base::Value exif;
        exif.set("DateTimeOriginal", "2026:12:01 10:00:00");
        base::Value properties;
        // The date sits in the nested Exif dictionary, the place where the encoder's properties
        // keep it. No UserComment is written, which matters to the cases that look for one later.
        properties.set(std::string(gfx::prop::kExifDictionary), std::move(exif));
        auto context = gfx::Context::createBitmap(width, height, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color(0.3, 0.6, 0.4, 1));
        context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
        // The name is fixed, so a second call in the same test overwrites the first picture.
        const auto file = folder.path() / "picked.jpg";
        EXPECT_TRUE(base::AtomicFile::write(file, *gfx::ImageEncoder::jpeg(*context->image(), 0.9, properties)));
        return file;
    }
    // Gives null both when the helper holds no picker and when the top of its stack is some other
    // screen, so callers can use it to ask whether an editor came up at all.
    std::shared_ptr<KNEditPhotoViewController> shownEditor(const KNPickPhotoHelper& helper) {
        const auto stack = helper.imagePickerController();
        return stack ? std::dynamic_pointer_cast<KNEditPhotoViewController>(stack->topViewController()) : nullptr;
    }

    testsupport::TempDir folder;
    // The last word to the message pop-ups: 13 off, 12 on.
    int popUps = -1;
    // The state travels as the notification's object. Without such an object popUps keeps its
    // value, and an object that holds no integer sets it back to -1.
    base::ObserverToken popUpObserver = base::NotificationCenter::defaultCenter().addObserver(
        KNImageEditViewController::kPopShowNotification, [this](const base::Notification& note) {
            if (const auto state = note.objectAs<base::Value>()) {
                popUps = static_cast<int>(state->asInt64().value_or(-1));
            }
        });
};

TEST_F(EditPhotoTest, QualityPicturesKeepTheirSidesWithinTheLimitsAndTellTheirSizes) {
    // 3264 x 2448 shrinks to a long side of 1024, and 2448 * 1024 / 3264 = 768. For normal quality
    // the long side becomes 490 and the other 367.5, given as 367. The upright case swaps the
    // sides. The panorama keeps its size at high quality, but normal quality scales it by 0.49, so
    // there the short side is the one that ends at 490. A small picture is not enlarged.
    const struct {
        const char* name;
        gfx::ImagePtr photo;
        gfx::Size high, normal;
    } cases[] = {
        {"landscape", pictureOf(3264, 2448), {1024, 768}, {490, 367}},
        {"taken upright", pictureOf(3264, 2448, gfx::ImageOrientation::Right), {768, 1024}, {367, 490}},
        {"panorama with a short side below the limit", pictureOf(4000, 1000), {4000, 1000}, {1960, 490}},
        {"small", pictureOf(300, 200), {300, 200}, {300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = KNBaseViewController::make<KNEditPhotoViewController>();
        editor->loadImageToEdit(c.photo);
        EXPECT_EQ(editor->highQualityImage()->size(), c.high);
        EXPECT_EQ(editor->normalQualityImage()->size(), c.normal);
        EXPECT_GT(editor->highQualityLength(), 0);
        // Equal lengths are allowed because the small picture has the same sides in both
        // qualities.
        EXPECT_LE(editor->normalQualityLength(), editor->highQualityLength());
    }
    // The units step by 1024: 150000 / 1024 = 146.48 and 2000000 / 1048576 = 1.91, both to two
    // decimals.
    EXPECT_EQ(KNEditPhotoViewController::sizeText(150000), "图片大小：146.48K");
    EXPECT_EQ(KNEditPhotoViewController::sizeText(2000000), "图片大小：1.91M");
}

TEST_F(EditPhotoTest, ThePictureFillsTheScreenAndAHeadPhotoIsCutToItsSquare) {
    const auto editor = openEditor(pictureOf(3264, 2448), KNEditPhotoEditing::kUploadNormal);
    const gfx::Rect shown = editor->lastDisplayFrame();
    // The short side fills 320 and the long one overhangs: 320 * 1024 / 768 = 426.67, about 53
    // points beyond each edge of the 320 wide screen. The sides of the normal picture, 490 x 367,
    // would give 427.25, which the tolerance rules out.
    EXPECT_NEAR(shown.width(), 426.67, 0.01);
    EXPECT_EQ(shown.height(), 320);
    EXPECT_EQ(shown.center(), gfx::Point(160, 230));
    EXPECT_TRUE(editor->cutPhotoBgView()->isHidden());
    EXPECT_EQ(editor->albumNameLabel()->text(), "上传相册：手机相册");
    // Normal quality is the state an editor opens in, so its length is shown until the switch is
    // used.
    EXPECT_EQ(editor->sizeLabel()->text(), KNEditPhotoViewController::sizeText(editor->normalQualityLength()));
    writePicture(*KSAppDelegate::sharedInstance()->window(), "edit_photo");

    // High quality, then a turn: the picture turns, the quality stays.
    editor->onClickSwitchButton();
    EXPECT_TRUE(editor->isHDPhoto());
    EXPECT_EQ(editor->knobView()->frame().x(), KNEditPhotoViewController::kKnobHigh);
    // The label follows the switch, so it now tells the length of the other picture.
    EXPECT_EQ(editor->sizeLabel()->text(), KNEditPhotoViewController::sizeText(editor->highQualityLength()));
    editor->onClickTurnRightButton();
    // A quarter turn swaps 1024 x 768. That it is still the high-quality picture that is asked for
    // shows the turn reaches it too.
    EXPECT_EQ(editor->highQualityImage()->size(), gfx::Size(768, 1024));
    EXPECT_TRUE(KNEditPhotoViewController::rotationMark());
    // Both editors use the one shared modal stack, so the first is taken down before the second
    // opens.
    KSAppDelegate::sharedInstance()->dismissAllModelViewControllersWithAnimation(0);
    settle();

    const auto head = openEditor(pictureOf(1024, 768), KNEditPhotoEditing::kUploadHead);
    EXPECT_FALSE(head->cutPhotoBgView()->isHidden());
    EXPECT_EQ(head->cutPhotoBgView()->frame(), gfx::Rect(0, 80, 320, 320));
    // The middle of the square at y 80 with height 320 is 80 + 160 = 240, ten points lower than
    // the 230 of an ordinary upload.
    EXPECT_EQ(head->currentImageView()->center(), gfx::Point(160, 240)) << "the picture covers the square";
    EXPECT_EQ(head->albumNameLabel()->text(), "上传相册：头像相册");
    EXPECT_FALSE(head->arrowView());
    writePicture(*KSAppDelegate::sharedInstance()->window(), "edit_photo_head");
    // Without this switch the answer below would be cut from the normal picture, 367 on a side.
    head->onClickSwitchButton();

    struct Result final : KNEditPhotoFinishDelegate {
        void editPhotoFinished(const gfx::ImagePtr& image, const base::Dictionary& info) override {
            picture = image;
            given = info;
        }
        gfx::ImagePtr picture;
        base::Dictionary given;
    };
    const auto result = std::make_shared<Result>();
    head->setDelegate(result);
    head->onClickConfirmButton();
    ASSERT_TRUE(result->picture);
    // 1024 x 768 already fits the high-quality limit, so its short side of 768 gives the square.
    EXPECT_EQ(result->picture->size(), gfx::Size(768, 768)) << "the square of the high-quality picture";
    // The dictionary is compared whole: a head photo reports isHDPhoto 0 even after the switch to
    // high quality, and carries no album keys.
    EXPECT_EQ(base::Value(result->given), base::Value(base::Dictionary{{"isHDPhoto", base::Value(int64_t{0})}}));
}

TEST_F(EditPhotoTest, TheAlbumListComesFromTheServerWithoutVoiceAlbumsAndTheChoiceIsKeptUntilAnUpdate) {
    const auto editor = openEditor(pictureOf(640, 480), KNEditPhotoEditing::kUploadNormal);
    // Despite its name, failNext can also give the next call a prepared body. The three albums are
    // an ordinary one, one of type 3 that must be left out, and one with a password.
    server.failNext("photos/getAlbums", server::Fault::body(R"({"album_list":[
        {"id":5,"title":"旅行","visible":99,"has_password":0,"album_type":0},
        {"id":6,"title":"语音","visible":99,"has_password":0,"album_type":3},
        {"id":7,"title":"秘密","visible":4,"has_password":1,"album_type":0}]})"));
    editor->tapAlbumSelectBar();
    EXPECT_TRUE(editor->isRequesting());
    // This tap comes while the first request is still open and must not start another, which the
    // count of 1 below confirms.
    editor->tapAlbumSelectBar();
    waitForCall("photos/getAlbums");
    settle();
    EXPECT_EQ(callsOf("photos/getAlbums"), 1u) << "one request at a time";
    EXPECT_EQ(sent("photos/getAlbums", "all_album"), "1");
    EXPECT_EQ(sent("photos/getAlbums", "page_size"), "1600");
    ASSERT_TRUE(editor->isExpand());
    ASSERT_EQ(editor->albumIDArray().size(), 2u) << "voice albums are not offered";
    auto& list = *editor->albumNameTableView();
    // One row more than the albums offered. The extra row stands before the album with id 7, which
    // is why row 2 below picks the second entry of albumIDArray.
    EXPECT_EQ(list.numberOfRowsInSection(0), 3);
    writePicture(*KSAppDelegate::sharedInstance()->window(), "edit_photo_albums");

    editor->albumChoice().didSelectRowAtIndexPath(list, ui::IndexPath::forRow(2, 0));
    EXPECT_FALSE(editor->isExpand());
    EXPECT_EQ(editor->albumNameLabel()->text(), "上传相册：秘密");
    EXPECT_LE(editor->arrowView()->frame().x(), 8 + 275 + 10);

    struct Result final : KNEditPhotoFinishDelegate {
        void editPhotoFinished(const gfx::ImagePtr&, const base::Dictionary& info) override { given = info; }
        base::Dictionary given;
    };
    const auto result = std::make_shared<Result>();
    editor->setDelegate(result);
    editor->onClickConfirmButton();
    // The server's number 7 comes back as a string.
    EXPECT_EQ(base::Value(result->given)["id"].asString(), "7");
    // The server sent visible 4 for this album. Its password replaces that with -1.
    EXPECT_EQ(base::Value(result->given)["visible"].asInt64(), -1) << "a password album";

    // The next editor starts from the kept choice; a preset album of the caller wins over it.
    const auto next = KNBaseViewController::make<KNEditPhotoViewController>();
    // The choice is there right after make, before any picture or view is loaded, so it is read
    // while the editor is being set up.
    EXPECT_EQ(next->albumID(), "7");
    EXPECT_EQ(next->albumName(), "秘密");
    const auto preset = KNBaseViewController::make<KNEditPhotoViewController>();
    preset->setAlbumID("5");
    preset->setAlbumName("旅行");
    preset->loadImageToEdit(pictureOf(64, 48));
    // This editor is never presented, so the view is loaded and filled by hand. The preset must be
    // in place before that, as the label is written from it.
    preset->loadView();
    preset->displayCurrentView();
    EXPECT_EQ(preset->albumID(), "5");
    EXPECT_EQ(preset->albumNameLabel()->text(), "上传相册：旅行");

    // An update of the client drops the kept choice.
    base::UserDefaults::standardUserDefaults().setObject(base::Value("0.0.1"),
                                                         KNEditPhotoViewController::kAlbumVersionKey);
    const auto updated = KNBaseViewController::make<KNEditPhotoViewController>();
    EXPECT_FALSE(updated->albumID());
    EXPECT_FALSE(updated->getAlbumInfo());
}

TEST_F(EditPhotoTest, AFailedAlbumListSaysSoAndTheNextTapAsksAgain) {
    const auto editor = openEditor(pictureOf(640, 480), KNEditPhotoEditing::kUploadNormal);
    // The fault applies to the next call alone, so the second tap is answered normally.
    server.failNext("photos/getAlbums", server::Fault::ServerError);
    editor->tapAlbumSelectBar();
    waitForCall("photos/getAlbums");
    settle();
    // A failure has to clear this flag, or the tap below would be ignored like one made during an
    // open request.
    EXPECT_FALSE(editor->isRequesting());
    EXPECT_FALSE(editor->isExpand());
    ASSERT_TRUE(editor->alertView());
    EXPECT_NE(alertTitles().back().find("获取相册失败"), std::string::npos);
    editor->tapAlbumSelectBar();
    // The number is the total since the start, so 2 means one more request after the failed one.
    waitForCalls("photos/getAlbums", 2);
}

TEST_F(EditPhotoTest, ALibraryPickGoesThroughTheEditorToTheCaller) {
    const auto name = pickertest::putInLibrary(folder.path() / "library", pickedFile(3264, 2448));
    ASSERT_TRUE(name);
    // Lets the picker driver run the loop until its condition holds, giving up after a limit of 5
    // instead of hanging.
    const auto until = [&](const std::function<bool()>& done) { return within(5, done); };
    const auto recorder = std::make_shared<PickRecorder>();
    const auto helper = std::make_shared<KNPickPhotoHelper>(KNEditPhotoEditing::kUploadNormal);
    helper->setDelegate(recorder);
    // The member chooses in the client's picker; a cancel there ends the pick.
    helper->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceLibrary);
    // The pop-ups are switched off as the picker opens, before anything has been chosen.
    EXPECT_EQ(popUps, 13);
    ASSERT_TRUE(pickertest::cancel(until));
    settle();
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_EQ(popUps, 12);
    EXPECT_FALSE(helper->imagePickerController());
    // The same helper is used again, so a cancel must leave nothing behind that blocks a second
    // pick.
    helper->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceLibrary);
    ASSERT_TRUE(pickertest::choose(until, *name));
    settle();
    const auto editor = shownEditor(*helper);
    ASSERT_TRUE(editor) << "the editor on the picker's stack";
    // Choosing a photo only opens the editor. The caller hears nothing until it is confirmed
    // there.
    EXPECT_EQ(recorder->finished, 0);
    editor->onClickConfirmButton();
    settle();
    ASSERT_EQ(recorder->finished, 1);
    EXPECT_EQ(popUps, 12);
    // The quality switch was not touched, so this is the normal picture of 3264 x 2448.
    EXPECT_EQ(recorder->picked->size(), gfx::Size(490, 367));
    // 0 stands for the library here; the camera case below expects 1.
    EXPECT_EQ(recorder->photoInfo["photogettype"].asInt64(), 0);
    EXPECT_EQ(recorder->photoInfo["isHDPhoto"].asInt64(), 0);
    // The picked file was written without a UserComment, so this one was added on the way to the
    // caller.
    EXPECT_EQ(recorder->photoInfo["{Exif}"]["UserComment"].asString(), "xml_user_comment")
        << "the library's metadata arrived before the answer";
    EXPECT_FALSE(helper->imagePickerController()) << "the picker is gone";
}

TEST_F(EditPhotoTest, ACameraPhotoIsSavedWithItsMetadataAndTheWindowsComeBackAlsoWithoutTheEditor) {
    device::PhotoLibrary::setRoot(folder.path() / "library");
    device::PhotoLibrary::setAuthorized(true);
    std::filesystem::create_directories(folder.path() / "library");
    // Both types share one library and the order matters: the head photo leaves one saved asset,
    // and the cover must leave that count at 1.
    for (const int32_t type : {KNEditPhotoEditing::kUploadHead, KNEditPhotoEditing::kUploadCover}) {
        SCOPED_TRACE(type);
        device::ImagePicker::setPickedFile(pickedFile(800, 600));
        const auto recorder = std::make_shared<PickRecorder>();
        const auto helper = std::make_shared<KNPickPhotoHelper>(type);
        helper->setDelegate(recorder);
        helper->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceCamera);
        settle();
        // A cover reaches the caller without an editor, so there is nothing to confirm. Were the
        // head photo to skip the editor as well, it would arrive as 800 x 600 and fail the size
        // checks below.
        if (const auto editor = shownEditor(*helper)) {
            editor->onClickConfirmButton();
            settle();
        }
        ASSERT_EQ(recorder->finished, 1);
        EXPECT_EQ(recorder->photoInfo["photogettype"].asInt64(), 1);
        if (type == KNEditPhotoEditing::kUploadHead) {
            // The square of the normal-quality picture (490 x 367).
            EXPECT_NEAR(recorder->picked->size().width, 367, 1) << "the head photo's square";
            // 800 x 600 becomes 490 x 367.5, given as 367, and that short side is the side of the
            // square.
            EXPECT_EQ(recorder->picked->size().height, 367);
            EXPECT_EQ(recorder->photoInfo["{Exif}"]["UserComment"].asString(), "xml_user_comment");
            EXPECT_EQ(device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum).size(), 1u);
        } else {
            EXPECT_EQ(recorder->picked->size(), gfx::Size(800, 600)) << "a cover goes as picked";
            EXPECT_EQ(device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum).size(), 1u) << "nor saved";
        }
    }
    // The library root is shared by the process and points into this test's temporary folder, so
    // it is unset before the folder goes.
    device::PhotoLibrary::setRoot(std::nullopt);
}

TEST_F(EditPhotoTest, CancellingThePickerTellsTheCallerAndLetsThePopUpsShow) {
    // With no picked file set, the camera picker ends as a cancel, so the case needs no tap on a
    // control.
    device::ImagePicker::reset();
    const auto recorder = std::make_shared<PickRecorder>();
    const auto helper = std::make_shared<KNPickPhotoHelper>(KNEditPhotoEditing::kUploadNormal);
    helper->setDelegate(recorder);
    helper->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceCamera);
    settle();
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_EQ(recorder->finished, 0);
    // The pop-ups must come back on after a cancel too, or they would stay off for the rest of the
    // session.
    EXPECT_EQ(popUps, 12);
    EXPECT_FALSE(helper->imagePickerController());
}

} // namespace
