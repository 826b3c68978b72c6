// The client's own photo picker over a fixture library: pages of 60 newest first in local-day sections, the
// limit of nine, a selection that survives a group switch, the media information it hands over, the group
// list, and the hints for a refused or empty library.

#include "KNClasses/Floors/ImageEditing/KNAssetsController.h"
#include "KNClasses/Floors/ImageEditing/KNAlbumPickerController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "tests/support/Settle.h"
#include "tests/support/TempDir.h"

#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

// A small JPEG taken at the local time given ("2026:03:01 07:30:00").
base::Bytes photo(const std::string& taken, gfx::Color colour = gfx::Color(0.3, 0.5, 0.7, 1)) {
    // Wider than high on purpose: the test of an edited photo tells the original from its portrait
    // rendition partly by shape.
    auto bitmap = gfx::Bitmap::create(40, 30, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + 40 * 30, colour.premultipliedArgb());
    // The files are all written within moments of each other, so the taking time in the Exif data
    // is what spreads them over days. Exif text of this form names no zone, which is why the
    // fixture fixes TZ.
    const base::Value properties(
        base::Dictionary{{std::string(gfx::prop::kExifDictionary),
                          base::Dictionary{{std::string(gfx::prop::kExifDateTimeOriginal), taken}}}});
    return *gfx::ImageEncoder::jpeg(*gfx::Image::create(bitmap), 0.8, properties);
}

// Keeps every delivered info rather than the last one, so a test can check both that the picker
// answered exactly once and what it handed over.
struct PickerRecorder : KNImagePickerControllerDelegate {
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController&,
                                                              const base::Value& info) override {
        finished.push_back(info);
    }
    void knImagePickerControllerDidCancel(KNImagePickerController&) override { ++cancelled; }
    std::vector<base::Value> finished;
    int cancelled = 0;
};

