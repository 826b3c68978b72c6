// The picker container over a fixture library (which group the grid gets, the grid's measures, the cancel that
// deletes the visit's edited files), the thumbnails' selection rules and process-wide counter, the grid rows,
// the identity of a picked photo, and the strip of picked photos under the publisher.

#include "KNClasses/Floors/ImageEditing/KNAssetSelectItem.h"
#include "KNClasses/Floors/ImageEditing/KNAssetsGridCell.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerMultiSelectView.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "tests/support/Settle.h"
#include "tests/support/TempDir.h"

#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The picture is wider than high on purpose: a middle square cut from 40 by 30 is 30 by 30, so a
// test can tell a cropped thumbnail from a scaled one.
base::Bytes selectionJpeg(gfx::Color colour) {
    auto bitmap = gfx::Bitmap::create(40, 30, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + 40 * 30, colour.premultipliedArgb());
    return *gfx::ImageEncoder::jpeg(*gfx::Image::create(bitmap), 0.8);
}

// The cancel callback deletes the edited files through the picker it is handed, so the picker has
// to hold the visit's records before it calls its delegate.
struct PickerCancelRecorder : KNImagePickerControllerDelegate {
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController&,
                                                              const base::Value& info) override {
        finished.push_back(info);
    }
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override {
        ++cancelled;
        picker.deleteImageFromDisk();
    }
    std::vector<base::Value> finished;
    int cancelled = 0;
};

// The library is a folder tree in a temporary directory: twelve saved photos, two albums with one
// photo and an empty one. It is written in full before the photo library is pointed at it.
class PickerSelectionTest : public testsupport::UiTest {
protected:
    PickerSelectionTest() {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        // Twelve photos make three full rows of four and leave some over after the limit of nine.
        // The red part rises from 0.1 to 0.65, so neighbours look different in the snapshot.
        for (int i = 0; i < 12; ++i) {
            write("Saved Photos/IMG_" + std::to_string(100 + i) + ".JPG", gfx::Color(0.1 + 0.05 * i, 0.4, 0.6, 1));
        }
        write("旅行/beach.jpg", gfx::Color(0.9, 0.7, 0.2, 1));
        write("山/peak.jpg", gfx::Color(0.2, 0.7, 0.2, 1));
        std::filesystem::create_directories(dir / "空");
        device::PhotoLibrary::setRoot(dir.path());
        window = showKeyWindow();
    }
    // The picker leaves the window before the members, and with them the folder, are destroyed.
    // The selection counter belongs to the process, so it is reset or the next test would start
    // with this one's picks.
    ~PickerSelectionTest() override {
        window->setRootViewController(nullptr);
        KNAssetsGridView::resetNumberOfSelections();
    }

    void write(const std::string& name, gfx::Color colour) {
        std::filesystem::create_directories((dir / name).parent_path());
        const base::Bytes bytes = selectionJpeg(colour);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The groups arrive after the picker is shown, so this waits until the grid has one and then
    // lets the remaining work run. The wait uses EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::shared_ptr<KNImagePickerController> openPicker() {
        auto picker = KNImagePickerController::initWithDefaultAsset();
        picker->setImagePickerControllerDelegate(recorder);
        window->setRootViewController(picker);
        window->layoutIfNeeded();
        EXPECT_TRUE(runUntil([&] { return picker->assetsController()->assetsGroup().has_value(); }));
        runUntilIdle();
        return picker;
    }

    std::string shownGroup(const KNImagePickerController& picker) {
        const auto& group = picker.assetsController()->assetsGroup();
        return group ? group->name : "(none)";
    }

    // Waits until a reload after a change of the library has handed the grid a group again.
    void reloadAndWait(KNImagePickerController& picker) {
        // The group is cleared first; otherwise the wait below would be met at once by the group
        // from before the reload.
        picker.assetsController()->setAssetsGroup(std::nullopt);
        device::PhotoLibrary::announceOutsideChange();
        ASSERT_TRUE(runUntil([&] { return picker.assetsController()->assetsGroup().has_value(); }));
    }

    testsupport::TempDir dir;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PickerCancelRecorder> recorder = std::make_shared<PickerCancelRecorder>();
};

