// The paged photo editor: which page opens, the full-screen then sharp picture of the page shown, deleting
// pages, turning, the head-photo crop, and the media information handed back on confirming.

#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/Components/Widgets/KNHorTableViewCell.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditTagging.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkState.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "tests/support/TempDir.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/Device.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/Application.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// One flat colour is enough for these tests: sizes tell the photos apart, and a single pixel tells
// whether an effect has greyed one. The photo goes through JPEG, so its colours may come back
// slightly changed.
base::Value editedPhoto(int width, int height, gfx::Color colour) {
    auto bitmap = gfx::Bitmap::create(width, height, true);
    // Fills the pixels as one run of width times height, which relies on rows lying next to each
    // other without padding.
    std::fill(bitmap->pixels(), bitmap->pixels() + size_t(width) * size_t(height), colour.premultipliedArgb());
    return ALAssetImage::assetWithData(*gfx::ImageEncoder::jpeg(*gfx::Image::create(bitmap), 0.8, base::Value()));
}

// Keeps every result instead of just the last, so a test can also check that confirming reported
// exactly once, or not yet.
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
    // The queue is drained first, so no worker is still busy with the photos when the editor
    // leaves the window. The files named in the results have passed to the receiver, so the test
    // deletes them here, rebuilding each record from its value to reach its paths.
    ~ImageEditorTest() override {
        base::DispatchQueue::global().drain();
        window->setRootViewController(nullptr);
        for (const auto& result : recorder->finished) {
            for (const auto& [key, record] : result["KNImagePickerControllerFilterEffectDic"].asDictionary()) {
                KNFilterEffectRecord::fromValue(record).deleteImageFromDisk();
            }
        }
    }

    // Everything is set before the editor becomes the root controller, because its pages and
    // buttons are built from these settings when it is shown. The first index may lie past the
    // end. The recorder is shared, so a test that opens several editors collects their results in
    // one list.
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
        // The order matters: draining lets the workers finish and post their pictures, and the
        // main loop then delivers them. The other way round, the loop could go idle before the
        // pictures were posted.
        base::DispatchQueue::global().drain();
        runUntilIdle();
    }
    // A page without a view or a picture gives an empty size, so the comparison fails with a
    // readable message instead of a crash.
    static gfx::Size shown(const KNImageEditViewController& editor, uint32_t page) {
        const auto view = editor.zoomingPageIndex(page);
        return view && view->displayImage() ? view->displayImage()->size() : gfx::Size();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<EditorRecorder> recorder = std::make_shared<EditorRecorder>();
    // Landscape and portrait photos above the 1024 limit, and a small one below it. Shown sharp,
    // 2048 x 1536 becomes 1024 x 768, while 640 x 480 keeps its size.
    std::vector<base::Value> photos = {editedPhoto(2048, 1536, gfx::Color(0.8, 0.3, 0.2)),
                                       editedPhoto(1536, 2048, gfx::Color(0.2, 0.6, 0.3)),
                                       editedPhoto(640, 480, gfx::Color(0.2, 0.3, 0.8))};
};

} // namespace