// Builds a photo library on disk in which a folder is an album: 130 saved photos, one travel photo
// and an empty album. The library root and the time zone are process-wide, so both are set before
// any picker opens.
class AssetsPickerTest : public testsupport::UiTest {
protected:
    AssetsPickerTest() {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        // Eight hours ahead of UTC: a UTC day would cut the morning in two.
        const char* zone = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may no longer hold the old value
        // once setenv has run.
        oldZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "Asia/Shanghai", 1);
        // Makes the C library take up the new zone; localtime_r is not required to look at TZ by
        // itself.
        tzset();
        // 130 photos, one an hour from 2026-03-01 00:30 local time (the file names keep their order).
        for (int i = 0; i < 130; ++i) {
            // The year counts from 1900 and the month from 0, so 126 and 2 mean March 2026.
            std::tm tm{};
            tm.tm_year = 126;
            tm.tm_mon = 2;
            tm.tm_mday = 1;
            // Runs past 23 on purpose, and mktime carries the excess into days. For i = 129 that
            // is 5 days and 9 hours, so the newest photo is taken on 2026-03-06 at 09:30.
            tm.tm_hour = i;
            tm.tm_min = 30;
            // Leaves it to mktime to decide whether daylight saving applies.
            tm.tm_isdst = -1;
            const std::time_t at = std::mktime(&tm);
            std::tm local{};
            localtime_r(&at, &local);
            char taken[32], name[32];
            std::strftime(taken, sizeof taken, "%Y:%m:%d %H:%M:%S", &local);
            // Four digits with leading zeros keep name order and time order the same, so a name
            // tells a photo's place: grid position n holds number 129 - n.
            std::snprintf(name, sizeof name, "Saved Photos/IMG_%04d.JPG", i);
            // Red climbs from 0.2 to 0.845 at i = 129, which stays inside the colour range and
            // gives neighbouring photos different shades.
            write(name, photo(taken, gfx::Color(0.2 + 0.005 * i, 0.4, 0.6, 1)));
        }
        // Older than all the saved photos and in an album of its own, for the tests that change
        // groups.
        write("旅行/beach.jpg", photo("2025:07:01 08:00:00", gfx::Color(0.9, 0.7, 0.2, 1)));
        // Made directly because write() would put a file in it, and this album has to stay without
        // photos.
        std::filesystem::create_directories(dir / "空");
        device::PhotoLibrary::setRoot(dir.path());
        window = showKeyWindow();
    }
    ~AssetsPickerTest() override {
        // Lets the window drop its controllers while the folder and the zone they work with are
        // still in place; the members go after this body.
        window->setRootViewController(nullptr);
        // An absent TZ has to become absent again. Otherwise the Shanghai zone would stay in force
        // for later tests in the same process.
        if (oldZone_) {
            setenv("TZ", oldZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // The name is a path below the library root, so its folder part picks the album, and a new
    // album comes into being with its first file.
    void write(const std::string& name, const base::Bytes& bytes) {
        std::filesystem::create_directories((dir / name).parent_path());
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before the caller goes on. Binary mode keeps the JPEG bytes from being changed
        // as text.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Opens the picker as the window's root and returns it once a group is chosen and the run loop
    // is idle, so that callers find the first page in the grid. Tests that need the picker
    // presented, or a library that yields no group, set it up themselves.
    std::shared_ptr<KNImagePickerController> openPicker() {
        auto picker = KNImagePickerController::initWithDefaultAsset();
        picker->setImagePickerControllerDelegate(recorder);
        window->setRootViewController(picker);
        window->layoutIfNeeded();
        // The group arrives some time after the layout, hence the wait. This is an EXPECT because
        // the ASSERT macros return without a value and cannot be used in a function that returns
        // one.
        EXPECT_TRUE(runUntil([&] { return picker->assetsController()->assetsGroup().has_value(); }));
        runUntilIdle();
        return picker;
    }

    static std::vector<std::string> names(const std::vector<std::shared_ptr<KNAssetsGridView>>& views) {
        std::vector<std::string> out;
        for (const auto& view : views) {
            out.push_back(view->asset().name);
        }
        return out;
    }

    // Walks the view tree depth first and gathers label texts in subview order, skipping empty
    // labels, so a whole alert can be compared as one list.
    static std::vector<std::string> labelTexts(const ui::View& view) {
        std::vector<std::string> texts;
        for (const auto& child : view.subviews()) {
            if (const auto label = std::dynamic_pointer_cast<ui::Label>(child); label && !label->text().empty()) {
                texts.push_back(label->text());
            }
            const auto inner = labelTexts(*child);
            texts.insert(texts.end(), inner.begin(), inner.end());
        }
        return texts;
    }

    // The pictures land in the working directory, outside the temporary library. The tests here
    // compare nothing against them.
    void writePicture(const ui::View& view, const std::string& name) {
        ui::Snapshot::writePng(ui::Snapshot::view(view), std::filesystem::current_path() / (name + ".png"));
    }

    // Declared first and so destroyed last: the folder outlives the window and whatever the window
    // still holds.
    testsupport::TempDir dir;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PickerRecorder> recorder = std::make_shared<PickerRecorder>();

private:
    std::optional<std::string> oldZone_;
};

TEST_F(AssetsPickerTest, PagesOfSixtyComeNewestFirstInLocalDaySections) {
    const auto picker = openPicker();
    const auto grid = picker->assetsController();
    EXPECT_EQ(grid->assetsGroup()->type, device::PhotoGroup::kSavedPhotos) << "the saved-photos group first";
    EXPECT_EQ(grid->titleBar().titleLabel->text(), "相机胶卷");

    // The state expected on entering a round of the loop, before that round asks for another page.
    struct Page {
        size_t loaded;
        const char* first;
        const char* last;
        int32_t pageIndex;
    };
    // 130 photos make pages of 60, 60 and 10. The page index counts down from the last page: after
    // the first load page 1 is next, then page 0, then -1 for nothing left. The repeated last row
    // shows that asking again at -1 adds nothing.
    const Page pages[] = {{60, "IMG_0129.JPG", "IMG_0070.JPG", 1},
                          {120, "IMG_0129.JPG", "IMG_0010.JPG", 0},
                          {130, "IMG_0129.JPG", "IMG_0000.JPG", -1},
                          {130, "IMG_0129.JPG", "IMG_0000.JPG", -1}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.loaded);
        EXPECT_EQ(grid->gridViewArray().size(), page.loaded);
        EXPECT_EQ(grid->gridViewArray().front()->asset().name, page.first);
        EXPECT_EQ(grid->gridViewArray().back()->asset().name, page.last);
        EXPECT_EQ(grid->currentLoadingPageIndex(), page.pageIndex);
        grid->loadingNextPageAssets();
    }

    // An hour apart, 24 to a local day: 2026-03-01 .. 03-06, the last day with the 10 newest photos.
    const auto& sections = grid->sessionsArray();
    // 130 photos are five full days of 24 and one of 10, which makes six sections.
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections.front().size(), 10u);
    EXPECT_EQ(sections.front().front()->asset().name, "IMG_0129.JPG");
    EXPECT_EQ(sections.back().size(), 24u) << "00:30 to 23:30 of one local day, though two UTC days";
    EXPECT_EQ(sections.back().back()->asset().name, "IMG_0000.JPG");
    auto& table = *grid->tableView();
    // Section 5 is the oldest day. Its 24 photos in 6 rows stand four to a row, and a row is 75
    // high plus a gap of 4 where another row follows.
    EXPECT_EQ(grid->numberOfRowsInSection(table, 5), 6);
    EXPECT_EQ(grid->heightForRowAtIndexPath(table, ui::IndexPath::forRow(0, 5)), 79.0);
    EXPECT_EQ(grid->heightForRowAtIndexPath(table, ui::IndexPath::forRow(5, 5)), 75.0) << "the last row has no gap";
    EXPECT_EQ(KNAssetsController::stringForDate(sections.front().front()->assetDate()), "2026年03月06日 周五");
    EXPECT_EQ(KNAssetsController::stringForDate(sections.back().front()->assetDate()), "2026年03月01日 周日");
}

TEST_F(AssetsPickerTest, NinePhotosAtMostTheSelectionSurvivesAGroupSwitchAndIsHandedOver) {
    const auto picker = openPicker();
    const auto grid = picker->assetsController();
    const auto& views = grid->gridViewArray();
    // Fills the limit exactly with positions 0 to 8, so that the next choice is the first one too
    // many.
    for (size_t i = 0; i < 9; ++i) {
        views[i]->setSelected(true);
    }
    runUntilIdle();
    EXPECT_EQ(grid->toolBar()->rightBadgeButton()->titleForState(ui::ControlStateNormal), "9");
    // The limit is enforced inside setSelected itself: the call returns with the view still
    // unselected and an alert on screen.
    views[9]->setSelected(true);
    EXPECT_FALSE(views[9]->selected()) << "the tenth is refused";
    ASSERT_TRUE(grid->alertView() && grid->alertView()->isShown());
    EXPECT_EQ(labelTexts(*grid->alertView()->view()), (std::vector<std::string>{"最多只能选择9张照片", "确定"}));
    // Nine less one leaves eight, so position 9 now fits.
    views[0]->setSelected(false);
    views[9]->setSelected(true);
    EXPECT_TRUE(views[9]->selected()) << "room again after one was let go";
    writePicture(*window, "picker_album_grid");

    // Leaves eight chosen, positions 2 to 9, and one free place to be filled from the other album.
    views[1]->setSelected(false);

    // Into the album and back: the chosen photos are still chosen and show so.
    grid->pickAlbumFromLibrary();
    const auto list = grid->albumPickerController();
    // Two rows, because the empty album is not listed: the saved photos in row 0 and the travel
    // album in row 1.
    ASSERT_TRUE(runUntil([&] { return list->numberOfRowsInSection(*list->tableView(), 0) == 2; }));
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    EXPECT_EQ(grid->assetsGroup()->name, "旅行");
    EXPECT_EQ(grid->gridViewArray().size(), 1u);
    grid->gridViewArray()[0]->setSelected(true);
    EXPECT_TRUE(grid->gridViewArray()[0]->selected()) << "the ninth, from another group";
    grid->pickAlbumFromLibrary();
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(grid->gridViewArray().size(), 130u) << "a chosen group loads whole";
    // Counts the views that show as chosen after the grid was rebuilt. The eight saved photos do;
    // the ninth choice is in the travel album and has no view here, though selectedAssets still
    // holds it.
    size_t shown = 0;
    for (const auto& view : grid->gridViewArray()) {
        shown += view->selected() ? 1 : 0;
    }
    EXPECT_EQ(shown, 8u);
    EXPECT_EQ(grid->selectedAssets().size(), 9u);

    // Nine confirmed go at once, in selection order: several photos skip the editor.
    const std::string newest = grid->selectedAssets().back().name;
    grid->knImageToolBarClickRightButton(*grid->toolBar());
    EXPECT_FALSE(grid->imageEditViewController());
    EXPECT_EQ(picker->topViewController(), grid);
    ASSERT_EQ(recorder->finished.size(), 1u);
    const base::Value& assets = recorder->finished[0].find("KNImagePickerControllerALAssets");
    ASSERT_EQ(assets.size(), 9u);
    // The photo's bytes travel in the info itself, next to the url that leads back to the library.
    EXPECT_TRUE(assets[0].find("data").isBytes());
    EXPECT_EQ(device::PhotoLibrary::assetForURL(std::string(*assets[8].find("url").asString()))->name, newest)
        << "in selection order";
    EXPECT_EQ(recorder->finished[0].find("KNImagePickerControllerUIImageUrls").size(), 0u) << "nothing was edited";
}

TEST_F(AssetsPickerTest, OnePhotoConfirmedOpensTheEditorWhoseSharpPictureGoes) {
    const auto picker = openPicker();
    const auto grid = picker->assetsController();
    // Chooses two and lets the first go, so what decides for the editor is the number still chosen
    // at the moment of confirming. Position 5 remains.
    grid->gridViewArray()[3]->setSelected(true);
    grid->gridViewArray()[5]->setSelected(true);
    grid->gridViewArray()[3]->setSelected(false);
    runUntilIdle();
    grid->knImageToolBarClickRightButton(*grid->toolBar());
    const auto editor = grid->imageEditViewController();
    ASSERT_TRUE(editor);
    EXPECT_EQ(picker->topViewController(), editor);
    EXPECT_EQ(editor->pageLabel()->text(), "1/1");
    // The first visit's introduction put away; the page's sharp picture is written as it loads.
    while (editor->featureView() && editor->featureView()->imageView()) {
        editor->featureView()->hide();
    }
    // Background work is drained and the clock moved on a little in each round. A path in the
    // record is not enough, as the file itself must exist before the editor is confirmed.
    ASSERT_TRUE(runUntil([&] {
        base::DispatchQueue::global().drain();
        advanceBy(0.1);
        for (const auto& [key, record] : editor->tempCacheRecordsDictionary()) {
            if (!record->filterImageFilePath.empty() && std::filesystem::exists(record->filterImageFilePath)) {
                return true;
            }
        }
        return false;
    }));
    // The editor's right button confirms as the grid's does, and the answer reaches the same
    // delegate.
    editor->knImageToolBarClickRightButton(*editor->toolBar());
    ASSERT_EQ(recorder->finished.size(), 1u);
    const base::Value& assets = recorder->finished[0].find("KNImagePickerControllerALAssets");
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(device::PhotoLibrary::assetForURL(std::string(*assets[0].find("url").asString()))->name,
              grid->gridViewArray()[5]->asset().name);
    // The page shown got its sharp picture, which is the file that goes.
    const base::Value& files = recorder->finished[0].find("KNImagePickerControllerUIImageUrls");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(std::string(*files[0].asString())));
    EXPECT_EQ(recorder->finished[0].find("KNImagePickerControllerFilterEffectDic").size(), 1u);
}