// The folders are deleted step by step, so each fallback is reached by taking away the choice that
// stood before it.
TEST_F(PickerSelectionTest, TheGridGetsTheGroupShownBeforeElseSavedPhotosElseTheFirst) {
    const auto picker = openPicker();
    EXPECT_EQ(shownGroup(*picker), "相机胶卷");
    std::vector<std::string> listed;
    for (const auto& group : picker->assetsGroups()) {
        listed.push_back(group.name);
    }
    // The folder "Saved Photos" is listed under its display name and comes before the albums.
    EXPECT_EQ(listed, (std::vector<std::string>{"相机胶卷", "山", "旅行"})) << "the empty album is left out";

    // The group the member switched to stays across a change of the library.
    const auto trip = *std::find_if(picker->assetsGroups().begin(), picker->assetsGroups().end(),
                                    [](const device::PhotoGroup& group) { return group.name == "旅行"; });
    // The group is a copy, not a reference into the picker's list, so it stays usable after
    // reloads replace that list and after its folder is gone.
    picker->assetsController()->setAssetsGroup(trip);
    device::PhotoLibrary::announceOutsideChange();
    ASSERT_TRUE(runUntil([&] { return picker->assetsGroups().size() == 3; }));
    runUntilIdle();
    EXPECT_EQ(shownGroup(*picker), "旅行");

    // Its folder went: the saved photos again; without them, the first group listed.
    std::filesystem::remove_all(dir / "旅行");
    // The vanished group is set as the shown one again, so the reload has to look for it, fail to
    // find it and fall back.
    picker->assetsController()->setAssetsGroup(trip);
    device::PhotoLibrary::announceOutsideChange();
    ASSERT_TRUE(runUntil([&] { return picker->assetsGroups().size() == 2; }));
    runUntilIdle();
    EXPECT_EQ(shownGroup(*picker), "相机胶卷");
    std::filesystem::remove_all(dir / "Saved Photos");
    // No group is shown when this reload starts and the saved photos are gone, so the first one
    // left in the list is taken.
    ASSERT_NO_FATAL_FAILURE(reloadAndWait(*picker));
    EXPECT_EQ(shownGroup(*picker), "山");

    // No group with a photo: the no-photos hint, not an empty grid.
    std::filesystem::remove_all(dir / "山");
    // A group is put in place so that waiting for none to be shown means something: the reload
    // itself has to clear it.
    picker->assetsController()->setAssetsGroup(trip);
    device::PhotoLibrary::announceOutsideChange();
    ASSERT_TRUE(runUntil([&] { return !picker->assetsController()->assetsGroup().has_value(); }));
    EXPECT_TRUE(picker->assetsGroups().empty());
    ASSERT_TRUE(picker->assetsController()->nonPhotosRemindView());
    // The hint must hang in a view tree; merely having been created would not put it on screen.
    EXPECT_TRUE(picker->assetsController()->nonPhotosRemindView()->superview());
}

