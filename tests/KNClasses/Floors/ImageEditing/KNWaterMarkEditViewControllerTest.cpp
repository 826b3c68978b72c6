// The watermark editor: the pages laid over the displayed photo, the fade of a first opening and a remembered
// state without it, the place button per page and the place list it opens, confirming and going back, the
// advert pages of the next opening, the composite, and the photo editor's way there and back (directly for a
// 4:3 photo, through the crop screen for a long one).

#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditViewController.h"
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNAdWatermarkManager.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLayoutView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLiteratureView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkSealPageView.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/FileManager.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include "tests/KCCommon/ApiFixture.h"
#include "tests/KNClasses/Floors/ImageEditing/WaterMarkWeather.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Width and height are pixels, and scale divides them into points. The fill writes premultiplied
// values straight into the bitmap, so the tests can compare pixels with the same conversion.
gfx::ImagePtr solidPicture(int width, int height, gfx::Color colour, double scale = 1) {
    auto bitmap = gfx::Bitmap::create(width, height, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + size_t(width) * size_t(height), colour.premultipliedArgb());
    return gfx::Image::create(bitmap, scale);
}

// Keeps the very pointers it is handed, so tests can check that the photo, the state and its page
// view are the same objects and not just equal ones.
struct WaterMarkOpener : KNWaterMarkEditViewControllerDelegate {
    void knWaterMarkEditViewControllerCancelEdit(KNWaterMarkEditViewController&) override { ++cancelled; }
    void knWaterMarkEditViewControllerFinishEdit(KNWaterMarkEditViewController&, const gfx::ImagePtr& image,
                                                 const std::shared_ptr<KNWaterMarkState>& state) override {
        finished.emplace_back(image, state);
    }
    int cancelled = 0;
    std::vector<std::pair<gfx::ImagePtr, std::shared_ptr<KNWaterMarkState>>> finished;
};

// What the place list was opened with; hands the editor what a test chooses.
struct RecordedPlaceList : KNWaterMarkEditPlaces {
    // Returns an empty screen in place of a list and keeps the callback. A test then calls choose
    // to play the member's choice, and each opening replaces the callback of the one before.
    std::shared_ptr<ui::ViewController> placeList(const std::optional<base::Dictionary>& firstRow,
                                                  const std::string& pid,
                                                  std::function<void(const base::Value&)> chosen) override {
        opened.push_back({firstRow, pid});
        choose = std::move(chosen);
        return std::make_shared<ui::ViewController>();
    }
    std::vector<std::pair<std::optional<base::Dictionary>, std::string>> opened;
    std::function<void(const base::Value&)> choose;
};

