// The literature watermarks: where each places its parts, the place hidden without text (the place sign says
// "这里" instead), each caption's own default when cleared, the cake's date and counter, and the coloured
// card's hole around its frame.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkLiteratureView.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "platform/base/Date.h"
#include "platform/ui/Snapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using F = UIViewKNAdditions;

// Checks the literature watermark pages: where their parts stand, what happens to the place when
// it has no text, and how typed captions and dates are replaced or restored. A page is built,
// given its record if there is one, and laid out once before a test reads it. Edits go through a
// helper that taps a caption, confirms it became the active one, types and lays out again. Most
// positions are expected relative to a neighbouring part, so they hold whatever size a text or
// picture has.
class WaterMarkLiteratureTest : public testsupport::UiTest {
protected:
    WaterMarkLiteratureTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }

    // Unlike a page given its weather later, this one has its record before the first layout. A
    // null record is never handed over, which leaves the page in its state without weather.
    template <class T> std::shared_ptr<T> page(std::shared_ptr<KNWeatherItem> item, gfx::Size size = {320, 320}) {
        auto made = KNWaterMarkBasePageView::make<T>({0, 0, size.width, size.height});
        if (item) {
            made->setWeatherItem(std::move(item));
        }
        made->layoutIfNeeded();
        return made;
    }
    // An empty city gives a record without a place text, the case in which most pages hide the
    // place.
    static std::shared_ptr<KNWeatherItem> weather(std::string city = "北京") {
        auto item = std::make_shared<KNWeatherItem>();
        item->caption = "晴";
        item->temperatureString = "23";
        item->cityName = std::move(city);
        return item;
    }
    // Taps a caption, types the words and lays out.
    static void type(KNWaterMarkBasePageView& shown, const ui::Label& caption, const std::string& words) {
        // The caption's centre is converted from its own superview, so the helper works whichever
        // view holds the caption.
        shown.basePageTap(shown.convertPointFrom(caption.center(), caption.superview().get()));
        // Stops the words from going to another caption when a tap misses. In a helper this
        // assertion leaves only the helper, so the calling test goes on after the failure.
        ASSERT_EQ(shown.activeEditLabel().get(), &caption);
        shown.setEditLabelText(words);
        shown.layoutIfNeeded();
    }
};

} // namespace

// The place sign has a fallback word and stays visible, while the other pages checked here hide
// both the label and the pin.
TEST_F(WaterMarkLiteratureTest, WithoutAPlaceThePlaceIsHiddenButTheSignSaysHere) {
    const auto sign = page<KNWaterMarkLiteratureJView>(weather(""));
    EXPECT_EQ(sign->locationLabel()->text(), "这里");
    EXPECT_FALSE(sign->locationLabel()->isHidden());
    const auto& here = *sign->additionLabel();
    EXPECT_EQ(here.text(), "我在");
    // The right edge is at 306.5. The place below it reaches 5 further, to 311.5.
    EXPECT_DOUBLE_EQ(F::right(here), 320 - 13.5);
    EXPECT_DOUBLE_EQ(F::top(*sign->locationLabel()), F::bottom(here) + 6);
    EXPECT_DOUBLE_EQ(F::right(*sign->locationLabel()), F::right(here) + 5);
    EXPECT_DOUBLE_EQ(F::top(*sign->dateLabel()), F::bottom(*sign->locationLabel()) + 7.5);
    EXPECT_EQ(sign->fromLabel()->text(), "来自凯沃iPhone");
    EXPECT_DOUBLE_EQ(F::bottom(*sign->bgImageView()), 320);

    // The name is added to each message because every page fails on the same lines here. The pages
    // still report that they need the location even while it is hidden.
    const auto check = [](KNWaterMarkLiteratureView& shown, const char* name) {
        EXPECT_TRUE(shown.locationLabel()->isHidden()) << name;
        EXPECT_TRUE(shown.locationIconImageView()->isHidden()) << name;
        EXPECT_TRUE(shown.needShowLocationInfo()) << name;
    };
    check(*page<KNWaterMarkLiteratureFView>(weather("")), "F");
    check(*page<KNWaterMarkLiteratureGView>(weather("")), "G");
    check(*page<KNWaterMarkLiteratureHView>(weather("")), "H");
    check(*page<KNWaterMarkLiteratureIView>(weather("")), "I");
    check(*page<KNWaterMarkLiteratureKView>(weather("")), "K");
    check(*page<KNWaterMarkLiteratureLView>(weather("")), "L");
    check(*page<KNWaterMarkLiteratureMView>(weather("")), "M");
    check(*page<KNWaterMarkLiteratureNView>(weather("")), "N");
    check(*page<KNWaterMarkLiteratureOView>(weather("")), "O");
    // The same page with a city shows both parts, which proves that the missing text is what hid
    // them.
    const auto placed = page<KNWaterMarkLiteratureKView>(weather());
    EXPECT_FALSE(placed->locationLabel()->isHidden());
    EXPECT_FALSE(placed->locationIconImageView()->isHidden());
}