TEST_F(PickerSelectionTest, TheGridMeasuresFollowTheScreenInPortrait) {
    const auto picker = openPicker();
    EXPECT_EQ(KNImagePickerController::currentInterfaceOrientation(), 1);
    EXPECT_EQ(KNImagePickerController::numberOfItemsPerRow(), 4);
    // Four items of 75 and five gaps of 4 fill a width of 320: 4 * 75 + 5 * 4.
    EXPECT_EQ(KNImagePickerController::itemRect(), gfx::Rect(4, 4, 75, 75));
    // The item's origin plays no part, and the mark keeps its distance from the right and bottom
    // edges. Both cases fit size less 70.5: 75 gives 4.5, 100 gives 29.5 and 80 gives 9.5.
    EXPECT_EQ(KNImagePickerController::checkmarkFrameUsingItemFrame({0, 0, 75, 75}), gfx::Rect(4.5, 4.5, 28, 28));
    EXPECT_EQ(KNImagePickerController::checkmarkFrameUsingItemFrame({9, 9, 100, 80}), gfx::Rect(29.5, 9.5, 28, 28));

    // The rows stand at the same gap the row heights leave.
    window->layoutIfNeeded();
    const auto& table = *picker->assetsController()->tableView();
    auto& grid = *picker->assetsController();
    // The cell is asked of the grid directly, not taken from the table, so the test lays it out
    // itself and decides when its photos are requested.
    const auto cell = std::dynamic_pointer_cast<KNAssetsGridCell>(
        grid.cellForRowAtIndexPath(*picker->assetsController()->tableView(), ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    // The row height is one item and one gap, 75 + 4 = 79.
    cell->setFrame({0, 0, table.bounds().width(), 79});
    {
        // The row stands before its photos are read; they come from the worker pool as they are decoded.
        testsupport::GlobalQueueHold workersBusy;
        // The layout creates the grid views and asks for the photos while the workers are held, so
        // the empty pictures below do not depend on timing.
        cell->layoutIfNeeded();
        ASSERT_EQ(cell->gridViewArray().size(), 4u);
        EXPECT_EQ(cell->subviews().size(), 4u) << "the row holds its grid views alone";
        for (size_t i = 0; i < 4; ++i) {
            // The views start at 4, 83, 162 and 241. They sit at the top of the row, so the gap to
            // the next row is the 4 left below them.
            EXPECT_EQ(cell->gridViewArray()[i]->frame(), gfx::Rect(4 + 79.0 * static_cast<double>(i), 0, 75, 75));
            EXPECT_FALSE(cell->gridViewArray()[i]->thumbnailView()->image());
        }
    }
    // The hold ended with the block above, so the waiting reads can now finish.
    ASSERT_TRUE(testsupport::settleThreads());
    for (const auto& view : cell->gridViewArray()) {
        ASSERT_TRUE(view->thumbnailView()->image());
        EXPECT_EQ(view->thumbnailView()->image()->size(), gfx::Size(30, 30)) << "the photo's middle square";
    }
    // A reused row lets its pictures go.
    const auto views = cell->gridViewArray();
    // The views were copied out first, so they can still be examined after the row has let them
    // go.
    cell->prepareForReuse();
    EXPECT_TRUE(cell->subviews().empty());
    EXPECT_FALSE(views.front()->thumbnailView()->image());
}

// The reuse is placed between the request for a photo and its arrival, the moment at which a late
// picture could land in a view that no longer wants it.
TEST_F(PickerSelectionTest, APhotoReadForARowReusedMeanwhileIsNotShown) {
    const auto picker = openPicker();
    window->layoutIfNeeded();
    auto& grid = *picker->assetsController();
    const auto cell = std::dynamic_pointer_cast<KNAssetsGridCell>(
        grid.cellForRowAtIndexPath(*grid.tableView(), ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    cell->setFrame({0, 0, grid.tableView()->bounds().width(), 79});
    std::vector<std::shared_ptr<KNAssetsGridView>> views;
    {
        testsupport::GlobalQueueHold workersBusy;
        cell->layoutIfNeeded();
        // The list is copied before the reuse, since the views have to outlive the row's hold on
        // them.
        views = cell->gridViewArray();
        cell->prepareForReuse();
    }
    ASSERT_TRUE(testsupport::settleThreads());
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(views.empty());
    for (const auto& view : views) {
        EXPECT_FALSE(view->thumbnailView()->image());
    }
    // Shown again, a view asks afresh.
    cell->setGridViewArray(views);
    // The reuse must not mark the views as finished for good: laid out in a row again, they
    // request their photos and this time get them.
    cell->layoutIfNeeded();
    ASSERT_TRUE(testsupport::settleThreads());
    EXPECT_TRUE(views.front()->thumbnailView()->image());
}

// The whole path is run: the records are set on the grid, the cancel hands them to the picker, and
// the delegate has the picker delete the files they name.
TEST_F(PickerSelectionTest, ACancelDeletesTheFilesOfTheVisitsEditRecords) {
    const auto picker = openPicker();
    const auto edited = dir / "edited.jpg";
    const auto marked = dir / "marked.jpg";
    for (const auto& file : {edited, marked}) {
        // The content is no real picture; the test just asks whether the files still exist.
        std::ofstream(file) << "jpeg";
    }
    KNFilterEffectRecord record;
    // One record can name two files, the filtered picture and the one with the watermark, and both
    // have to go.
    record.filterImageFilePath = edited.string();
    record.filterAddedWaterMarkImageFilePath = marked.string();
    base::Dictionary records{{"image_cach_IMG_100.JPG", record.toValue()}};
    picker->assetsController()->setFilterEffectRecordDictionary(records);
    picker->assetsController()->clickCancelItem();
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_EQ(picker->filterEffectRecordDictionary(), records) << "the picker holds the grid's records";
    EXPECT_FALSE(std::filesystem::exists(edited));
    EXPECT_FALSE(std::filesystem::exists(marked));

    // Without records nothing happens.
    KNImagePickerController::initWithDefaultAsset()->deleteImageFromDisk();
}

// The counter belongs to the class, not to a grid, so it is set to a known value before the
// counting starts. The steps build on one another: the nine picks made here are what the refusal
// and the muted change rely on.
TEST_F(PickerSelectionTest, ThumbnailsCountTheirSelectionsAndStopAtTheLimit) {
    const auto picker = openPicker();
    auto& grid = *picker->assetsController();
    ASSERT_EQ(grid.gridViewArray().size(), 12u);
    const auto& views = grid.gridViewArray();
    EXPECT_EQ(views[0]->checkView()->frame(), gfx::Rect(4.5, 4.5, 28, 28));
    EXPECT_DOUBLE_EQ(views[0]->selectionOverlay()->alpha(), 0.3);

    // A tap on the mark toggles like a tap on the photo.
    window->layoutIfNeeded();
    const auto tapped = views[0];
    // A tap needs a view that is in the window, because its point is converted to window
    // coordinates.
    ASSERT_TRUE(tapped->window());
    // The mark covers 4.5 to 32.5 both ways, so (15, 15) falls on it and (60, 60) below falls on
    // the bare photo.
    input().tap(tapped->convertPointTo({15, 15}, window.get()));
    advanceBy(0.5);
    EXPECT_TRUE(tapped->selected());
    input().tap(tapped->convertPointTo({60, 60}, window.get()));
    advanceBy(0.5);
    EXPECT_FALSE(tapped->selected());

    // Deselecting at 0 keeps 0; a selection that is there already sends nothing.
    KNAssetsGridView::resetNumberOfSelections(0);
    // The photo is already off and the counter at 0. A deselection that still counted would take
    // it below 0 and let too many photos through later.
    views[0]->setSelected(false, false);
    EXPECT_EQ(KNAssetsGridView::numberOfSelections(), 0u);

    for (size_t i = 0; i < 9; ++i) {
        // The second argument asks for the animation; only the first pick gets it, so the two
        // checks below can compare a view that pops with one that does not.
        views[i]->setSelected(true, i == 0);
    }
    EXPECT_TRUE(views[0]->checkView()->layer()->animationForKey("checkmarkImageView")) << "an animated pick pops";
    EXPECT_FALSE(views[1]->checkView()->layer()->animationForKey("checkmarkImageView"));
    EXPECT_EQ(KNAssetsGridView::numberOfSelections(), 9u);
    EXPECT_EQ(grid.selectedAssets().size(), 9u);
    // Selecting a selected photo again is neither counted nor refused, even with the limit
    // reached.
    views[0]->setSelected(true);
    EXPECT_EQ(KNAssetsGridView::numberOfSelections(), 9u);

    // The tenth is refused (its mark stays off, the list unchanged); deselecting stays possible.
    views[9]->setSelected(true);
    // The refusal leaves the view, the grid's list and the counter as they were, and tells the
    // member through an alert.
    EXPECT_FALSE(views[9]->selected());
    EXPECT_EQ(grid.selectedAssets().size(), 9u);
    ASSERT_TRUE(grid.alertView());
    // Taking one away frees a place, so the count falls to 8 and the view can be picked again
    // below.
    views[8]->setSelected(false);
    EXPECT_EQ(KNAssetsGridView::numberOfSelections(), 8u);
    EXPECT_TRUE(views[8]->selectionOverlay()->isHidden());
    EXPECT_FALSE(views[8]->checkView()->layer()->animationForKey("checkmarkImageView")) << "a deselection never pops";

    // While the notification is off the change is made and counted but the badge is not told.
    runUntilIdle();
    // The idle run just before this delivers the badge's pending change, so it already stands at 8
    // when the notification is switched off.
    views[8]->setForbidNotifcationSelectionState(true);
    views[8]->setSelected(true, false);
    // Any message still on its way gets its chance here; without this the badge might read 8
    // merely because it had not been told yet.
    runUntilIdle();
    EXPECT_EQ(KNAssetsGridView::numberOfSelections(), 9u);
    // The counter says 9 and the badge 8: the pick was made, but the toolbar did not hear of it.
    EXPECT_EQ(grid.toolBar()->rightBadgeButton()->titleForState(ui::ControlStateNormal), "8");
    views[8]->setForbidNotifcationSelectionState(false);

    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "picker_selection.png");
}

// Items are compared by value, so two made separately from one asset count as the same photo.
TEST_F(PickerSelectionTest, APickedPhotoIsKnownByItsMomentAndAddress) {
    const auto assets = device::PhotoLibrary::assets("Saved Photos");
    ASSERT_GE(assets.size(), 2u);
    const auto first = KNAssetSelectItem::initWithAsset(assets[0]);
    EXPECT_EQ(first, KNAssetSelectItem::initWithAsset(assets[0])) << "made twice, one photo";
    EXPECT_FALSE(first == KNAssetSelectItem::initWithAsset(assets[1]));
    auto later = first;
    // The copy differs in nothing but its date, by a thousandth of a second, and that is enough to
    // make it another photo.
    later.propertyDate = *first.propertyDate + 0.001;
    EXPECT_FALSE(later == first);
    // The file name is what follows the last slash of the address.
    EXPECT_EQ(first.fileName,
              device::PhotoLibrary::url(assets[0]).substr(device::PhotoLibrary::url(assets[0]).rfind('/') + 1));
    EXPECT_TRUE(first.description().starts_with("KNAssetSelectItem:[time "));
    // The asset stands second in the list, so a search that stopped at the first entry would fail.
    EXPECT_TRUE(KNAssetSelectItem::contains({assets[1], assets[0]}, assets[0]));
    EXPECT_FALSE(KNAssetSelectItem::contains({assets[1]}, assets[0]));
}

// The strip reports its taps through a callback that writes into this fixture. Changes to the
// strip are animated, so tests call settle() before they read final positions.
class MultiSelectStripTest : public testsupport::UiTest {
protected:
    MultiSelectStripTest() {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        window = showKeyWindow();
        strip = KNImagePickerMultiSelectView::initWithFrame(
            {0, 100, 320, 85}, [this](const KNImagePickerMultiSelectItem* item, bool finish) {
                // A null item stands for the add button. An entry is recorded by the name in its
                // userInfo, or as "?" if that is no string.
                taps.emplace_back(item ? item->userInfo.asString().value_or("?") : "add", finish);
            });
        window->addSubview(strip);
    }
    // Every call makes a new image with the same pixels, and the name is the one thing that
    // differs between entries. An item made afresh with a known name can therefore be used to find
    // or delete the one in the strip.
    static KNImagePickerMultiSelectItem item(const std::string& name) {
        auto bitmap = gfx::Bitmap::create(8, 8, true);
        std::fill(bitmap->pixels(), bitmap->pixels() + 64, gfx::Color(0.8, 0.2, 0.2, 1).premultipliedArgb());
        KNImagePickerMultiSelectItem made(gfx::Image::create(bitmap));
        made.userInfo = base::Value(name);
        return made;
    }
    // One second of test time lets the strip's insertions and removals finish.
    void settle() { advanceBy(1); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<KNImagePickerMultiSelectView> strip;
    std::vector<std::pair<std::string, bool>> taps;
};

TEST_F(MultiSelectStripTest, EntriesLineUpBeforeTheAddButtonWithoutTwinsOrOverflow) {
    // A thumbnail's side is a fixed share of the strip's height: 0.647 * 85 = 54.995, slightly
    // more than the add button's 54.
    const double side = 0.647 * 85;
    // The button is centred in the height, (85 - 54) / 2 = 15.5.
    EXPECT_EQ(strip->finishSelectButton()->frame(), gfx::Rect(9.5, 15.5, 54, 54));
    // An empty strip holds the left margin, the add button and the right margin: 9.5 + 54 + 11.5 =
    // 75.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 75);

    strip->setMaxItemsCount(5);
    // The second "a" is left out and does not use up a place, so "c" becomes the third entry.
    for (const char* name : {"a", "b", "a", "c"}) {
        strip->addItem(item(name));
    }
    settle();
    ASSERT_EQ(strip->itemArray().size(), 3u) << "an equal entry is not shown twice";
    for (size_t i = 0; i < 3; ++i) {
        // Entries are one side and one gap apart, 64.495, so they start at 9.5, 73.995 and 138.49.
        EXPECT_EQ(strip->buttonsArray()[i]->frame(),
                  gfx::Rect(9.5 + static_cast<double>(i) * (side + 9.5), (85 - side) / 2, side, side));
        // The tag carries the position, counted from 1000.
        EXPECT_EQ(strip->buttonsArray()[i]->tag(), 1000 + static_cast<int>(i));
    }
    // The add button always takes the place after the last entry, here 3 * 64.495 + 9.5 = 202.985.
    EXPECT_DOUBLE_EQ(strip->finishSelectButton()->frame().x(), 3 * (side + 9.5) + 9.5);
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 0) << "narrower than the strip: no scroll";
    // "d" and "e" fill the five places and "f" is turned away.
    strip->addItem(item("d"));
    strip->addItem(item("e"));
    strip->addItem(item("f"));
    settle();
    EXPECT_EQ(strip->itemArray().size(), 5u) << "the strip is full";
    // Five entries, the gap, the button and the right margin come to 397.475, so the furthest
    // offset in a strip 320 wide is 77.475.
    const double content = 5 * (side + 9.5) + 9.5 + 54 + 11.5;
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, content);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, content - 320) << "the add button scrolled into view";
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "picker_strip.png");

    // The middle entry centred; the first clamped to the start, the last to the end.
    strip->makeItemVisibleAtIndex(2);
    // The entry's middle lies at 165.9875; less half the strip's width, 160, this gives an offset
    // of 5.9875.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, 9.5 + 2 * (side + 9.5) + side / 2 - 160);
    // Centring the first entry would need about -123, which is held at 0.
    strip->makeItemVisibleAtIndex(0);
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 0);
    // Centring the last would need 134.9775, more than the content allows, so the offset stops at
    // 77.475.
    strip->makeItemVisibleAtIndex(4);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, content - 320);
    // Index 5 is one past the last entry, and the offset stays where it was.
    strip->makeItemVisibleAtIndex(5);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, content - 320);

    // Without the scroll to the end the offset stays where it was.
    strip->setMaxItemsCount(30);
    // The limit was raised just before this, as the strip is full and would not take "g". The
    // offset then goes back to 0, so a scroll to the end could not go unnoticed.
    strip->setNeedSrollToEnd(false);
    strip->makeItemVisibleAtIndex(0);
    strip->addItem(item("g"));
    settle();
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 0);
}