// Gives each test a window, a recording delegate and place list, and a known weather record. The
// screen size, weather, advert file and place cache outlive a single test, so they are reset
// around it.
class WaterMarkEditorTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        gfx::Screen::reset();
        forgetWaterMarkWeather();
        (void)base::FileManager::remove(KNAdWatermarkManager::cacheFile());
        KCLBSCacheManager::destory();
        // The saved record gives the pages a city without a weather request. The place list test
        // relies on this city for its first row.
        KNWeatherItem weather;
        weather.temperatureString = "18";
        weather.cityName = "杭州";
        KNWeatherPaser::saveWeatherToCach(weather);
        // Installed before a screen is made, since whether the place button shows depends on this
        // feature being there.
        KNWaterMarkEditPlaces::install(places);
        window = ui::Window::create();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The order matters: the screen is let go first, then queued background work and its
        // follow-ups run out, and only then are the caches cleared. Clearing earlier would let
        // late work fill them again for the next test.
        window->setRootViewController(nullptr);
        base::DispatchQueue::global().drain();
        settle();
        forgetWaterMarkWeather();
        KCLBSCacheManager::destory();
        gfx::Screen::reset();
        ApiFixture::TearDown();
    }

    // Builds the screen without showing it, so a test can look at it before it appears. Passing a
    // state imitates a second visit: the state is set and the opening fade is turned off, as both
    // must be in place before the view loads.
    std::shared_ptr<KNWaterMarkEditViewController> make(std::shared_ptr<KNWaterMarkState> state = nullptr) {
        auto screen = KNWaterMarkEditViewController::initWithImage(photo);
        screen->setDelegate(opener);
        screen->setTag(KNWaterMarkEditViewController::kTagModal);
        if (state) {
            screen->setWaterMarkState(std::move(state));
            screen->setInterfaceShowAnimation(false);
        }
        return screen;
    }
    // Making the screen the root puts it in the window; layout and the pending main queue work are
    // then run, so callers find it settled.
    void show(const std::shared_ptr<KNWaterMarkEditViewController>& screen) {
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        runUntilIdle();
    }
    std::shared_ptr<KNWaterMarkEditViewController> open(std::shared_ptr<KNWaterMarkState> state = nullptr) {
        auto screen = make(std::move(state));
        show(screen);
        return screen;
    }
    // Swipes the pager to the page and lets the place button's fade end.
    void swipeTo(KNWaterMarkEditViewController& screen, uint32_t page) {
        auto& pager = *screen.waterScrollView();
        // Moves the pager by its offset, as a finger would, instead of setting the page index.
        // With a pager 320 wide, page 1 is at offset 320.
        pager.setContentOffset({pager.bounds().width() * page, 0});
        advanceBy(0.2);
    }
    // Both conditions are needed: a button in mid fade is not hidden yet, and a hidden one may
    // still have full alpha.
    static bool placeButtonShows(const KNWaterMarkEditViewController& screen) {
        return !screen.locationButton()->isHidden() && screen.locationButton()->alpha() == 1;
    }

    // A 4:3 photo, which fills the width of 320 at a height of 240.
    gfx::ImagePtr photo = solidPicture(640, 480, gfx::Color::rgb255(70, 120, 170));
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<WaterMarkOpener> opener = std::make_shared<WaterMarkOpener>();
    std::shared_ptr<RecordedPlaceList> places = std::make_shared<RecordedPlaceList>();
};

} // namespace

TEST_F(WaterMarkEditorTest, AFirstOpeningFadesInOverTheDisplayedPhotoAndItsAdvertsComeNextTime) {
    const auto screen = make();
    // Asking for the view loads it without showing it, which is the moment to see the starting
    // alpha before the fade runs.
    screen->view();
    // The pages cover exactly the photo as displayed above the bar: 320 x 240 in the middle.
    const double height = screen->view()->bounds().height();
    // The 50 of the bar is taken off before centring. On a view 480 high the photo would start at
    // (480 - 50 - 240) / 2 = 95.
    EXPECT_EQ(screen->waterScrollView()->frame(), gfx::Rect(0, (height - 50 - 240) / 2, 320, 240));
    EXPECT_EQ(screen->toolBar()->frame(), gfx::Rect(0, height - 50, 320, 50));
    // 135 is (320 - 50) / 2, which centres the button across the width.
    EXPECT_EQ(screen->locationButton()->frame(), gfx::Rect(135, 0, 50, 50));
    EXPECT_EQ(screen->toolBar()->leftButton()->frame().x(), 12);
    EXPECT_EQ(screen->waterScrollView()->alpha(), KNWaterMarkEditViewController::kStartAlpha);
    EXPECT_EQ(screen->locationButton()->alpha(), KNWaterMarkEditViewController::kStartAlpha);
    EXPECT_EQ(screen->waterScrollView()->pagesArray().size(), KNWaterMarkScrollView::kFixedPageCount)
        << "nothing cached yet: no advert pages";
    EXPECT_EQ(screen->waterScrollView()->selectedPageIndex(), 0u);

    show(screen);
    advanceBy(0.5);
    EXPECT_EQ(screen->waterScrollView()->alpha(), 1);
    EXPECT_TRUE(ui::Application::sharedInstance().isStatusBarHidden());
    EXPECT_TRUE(placeButtonShows(*screen)) << "the first layout shows its place";
    // The swipe checks both the hidden flag and the alpha, and the way back shows that the fade
    // can be undone.
    swipeTo(*screen, 1); // the chicken seal shows none
    EXPECT_TRUE(screen->locationButton()->isHidden());
    EXPECT_EQ(screen->locationButton()->alpha(), 0);
    swipeTo(*screen, 0);
    EXPECT_TRUE(placeButtonShows(*screen));

    // This visit asked for the adverts; the next opening shows them at their places.
    ASSERT_TRUE(within(30, [] { return !KNAdWatermarkManager::sharedManager()->networking(); }));
    EXPECT_EQ(server.log().forMethod("ads/getWatermark").size(), 1u);
    window->setRootViewController(nullptr);
    const auto again = open();
    const auto& pages = again->waterScrollView()->pagesArray();
    // Two adverts join the fixed pages, at indexes 1 and 4. Fixed pages behind them move up, so a
    // page index does not name a template by itself.
    ASSERT_EQ(pages.size(), KNWaterMarkScrollView::kFixedPageCount + 2);
    EXPECT_TRUE(dynamic_cast<KNWaterMarkSealPageView*>(pages[1].get()));
    EXPECT_TRUE(dynamic_cast<KNWatermarkLayoutCommercialView*>(pages[4].get()));
    EXPECT_EQ(server.log().forMethod("ads/getWatermark").size(), 1u) << "once a day";
}