// A photo edited in the library's own app: its original, the edit's sidecar and the rendition beside it.
TEST_F(AssetsPickerTest, APhotoEditedInTheLibraryShowsAndGoesAsItsEditedRendition) {
    // A red landscape original against a blue portrait rendition, so a mix-up shows in both shape
    // and colour.
    write("修图/IMG_EDIT.JPG", photo("2025:08:01 08:00:00", gfx::Color(0.9, 0.1, 0.1, 1)));
    write("修图/.IMG_EDIT.JPG.xmp", base::Bytes{'<', 'x', '/', '>'});
    auto rendition = gfx::Bitmap::create(24, 32, true);
    std::fill(rendition->pixels(), rendition->pixels() + 24 * 32, gfx::Color(0.1, 0.2, 0.9, 1).premultipliedArgb());
    // The rendition and the sidecar carry the original's full name behind a leading dot. They do
    // not count as photos of their own, as the album is expected to hold one.
    write("修图/.IMG_EDIT.JPG.edited.jpg", *gfx::ImageEncoder::jpeg(*gfx::Image::create(rendition), 0.9));
    const auto picker = openPicker();
    const auto grid = picker->assetsController();
    grid->pickAlbumFromLibrary();
    const auto list = grid->albumPickerController();
    ASSERT_TRUE(runUntil([&] { return list->numberOfRowsInSection(*list->tableView(), 0) == 3; }));
    // Finds the album by name, because its row among the three is not fixed here. The check on the
    // group's name below fails if no row matched.
    for (int row = 0; row < 3; ++row) {
        if (picker->assetsGroups()[static_cast<size_t>(row)].name == "修图") {
            list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(row, 0));
        }
    }
    ASSERT_EQ(grid->assetsGroup()->name, "修图");
    ASSERT_EQ(grid->gridViewArray().size(), 1u);
    grid->gridViewArray()[0]->setSelected(true);
    runUntilIdle();
    grid->knImageToolBarClickRightButton(*grid->toolBar());
    const auto editor = grid->imageEditViewController();
    ASSERT_TRUE(editor);
    // Background work comes first and the run loop second, so results posted back to the main
    // thread are delivered before the page is looked at.
    base::DispatchQueue::global().drain();
    runUntilIdle();
    // Accepts an image that is higher than wide with a blue centre. In the ARGB pixel blue is the
    // low byte and red is bits 16 to 23; the rendition has about 230 and 26 there, the original
    // the reverse. The wide margins at 180 and 80 absorb JPEG losses.
    const auto isRendition = [](const gfx::ImagePtr& image) {
        if (!image || image->size().width >= image->size().height) {
            return false;
        }
        const uint32_t centre = image->bitmap()->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2);
        return (centre & 0xff) > 180 && ((centre >> 16) & 0xff) < 80;
    };
    ASSERT_EQ(editor->visiblePages().size(), 1u);
    EXPECT_TRUE(isRendition((*editor->visiblePages().begin())->displayImage())) << "the sharp page is the edit too";
    editor->knImageToolBarClickRightButton(*editor->toolBar());
    ASSERT_EQ(recorder->finished.size(), 1u);
    const base::Value& assets = recorder->finished[0].find("KNImagePickerControllerALAssets");
    ASSERT_EQ(assets.size(), 1u);
    // The edit has to appear in three places: the page shown, the bytes handed over and the file
    // the editor wrote.
    EXPECT_TRUE(isRendition(gfx::ImageDecoder::decode(assets[0].find("data").asBytes())))
        << "what is uploaded is the edit";
    const base::Value& files = recorder->finished[0].find("KNImagePickerControllerUIImageUrls");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(isRendition(gfx::ImageDecoder::decode(*base::AtomicFile::read(std::string(*files[0].asString())))));
}

