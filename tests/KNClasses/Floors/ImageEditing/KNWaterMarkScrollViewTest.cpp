// The watermark pager: its fixed templates and where adverts go among them, the choice it keeps in the state,
// the words and numbers it edits, and the weather it fetches for every page.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkScrollView.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLayoutView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLiteratureView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkSealPageView.h"

#include "platform/base/Date.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Snapshot.h"

#include "tests/KCCommon/ApiFixture.h"
#include "tests/KNClasses/Floors/ImageEditing/WaterMarkWeather.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

namespace {

// Plays the pager's delegate: it counts scroll callbacks and answers the request for adverts with
// whatever the test has put in adverts. Left unset, that answer is nullopt and the pager shows
// just its sixteen fixed pages.
class Host : public KNWaterMarkScrollViewDelegate {
public:
    void waterMarkScrollViewDidScroll(KNWaterMarkScrollView&) override { ++scrolls; }
    std::optional<std::vector<std::shared_ptr<KNAdWatermarkItem>>> watermarkItemArrayOfAdWatermarks() override {
        return adverts;
    }
    int scrolls = 0;
    std::optional<std::vector<std::shared_ptr<KNAdWatermarkItem>>> adverts;
};

// The fill treats the pixels as one unbroken run of width * height values, and stores the colour
// premultiplied because it writes straight into the bitmap's memory.
gfx::ImagePtr filled(int width, int height, gfx::Color colour) {
    auto bitmap = gfx::Bitmap::create(width, height, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + width * height, colour.premultipliedArgb());
    return gfx::Image::create(bitmap);
}

// The index is the page the advert asks for in the finished list, not a place among the fixed
// templates. The 120 by 80 picture matters to the first test, which expects a seal half that size.
std::shared_ptr<KNAdWatermarkItem> advert(int32_t type, uint32_t index) {
    auto item = std::make_shared<KNAdWatermarkItem>();
    item->type = type;
    item->index = index;
    item->watermarkImage = filled(120, 80, gfx::Color::rgb255(200, 40, 40));
    return item;
}

class WaterMarkPagerTest : public apitest::ApiFixture {
protected:
    // Stored weather and the shared location cache outlive a pager, so they are cleared before the
    // test body runs; a record from an earlier test would otherwise decide whether weather is
    // fetched.
    void SetUp() override {
        ApiFixture::SetUp();
        forgetWaterMarkWeather();
        KCLBSCacheManager::destory();
        root = ui::View::create({0, 0, 320, 480});
    }
    // Clears the same shared stores as SetUp and leaves the base fixture for last, the reverse of
    // the order in which things were set up.
    void TearDown() override {
        pager.reset();
        forgetWaterMarkWeather();
        KCLBSCacheManager::destory();
        ApiFixture::TearDown();
    }
    // A call without a state gets a new one; passing an old state reopens the pager as on a later
    // visit. Adverts have to be in the host before this call. Layout is forced here so that frames
    // and content size can be read at once.
    void open(std::shared_ptr<KNWaterMarkState> state = std::make_shared<KNWaterMarkState>()) {
        pager = KNWaterMarkScrollView::create({0, 40, 320, 320}, std::move(state), host);
        root->addSubview(pager);
        root->layoutIfNeeded();
        pager->layoutIfNeeded();
    }
    // A page of another class gives a null pointer and so false, while an index past the end
    // throws from at() and fails the test instead of reading outside the array.
    template <class T> bool isA(size_t index) const {
        return dynamic_cast<const T*>(pager->pagesArray().at(index).get()) != nullptr;
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<KNWaterMarkScrollView> pager;
};

} // namespace

TEST_F(WaterMarkPagerTest, SixteenFixedPagesWithAdvertsAtTheirPlaces) {
    // Sixteen fixed pages and three usable adverts make 19. Type 2 lands on page 1 and type 1 on
    // page 3, so fixed template 1 moves to page 2 and template k, from 2 on, to page k + 2:
    // template 15 is page 17. Index 400 lies past the end and becomes page 18.
    host->adverts = std::vector{advert(2, 1), advert(1, 3), advert(7, 0), advert(1, 400)};
    open();
    const auto& pages = pager->pagesArray();
    ASSERT_EQ(pages.size(), 19u); // the unknown type is skipped, the far index appended
    EXPECT_TRUE(isA<KNWaterMarkLayoutAView>(0));
    EXPECT_TRUE(isA<KNWatermarkLayoutCommercialView>(1));
    EXPECT_TRUE(isA<KNWaterMarkChickenPageView>(2));
    EXPECT_TRUE(isA<KNWaterMarkSealPageView>(3));
    EXPECT_TRUE(isA<KNWaterMarkLiteratureJView>(4));
    EXPECT_TRUE(isA<KNWaterMarkLiteratureMView>(17));
    // The pointers are compared, so the page must hold the very item the host supplied. The second
    // and fourth adverts are the two of type 1.
    EXPECT_EQ(static_cast<KNWaterMarkSealPageView&>(*pages[3]).adWatermarkItem(), host->adverts->at(1));
    EXPECT_EQ(static_cast<KNWaterMarkSealPageView&>(*pages[18]).adWatermarkItem(), host->adverts->at(3));
    // The advert seal is drawn at half its picture's size.
    EXPECT_EQ(static_cast<KNWaterMarkSealPageView&>(*pages[3]).panImageView()->frame().size, gfx::Size(60, 40));
    EXPECT_EQ(pages[5]->frame().x(), 5 * 320.0);
    EXPECT_EQ(pager->contentSize(), gfx::Size(19 * 320, 320));
    EXPECT_TRUE(KNWaterMarkScrollView::isChickenSealWaterMark(pages[2].get()));
    EXPECT_FALSE(KNWaterMarkScrollView::isChickenSealWaterMark(pages[0].get()));

    // Only the templates that take words and numbers forward taps; adverts never do.
    const bool forwards[] = {false, false, true,  false, false, true, false, true, false, false,
                             false, true,  false, false, true,  true, true,  true, false};
    // The table is in page order after the shift. Pages 1, 3 and 18 are adverts and stay false;
    // the true entries are fixed templates 1, 3, 5, 9 and 12 to 15.
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i]->hasDelegate(), forwards[i]) << i;
    }

    // Changing the type rebuilds the pages. Type 1 leaves the adverts out although the host still
    // offers them, so the chicken page moves back from 2 to 1 and the selection starts again at 0.
    pager->setType(1);
    ASSERT_EQ(pager->pagesArray().size(), KNWaterMarkScrollView::kFixedPageCount);
    EXPECT_TRUE(isA<KNWaterMarkChickenPageView>(1));
    EXPECT_EQ(pager->selectedPageIndex(), 0u);
    EXPECT_EQ(pager->waterMarkState()->type, 1);
}

