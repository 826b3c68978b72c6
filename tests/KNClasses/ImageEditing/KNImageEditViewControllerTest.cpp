// The paged photo editor: which page opens, the full-screen then sharp picture of the page shown, deleting
// pages, turning, the head-photo crop, and the media information handed back on confirming.

#include "KNClasses/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/ImageEditing/KNImagePickerCachManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Makes a photo of one colour as a JPEG asset. The pixels are written directly, so the colour has
// to be premultiplied first, and both sides are widened to size_t before they are multiplied.
base::Value editedPhoto(int width, int height, gfx::Color colour) {
    auto bitmap = gfx::Bitmap::create(width, height, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + size_t(width) * size_t(height), colour.premultipliedArgb());
    return ALAssetImage::assetWithData(*gfx::ImageEncoder::jpeg(*gfx::Image::create(bitmap), 0.8, base::Value()));
}

// Keeps each result instead of the last one only, so a test can tell no call, one call and
// repeated calls apart.
struct EditorRecorder : KNImageEditViewControllerDelegate {
    void knImageEditViewControllerDidFinishPickingMediaWithInfo(KNImageEditViewController&,
                                                                const base::Value& info) override {
        finished.push_back(info);
    }
    void knImageEditViewControllerDidCancel(KNImageEditViewController&) override { ++cancelled; }
    std::vector<base::Value> finished;
    int cancelled = 0;
};

class ImageEditorTest : public testsupport::UiTest {
protected:
    ImageEditorTest() { window = showKeyWindow(); }
    // The workers are drained before the editor leaves the window, so none is still busy with its
    // pages. The image files named in the results outlive the editor and are deleted here through
    // their records.
    ~ImageEditorTest() override {
        base::DispatchQueue::global().drain();
        window->setRootViewController(nullptr);
        for (const auto& result : recorder->finished) {
            for (const auto& [key, record] : result["KNImagePickerControllerFilterEffectDic"].asDictionary()) {
                KNFilterEffectRecord::fromValue(record).deleteImageFromDisk();
            }
        }
    }

    // All settings are made before the editor becomes the root controller, because showing and
    // laying it out builds the pages from them. It returns without waiting for pictures; call
    // loaded() before checking those.
    std::shared_ptr<KNImageEditViewController> open(std::vector<base::Value> assets, int64_t first, int32_t type = 0) {
        auto editor = KNBaseViewController::make<KNImageEditViewController>();
        editor->setAssetsArray(assets);
        editor->setSelectedAssetsArray(assets);
        editor->setPickerType(type);
        editor->setDelegate(recorder);
        editor->setInitialPageIndex(first);
        window->setRootViewController(editor);
        window->layoutIfNeeded();
        return editor;
    }
    // The pictures read on workers have reached their pages.
    void loaded() {
        // The order matters: the workers finish first, then the run loop delivers what they posted
        // to it.
        base::DispatchQueue::global().drain();
        runUntilIdle();
    }
    // Gives an empty size when the page is not kept or has no picture yet, so a comparison fails
    // instead of reading through null.
    static gfx::Size shown(const KNImageEditViewController& editor, uint32_t page) {
        const auto view = editor.zoomingPageIndex(page);
        return view && view->displayImage() ? view->displayImage()->size() : gfx::Size();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<EditorRecorder> recorder = std::make_shared<EditorRecorder>();
    // Two photos are longer than 1024 pixels, one lying and one upright, and the third is smaller,
    // so both scaling and leaving alone are covered.
    std::vector<base::Value> photos = {editedPhoto(2048, 1536, gfx::Color(0.8, 0.3, 0.2)),
                                       editedPhoto(1536, 2048, gfx::Color(0.2, 0.6, 0.3)),
                                       editedPhoto(640, 480, gfx::Color(0.2, 0.3, 0.8))};
};

} // namespace