// Two pages with two captions each are run through the same steps by way of their common base.
TEST_F(WaterMarkLiteratureTest, EachCaptionReturnsToItsOwnDefault) {
    const auto aliens = page<KNWaterMarkLiteratureOView>(weather());
    const auto love = page<KNWaterMarkLiteratureLView>(weather());
    struct Case {
        std::shared_ptr<KNWaterMarkTwoCaptionView> shown;
        std::string first;
        std::string second;
    };
    for (const auto& c : {Case{aliens, "“外星人", "把我带走吧~~~~~~"}, Case{love, "我", "你"}}) {
        const auto& first = *c.shown->editLabel();
        const auto& second = *c.shown->secondEditLabel();
        EXPECT_EQ(first.text(), c.first);
        EXPECT_EQ(second.text(), c.second);
        // The second caption is typed before the first and checked after it, so an edit that
        // reached the wrong caption would show. Each is then cleared by itself and must return to
        // its own words, not to the other's.
        type(*c.shown, second, "别走");
        type(*c.shown, first, "喂");
        EXPECT_EQ(second.text(), "别走");
        type(*c.shown, second, "");
        EXPECT_EQ(second.text(), c.second);
        type(*c.shown, first, "");
        EXPECT_EQ(first.text(), c.first);
    }
    // The love note's captions stand either side of the heart on the line.
    const auto& band = *love->bgImageView();
    EXPECT_EQ(band.frame(), gfx::Rect(0, 320 - 125.5, 320, 125.5));
    // The picture starts 21 above the band's top edge, so it sticks out over the photo.
    EXPECT_DOUBLE_EQ(F::top(*love->literatureImageView()), -21);
    // Both captions are back at their defaults after the loop, and these are the texts whose
    // spacing is measured.
    EXPECT_LE(F::right(*love->editLabel()), F::left(*love->secondEditLabel()) - 10);
    EXPECT_DOUBLE_EQ(F::bottom(*love->editLabel()), F::bottom(*love->secondEditLabel()));
}

// The date on this page can be edited like a caption, but a new record overwrites what was typed.
TEST_F(WaterMarkLiteratureTest, TheCakeCountsAndItsDateIsTheRecordsUntilRewritten) {
    auto first = weather();
    const auto cake = page<KNWaterMarkLiteratureHView>(first);
    const auto& date = *cake->dateLabel();
    EXPECT_EQ(date.text(), base::Date(*first->date).format("MM/dd/yyyy"));
    EXPECT_EQ(date.font().pointSize(), 24);
    EXPECT_EQ(cake->editNumber(), KNWaterMarkLiteratureHView::kFirstNumber);
    const auto& counter = *cake->numberView();
    EXPECT_DOUBLE_EQ(F::left(counter), 93);
    // The counter is placed from the top of the cake picture, so it moves with the picture.
    EXPECT_DOUBLE_EQ(F::top(counter), F::top(*cake->literatureImageView()) + 14);
    EXPECT_EQ(counter.frame().size, gfx::Size(60, 44));
    EXPECT_DOUBLE_EQ(F::left(date), F::right(*cake->literatureImageView()));
    EXPECT_EQ(cake->bgImageView()->frame(), cake->bounds());

    type(*cake, date, "生日快乐");
    EXPECT_EQ(date.text(), "生日快乐");
    // The typed words do not survive a second record. The expected date is read from the record
    // the page now holds, not from the first one.
    cake->setWeatherItem(weather());
    cake->layoutIfNeeded();
    EXPECT_EQ(date.text(), base::Date(*cake->weatherItem()->date).format("MM/dd/yyyy"));
}