TEST_F(WaterMarkPagerTest, ScrollingSelectsThePageUnderTheMiddle) {
    open();
    // The offset is 801 and half the width is 160, so the middle lies at 961, one point inside
    // page 3, which begins at 960.
    pager->setContentOffset({320 * 2 + 161, 0});
    EXPECT_EQ(pager->selectedPageIndex(), 3u);
    EXPECT_EQ(pager->waterMarkState()->selectedWaterMarkIndex, 3u);
    EXPECT_EQ(pager->pageControl()->currentPage(), 3);
    EXPECT_GT(host->scrolls, 0);
    // The dots stay centred at the foot of the visible page.
    EXPECT_NEAR(pager->pageControl()->frame().midX(), 320 * 2 + 161 + 160, 0.5);
    // Scrolling alone leaves the offset at 801. The end of the movement snaps it to the start of
    // the selected page, 960.
    pager->scrollViewDidEndDecelerating(*pager);
    EXPECT_EQ(pager->contentOffset().x, 320 * 3);
    EXPECT_EQ(pager->waterMarkState()->waterMarkBasePageView, pager->pagesArray()[3]);

    // An offset of 12800 is far beyond the 5120 points of sixteen pages; the selection stops at
    // the last page, 15.
    pager->setContentOffset({320 * 40, 0});
    EXPECT_EQ(pager->selectedPageIndex(), 15u);
}

