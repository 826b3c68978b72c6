// The head photo change from outside the home: the one-photo picker slides up, the pick goes up as
// "photos/uploadHead" through the send queue and the member is read again; a cancel or a pick without a
// picture uploads nothing, and the picker's files go either way.

#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KNClasses/Home/UserHome/KNNChangeHeadViewOperation.h"

#include "KCCommon/KCUserLoader.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"

#include <gtest/gtest.h>

namespace {

class KNNChangeHeadViewOperationTest : public hometest::HomeScreenTest {
protected:
    // The loader is installed for the whole process, not for one test. Clearing it here keeps the
    // record loader of one test from serving the next.
    ~KNNChangeHeadViewOperationTest() override { KCUserLoader::install(nullptr); }

    // The picker the operation slid up, or nothing.
    static std::shared_ptr<KNImagePickerController> openPicker() {
        KNNChangeHeadViewOperation::sharedInstance()->changeHeadView();
        const auto screens = KSAppDelegate::sharedInstance()->modalStack()->viewControllers();
        // Null both when nothing was slid up and when the top screen is something other than the
        // picker.
        return screens.empty() ? nullptr : std::dynamic_pointer_cast<KNImagePickerController>(screens.back());
    }
    static size_t modalCount() { return KSAppDelegate::sharedInstance()->modalStack()->viewControllers().size(); }
    // Draws and encodes a real picture of 120 by 90, because the operation has to decode the file
    // before it can upload it.
    static base::Bytes jpeg() {
        auto context = gfx::Context::createBitmap(120, 90, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color(0.2, 0.5, 0.7, 1));
        context->fillRect({0, 0, 120, 90});
        return *gfx::ImageEncoder::jpeg(*context->image(), 0.9);
    }
    std::filesystem::path writeFile(const std::string& name, const base::Bytes& bytes) {
        const auto file = dir.path() / name;
        EXPECT_TRUE(base::AtomicFile::write(file, bytes));
        return file;
    }
};

// Runs four picks through one shared operation. The uploading one comes first, so the later three
// also show that nothing of it is sent again.
TEST_F(KNNChangeHeadViewOperationTest, APickGoesUpAsTheNewHeadOnlyWithAPicture) {
    // The program reads members through the record loader: a finished upload reads the member again.
    KNUserRecordLoader::install();
    const auto edited = writeFile("edited.jpg", jpeg());
    const auto rendered = writeFile("filtered.jpg", jpeg());
    // A readable picture as an asset. It is there to show that an asset by itself is not used when
    // the edited file is missing.
    const base::Value asset = ALAssetImage::assetWithData(jpeg());
    struct Case {
        const char* name;
        base::Value info;
        bool uploads;
    };
    // A readable file behind the first url decides. An empty list, no list at all and a path that
    // was never written, gone.jpg, all upload nothing, even where a good asset is supplied.
    const Case cases[] = {
        {"edited file",
         base::Value(base::Dictionary{
             {"KNImagePickerControllerUIImageUrls", base::Value(base::Array{base::Value(edited.string())})},
             {"KNImagePickerControllerFilterEffectDic",
              base::Value(base::Dictionary{
                  {"a", base::Value(base::Dictionary{{"filterImageFilePath", base::Value(rendered.string())}})}})}}),
         true},
        {"no edited file",
         base::Value(base::Dictionary{{"KNImagePickerControllerUIImageUrls", base::Value(base::Array{})},
                                      {"KNImagePickerControllerALAssets", base::Value(base::Array{asset})}}),
         false},
        {"no file list",
         base::Value(base::Dictionary{{"KNImagePickerControllerALAssets", base::Value(base::Array{asset})}}), false},
        {"unreadable file",
         base::Value(base::Dictionary{{"KNImagePickerControllerUIImageUrls",
                                       base::Value(base::Array{base::Value((dir.path() / "gone.jpg").string())})}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls add up over the whole test, so each case compares with the counts taken just
        // before its own pick.
        const size_t uploads = callsOf("photos/uploadHead");
        const size_t reads = callsOf("user/getInfo");
        const auto picker = openPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->pickerType(), KNNChangeHeadViewOperation::kOnePhotoPicker);
        picker->assetsControllerFinishPickedAssets(c.info);
        settle();
        EXPECT_EQ(modalCount(), 0u) << "the picker closes whatever it answered";
        if (c.uploads) {
            ASSERT_TRUE(runUntil([&] { return callsOf("photos/uploadHead") > uploads; }));
            // The read of the member follows a finished upload, so it is awaited second and
            // against its own earlier count.
            EXPECT_TRUE(runUntil([&] { return callsOf("user/getInfo") > reads; }));
        } else {
            // There is no event to wait for when nothing should happen, so the pending work is run
            // out before the count is compared.
            settle();
            EXPECT_EQ(callsOf("photos/uploadHead"), uploads);
        }
    }
    // The picker's files of the uploaded pick are gone.
    EXPECT_FALSE(base::FileManager::fileExists(edited));
    // The filtered file is named only in the effects dictionary, inside the entry "a", so its
    // removal shows that the nested entries are read as well as the list of urls.
    EXPECT_FALSE(base::FileManager::fileExists(rendered));
}

TEST_F(KNNChangeHeadViewOperationTest, ACancelUploadsNothingAndRemovesThePickersFiles) {
    const auto rendered = writeFile("filtered.jpg", jpeg());
    const auto picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // A cancel passes the effects dictionary itself, not wrapped under a key as in a finished
    // pick, and carries no list of edited files.
    picker->assetsControllerFailPick(base::Dictionary{
        {"a", base::Value(base::Dictionary{{"filterImageFilePath", base::Value(rendered.string())}})}});
    settle();
    EXPECT_EQ(modalCount(), 0u);
    EXPECT_FALSE(base::FileManager::fileExists(rendered));
    EXPECT_EQ(callsOf("photos/uploadHead"), 0u);
}

TEST_F(KNNChangeHeadViewOperationTest, TwoChangesQueueTwoUploads) {
    const auto operation = KNNChangeHeadViewOperation::sharedInstance();
    EXPECT_EQ(operation, KNNChangeHeadViewOperation::sharedInstance());
    const gfx::ImagePtr image = ALAssetImage::fullSizeImage(ALAssetImage::assetWithData(jpeg()));
    ASSERT_NE(image, nullptr);
    // The same image is queued twice on purpose: equal uploads are not merged into one. The null
    // that follows is dropped and takes no place in the queue.
    operation->uploadHeadView(image);
    operation->uploadHeadView(image);
    operation->uploadHeadView(nullptr);
    EXPECT_TRUE(runUntil([&] { return callsOf("photos/uploadHead") == 2; }));
    // runUntil returns as soon as the second call arrives. Settling and counting again shows that
    // no third one follows it.
    settle();
    EXPECT_EQ(callsOf("photos/uploadHead"), 2u);

    // A refused upload says why on the window.
    ASSERT_TRUE(shown->headsUps().empty());
    server.failNext("photos/uploadHead", server::Fault::error(20100));
    operation->uploadHeadView(image);
    EXPECT_TRUE(runUntil([&] { return !shown->headsUps().empty(); }));
}

} // namespace