TEST_F(AssetsPickerTest, ACameraShotIsSavedAsTakenAndEditedAsTheSavedPhoto) {
    const auto picker = openPicker();
    const auto grid = picker->assetsController();
    // One photo is chosen beforehand so that the shot becomes the second page and its place in the
    // order can be seen.
    grid->gridViewArray()[2]->setSelected(true);
    // A full-size shot with its taking time and place.
    auto bitmap = gfx::Bitmap::create(2000, 1500, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + 2000 * 1500, gfx::Color(0.1, 0.6, 0.4, 1).premultipliedArgb());
    // The GPS entry is there to be found again in the saved photo; it would be missing if the shot
    // were stored as bare pixels.
    const base::Value properties(base::Dictionary{
        {std::string(gfx::prop::kExifDictionary),
         base::Dictionary{{std::string(gfx::prop::kExifDateTimeOriginal), "2026:03:09 10:00:00"}}},
        {std::string(gfx::prop::kGPSDictionary), base::Dictionary{{std::string(gfx::prop::kGPSLatitude), 39.9},
                                                                  {std::string(gfx::prop::kGPSLatitudeRef), "N"}}},
    });
    write("shot.jpg", *gfx::ImageEncoder::jpeg(*gfx::Image::create(bitmap), 0.9, properties));
    // Supplies the file that the image picker hands back as the shot.
    device::ImagePicker::setPickedFile(dir / "shot.jpg");

    ASSERT_FALSE(grid->toolBar()->leftButton()->isHidden());
    grid->knImageToolBarClickLeftButton(*grid->toolBar());
    device::ImagePicker::reset();
    const auto editor = grid->imageEditViewController();
    ASSERT_TRUE(editor);
    // Confirming was not needed: taking the shot opened the editor directly, with the earlier
    // photo and the new one.
    ASSERT_EQ(editor->numberOfPhotos(), 2u);
    EXPECT_EQ(editor->pageLabel()->text(), "2/2") << "the shot shows first";
    // Page indexes start at 0, so index 1 is the page labelled 2/2. A missing url becomes an empty
    // string here instead of an access to an empty optional.
    const auto shot = device::PhotoLibrary::assetForURL(
        std::string(editor->assetOfPageIndex(1)->find("url").asString().value_or("")));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->file.parent_path().filename(), device::PhotoLibrary::kSavedPhotosAlbum);
    EXPECT_EQ(device::PhotoLibrary::dimensions(*shot), gfx::Size(2000, 1500)) << "kept at its own size";
    const base::Dictionary metadata = device::PhotoLibrary::metadata(*shot);
    EXPECT_TRUE(metadata.contains(gfx::prop::kGPSDictionary));
    // The shot joins the selection at its end, like a photo tapped last.
    EXPECT_EQ(grid->selectedAssets().back(), *shot);

    // Nine chosen: the camera says so instead of shooting.
    editor->knImageToolBarClickLeftButton(*editor->toolBar());
    // Two are held already, the first photo and the shot, so seven more are needed. The loop
    // watches the size of the selection and not a count of calls, so a view that adds nothing
    // merely costs another round.
    for (size_t i = 3; grid->selectedAssets().size() < 9; ++i) {
        grid->gridViewArray()[i]->setSelected(true);
    }
    grid->knImageToolBarClickLeftButton(*grid->toolBar());
    EXPECT_TRUE(grid->alertView() && grid->alertView()->isShown());
    EXPECT_EQ(grid->selectedAssets().size(), 9u);
}