TEST_F(WaterMarkPagerTest, WordsAndNumbersAreEditedOnTheSelectedPage) {
    open();
    // The number page starts at 18; the picker opens on its row and a chosen row sets the number.
    pager->setSelectedPageIndex(9);
    auto page = pager->selectedBasePageView();
    ASSERT_TRUE(page->numberView());
    EXPECT_EQ(page->editNumber(), 18u);
    // The tap point is worked out from the number view's frame, which needs the page laid out
    // first.
    page->layoutIfNeeded();
    page->basePageTap(page->numberView()->frame().origin + gfx::Point(5, 5));
    ASSERT_TRUE(pager->numPickerView());
    EXPECT_FALSE(pager->numPickerView()->isHidden());
    // Rows count from 0 and numbers from 1, so a row is the number less one: 18 opens on row 17,
    // and choosing row 6 below gives 7.
    EXPECT_EQ(pager->numPickerView()->selectedRowInComponent(0), 17);
    // The picker is attached to the pager's parent, not the pager, so it doesn't move with the
    // scrolled pages.
    EXPECT_EQ(pager->numPickerView()->superview(), root);
    // The numbers run from 1 to 99.
    auto& numbers = *pager->numPickerView();
    ASSERT_EQ(numbers.numberOfRowsInComponent(0), 99);
    for (const auto& [row, text] : {std::pair{0, "1"}, std::pair{98, "99"}}) {
        const auto label = std::dynamic_pointer_cast<ui::Label>(pager->viewForRow(numbers, row, 0, nullptr));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text);
    }
    // The picker's callback is called by hand, as are the text field's further down, so no touch
    // or keyboard is needed.
    pager->didSelectRow(*pager->numPickerView(), 6, 0);
    EXPECT_EQ(page->editNumber(), 7u);

    // Empty words confirmed in the text bar give the page its default words.
    pager->setSelectedPageIndex(13);
    page = pager->selectedBasePageView();
    page->layoutIfNeeded();
    // The label lies inside the background picture, while the tap is given in the page's own
    // coordinates, so the point has to be converted.
    page->basePageTap(
        page->convertPointFrom(page->editLabel()->frame().origin + gfx::Point(2, 2), page->bgImageView().get()));
    ASSERT_TRUE(pager->pushUpTextView());
    EXPECT_EQ(pager->pushUpTextView()->superview(), root);
    auto& field = *pager->pushUpTextView()->innerTextField();
    // Beginning to edit loads the page's present words into the field; the return key then writes
    // the field back to the label.
    pager->textFieldDidBeginEditing(field);
    EXPECT_EQ(field.text(), "爱你一万年！");
    field.setText("生日快乐");
    EXPECT_TRUE(pager->textFieldShouldReturn(field));
    EXPECT_EQ(page->editLabel()->text(), "生日快乐");
    field.setText("");
    pager->textFieldShouldReturn(field);
    EXPECT_EQ(page->editLabel()->text(), "爱你一万年！");

    // A seal page takes no taps to words.
    pager->setSelectedPageIndex(4);
    EXPECT_FALSE(pager->selectedBasePageView()->hasDelegate());
}

TEST_F(WaterMarkPagerTest, AnEarlierVisitsPageComesBackWithItsWordsAndTaps) {
    open();
    pager->setSelectedPageIndex(9);
    // 42 differs from the starting 18, so finding it again after reopening shows that the old page
    // was reused and not built anew.
    pager->selectedBasePageView()->setEditNumber(42);
    const auto state = pager->waterMarkState();
    const auto remembered = state->waterMarkBasePageView;
    // The parent view and the fixture both hold the pager, so both references have to go. The page
    // itself lives on through the state.
    pager->removeFromSuperview();
    pager.reset();

    open(state);
    EXPECT_EQ(pager->selectedPageIndex(), 9u);
    EXPECT_EQ(pager->selectedBasePageView(), remembered);
    EXPECT_EQ(pager->selectedBasePageView()->editNumber(), 42u);
    // The page's tap delegate was the first pager, which is gone, so the second pager has to make
    // itself the delegate when it takes the page over.
    EXPECT_TRUE(remembered->hasDelegate());
    EXPECT_EQ(remembered->superview(), pager);

    // Fewer pages than before: nothing is selected until the member scrolls.
    state->selectedWaterMarkIndex = 30;
    // A remembered index outside 0 to 15 is not pulled back to the last page, as a scrolled offset
    // is: the selection stays empty, and callers must expect a null page.
    pager->setWaterMarkState(state);
    EXPECT_FALSE(pager->selectedBasePageView());
}

TEST_F(WaterMarkPagerTest, WeatherOfTheHourIsShownWithoutAskingAnyone) {
    KNWeatherItem fresh;
    fresh.temperatureString = "18";
    fresh.cityName = "杭州";
    // Saving also stamps the record with the present time, which makes it fresh. The pager can
    // then show it without a progress HUD, a location delegate or a request, as the checks below
    // confirm.
    KNWeatherPaser::saveWeatherToCach(fresh);
    open();
    pager->startUpdateWeather();
    ASSERT_TRUE(pager->weatherItem());
    EXPECT_EQ(pager->weatherItem()->cityName, "杭州");
    EXPECT_EQ(pager->pagesArray()[0]->temperatureLabel()->text(), "18℃");
    EXPECT_TRUE(ui::HUD::allHUDsForView(*pager).empty());
    EXPECT_FALSE(KCLBSCacheManager::sharedInstance()->delegate());
    EXPECT_FALSE(server.lastRequest("weather/get"));
}