TEST_F(WaterMarkEditorTest, ARememberedStateOpensOnItsPageWithTheMembersWordsAndNoFade) {
    const auto first = open();
    // No adverts are cached in this first visit, so index 13 counts fixed pages alone.
    first->waterScrollView()->setSelectedPageIndex(13);
    const auto page = first->waterScrollView()->selectedBasePageView();
    page->editLabel()->setText("西湖边");
    // The tool bar's delegate method is called directly, which confirms without going through a
    // touch.
    first->knImageToolBarClickRightButton(*first->toolBar());
    ASSERT_EQ(opener->finished.size(), 1u);
    const auto state = opener->finished[0].second;
    // The state carries the page view itself, so the words written on it come back with it and
    // need no separate copy.
    EXPECT_EQ(state->waterMarkBasePageView, page);
    window->setRootViewController(nullptr);

    // The view is loaded but not yet shown, so an alpha of 1 here proves that no fade is prepared,
    // not that one has ended.
    const auto screen = make(state);
    screen->view();
    EXPECT_EQ(screen->waterScrollView()->alpha(), 1);
    show(screen);
    EXPECT_EQ(screen->waterScrollView()->selectedPageIndex(), 13u);
    // The same object is back in the pager. A fresh page of the same template would have lost the
    // words.
    EXPECT_EQ(screen->waterScrollView()->selectedBasePageView(), page);
    EXPECT_EQ(page->editLabel()->text(), "西湖边");
    // The screen works on a state of its own; the remembered one changes only when the member confirms.
    EXPECT_NE(screen->waterScrollView()->waterMarkState(), state);
}

TEST_F(WaterMarkEditorTest, ConfirmHandsOverThePhotoWithoutTheWatermarkAndCountsTheTemplateNotThePage) {
    KCMainUser::sharedInstance()->setSample(1); // usage records are kept
    // This first opening is there to fetch the adverts; they are part of the pages from the next
    // opening on.
    open();
    ASSERT_TRUE(within(30, [] { return !KNAdWatermarkManager::sharedManager()->networking(); }));
    window->setRootViewController(nullptr);
    const auto screen = open(); // with the advert seal on page 1
    // With adverts at 1 and 4, the fixed templates 0, 1 and 2 lie on pages 0, 2 and 3. Page 3 is
    // therefore counted as "2", while the state keeps the page index 3.
    screen->waterScrollView()->setSelectedPageIndex(3);
    screen->knImageToolBarClickRightButton(*screen->toolBar());
    ASSERT_EQ(opener->finished.size(), 1u);
    // The photo comes back as the same untouched object; the watermark travels beside it in the
    // state.
    EXPECT_EQ(opener->finished[0].first, photo);
    EXPECT_EQ(opener->finished[0].second, screen->waterScrollView()->waterMarkState());
    EXPECT_EQ(opener->finished[0].second->selectedWaterMarkIndex, 3u);
    std::vector<std::string> expands;
    // Other usage records may be in the buffer, so just the watermark ones are collected.
    // Comparing the whole list also fails if the template is counted twice.
    for (const auto& record : KNStatistician::sharedStatistican()->bufferedRecords()) {
        if (record.find("identifier").asString() == std::optional<std::string_view>("watermark")) {
            EXPECT_EQ(record.find("extra1").asString(), "1");
            expands.emplace_back(record.find("expand").asString().value_or(""));
        }
    }
    EXPECT_EQ(expands, std::vector<std::string>{"2"}) << "page 3 is the third fixed template";

    screen->knImageToolBarClickLeftButton(*screen->toolBar());
    EXPECT_EQ(opener->cancelled, 1);
    // Drops the fixture's reference to the delegate. The screen must not keep it alive, and
    // confirming afterwards must cope with its absence.
    opener.reset();
    screen->knImageToolBarClickRightButton(*screen->toolBar()); // nobody to hand it to: nothing happens
}