// As the publishers show it: presented below the status bar. The editor hides the bar and must cover its strip.
TEST_F(AssetsPickerTest, TheEditorOverAPresentedPickerCoversTheWholeWindow) {
    ui::Application::sharedInstance().setStatusBarHidden(false);
    const auto host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    window->layoutIfNeeded();
    // Not through openPicker, which would make the picker the window's root. It has to be
    // presented by a host here to begin below the status bar.
    auto picker = KNImagePickerController::initWithDefaultAsset();
    picker->setImagePickerControllerDelegate(recorder);
    ASSERT_TRUE(host->presentModalViewController(picker, false));
    ASSERT_TRUE(runUntil([&] { return picker->assetsController()->assetsGroup().has_value(); }));
    runUntilIdle();
    const auto grid = picker->assetsController();
    EXPECT_EQ(picker->view()->frame().y(), ui::Application::kStatusBarHeight);
    grid->gridViewArray()[0]->setSelected(true);
    grid->knImageToolBarClickRightButton(*grid->toolBar());
    // Waits out the push animation, since the frames compared below are the final ones.
    advanceBy(ui::NavigationController::kTransitionDuration + 0.1);
    runUntilIdle();
    const auto editor = grid->imageEditViewController();
    ASSERT_TRUE(editor);
    ASSERT_EQ(picker->topViewController(), editor);
    EXPECT_TRUE(ui::Application::sharedInstance().isStatusBarHidden());
    // Both rectangles are taken in window coordinates. The picker's own view begins lower by the
    // status bar's height, so the editor must reach above it to match the window's bounds.
    EXPECT_EQ(editor->view()->convertRectTo(editor->view()->bounds(), window.get()), window->bounds());
    EXPECT_EQ(editor->toolBar()->convertRectTo(editor->toolBar()->bounds(), window.get()).maxY(),
              window->bounds().maxY())
        << "the tool bar stays at the bottom";
    // Leaves the editor first and then takes the picker off its host without animation, so nothing
    // stays presented when the fixture is torn down.
    editor->knImageToolBarClickLeftButton(*editor->toolBar());
    host->dismissModalViewControllerAnimated(false);
    runUntilIdle();
}