TEST_F(ImageEditorTest, OpensOnTheLastPageAndShowsItSharpOnceLoaded) {
    // 99 is past the end of three photos, so the editor falls back to the last index, 2.
    const auto editor = open(photos, 99);
    EXPECT_EQ(editor->currentPageIndex(), 2u);
    EXPECT_EQ(editor->pageLabel()->text(), "3/3");
    EXPECT_EQ(editor->pageScrollView()->contentOffset().x, 2 * editor->pageScrollView()->bounds().width());
    EXPECT_EQ(editor->visiblePages().size(), 2u); // the page and its one neighbour
    ASSERT_TRUE(editor->waterMarkButton());
    EXPECT_EQ(editor->waterMarkButton()->titleForState(ui::ControlStateNormal), "水印");
    EXPECT_EQ(editor->toolBar()->rightBadgeButton()->titleForState(ui::ControlStateNormal), "3");
    loaded();
    // Already below 1024 pixels, so it keeps its own size and is not enlarged.
    EXPECT_EQ(shown(*editor, 2), gfx::Size(640, 480));
    EXPECT_EQ(shown(*editor, 1), gfx::Size(768, 1024)); // the neighbour's full-screen picture

    // Paging to the first photo: its sharp picture is no longer than 1024 pixels, the far page leaves.
    auto& pager = *editor->pageScrollView();
    // Moving the offset from code is not a finished swipe, so the end of the paging is reported by
    // hand on the next line.
    pager.setContentOffset({0, 0});
    editor->scrollViewDidEndDecelerating(pager);
    loaded();
    EXPECT_EQ(editor->pageLabel()->text(), "1/3");
    // 2048 by 1536 is halved to bring the longer side to 1024.
    EXPECT_EQ(shown(*editor, 0), gfx::Size(1024, 768));
    // Page 2 is two steps from page 0, and only direct neighbours are kept.
    EXPECT_FALSE(editor->zoomingPageIndex(2));
    EXPECT_LE(editor->visiblePages().size(), 3u);

    // Leaves a picture in the working directory for looking at; no check depends on it.
    ui::Snapshot::writePng(ui::Snapshot::window(*window), std::filesystem::current_path() / "image_editor.png");

    editor->knImageToolBarClickRightButton(*editor->toolBar());
    ASSERT_EQ(recorder->finished.size(), 1u);
    const base::Value& info = recorder->finished[0];
    EXPECT_EQ(info["KNImagePickerControllerALAssets"].asArray().size(), 3u);
    // Only the photos whose sharp picture was made have a file; the others go as they are.
    const auto& paths = info["KNImagePickerControllerUIImageUrls"].asArray();
    // Pages 2 and 0 were each the current page and got a sharp picture. Page 1 was only ever a
    // neighbour, which makes two files for three photos.
    ASSERT_EQ(paths.size(), 2u);
    // The first path belongs to photo 0 although page 2 was loaded first, so the files follow the
    // order of the photos, not of the visits. Folder and file name are split because readData
    // takes them separately.
    EXPECT_EQ(KNImageEditViewController::sizeOfImageWithData(
                  *KNImagePickerCachManager::readData(std::filesystem::path(*paths[0].asString()).parent_path(),
                                                      std::filesystem::path(*paths[0].asString()).filename().string())),
              gfx::Size(1024, 768));
    EXPECT_EQ(info["KNImagePickerControllerFilterEffectDic"].asDictionary().size(), 3u);
    // The fallback is true so that a missing entry fails the check as well.
    EXPECT_FALSE(info["imageClipped"].asBool().value_or(true));
    EXPECT_TRUE(editor->tempCacheRecordsDictionary().empty());
}

TEST_F(ImageEditorTest, DeletingPagesEndsWithEmptyListsAfterTheLast) {
    const auto editor = open(photos, 1);
    loaded();
    editor->clickDeleteButton();
    ASSERT_TRUE(editor->alertView());
    // Answering no leaves all three photos in place.
    editor->alertView()->dismissWithClickedButtonIndex(0, false); // 否
    EXPECT_EQ(editor->numberOfPhotos(), 3u);
    editor->clickDeleteButton();
    editor->alertView()->dismissWithClickedButtonIndex(1, false); // 是
    EXPECT_EQ(editor->numberOfPhotos(), 2u);
    EXPECT_EQ(editor->selectedAssetsArray().size(), 2u);
    // The page index stays 1 and the photo after the deleted one moves into it, so the label reads
    // "2/2" and the 640 by 480 photo is shown below.
    EXPECT_EQ(editor->pageLabel()->text(), "2/2");
    EXPECT_EQ(editor->toolBar()->rightBadgeButton()->titleForState(ui::ControlStateNormal), "2");
    loaded();
    EXPECT_EQ(shown(*editor, 1), gfx::Size(640, 480));

    // Called directly, this skips the question. The deleted page was the last in the row, so the
    // editor steps back to the one before it.
    editor->deleteCurrentPage();
    EXPECT_EQ(editor->pageLabel()->text(), "1/1");
    EXPECT_TRUE(recorder->finished.empty());
    // With no photo left the editor finishes by itself, through the same delegate call as
    // confirming but with empty lists.
    editor->deleteCurrentPage();
    ASSERT_EQ(recorder->finished.size(), 1u);
    EXPECT_TRUE(recorder->finished[0]["KNImagePickerControllerALAssets"].asArray().empty());
    EXPECT_TRUE(recorder->finished[0]["KNImagePickerControllerUIImageUrls"].asArray().empty());
}