TEST_F(WaterMarkEditorTest, ThePlaceListOffersTheCityFirstAndItsChoiceReachesEveryPage) {
    const auto screen = open();
    ASSERT_TRUE(screen->waterScrollView()->weatherItem());
    screen->locationButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(places->opened.size(), 1u);
    // No place has been chosen yet, so the city's id serves twice: in the first row and as the
    // marked place.
    const base::Dictionary city{{"poi_name", base::Value("杭州")}, {"pid", base::Value("100038")}};
    EXPECT_EQ(places->opened[0].first, city);
    EXPECT_EQ(places->opened[0].second, "100038");
    EXPECT_TRUE(screen->poiListViewController());
    // The status bar is back while the list is open and goes again once a choice closes it.
    EXPECT_FALSE(ui::Application::sharedInstance().isStatusBarHidden());

    // The id arrives as a number here and is kept as text, so 987 becomes "987".
    places->choose(
        base::Value(base::Dictionary{{"place_name", base::Value("西湖")}, {"place_id", base::Value(int64_t{987})}}));
    EXPECT_FALSE(screen->poiListViewController());
    EXPECT_TRUE(ui::Application::sharedInstance().isStatusBarHidden());
    EXPECT_EQ(screen->placeId(), "987");
    // The name is written into the weather record, which is then seen through the pager, the first
    // page's label and the state alike.
    EXPECT_EQ(screen->waterScrollView()->weatherItem()->poiName, "西湖");
    EXPECT_EQ(screen->waterScrollView()->pagesArray()[0]->locationLabel()->text(), "西湖");
    EXPECT_EQ(screen->waterScrollView()->waterMarkState()->weatherItem->poiName, "西湖");

    // The place chosen last time is marked; closing the list without a choice changes nothing.
    screen->clickPoiButton();
    EXPECT_EQ(places->opened.back().second, "987");
    // A null value stands for closing the list without a choice, unlike the dictionary without a
    // name below, which does count as one.
    places->choose(base::Value());
    EXPECT_EQ(screen->placeId(), "987");
    EXPECT_EQ(screen->waterScrollView()->weatherItem()->poiName, "西湖");

    // A place without a name changes no page but replaces the id, with none when it has none either.
    screen->clickPoiButton();
    places->choose(base::Value(base::Dictionary{{"gps_latitude", base::Value("30.25")}}));
    // The old id 987 is gone although the old name stays, since id and name are updated
    // independently.
    EXPECT_EQ(screen->placeId(), std::nullopt);
    EXPECT_EQ(screen->waterScrollView()->weatherItem()->poiName, "西湖");

    // Without a city name there is no first row and no city id.
    screen->waterScrollView()->weatherItem()->cityName.clear();
    screen->clickPoiButton();
    EXPECT_EQ(places->opened.back().first, std::nullopt);
    EXPECT_EQ(places->opened.back().second, "");
}

TEST_F(WaterMarkEditorTest, WithoutThePlacesFeatureNoPlaceButtonShows) {
    // Undoes the fixture's installation before the screen exists.
    KNWaterMarkEditPlaces::install(nullptr);
    const auto screen = open();
    // Waits past the opening fade, so a button that merely appears late would be caught.
    advanceBy(0.5);
    EXPECT_TRUE(screen->locationButton()->isHidden());
    // Calls the action past the hidden button, to show that the action itself also copes with
    // there being no place list.
    screen->clickPoiButton();
    EXPECT_FALSE(screen->poiListViewController());
}