TEST_F(ImageEditorTest, OpensOnTheLastPageAndShowsItSharpOnceLoaded) {
    // Index 99 is past the three photos and is brought back to the last one, index 2.
    const auto editor = open(photos, 99);
    EXPECT_EQ(editor->currentPageIndex(), 2u);
    EXPECT_EQ(editor->pageLabel()->text(), "3/3");
    EXPECT_EQ(editor->pageScrollView()->contentOffset().x, 2 * editor->pageScrollView()->bounds().width());
    EXPECT_EQ(editor->visiblePages().size(), 2u); // the page and its one neighbour
    ASSERT_TRUE(editor->waterMarkButton());
    EXPECT_EQ(editor->waterMarkButton()->titleForState(ui::ControlStateNormal), "水印");
    EXPECT_EQ(editor->toolBar()->rightBadgeButton()->titleForState(ui::ControlStateNormal), "3");
    loaded();
    EXPECT_EQ(shown(*editor, 2), gfx::Size(640, 480));
    EXPECT_EQ(shown(*editor, 1), gfx::Size(768, 1024)); // the neighbour's full-screen picture

    // Paging to the first photo: its sharp picture is no longer than 1024 pixels, the far page leaves.
    auto& pager = *editor->pageScrollView();
    // No finger scrolls here, so the test reports the end of the scroll itself; the page change is
    // settled in that callback.
    pager.setContentOffset({0, 0});
    editor->scrollViewDidEndDecelerating(pager);
    loaded();
    EXPECT_EQ(editor->pageLabel()->text(), "1/3");
    EXPECT_EQ(shown(*editor, 0), gfx::Size(1024, 768));
    // From page 0 the only neighbour is page 1, so page 2 has given up its view.
    EXPECT_FALSE(editor->zoomingPageIndex(2));
    EXPECT_LE(editor->visiblePages().size(), 3u);

    ui::Snapshot::writePng(ui::Snapshot::window(*window), std::filesystem::current_path() / "image_editor.png");

    editor->knImageToolBarClickRightButton(*editor->toolBar());
    ASSERT_EQ(recorder->finished.size(), 1u);
    const base::Value& info = recorder->finished[0];
    EXPECT_EQ(info["KNImagePickerControllerALAssets"].asArray().size(), 3u);
    // Only the photos whose sharp picture was made have a file; the others go as they are.
    const auto& paths = info["KNImagePickerControllerUIImageUrls"].asArray();
    // Pages 2 and 0 have each been the current page, while page 1 was merely a neighbour and got
    // no sharp picture. The first path holds the 1024 x 768 photo although page 2 was opened
    // before it, so the paths follow the photos' order and not the order of viewing.
    ASSERT_EQ(paths.size(), 2u);
    // The cache reads by folder and file name, so the path is split before the header is measured.
    EXPECT_EQ(KNImageEditViewController::sizeOfImageWithData(
                  *KNImagePickerCachManager::readData(std::filesystem::path(*paths[0].asString()).parent_path(),
                                                      std::filesystem::path(*paths[0].asString()).filename().string())),
              gfx::Size(1024, 768));
    // Unlike the paths, the records cover every photo, including the one that was not made sharp.
    EXPECT_EQ(info["KNImagePickerControllerFilterEffectDic"].asDictionary().size(), 3u);
    EXPECT_FALSE(info["imageClipped"].asBool().value_or(true));
    // The records now belong to the receiver, and the editor keeps none of them.
    EXPECT_TRUE(editor->tempCacheRecordsDictionary().empty());
}

TEST_F(ImageEditorTest, DeletingPagesEndsWithEmptyListsAfterTheLast) {
    const auto editor = open(photos, 1);
    loaded();
    editor->clickDeleteButton();
    ASSERT_TRUE(editor->alertView());
    // Dismissed without animation, so the answer has taken effect by the next line.
    editor->alertView()->dismissWithClickedButtonIndex(0, false); // 否
    EXPECT_EQ(editor->numberOfPhotos(), 3u);
    editor->clickDeleteButton();
    editor->alertView()->dismissWithClickedButtonIndex(1, false); // 是
    EXPECT_EQ(editor->numberOfPhotos(), 2u);
    EXPECT_EQ(editor->selectedAssetsArray().size(), 2u);
    // The middle of three photos went, so the third moves into index 1. The label therefore still
    // shows the second position, now out of two, and the page below shows the 640 x 480 photo.
    EXPECT_EQ(editor->pageLabel()->text(), "2/2");
    EXPECT_EQ(editor->toolBar()->rightBadgeButton()->titleForState(ui::ControlStateNormal), "2");
    loaded();
    EXPECT_EQ(shown(*editor, 1), gfx::Size(640, 480));

    // Called directly, this deletes without asking. The page shown was the last one, so the editor
    // falls back to the photo before it.
    editor->deleteCurrentPage();
    EXPECT_EQ(editor->pageLabel()->text(), "1/1");
    EXPECT_TRUE(recorder->finished.empty());
    // Deleting the last photo finishes the editor instead of cancelling it, and the receiver
    // learns of the empty selection through the usual result.
    editor->deleteCurrentPage();
    ASSERT_EQ(recorder->finished.size(), 1u);
    EXPECT_TRUE(recorder->finished[0]["KNImagePickerControllerALAssets"].asArray().empty());
    EXPECT_TRUE(recorder->finished[0]["KNImagePickerControllerUIImageUrls"].asArray().empty());
}