TEST_F(WaterMarkLiteratureTest, LettersAndSignsPlaceTheirParts) {
    const auto letter = page<KNWaterMarkLiteratureFView>(weather());
    const auto& day = *letter->dayLabel();
    EXPECT_EQ(day.text(), base::Date(*letter->weatherItem()->date).format("dd"));
    // The day is padded to two digits, so the fifth is "05".
    EXPECT_EQ(day.text().size(), 2u);
    EXPECT_EQ(day.frame().origin, gfx::Point(36, 9));
    EXPECT_EQ(letter->editLabel()->textColor(), gfx::Color::blackColor()) << "not the letter's grey";
    EXPECT_EQ(letter->editLabel()->frame().origin, gfx::Point(36, 48));
    // The picture is centred on the band's top edge, with half of it above the band.
    EXPECT_DOUBLE_EQ(F::centerY(*letter->literatureImageView()), 0);
    // The pin ends exactly where the place text begins, with no gap.
    EXPECT_DOUBLE_EQ(F::right(*letter->locationIconImageView()), F::left(*letter->locationLabel()));

    // Without weather the layout still runs, with no date.
    const auto early = page<KNWaterMarkLiteratureKView>(nullptr);
    EXPECT_EQ(early->dateLabel()->text(), "");
    // The band is anchored to the foot even with no record, its top at 320 - 123.5 = 196.5.
    EXPECT_EQ(early->bgImageView()->frame(), gfx::Rect(0, 320 - 123.5, 320, 123.5));
    EXPECT_DOUBLE_EQ(F::bottom(*early->literatureImageView()), 123.5 - 15);

    const auto camera = page<KNWaterMarkLiteratureNView>(weather());
    EXPECT_EQ(camera->bgImageView()->frame(), gfx::Rect(0, 320 - 86, 320, 86));
    // Only the prefix is checked, so the rest of the camera text is free to vary.
    EXPECT_TRUE(camera->cameraInfoLabel()->text().starts_with("Camera: "));
    EXPECT_DOUBLE_EQ(F::right(*camera->editLabel()), 320 - 15);
    EXPECT_DOUBLE_EQ(F::top(*camera->fromLabel()), F::bottom(*camera->locationLabel()) + 8);

    const auto sky = page<KNWaterMarkLiteratureIView>(weather());
    // This panel starts at the top of the page and is 168 high, where the letters K and N sit at
    // the foot.
    EXPECT_EQ(sky->bgImageView()->frame(), gfx::Rect(0, 0, 320, 168));
    EXPECT_DOUBLE_EQ(F::right(*sky->literatureImageView()), 320 - 52);
    EXPECT_EQ(sky->fromLabel()->text(), "From Kelvor");
}

// The fill covers the page behind the picture and leaves out the picture's frame, so that frame
// must be the one after any scaling.
TEST_F(WaterMarkLiteratureTest, TheColouredCardLeavesItsFrameClearAndShrinksWhenWide) {
    const auto card = page<KNWaterMarkLiteratureDView>(weather(), {320, 480});
    const auto& art = *card->literatureImageView();
    ASSERT_TRUE(art.image());
    EXPECT_EQ(art.center(), gfx::Point(160, 240));
    EXPECT_EQ(card->fillColorView()->protectFillFrame(), art.frame());
    // The first subview is drawn first, which puts the fill beneath the rest.
    EXPECT_EQ(card->subviews().front(), card->fillColorView()) << "behind everything";

    const auto wide = page<KNWaterMarkLiteratureDView>(weather(), {480, 320});
    EXPECT_EQ(wide->literatureImageView()->transform(), gfx::AffineTransform::makeScale(0.8, 0.8));
    // The picture is 320 square before scaling, and 320 × 0.8 = 256. Centred on (240, 160) it
    // starts at (112, 32). A hole taken from the unscaled size would be too large.
    EXPECT_EQ(wide->fillColorView()->protectFillFrame(), gfx::Rect(240 - 128, 160 - 128, 256, 256));
    const auto picture = ui::Snapshot::view(*wide);
    ASSERT_TRUE(picture);
    ui::Snapshot::writePng(picture, std::filesystem::current_path() / "watermark_literature_d.png");
}

// Nine pages fill a sheet of three by three, written to the working directory to be looked at.
TEST_F(WaterMarkLiteratureTest, RenderedOverAPhoto) {
    const auto root = ui::View::create({0, 0, 960, 960});
    root->setBackgroundColor(gfx::Color::rgb255(70, 120, 170));
    const std::shared_ptr<KNWaterMarkBasePageView> pages[] = {
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureFView>({0, 0, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureGView>({320, 0, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureHView>({640, 0, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureIView>({0, 320, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureJView>({320, 320, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureKView>({640, 320, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureLView>({0, 640, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureMView>({320, 640, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLiteratureOView>({640, 640, 320, 320})};
    for (const auto& shown : pages) {
        root->addSubview(shown);
        shown->setWeatherItem(weather());
    }
    root->layoutIfNeeded();
    for (const auto& shown : pages) {
        shown->layoutIfNeeded();
        // The widths are added so that a page with words in only one of the two labels still
        // passes.
        EXPECT_GT(F::width(*shown->dateLabel()) + F::width(*shown->editLabel()), 0);
    }
    ui::Snapshot::writePng(ui::Snapshot::view(*root), std::filesystem::current_path() / "watermark_literature.png");
}