// Needs no window or server, as the composite is made by a static function from two pictures.
TEST(WaterMarkCompositeTest, TheOverlayIsStretchedOverTheWholeBaseAtItsSizeAndScale) {
    // 300 by 200 pixels at scale 2 is a picture of 150 by 100 points, so a result made at scale 1
    // would fail the size or scale check.
    const auto base = solidPicture(300, 200, gfx::Color::rgb255(200, 0, 0), 2);
    // A tenth of the size: its left half white, its right half clear.
    auto bitmap = gfx::Bitmap::create(30, 20, false);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Zero is a fully transparent premultiplied pixel, through which the base must show
            // unchanged.
            bitmap->pixels()[y * 30 + x] = x < 15 ? gfx::Color::whiteColor().premultipliedArgb() : 0;
        }
    }
    const auto composite = KNWaterMarkEditViewController::image(base, gfx::Image::create(bitmap));
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->size(), base->size());
    EXPECT_EQ(composite->scale(), 2);
    const auto& pixels = composite->bitmap();
    // Rows are 300 pixels long because the result keeps the base's pixel size.
    const auto at = [&](int x, int y) { return pixels->pixels()[y * 300 + x]; };
    // Stretched tenfold, the white half ends at x 150. Columns 20 and 280 come from overlay
    // columns 2 and 28, far enough from that edge not to meet blended pixels.
    EXPECT_EQ(at(20, 100), gfx::Color::whiteColor().premultipliedArgb());
    EXPECT_EQ(at(280, 100), gfx::Color::rgb255(200, 0, 0).premultipliedArgb());
    // Without an overlay the base itself is returned, not a copy; without a base there is no
    // result, even if an overlay is given.
    EXPECT_EQ(KNWaterMarkEditViewController::image(base, nullptr), base);
    EXPECT_EQ(KNWaterMarkEditViewController::image(nullptr, base), nullptr);
}

TEST_F(WaterMarkEditorTest, RenderedWithALiteraturePage) {
    const auto screen = open();
    // The same template sits on page 15 in the photo editor test, where two adverts come before
    // it.
    screen->waterScrollView()->setSelectedPageIndex(13);
    advanceBy(0.5);
    window->layoutIfNeeded();
    EXPECT_TRUE(dynamic_cast<KNWaterMarkLiteratureGView*>(screen->waterScrollView()->selectedBasePageView().get()));
    ui::Snapshot::writePng(ui::Snapshot::window(*window), std::filesystem::current_path() / "watermark_editor.png");
}

// --- The photo editor's watermark button

namespace {

// The picture is encoded as a JPEG and wrapped as a library asset, so the editor loads it as it
// would a photo from the library and not as a ready image.
base::Value libraryPhotoOfSize(int width, int height) {
    const auto picture = solidPicture(width, height, gfx::Color::rgb255(90, 140, 60));
    return ALAssetImage::assetWithData(*gfx::ImageEncoder::jpeg(*picture, 0.8, base::Value()));
}

// Runs the photo editor in the same window and with the same caches as the watermark tests, so the
// watermark screen is reached through the editor's own button.
class PhotoEditorWaterMarkTest : public WaterMarkEditorTest {
protected:
    // The editor's effect records refer to images on disk. They are removed while the editor still
    // holds the records, before the base takes the screen down. A test that stopped before opening
    // an editor has nothing to remove.
    void TearDown() override {
        if (editor) {
            for (const auto& [key, record] : editor->filterEffectRecordDictionary()) {
                KNFilterEffectRecord::fromValue(record).deleteImageFromDisk();
            }
        }
        WaterMarkEditorTest::TearDown();
    }
    // The assets, the selection and the starting page are set before the editor becomes the root,
    // because showing it begins the loading.
    void openEditor(const base::Value& asset) {
        editor = KNBaseViewController::make<KNImageEditViewController>();
        editor->setAssetsArray({asset});
        editor->setSelectedAssetsArray({asset});
        editor->setInitialPageIndex(0);
        window->setRootViewController(editor);
        window->layoutIfNeeded();
        loaded();
    }
    // Two rounds, because a finished background job can post to the main queue, and what runs
    // there can queue background work again. One round could leave that second step undone.
    void loaded() {
        base::DispatchQueue::global().drain();
        runUntilIdle();
        base::DispatchQueue::global().drain();
        runUntilIdle();
    }
    // Half a second lets the presentation finish before a test looks at the screen that came up.
    void tapWaterMarkButton() {
        editor->waterMarkButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        advanceBy(0.5);
        window->layoutIfNeeded();
    }
    // Handles both ways in: presented by itself or on top of a navigation stack. Gives null when
    // nothing is presented or another screen, such as the crop screen, is on top.
    std::shared_ptr<KNWaterMarkEditViewController> shownWaterMarkEditor() const {
        auto shown = editor->presentedViewController();
        if (const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(shown)) {
            shown = stack->topViewController();
        }
        return std::dynamic_pointer_cast<KNWaterMarkEditViewController>(shown);
    }
    std::shared_ptr<KNImageEditViewController> editor;
};

} // namespace