TEST_F(ImageEditorTest, FourTurnsGiveThePhotoBackAndTheOriginStaysUpright) {
    const auto editor = open({photos[0]}, 0);
    loaded();
    editor->rotateImageRight();
    EXPECT_EQ(shown(*editor, 0), gfx::Size(768, 1024));
    // Paging away and back reloads from the files: the turn holds, the origin was kept as taken.
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    // The origin keeps its 1024 x 768 while the picture shown is already 768 x 1024; the photo as
    // taken stays available however often the page is turned.
    EXPECT_EQ(record->originImage()->size(), gfx::Size(1024, 768));
    // Three more turns make four with the one above, a full circle, so size and stored orientation
    // must both be back where they began.
    for (int turn = 0; turn < 3; ++turn) {
        editor->rotateImageRight();
    }
    EXPECT_EQ(shown(*editor, 0), gfx::Size(1024, 768));
    EXPECT_EQ(record->imageOrientation, int32_t(gfx::ImageOrientation::Up));

    // A turned photo hands on its turned file and a small picture of it for the publisher's strip.
    editor->rotateImageRight();
    editor->knImageToolBarClickRightButton(*editor->toolBar());
    ASSERT_EQ(recorder->finished.size(), 1u);
    // The records are filed under a key derived from the asset, so the receiver can find a photo's
    // record from the asset alone.
    const auto key = KNImageEditViewController::keyForFilterEffectRecordWithAsset(photos[0]);
    // The receiver gets a value and not the editor's record, so the check rebuilds a record from
    // it, as a receiver would.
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
    // With no watermark button beside it, the filter button stands in the middle.
    EXPECT_NEAR(editor->filterButton()->frame().midX(), window->bounds().width() / 2, 0.5);
    const auto page = editor->zoomingPageIndex(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->cropSize(), gfx::Size(320, 320));
    // Confirming a head photo first raises a question; nothing is reported until button 1 answers
    // it.
    editor->knImageToolBarClickRightButton(*editor->toolBar());
    EXPECT_TRUE(recorder->finished.empty());
    ASSERT_TRUE(editor->alertView());
    editor->alertView()->dismissWithClickedButtonIndex(1, false); // 确定
    ASSERT_EQ(recorder->finished.size(), 1u);
    const auto& paths = recorder->finished[0]["KNImagePickerControllerUIImageUrls"].asArray();
    ASSERT_EQ(paths.size(), 1u);
    const std::filesystem::path file(*paths[0].asString());
    const gfx::Size size = KNImageEditViewController::sizeOfImageWithData(
        *KNImagePickerCachManager::readData(file.parent_path(), file.filename().string()));
    // Unreadable data measures 0 x 0, which would pass as a square, so the width is checked first.
    EXPECT_GT(size.width, 0);
    EXPECT_EQ(size.width, size.height);
}

TEST_F(ImageEditorTest, GoingBackTellsTheDelegate) {
    const auto editor = open(photos, 0);
    editor->knImageToolBarClickLeftButton(*editor->toolBar());
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_TRUE(recorder->finished.empty());
}

namespace {

// Allows neighbouring channels to differ by 2, as JPEG shifts them a little: 128, 130, 128 is
// grey. The red test photo, about 204, 77, 51, is far outside.
bool isGrey(uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return std::abs(r - g) <= 2 && std::abs(g - b) <= 2;
}

// The picture is turned upright first because its bitmap may be stored sideways; the middle is
// then taken from the dimensions of the upright bitmap.
uint32_t centrePixel(const gfx::ImagePtr& image) {
    const auto upright = gfx::ImageOps::upright(image);
    return upright->bitmap()->pixel(upright->pixelWidth() / 2, upright->pixelHeight() / 2);
}

// The previews are shared by all members under the documents folder: each test gets its own.
class FilterStripTest : public ImageEditorTest {
protected:
    // Keeps a copy of the shared locations before replacing them. The base class has opened just a
    // window by now, so every editor made in a test body already finds the temporary folder.
    FilterStripTest() : previous_(base::FileLocations::sharedInstance()) {
        base::FileLocations::setShared(base::FileLocations(root.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    }
    // This body runs before the members are destroyed, so the shared locations stop pointing at
    // the temporary folder before that folder is removed.
    ~FilterStripTest() override { base::FileLocations::setShared(previous_); }

    std::shared_ptr<KNImageEditViewController> openShown(std::vector<base::Value> assets, int64_t first) {
        auto editor = open(std::move(assets), first);
        loaded();
        return editor;
    }
    // The previews are rendered on the editor's own queue, which loaded() does not wait for. Once
    // it is drained, the main loop puts the finished pictures into the cells.
    void previewsDone(const KNImageEditViewController& editor) {
        editor.processSampleEffectOperationQueue().drain();
        runUntilIdle();
    }
    // The paths follow the effects' order, so files[n] is the preview of the cell at index n.
    std::vector<std::filesystem::path> previewFiles(const KNImageEditViewController& editor) {
        std::vector<std::filesystem::path> files;
        for (size_t index = 0; index < editor.filter().effectArray().size(); ++index) {
            files.push_back(editor.filterImagePersistPathFilterIndex(index));
        }
        return files;
    }
    testsupport::TempDir root;

private:
    base::FileLocations previous_;
};

} // namespace

TEST_F(FilterStripTest, PreviewsAreRenderedOncePerVersionAndAgainWhenOneIsUnreadable) {
    auto editor = openShown({photos[2]}, 0);
    previewsDone(*editor);
    const auto files = previewFiles(*editor);
    ASSERT_EQ(files.size(), 13u);
    // The app's version is part of the file name, so another version looks for other names and
    // renders its own previews.
    EXPECT_EQ(files[1].filename().string(), "复古" + KCConfig::globalConfig()->version());
    for (const auto& file : files) {
        EXPECT_TRUE(KNImagePickerCachManager::imageForCachedFilePath(file)) << file;
    }
    // The last effect is black and white, which makes it easy to check: its preview must be grey
    // if the effect was applied and the picture reached the right cell.
    const auto cell = std::dynamic_pointer_cast<KNHorTableViewCell>(editor->horTableView()->cellForIndex(12));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLable()->text(), "黑白");
    EXPECT_TRUE(isGrey(centrePixel(cell->imageView()->image())));