TEST_F(MultiSelectStripTest, TapsReportTheEntryOrTheAddButtonAndDeletionsCloseTheGap) {
    for (const char* name : {"a", "b", "c"}) {
        strip->addItem(item(name));
    }
    settle();
    // The events go straight to the buttons, so the positions on screen do not matter here.
    strip->buttonsArray()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    strip->finishSelectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The flag is true for the add button and false for an entry.
    EXPECT_EQ(taps, (std::vector<std::pair<std::string, bool>>{{"b", false}, {"add", true}}));

    // The item is made anew, so it is found by being equal, not by being the same object.
    EXPECT_EQ(strip->indexOfItem(item("c")), 2u);
    EXPECT_EQ(strip->indexOfItem(item("z")), KNImagePickerMultiSelectView::kNotFound);
    // An unknown entry and an index past the end are both ignored.
    strip->deleteItem(item("z"));
    strip->deleteItemAtIndex(7);
    EXPECT_EQ(strip->itemArray().size(), 3u);

    // The button is held here so that it can still be asked about its superview once the strip has
    // dropped it.
    const auto gone = strip->buttonsArray()[0];
    strip->deleteItem(item("a"));
    // This is read before settle(), while the removal is still running. Touches are off for that
    // time and the old thumbnail stays in the scroll view until the animation ends.
    EXPECT_FALSE(strip->scrollView()->isUserInteractionEnabled()) << "no touches while the thumbnail shrinks";
    EXPECT_EQ(gone->superview(), strip->scrollView());
    settle();
    EXPECT_FALSE(gone->superview());
    EXPECT_TRUE(strip->scrollView()->isUserInteractionEnabled());
    ASSERT_EQ(strip->itemArray().size(), 2u);
    // "b" has moved into the first place, 9.5, and closed the gap.
    EXPECT_EQ(strip->buttonsArray()[0]->frame().x(), 9.5);
    EXPECT_EQ(strip->buttonsArray()[0]->tag(), 1000) << "tags follow the positions";
    // A tap on the first button must now report "b"; one that still went by the old positions
    // would give another entry.
    strip->buttonsArray()[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps.back(), (std::pair<std::string, bool>{"b", false}));

    strip->deleteAllItem();
    settle();
    // The add button is the one view left, so no thumbnail remains behind after its animation.
    EXPECT_EQ(strip->scrollView()->subviews(), std::vector<ui::ViewPtr>{strip->finishSelectButton()});
    // The button and the content width are back at the values of a strip that never had an entry.
    EXPECT_EQ(strip->finishSelectButton()->frame(), gfx::Rect(9.5, 15.5, 54, 54));
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 75);
}

} // namespace