TEST_F(WaterMarkPagerTest, WithoutWeatherThePlaceIsAskedAndItsWeatherReachesEveryPage) {
    auto here = std::make_shared<KCLocationCache>();
    here->setLatitude(39990000);
    here->setLongitude(116300000);
    here->setCacheTimeStamp(base::Date::now());
    KCLBSCacheManager::sharedInstance()->saveLocationCache(here);
    open();
    pager->startUpdateWeather();
    // Clear weather stands in at once while the place's is fetched.
    ASSERT_TRUE(pager->weatherItem());
    EXPECT_EQ(pager->weatherItem()->caption, "晴");
    // The reply arrives later, so the test waits for its city name, which tells the fetched report
    // from the clear weather shown first.
    ASSERT_TRUE(runUntil([&] { return pager->weatherItem()->cityName == "北京"; }));
    settle();
    const auto sent = server.lastRequest("weather/get")->params;
    EXPECT_EQ(sent.value("lat"), "39990000");
    EXPECT_EQ(sent.value("lon"), "116300000");
    EXPECT_EQ(pager->pagesArray()[15]->temperatureLabel()->text(), "23℃");
    // State and pager share one weather item, so a pager opened later with this state already has
    // the weather.
    EXPECT_EQ(pager->waterMarkState()->weatherItem, pager->weatherItem());
    advanceBy(1);
    EXPECT_TRUE(runUntil([&] { return ui::HUD::allHUDsForView(*pager).empty(); }));
    ASSERT_TRUE(KNWaterMarkScrollView::readLoacationCacheFromUserDefault());
    EXPECT_EQ(KNWaterMarkScrollView::readLoacationCacheFromUserDefault()->latitude(), 39990000);

    // A pager gone leaves the location cache without a delegate.
    root->removeAllSubviews();
    pager.reset();
    EXPECT_FALSE(KCLBSCacheManager::sharedInstance()->delegate());
}

TEST_F(WaterMarkPagerTest, RenderedOverAPhoto) {
    auto weather = std::make_shared<KNWeatherItem>();
    weather->temperatureString = "23";
    weather->pmValue = 75;
    weather->cityName = "北京";
    auto state = std::make_shared<KNWaterMarkState>();
    state->weatherItem = weather;
    state->selectedWaterMarkIndex = 13;
    auto photo = ui::ImageView::create(filled(320, 320, gfx::Color::rgb255(70, 120, 170)));
    photo->setFrame({0, 40, 320, 320});
    // The photo is added before open() adds the pager, so it lies underneath and shows through the
    // watermark.
    root->addSubview(photo);
    root->setBackgroundColor(gfx::Color::blackColor());
    open(state);
    root->layoutIfNeeded();
    const auto image = pager->renderSelectedPageViewAsImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), gfx::Size(320, 320));
    // The picture is written to the working directory for looking at; no check compares it. The
    // photo's colour appears here but is no part of the image rendered from the page.
    ui::Snapshot::writePng(ui::Snapshot::view(*root), std::filesystem::current_path() / "watermark_pager.png");
}

TEST_F(WaterMarkPagerTest, TheLogCodeNamesTheTemplateNotThePageAdvertsShift) {
    // The adverts take pages 0 and 2, so template 0 is on page 1 and template k, from 1 on, is on
    // page k + 2: page 3 holds template 1 and page 17 holds template 15.
    host->adverts = std::vector{advert(2, 0), advert(1, 2)};
    open();
    KNFilterEffectRecord record;
    // Page 1 is the first fixed template once an advert took page 0; page 3 the third.
    const std::pair<uint32_t, std::optional<std::string>> cases[] = {
        {0, std::nullopt}, {1, "2_tq1"}, {2, std::nullopt}, {3, "2_hj"}, {17, "2_yn"}};
    for (const auto& [page, code] : cases) {
        pager->setSelectedPageIndex(page);
        record.setWaterMarkStateForLog(pager->waterMarkState());
        // An advert page has no code, which the record keeps as an empty string, while the index
        // it logs is still the page as shown, adverts counted.
        EXPECT_EQ(record.waterMarkTypeStringForLog, code.value_or("")) << page;
        EXPECT_EQ(record.watermarkSelectedIndex, page);
        EXPECT_TRUE(record.waterMarkState);
    }
    EXPECT_EQ(KNFilterEffectRecord::waterMarkLogCodeOfTemplate(15), "2_yn");
    // Templates end at 15, so 16 is the first index without a code.
    EXPECT_EQ(KNFilterEffectRecord::waterMarkLogCodeOfTemplate(16), std::nullopt);
    // A null state clears both the kept state and the code left from the page before.
    record.setWaterMarkStateForLog(nullptr);
    EXPECT_FALSE(record.waterMarkState);
    EXPECT_EQ(record.waterMarkTypeStringForLog, "");
}