TEST_F(AssetsPickerTest, OnePhotoPickersKeepTheLatestChoice) {
    const auto picker = openPicker();
    const auto grid = picker->assetsController();
    // The type is changed on a picker that is already open, and the next choice has to follow it.
    picker->setPickerType(KNAssetsController::kPickerTypeOnePhoto);
    grid->gridViewArray()[3]->setSelected(true);
    grid->gridViewArray()[5]->setSelected(true);
    // In this mode a second choice replaces the first instead of being refused. Position 5 is
    // number 129 - 5, hence IMG_0124.
    EXPECT_FALSE(grid->gridViewArray()[3]->selected());
    ASSERT_EQ(grid->selectedAssets().size(), 1u);
    EXPECT_EQ(grid->selectedAssets()[0].name, "IMG_0124.JPG");
    grid->clickCancelItem();
    EXPECT_EQ(recorder->cancelled, 1);
}

TEST_F(AssetsPickerTest, TheGroupListShowsGroupsWithPhotosAndFollowsTheLibrary) {
    const auto picker = openPicker();
    // A tap on the album's name opens the list, as the button beside it does.
    const auto& title = picker->assetsController()->titleBar().titleLabel;
    input().tap(title->convertPointTo(title->bounds().center(), nullptr));
    // Moves the clock past the tap interval, so the tap is settled before the list is looked for.
    advanceBy(ui::TapGestureRecognizer::kMaximumTapInterval + 0.1);
    const auto list = picker->assetsController()->albumPickerController();
    ASSERT_TRUE(list) << "the title opens the album list";
    auto& table = *list->tableView();
    ASSERT_TRUE(runUntil([&] { return list->numberOfRowsInSection(table, 0) == 2; })) << "the empty album is left out";
    advanceBy(ui::NavigationController::kTransitionDuration + 0.1);
    window->layoutIfNeeded();
    EXPECT_EQ(picker->topViewController(), list);
    const auto row = table.cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(row);
    // The count is the whole album's, although the grid has loaded just its first page of 60.
    EXPECT_EQ(row->detailTextLabel()->text(), "130");
    ASSERT_TRUE(row->imageView()->image()) << "the group's poster";
    // The poster is a square beside the name, not the library's picture stretched under it.
    const gfx::Rect poster = row->imageView()->frame();
    EXPECT_EQ(poster.width(), poster.height());
    EXPECT_LE(poster.maxX(), 60);
    writePicture(*window, "picker_group_list");

    // The file is written behind the library's back, so the change has to be announced before the
    // open list can take it up. The formerly empty album then makes a third row.
    write("空/new.jpg", photo("2026:04:01 10:00:00"));
    device::PhotoLibrary::announceOutsideChange();
    EXPECT_TRUE(runUntil([&] { return list->numberOfRowsInSection(table, 0) == 3; }));

    // A refused library closes the list after half a second.
    device::PhotoLibrary::setAuthorizationStatus(device::PhotoAuthorization::Denied);
    list->loadAssetsGroups();
    // The closing depends on a delay, so the clock is moved in small steps, with worker threads
    // settled and the run loop emptied between them, until the grid is on top again.
    EXPECT_TRUE(testsupport::stepClockUntil(
        2, 0.1,
        [&] {
            testsupport::settleThreads();
            runUntilIdle();
        },
        [&] { return picker->topViewController() == picker->assetsController(); }));
}