    // A preview of our own in place of one: a second opening renders nothing, so it stays.
    const auto marker = gfx::Image::create(gfx::Bitmap::create(3, 3, true));
    // The marker is a valid JPEG, so it counts as a readable preview, and its width of 3 is one
    // that the checks can tell from a rendered one.
    ASSERT_TRUE(base::AtomicFile::write(files[5], *gfx::ImageEncoder::jpeg(*marker, 1.0)));
    editor->knImageToolBarClickLeftButton(*editor->toolBar());
    editor = openShown({photos[2]}, 0);
    previewsDone(*editor);
    // Rendering would have replaced the marker, so a width of 3 shows that the files were taken as
    // they were.
    EXPECT_EQ(KNImagePickerCachManager::imageForCachedFilePath(files[5])->pixelWidth(), 3);

    // One preview unreadable: all of them again.
    std::filesystem::remove(files[7]);
    editor->knImageToolBarClickLeftButton(*editor->toolBar());
    editor = openShown({photos[2]}, 0);
    previewsDone(*editor);
    // Preview 5 was readable, yet the marker is gone: one unreadable file is enough to render the
    // whole set anew.
    EXPECT_GT(KNImagePickerCachManager::imageForCachedFilePath(files[5])->pixelWidth(), 3);
    EXPECT_TRUE(KNImagePickerCachManager::imageForCachedFilePath(files[7]));
}

TEST_F(FilterStripTest, AnEffectIsDrawnOverTheSharpTurnedPictureAndKeptInTheRecord) {
    const auto editor = openShown({photos[0]}, 0);
    // Turned before the effect is chosen, so the effect has to be drawn in the turned position and
    // not over the photo as stored.
    editor->rotateImageRight();
    editor->horTableView()->selectCellAtIndex(12, false);
    // Looked up before the workers are waited for, while the effect is still being made. The
    // pointer is kept so that the overlay can be asked about after it has closed.
    const auto hud = ui::HUD::HUDForView(*editor->view());
    ASSERT_TRUE(hud) << "an effect takes a moment";
    EXPECT_EQ(hud->labelText(), "正处理...");
    loaded();
    EXPECT_FALSE(hud->isShowing());
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    EXPECT_EQ(record->filterEffectIndex, 12);
    EXPECT_EQ(shown(*editor, 0), gfx::Size(768, 1024)) << "in the turned position";
    // The photo is red, so a grey pixel can come only from the effect.
    EXPECT_TRUE(isGrey(centrePixel(editor->zoomingPageIndex(0)->displayImage())));
    EXPECT_FALSE(record->filterThumbnailImageFilePath.empty());
    // The small picture kept in the record carries the effect as well, not just the page.
    EXPECT_TRUE(isGrey(centrePixel(record->filterThumbnailImage())));

    // Pressed, the page shows the photo as taken (turned); let go, the effect again.
    const auto page = editor->zoomingPageIndex(0);
    // A long press swaps in the photo without its effect but in its turned position, so the size
    // must stay 768 x 1024 while the colour returns.
    editor->zoomingScrollViewLongPressGestureBegin(*page);
    EXPECT_FALSE(isGrey(centrePixel(page->displayImage())));
    EXPECT_EQ(page->displayImage()->size(), gfx::Size(768, 1024));
    editor->zoomingScrollViewLongPressGestureEnded(*page);
    EXPECT_TRUE(isGrey(centrePixel(page->displayImage())));

    // A turn keeps the effect; the same effect again does nothing; the photo as taken needs no overlay.
    editor->rotateImageRight();
    // Checked without waiting for workers: the turn puts the picture, effect included, on the page
    // within the call.
    EXPECT_EQ(shown(*editor, 0), gfx::Size(1024, 768));
    EXPECT_TRUE(isGrey(centrePixel(page->displayImage())));
    // Sent straight to the editor as the strip's delegate, because the cell is already selected.
    // No overlay appearing shows that choosing the same effect starts no work.
    editor->horTableViewDidSelectCellAtIndex(*editor->horTableView(), 12);
    EXPECT_FALSE(ui::HUD::HUDForView(*editor->view()) && ui::HUD::HUDForView(*editor->view())->isShowing());
    editor->horTableView()->selectCellAtIndex(0, false);
    // There may be no overlay at all, or one that has already closed; both count as not showing.
    EXPECT_FALSE(ui::HUD::HUDForView(*editor->view()) && ui::HUD::HUDForView(*editor->view())->isShowing());
    loaded();
    // The colour is back but both turns remain, so taking the effect away does not undo the
    // turning.
    EXPECT_FALSE(isGrey(centrePixel(page->displayImage())));
    EXPECT_EQ(shown(*editor, 0), gfx::Size(1024, 768));
}

TEST_F(FilterStripTest, TheStripFollowsThePageAndTheFilterButtonOrATapTogglesIt) {
    const auto editor = openShown(photos, 2);
    const double width = window->bounds().width();
    const double height = editor->view()->bounds().height();
    ASSERT_TRUE(editor->isHorTableViewVisible());
    // The strip is 98 high and starts 148 above the bottom, which leaves 50 below it for the tool
    // bar.
    EXPECT_EQ(editor->horTableViewBgView()->frame(), gfx::Rect(0, height - 148, width, 98));
    EXPECT_TRUE(editor->filterButton()->isSelected());

    // Each page's effect is marked, its cell's left edge in the middle but the strip never past its ends.
    const auto& strip = *editor->horTableView();
    struct Case {
        int effect;
        double offset;
    };
    // The furthest the strip can scroll before its last cell would leave the right edge.
    const double widest = strip.contentSize().width - width;
    // Cells are 72 wide after a margin of 10. In a window 320 wide, effect 10 starts at 730 and
    // minus half the width gives 570. Effect 12 starts at 874 and would ask for 714, past the end,
    // so it stops at the widest offset. Effect 1 would give 82 - 160 = -78, so it stays at 0.
    for (const Case& c : {Case{10, 10 + 10 * 72 - width / 2}, Case{12, widest}, Case{1, 0}}) {
        // Writing the record's field moves nothing by itself, so the test pages to the neighbour
        // and back; arriving on the page is what brings the strip in line with the record.
        editor->effectRecordFromCachDictionaryAtPageIndex(0)->filterEffectIndex = c.effect;
        editor->pageScrollView()->setContentOffset({editor->pageScrollView()->bounds().width(), 0});
        editor->scrollViewDidEndDecelerating(*editor->pageScrollView());
        editor->pageScrollView()->setContentOffset({0, 0});
        editor->scrollViewDidEndDecelerating(*editor->pageScrollView());
        EXPECT_EQ(strip.selCellBgImageView()->frame().x(), strip.cellForIndex(c.effect)->frame().x()) << c.effect;
        EXPECT_DOUBLE_EQ(strip.contentOffset().x, c.offset) << c.effect;
    }
    loaded();
    ui::Snapshot::writePng(ui::Snapshot::window(*window), std::filesystem::current_path() / "image_editor_filters.png");

    editor->filterButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Waits a little longer than the slide takes, so the visibility is read after the animation
    // has ended.
    advanceBy(KNImageEditViewController::kStripSlideDuration + 0.05);
    EXPECT_FALSE(editor->isHorTableViewVisible());
    EXPECT_FALSE(editor->filterButton()->isSelected());
    // A tap on the photo does the same as the button, so it brings the hidden strip back.
    editor->zoomingScrollViewGotSingleTap(*editor->zoomingPageIndex(0), {10, 10});
    advanceBy(KNImageEditViewController::kStripSlideDuration + 0.05);
    EXPECT_TRUE(editor->isHorTableViewVisible());
}

// The device profile is shared by the whole process. Each round changes only the machine name in a
// copy, and the original is put back at the end. The loop uses EXPECT, so a wrong limit still lets
// it reach that last step.
TEST(ImageEditorGpuLimitTest, TheOldestHandsetsGetTheSmallerLimit) {
    const device::DeviceProfile kept = device::Device::profile();
    for (const auto& [machine, limit] : std::vector<std::pair<std::string, double>>{
             {"iPhone3,1", 2048}, {"iPod4,1", 2048}, {"iPhone4,1", 4096}, {"iPhone5,2", 4096}}) {
        device::DeviceProfile profile = kept;
        profile.machine = machine;
        device::Device::setProfile(profile);
        EXPECT_EQ(KNImageEditViewController::maxHeightForGPUFilterProcess(), limit) << machine;
    }
    device::Device::setProfile(kept);
}

TEST_F(ImageEditorTest, TagsTurnWithThePhotoAndComeBackAfterFourTurns) {
    const auto editor = open({photos[0]}, 0);
    loaded();
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    // A tag without a position has nothing to turn, so it must come through each turn unchanged
    // and in its place.
    const base::Value unplaced(base::Dictionary{{"target_id", int64_t{8}}, {"target_name", "没位置"}});
    record->tagList = {base::Value(base::Dictionary{{"target_id", int64_t{7}},
                                                    {"center_left_to_photo", int64_t{250}},
                                                    {"center_top_to_photo", int64_t{100}}}),
                       unplaced};
    using Place = std::pair<int64_t, int64_t>;
    // Positions are thousandths of the photo, and a turn to the right maps (left, top) to (1000 -
    // top, left). From (250, 100) that gives (900, 250), then (750, 900), then (100, 750), and the
    // fourth turn returns to the start.
    for (const Place& expected : {Place{900, 250}, Place{750, 900}, Place{100, 750}, Place{250, 100}}) {
        editor->rotateImageRight();
        ASSERT_EQ(record->tagList.size(), 2u);
        EXPECT_EQ(Place(*record->tagList[0]["center_left_to_photo"].asInt64(),
                        *record->tagList[0]["center_top_to_photo"].asInt64()),
                  expected);
        EXPECT_EQ(record->tagList[1], unplaced);
    }
}

TEST(ImageEditorWaterMarkSizes, LongPhotosAreCroppedFirstAndTheRestScaledToAShortSideOf640) {
    const auto picture = [](int width, int height) {
        return gfx::Image::create(gfx::Bitmap::create(width, height, true));
    };
    struct Case {
        int width, height;
        bool cut;
        gfx::Size crop;
    };
    // The long side over the short side decides: 1343 / 1000 is still left whole and 1344 / 1000
    // is cut, whichever way the photo stands. The crop is 320 wide in every case, with 240 for
    // landscape and 426.67 for portrait. A photo that is nearly square, such as 1050 x 1000, gets
    // a square crop without being cut.
    for (const Case& c : {Case{1024, 768, false, {320, 240}}, Case{768, 1024, false, {320, 426.6667}},
                          Case{1343, 1000, false, {320, 240}}, Case{1344, 1000, true, {320, 240}},
                          Case{1920, 1080, true, {320, 240}}, Case{1080, 1920, true, {320, 426.6667}},
                          Case{500, 500, false, {320, 320}}, Case{1050, 1000, false, {320, 320}}}) {
        const auto image = picture(c.width, c.height);
        EXPECT_EQ(KNImageEditViewController::imageNeedCutToAddWaterMark(image), c.cut) << c.width << "x" << c.height;
        const gfx::Size crop = KNImageEditViewController::calculateWaterMarkCropSize(image);
        EXPECT_EQ(crop.width, c.crop.width);
        EXPECT_NEAR(crop.height, c.crop.height, 1e-3) << c.width << "x" << c.height;
    }
    // The short side of 768 becomes 640, so 1024 becomes 853.33. The width is compared within 1
    // because pixels are whole.
    EXPECT_EQ(KNImageEditViewController::imageScaleToWaterMarkUse(picture(1024, 768))->size().height, 640);
    EXPECT_NEAR(KNImageEditViewController::imageScaleToWaterMarkUse(picture(1024, 768))->size().width, 853.33, 1);
    EXPECT_EQ(KNImageEditViewController::imageScaleToWaterMarkUse(picture(768, 1024))->size().width, 640);
}

namespace {

// Stands in for the people-tag editor of the photos feature.
struct FakeTagging : KNImageEditTagging {
    // Shows nothing itself: it keeps what it was given, so the test can compare the picture and
    // tags and later call done in the user's place. The screen is kept to be recognised among the
    // presented controllers.
    std::shared_ptr<ui::ViewController> tagEditor(const gfx::ImagePtr& picture, const base::Array& tags,
                                                  std::function<void(const base::Array&)> done) override {
        shownPicture = picture;
        shownTags = tags;
        finished = std::move(done);
        screen = std::make_shared<ui::ViewController>();
        return screen;
    }
    gfx::ImagePtr shownPicture;
    base::Array shownTags;
    std::function<void(const base::Array&)> finished;
    std::shared_ptr<ui::ViewController> screen;
};

} // namespace

TEST_F(ImageEditorTest, TheTagButtonHandsThePictureToTheTagEditorAndTakesItsList) {
    // Has to come before the install below, since the tag editor is shared by all the editors
    // opened afterwards.
    EXPECT_FALSE(open(photos, 0)->goToTagButton()) << "no tag editor installed";
    const auto tagging = std::make_shared<FakeTagging>();
    KNImageEditTagging::install(tagging);
    // Even with a tag editor installed, a head photo gets no tag button.
    EXPECT_FALSE(open(photos, 0, KNImageEditViewController::kPickerTypeHead)->goToTagButton());
    auto editor = KNBaseViewController::make<KNImageEditViewController>();
    // Set before the editor is shown, as the choice is made while its buttons are built.
    editor->setHideTagButton(true);
    editor->setAssetsArray(photos);
    window->setRootViewController(editor);
    EXPECT_FALSE(editor->goToTagButton()) << "chat and group pickers hide it";

    editor = open(photos, 0);
    loaded();
    ASSERT_TRUE(editor->goToTagButton());
    const auto skin = KCResManager::sharedInstance();
    EXPECT_EQ(editor->goToTagButton()->imageForState(ui::ControlStateNormal), skin->imageForKey("quanren_entrance_bg"));
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    // Marks the photo as cropped beforehand, so that the press on the button has something to
    // clear.
    record->isImageClipped = true;
    editor->goToTagButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Stops here if no callback was stored, as calling an empty function further down would throw.
    ASSERT_TRUE(tagging->finished);
    EXPECT_FALSE(record->isImageClipped) << "tags are now placed on the picture as it is";
    // Compares the pointers: the tag editor gets the very picture on the page, so positions are
    // placed on what the user sees.
    EXPECT_EQ(tagging->shownPicture, editor->zoomingPageIndex(0)->displayImage());
    EXPECT_EQ(editor->presentedViewController(), tagging->screen);

    const base::Array tags{base::Value(base::Dictionary{
        {"target_id", int64_t{5}}, {"center_left_to_photo", int64_t{500}}, {"center_top_to_photo", int64_t{400}}})};
    // Plays the tag editor finishing. The list goes into the record of the page, and the button
    // changes to its highlighted picture because that page now has tags.
    tagging->finished(tags);
    // Gives the dismissal time to run before the presented controller is checked.
    advanceBy(1);
    runUntilIdle();
    EXPECT_EQ(record->tagList, tags);
    EXPECT_EQ(editor->goToTagButton()->imageForState(ui::ControlStateNormal),
              skin->imageForKey("quanren_entrance_bg_hl"));
    EXPECT_FALSE(editor->presentedViewController());

    // Another page without tags shows the plain entrance again; the watermark button follows the page too.
    editor->effectRecordFromCachDictionaryAtPageIndex(1)->watermark = std::make_shared<KNWaterMarkState>();
    auto& pager = *editor->pageScrollView();
    pager.setContentOffset({pager.bounds().width(), 0});
    editor->scrollViewDidEndDecelerating(pager);
    EXPECT_EQ(editor->goToTagButton()->imageForState(ui::ControlStateNormal), skin->imageForKey("quanren_entrance_bg"));
    EXPECT_TRUE(editor->waterMarkButton()->isSelected());
    pager.setContentOffset({0, 0});
    editor->scrollViewDidEndDecelerating(pager);
    EXPECT_FALSE(editor->waterMarkButton()->isSelected());
}

// A cropped photo's tags no longer sit where they were placed: at the end every cropped photo loses them,
// whichever page shows, and the others keep theirs.
TEST_F(ImageEditorTest, AtTheEndEveryCroppedPhotoLosesItsTagsWhicheverPageShows) {
    const auto editor = open(photos, 0);
    loaded();
    const base::Array tags{base::Value(base::Dictionary{
        {"target_id", int64_t{5}}, {"center_left_to_photo", int64_t{500}}, {"center_top_to_photo", int64_t{400}}})};
    const auto shownPage = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    // Page 2 is neither the current page nor its neighbour, so the clean-up at the end has to go
    // through the records and not just the pages in view.
    const auto croppedElsewhere = editor->effectRecordFromCachDictionaryAtPageIndex(2);
    shownPage->tagList = tags;
    croppedElsewhere->tagList = tags;
    croppedElsewhere->isImageClipped = true;

    editor->knImageToolBarClickRightButton(*editor->toolBar());
    ASSERT_EQ(recorder->finished.size(), 1u);
    const base::Value& info = recorder->finished[0];
    // One cropped photo is enough to set the flag for the whole result, although the photo on the
    // current page was not cropped.
    EXPECT_TRUE(info["imageClipped"].asBool().value_or(false));
    EXPECT_TRUE(croppedElsewhere->tagList.empty());
    // The mark goes together with the tags, so tags placed later would not be dropped because of
    // the old crop.
    EXPECT_FALSE(croppedElsewhere->isImageClipped);
    EXPECT_EQ(shownPage->tagList, tags);
    // What goes back to the picker says the same.
    const auto returned =
        info["KNImagePickerControllerFilterEffectDic"][KNImageEditViewController::keyForFilterEffectRecordWithAsset(photos[2])];
    EXPECT_TRUE(KNFilterEffectRecord::fromValue(returned).tagList.empty());
}

TEST_F(ImageEditorTest, LeavingTheAppShowsTheStatusBar) {
    // The returned pointer is not kept; the editor stays alive as the window's root controller and
    // so still hears the notification.
    open(photos, 0);
    EXPECT_TRUE(ui::Application::sharedInstance().isStatusBarHidden());
    base::NotificationCenter::defaultCenter().post(base::kApplicationWillResignActiveNotification);
    EXPECT_FALSE(ui::Application::sharedInstance().isStatusBarHidden());
}

TEST_F(ImageEditorTest, LayingOutThePagesPutsEachRecordsWatermarkOnItsPageAndNoneOnTheOthers) {
    const auto editor = open(photos, 0);
    loaded();
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    ASSERT_TRUE(record);
    record->watermark = std::make_shared<KNWaterMarkState>();
    record->watermark->waterMarkBasePageView = std::make_shared<KNWaterMarkBasePageView>(gfx::Rect(0, 0, 320, 240));
    // Kept apart from the record, so the test can check that the page shows this very view and not
    // a copy.
    const auto watermark = record->watermark->waterMarkBasePageView;

    // Away to the last page, so that the first page's view is recycled and taken by another photo, and back.
    auto& pager = *editor->pageScrollView();
    // Going to page 2 takes page 0 out of view, page 1 brings it back as a neighbour, and page 0
    // makes it current. The last two steps repeat the longest jump in both directions.
    for (const int page : {2, 1, 0, 2, 0}) {
        // Adds the page being visited to a failure's message, as the checks below are the same on
        // each round.
        SCOPED_TRACE(page);
        pager.setContentOffset({page * pager.bounds().width(), 0});
        editor->scrollViewDidEndDecelerating(pager);
        loaded();
        // Pages out of view are skipped. Among those in view, page 0 must have its watermark back,
        // and the others must have none, even where a page reuses the view that carried it.
        for (uint32_t index = 0; index < 3; ++index) {
            if (const auto view = editor->zoomingPageIndex(index)) {
                EXPECT_EQ(view->waterMarkOverlayView(), index == 0 ? watermark : nullptr) << "page " << index;
            }
        }
    }
    const auto first = editor->zoomingPageIndex(0);
    ASSERT_TRUE(first);
    // The overlay gets its frame during layout, so a pending layout is carried out before the
    // frames are compared.
    first->layoutIfNeeded();
    EXPECT_EQ(watermark->superview().get(), first.get()) << "on the page, over its picture";
    // The overlay covers the picture's frame and not the whole page, so the watermark keeps its
    // place on the photo itself.
    EXPECT_EQ(watermark->frame(), first->photoImageView()->frame());
}