TEST_F(PhotoEditorWaterMarkTest, AFourByThreePhotoGoesStraightToTheEditorAndComesBackWatermarked) {
    openEditor(libraryPhotoOfSize(2048, 1536));
    tapWaterMarkButton();
    auto screen = shownWaterMarkEditor();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tag(), KNWaterMarkEditViewController::kTagModal);
    // The sharp picture (1024 x 768) with its short side at 640.
    EXPECT_NEAR(screen->originImage()->size().width, 853.3, 1);
    EXPECT_EQ(screen->originImage()->size().height, 640);
    // The editor's own buttons are faded out while the watermark screen is up, and the cancel
    // below must bring them back.
    EXPECT_EQ(editor->rotateButton()->alpha(), 0);
    EXPECT_EQ(editor->waterMarkButton()->alpha(), 0);

    screen->knImageToolBarClickLeftButton(*screen->toolBar());
    advanceBy(0.5);
    EXPECT_FALSE(editor->presentedViewController());
    EXPECT_EQ(editor->rotateButton()->alpha(), 1);
    EXPECT_FALSE(editor->waterMarkButton()->isSelected());
    EXPECT_FALSE(editor->zoomingPageIndex(0)->waterMarkOverlayView());

    // The adverts the first opening asked for show from now on, ahead of the templates.
    ASSERT_TRUE(within(30, [] { return !KNAdWatermarkManager::sharedManager()->networking(); }));
    tapWaterMarkButton();
    screen = shownWaterMarkEditor();
    ASSERT_TRUE(screen);
    const auto& pages = screen->waterScrollView()->pagesArray();
    // The page is looked up by type because its index depends on how many adverts are in front of
    // it.
    const auto travelNote = std::find_if(pages.begin(), pages.end(), [](const auto& page) {
        return dynamic_cast<KNWaterMarkLiteratureGView*>(page.get()) != nullptr;
    });
    ASSERT_NE(travelNote, pages.end());
    const auto pageIndex = uint32_t(travelNote - pages.begin());
    // Index 13 among the fixed pages plus the two adverts ahead of it.
    EXPECT_EQ(pageIndex, 15u);
    screen->waterScrollView()->setSelectedPageIndex(pageIndex);
    const auto chosen = screen->waterScrollView()->selectedBasePageView();
    chosen->layoutIfNeeded();
    // The tap makes the line the active one, without which the written words would have no target.
    // The label's frame is in the background image's coordinates, so the point, 2 inside its
    // corner, is converted to the page's own.
    chosen->basePageTap(
        chosen->convertPointFrom(chosen->editLabel()->frame().origin + gfx::Point(2, 2), chosen->bgImageView().get()));
    // The member writes the words in the bar over the keyboard.
    auto& field = *screen->waterScrollView()->pushUpTextView()->innerTextField();
    field.setText("西湖边");
    // Return is what hands the field's text to the page; setting the text alone leaves it in the
    // bar.
    screen->waterScrollView()->textFieldShouldReturn(field);
    screen->knImageToolBarClickRightButton(*screen->toolBar());
    // The queues are run before the record and its picture are read, so the work started by the
    // confirm has ended.
    loaded();
    EXPECT_FALSE(editor->presentedViewController());
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    ASSERT_TRUE(record->watermark);
    EXPECT_EQ(record->watermark->waterMarkBasePageView, chosen);
    EXPECT_EQ(record->watermarkSelectedIndex, pageIndex);
    EXPECT_EQ(record->waterMarkTypeStringForLog, "2_ax") << "the template's code, not the page's";
    EXPECT_FALSE(record->isImageClipped) << "still 4:3";
    // The chosen page view moves out of the pager and onto the photo as its overlay. Touches are
    // turned off so that it no longer answers taps as it did in the editor.
    EXPECT_EQ(editor->zoomingPageIndex(0)->waterMarkOverlayView(), chosen);
    EXPECT_EQ(chosen->tag(), KNImageEditViewController::kWaterMarkButtonTag);
    EXPECT_FALSE(chosen->isUserInteractionEnabled());
    EXPECT_TRUE(editor->waterMarkButton()->isSelected());
    advanceBy(0.5);
    window->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::window(*window),
                           std::filesystem::current_path() / "photo_editor_watermarked.png");
    ASSERT_TRUE(record->filterAddedWaterMarkImage());
    // The watermarked picture keeps the size of the picture it was made from and not that of the
    // overlay on screen.
    EXPECT_EQ(record->filterAddedWaterMarkImage()->size(), record->originImage()->size());

    // Opening it again starts on the remembered page without the fade.
    tapWaterMarkButton();
    screen = shownWaterMarkEditor();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->interfaceShowAnimation());
    // Opening takes the same view back from the photo into the pager. A view has one parent at a
    // time, so the cancel below has to return it or the photo would lose its watermark.
    EXPECT_EQ(screen->waterScrollView()->selectedBasePageView(), chosen);
    screen->knImageToolBarClickLeftButton(*screen->toolBar());
    advanceBy(0.5);
    EXPECT_EQ(editor->zoomingPageIndex(0)->waterMarkOverlayView(), chosen) << "back on the page after a cancel";

    const base::Value info = editor->buildReturnMediaInfo();
    ASSERT_EQ(info["KNImagePickerControllerUIImageUrls"].size(), 1u);
    // What the editor returns is the file with the watermark drawn in.
    EXPECT_EQ(info["KNImagePickerControllerUIImageUrls"][0].asString(), record->filterAddedWaterMarkImageFilePath);
    EXPECT_EQ(info["KNImagePickerControllerIsUsedChickenWaterMark"].asBool(), false);
    // The chosen page is an ordinary template, so there is no advert entry in either form,
    // dictionary or array.
    EXPECT_FALSE(info.find("adWatermarkItems").isDictionary() || info.find("adWatermarkItems").isArray());
    EXPECT_EQ(record->waterMarkWords, "西湖边") << "the words tapped and written";
}