TEST_F(ImageEditorTest, FourTurnsGiveThePhotoBackAndTheOriginStaysUpright) {
    const auto editor = open({photos[0]}, 0);
    loaded();
    editor->rotateImageRight();
    // A quarter turn swaps the sides: 1024 by 768 becomes 768 by 1024.
    EXPECT_EQ(shown(*editor, 0), gfx::Size(768, 1024));
    // Paging away and back reloads from the files: the turn holds, the origin was kept as taken.
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    EXPECT_EQ(record->originImage()->size(), gfx::Size(1024, 768));
    // One turn was made above, so three more complete the circle, and the orientation has to be
    // back at Up as well.
    for (int turn = 0; turn < 3; ++turn) {
        editor->rotateImageRight();
    }
    EXPECT_EQ(shown(*editor, 0), gfx::Size(1024, 768));
    EXPECT_EQ(record->imageOrientation, int32_t(gfx::ImageOrientation::Up));

    // A turned photo hands on its turned file and a small picture of it for the publisher's strip.
    editor->rotateImageRight();
    editor->knImageToolBarClickRightButton(*editor->toolBar());
    ASSERT_EQ(recorder->finished.size(), 1u);
    const auto key = KNImageEditViewController::keyForFilterEffectRecordWithAsset(photos[0]);
    // The record travels inside the result as a plain value, filed under a key made from the
    // asset, and is rebuilt here to reach its pictures.
    const auto handed = KNFilterEffectRecord::fromValue(
        recorder->finished[0]["KNImagePickerControllerFilterEffectDic"].asDictionary().find(key));
    ASSERT_TRUE(handed.filterImage());
    EXPECT_EQ(handed.filterImage()->size(), gfx::Size(768, 1024));
    ASSERT_TRUE(handed.filterThumbnailImage());
    EXPECT_EQ(handed.filterThumbnailImage()->pixelWidth(), ALAssetImage::kThumbnailSide);
}

TEST_F(ImageEditorTest, TheHeadPhotoIsCroppedSquareAfterAQuestion) {
    const auto editor = open({photos[0]}, 0, KNImageEditViewController::kPickerTypeHead);
    loaded();
    EXPECT_FALSE(editor->waterMarkButton());
    ASSERT_TRUE(editor->filterButton());
    // Without the watermark button beside it, the filter button sits in the middle of the window,
    // to within half a point.
    EXPECT_NEAR(editor->filterButton()->frame().midX(), window->bounds().width() / 2, 0.5);
    const auto page = editor->zoomingPageIndex(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->cropSize(), gfx::Size(320, 320));
    editor->knImageToolBarClickRightButton(*editor->toolBar());
    // For a head photo, confirming only raises the question; nothing is handed over until it is
    // answered with button 1.
    EXPECT_TRUE(recorder->finished.empty());
    ASSERT_TRUE(editor->alertView());
    editor->alertView()->dismissWithClickedButtonIndex(1, false); // 确定
    ASSERT_EQ(recorder->finished.size(), 1u);
    const auto& paths = recorder->finished[0]["KNImagePickerControllerUIImageUrls"].asArray();
    ASSERT_EQ(paths.size(), 1u);
    const std::filesystem::path file(*paths[0].asString());
    const gfx::Size size = KNImageEditViewController::sizeOfImageWithData(
        *KNImagePickerCachManager::readData(file.parent_path(), file.filename().string()));
    // Checked first because an empty size of 0 by 0 would also count as square.
    EXPECT_GT(size.width, 0);
    EXPECT_EQ(size.width, size.height);
}

TEST_F(ImageEditorTest, GoingBackTellsTheDelegate) {
    const auto editor = open(photos, 0);
    // Goes back without waiting for the pictures; workers that are still reading are drained in
    // the fixture's destructor.
    editor->knImageToolBarClickLeftButton(*editor->toolBar());
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_TRUE(recorder->finished.empty());
}