TEST_F(AssetsPickerTest, ARefusedOrEmptyLibraryShowsItsHint) {
    struct Case {
        device::PhotoAuthorization status;
        bool empty;
        int32_t hint;
    };
    // Denied and restricted access share one hint, while an allowed library without photos gets
    // another. The empty case stands last because it moves the library root.
    for (const Case& c : {Case{device::PhotoAuthorization::Denied, false, KNImagePickerRemindView::kAccessRefused},
                          Case{device::PhotoAuthorization::Restricted, false, KNImagePickerRemindView::kAccessRefused},
                          Case{device::PhotoAuthorization::Authorized, true, KNImagePickerRemindView::kNoPhoto}}) {
        SCOPED_TRACE(c.hint);
        device::PhotoLibrary::setAuthorizationStatus(c.status);
        if (c.empty) {
            device::PhotoLibrary::setRoot(dir / "空");
        }
        // openPicker waits for a group, and in these cases there is none to wait for, so the
        // picker is put on the window by hand.
        auto picker = KNImagePickerController::initWithDefaultAsset();
        window->setRootViewController(picker);
        window->layoutIfNeeded();
        const auto grid = picker->assetsController();
        if (c.empty) {
            // This hint view may not exist at first, so the wait asks both that it was made and
            // that it was put on screen.
            ASSERT_TRUE(
                runUntil([&] { return grid->nonPhotosRemindView() && grid->nonPhotosRemindView()->superview(); }));
            EXPECT_EQ(grid->nonPhotosRemindView()->remindType(), c.hint);
            EXPECT_TRUE(grid->tableView()->isHidden());
            EXPECT_TRUE(grid->toolBar()->isUserInteractionEnabled()) << "the camera stays usable";
        } else {
            // The hint for refused access is there from the start and merely hidden, so becoming
            // visible is the sign to wait for. Unlike the empty library, refusal also disables the
            // album button and the tool bar.
            ASSERT_TRUE(runUntil([&] { return !grid->locationRemindView()->isHidden(); }));
            EXPECT_EQ(grid->locationRemindView()->remindType(), c.hint);
            EXPECT_FALSE(grid->moreButton()->isEnabled());
            EXPECT_FALSE(grid->toolBar()->isUserInteractionEnabled());
        }
    }
}

} // namespace