TEST_F(PhotoEditorWaterMarkTest, ALongPhotoIsCroppedFirstAndMarkedClipped) {
    // 1920 by 1080 is 16:9, too wide for the 4:3 pages.
    openEditor(libraryPhotoOfSize(1920, 1080));
    // Looks at the presentation afresh on each call and gives null when no stack is presented. It
    // takes the first screen of the stack, since the watermark editor is pushed on top of the crop
    // screen.
    const auto cropScreen = [&] {
        const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(editor->presentedViewController());
        return stack ? std::dynamic_pointer_cast<KNImageCropViewController>(stack->viewControllers().front()) : nullptr;
    };
    // Cancelling the crop screen leaves the page as it was.
    tapWaterMarkButton();
    ASSERT_TRUE(cropScreen());
    cropScreen()->knImageToolBarClickLeftButton(*cropScreen()->toolBar());
    advanceBy(0.5);
    EXPECT_FALSE(editor->presentedViewController());
    EXPECT_FALSE(editor->waterMarkButton()->isSelected());

    tapWaterMarkButton();
    const auto crop = cropScreen();
    ASSERT_TRUE(crop);
    // The crop window is 4:3, the shape the watermark pages are laid out for.
    EXPECT_EQ(crop->cropView()->cropSize(), gfx::Size(320, 240));
    advanceBy(0.5);
    ui::Snapshot::writePng(ui::Snapshot::screen(), std::filesystem::current_path() / "watermark_crop.png");
    crop->knImageToolBarClickRightButton(*crop->toolBar());
    advanceBy(0.5);
    auto screen = shownWaterMarkEditor();
    ASSERT_TRUE(screen);
    // The tag tells the two ways in apart: here the screen lies on the crop screen's stack, so
    // going back leads there instead of closing the presentation.
    EXPECT_EQ(screen->tag(), KNWaterMarkEditViewController::kTagPushed);
    const gfx::Size cropped = screen->originImage()->size();
    // Compares the ratio and not a size, as cropping to whole pixels can shift it slightly.
    EXPECT_NEAR(cropped.width / cropped.height, 4.0 / 3.0, 0.02);

    // Back from the watermark editor is back on the crop screen.
    screen->knImageToolBarClickLeftButton(*screen->toolBar());
    advanceBy(0.5);
    EXPECT_EQ(
        std::dynamic_pointer_cast<ui::NavigationController>(editor->presentedViewController())->topViewController(),
        crop);
    // The crop is confirmed a second time without being moved, so it yields the same size as
    // before, which the record is compared with at the end.
    crop->knImageToolBarClickRightButton(*crop->toolBar());
    advanceBy(0.5);
    screen = shownWaterMarkEditor();
    ASSERT_TRUE(screen);
    screen->knImageToolBarClickRightButton(*screen->toolBar());
    loaded();
    advanceBy(0.5);
    EXPECT_FALSE(editor->presentedViewController());
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    // In contrast to the 4:3 photo, the record is marked as clipped and its origin picture is now
    // the cropped one.
    EXPECT_TRUE(record->isImageClipped);
    EXPECT_EQ(record->imageOrientation, 0);
    EXPECT_EQ(record->originImage()->size(), cropped);
    EXPECT_TRUE(editor->waterMarkButton()->isSelected());
}

// The watermark introduction follows the tag one; a tap on it where the watermark button lies opens the editor,
// a tap elsewhere only takes it away.
TEST_F(PhotoEditorWaterMarkTest, ATapOnTheWatermarkIntroductionOverTheButtonOpensTheEditor) {
    openEditor(libraryPhotoOfSize(2048, 1536));
    const auto button = editor->waterMarkButton();
    ASSERT_TRUE(button);
    // A point 10 inside the button's corner, converted from the tool bar's coordinates to those in
    // which the injected tap is given.
    const gfx::Point onButton = editor->toolBar()->convertPointTo(button->frame().origin + gfx::Point(10, 10), nullptr);
    // The tap elsewhere goes first because it presents nothing. The other one leaves the watermark
    // editor open, which would cover the introduction in a second round.
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over);
        // Starts the manager afresh, so that the introduction shown in the first round can show
        // again in the second.
        testsupport::restart<FeatureIntroManager>();
        // Stands for the tag introduction going away, which is the moment the watermark one
        // appears.
        editor->featureDidHide();
        ASSERT_TRUE(editor->featureView()) << "the introduction shows";
        // Held here so that it can still be asked about its picture after the editor has let it
        // go.
        const auto intro = editor->featureView();
        if (!over) {
            advanceBy(0.5);
            ui::Snapshot::writePng(ui::Snapshot::screen(),
                                   std::filesystem::current_path() / "watermark_introduction.png");
        }
        ui::EventInjector input;
        input.tap(over ? onButton : gfx::Point(160, 100));
        advanceBy(0.5);
        EXPECT_FALSE(intro->imageView()) << "the introduction went";
        // One check serves both rounds: the watermark editor must be up exactly when the tap was
        // over the button.
        EXPECT_EQ(shownWaterMarkEditor() != nullptr, over);
    }
}
