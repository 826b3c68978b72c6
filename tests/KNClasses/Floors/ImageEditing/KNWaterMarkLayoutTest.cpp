// The layout family of watermark templates and the advert layout: nothing placed before the weather comes,
// then each part where its template puts it relative to the panel and its neighbours, and the artwork's
// absence or a long text moving the rest as a zero-sized or cut part would. The seal that stays on the page
// and the stamp whose saying follows the weather but keeps its first as default.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkLayoutView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkSealPageView.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Date.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using F = UIViewKNAdditions;

// Checks where each layout watermark page puts its parts, by building a page, handing it a weather
// record and comparing the resulting frames and texts with expected numbers. The fixture points
// the bundle at the resources, builds a page that is laid out once without weather, and makes
// records that tests then set and lay out again. Frames of parts are mostly expected in the
// panel's own coordinates, while the panel is measured against the page. Expected sizes come from
// the same artwork the pages use, so the numbers in the tests are margins and gaps rather than
// picture sizes. The later tests turn to dragging a seal, which is clamped to the page, and to a
// stamp whose caption is shared with its record.
class WaterMarkLayoutTest : public testsupport::UiTest {
protected:
    // The resource path has to be set before a page or an image is asked for, since both the
    // layouts and the expected sizes depend on the artwork found there.
    WaterMarkLayoutTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }

    // The first layout runs with no weather, so each test starts from the unplaced state and sees
    // what the record alone changes.
    template <class T> std::shared_ptr<T> page(gfx::Size size = {320, 320}) {
        auto made = KNWaterMarkBasePageView::make<T>({0, 0, size.width, size.height});
        made->layoutIfNeeded();
        return made;
    }
    // Type 32 has an icon and type 48 has none, which is how a test picks between the two cases.
    // The date is not set here although tests dereference it, so they rely on a new record already
    // carrying one.
    static std::shared_ptr<KNWeatherItem> weather(std::optional<std::string> temperature = "23", int32_t type = 32) {
        auto item = std::make_shared<KNWeatherItem>();
        item->caption = "晴";
        item->weatherType = type;
        item->temperatureString = std::move(temperature);
        item->cityName = "北京";
        return item;
    }
    // Setting the record and laying out go together because the frames are read straight
    // afterwards.
    static void setWeather(KNWaterMarkBasePageView& shown, std::shared_ptr<KNWeatherItem> item) {
        shown.setWeatherItem(std::move(item));
        shown.layoutIfNeeded();
    }
    // A missing image gives an empty size. A test that builds its expectations on this alone could
    // then compare zero with zero, which is why some assert a positive width first.
    static gfx::Size resource(std::string_view key) {
        const auto image = KCResManager::sharedInstance()->imageForKey(key);
        return image ? image->size() : gfx::Size();
    }
};

} // namespace

// The pages here have been laid out but given no record, so a frame other than the empty one means
// a layout placed parts too early.
TEST_F(WaterMarkLayoutTest, WithoutWeatherTheFamilyPlacesNothing) {
    const auto check = [](KNWaterMarkLayoutView& shown) {
        EXPECT_EQ(shown.bgImageView()->frame(), gfx::Rect());
        for (const auto& label : {shown.dateLabel(), shown.temperatureLabel(), shown.locationLabel()}) {
            EXPECT_EQ(label->frame(), gfx::Rect());
        }
        EXPECT_EQ(shown.locationIconImageView()->frame(), gfx::Rect());
    };
    // The temporary page lives until the end of the full expression, so the reference passed to
    // the check stays valid while it runs.
    check(*page<KNWaterMarkLayoutAView>());
    check(*page<KNWaterMarkLayoutBView>());
    check(*page<KNWaterMarkLayoutCView>());
    check(*page<KNWaterMarkLayoutDView>());
    check(*page<KNWaterMarkLayoutEView>());
}

// The band is tied to the foot of the page, and its column is then built upwards from the date
// line.
TEST_F(WaterMarkLayoutTest, LayoutABandsTheFootAndStacksItsColumn) {
    const auto shown = page<KNWaterMarkLayoutAView>();
    EXPECT_TRUE(shown->needShowLocationInfo());
    setWeather(*shown, weather());
    const auto& band = *shown->bgImageView();
    const gfx::Size icon = KNWeatherItem::weatherIconImageForWeatherType(32, 1)->size();
    // The band is 15 taller than the icon and ends on the page's foot: the top at 320 - height -
    // 15 plus the height of height + 15 gives 320.
    EXPECT_EQ(band.frame(), gfx::Rect(0, 320 - icon.height - 15, 320, icon.height + 15));
    EXPECT_EQ(shown->weatherTypeImageView()->frame(), gfx::Rect(37, 0, icon.width, icon.height));
    // The column starts after the icon's left margin of 37, the icon's width and a gap of 17.
    const double column = 37 + icon.width + 17;
    const double bandHeight = icon.height + 15;
    // Each row: the part, its left and its bottom.
    const auto date = shown->dateLabel();
    // Only the date is measured from the band. The others are measured from the date or the
    // temperature, so a change in a label's height moves the expectation with it. The rule ends 5
    // above the date and the temperature 13 above it, which leaves 8 between those two bottoms.
    // The pointers are held as plain views so labels and image views fit one table.
    const std::tuple<std::shared_ptr<ui::View>, double, double> rows[] = {
        {date, column, bandHeight - 18},
        {shown->locationLabel(), F::right(*date) + 10, bandHeight - 18},
        {shown->lineImageView(), column, F::top(*date) - 5},
        {shown->temperatureLabel(), column, F::top(*date) - 13},
        {shown->weatherTypeLabel(), F::right(*shown->temperatureLabel()) + 17, F::bottom(*shown->temperatureLabel())},
    };
    for (const auto& [part, left, bottom] : rows) {
        EXPECT_DOUBLE_EQ(F::left(*part), left);
        EXPECT_DOUBLE_EQ(F::bottom(*part), bottom);
    }
    EXPECT_EQ(shown->lineImageView()->frame().size, resource("watermark_layout1_line"));
    EXPECT_EQ(date->font().pointSize(), 12);
    // The expected text is formatted from the page's own record, so the check does not depend on
    // when the test runs.
    EXPECT_EQ(date->text(), base::Date(*shown->weatherItem()->date).format("yy/MM/dd HH:mm"));
    EXPECT_EQ(shown->temperatureLabel()->text(), "23℃");
    EXPECT_EQ(shown->locationIconImageView()->frame(), gfx::Rect()) << "the pin is not placed";

    // Without an icon the band is 15 high and the column starts at 37 + 17; a long place is cut at 85 points.
    auto bare = weather("23", 48);
    bare->poiName = "北京市海淀区中关村大街二十七号中关村大厦东门对面的咖啡馆";
    const auto iconless = page<KNWaterMarkLayoutAView>();
    setWeather(*iconless, bare);
    EXPECT_EQ(iconless->bgImageView()->frame(), gfx::Rect(0, 305, 320, 15));
    // The element type is spelled out so that the labels and the image view convert to one pointer
    // type. Their left edge is 37 + 0 + 17 = 54, the icon's width counting as zero.
    for (const auto& part : std::initializer_list<std::shared_ptr<ui::View>>{
             iconless->dateLabel(), iconless->temperatureLabel(), iconless->lineImageView()}) {
        EXPECT_DOUBLE_EQ(F::left(*part), 54);
    }
    EXPECT_LE(F::width(*iconless->locationLabel()), KNWaterMarkBasePageView::kFitMaxWidth);
    // The lower bound keeps an empty or very short label from passing the width limit above.
    EXPECT_GT(F::width(*iconless->locationLabel()), 60);
}

// Each part of the column hangs from the bottom of the one before it, and a page wider than it is
// high scales the whole panel.
TEST_F(WaterMarkLayoutTest, LayoutBCentresItsColumnAndShrinksOnALandscapePage) {
    const auto shown = page<KNWaterMarkLayoutBView>();
    setWeather(*shown, weather());
    const auto& panel = *shown->bgImageView();
    const gfx::Size art = resource("watermark_layout2_bg");
    // Without the artwork the width would be zero and the centring checks below would mean little,
    // so the test stops here.
    ASSERT_GT(art.width, 0);
    EXPECT_FALSE(shown->isLandscapeLayout()) << "square";
    // The width follows the artwork but the height is fixed at 266. Half of that is 133, so the
    // panel runs from 27 to 293 and is centred on 160.
    EXPECT_EQ(panel.frame(), gfx::Rect(10, 160 - 133, art.width, 266));
    const double middle = art.width / 2;
    // This starts at the icon and moves down one label per turn of the loop, so each gap is taken
    // from the real bottom of the part above. It is typed as a view because it holds an image view
    // first and labels later.
    std::shared_ptr<ui::View> above = shown->weatherTypeImageView();
    EXPECT_DOUBLE_EQ(F::top(*above), 16);
    const std::pair<std::shared_ptr<ui::Label>, double> column[] = {
        {shown->temperatureLabel(), 15}, {shown->weatherTypeLabel(), 5}, {shown->dateLabel(), 20},
        {shown->timeLabel(), 10},        {shown->weekLabel(), 7.5},      {shown->locationLabel(), 20}};
    for (const auto& [label, gap] : column) {
        EXPECT_DOUBLE_EQ(F::top(*label), F::bottom(*above) + gap) << label->text();
        // The centre is worked out from halves of fractional widths, so a tiny rounding difference
        // is allowed.
        EXPECT_NEAR(F::centerX(*label), middle, 1e-9) << label->text();
        above = label;
    }
    const base::Date when(*shown->weatherItem()->date);
    EXPECT_EQ(shown->dateLabel()->text(), when.format("yy/MM/dd"));
    EXPECT_EQ(shown->timeLabel()->text(), when.format("HH:mm"));
    EXPECT_EQ(shown->weekLabel()->text(), when.format("EEEE"));

    // 320 by 200 is wider than high, which selects the landscape case. Scaling by 0.8 about the
    // centre would move the left edge inwards by a tenth of the width, so the margin of 10 has to
    // hold after the scale is applied.
    const auto wide = page<KNWaterMarkLayoutBView>({320, 200});
    setWeather(*wide, weather());
    EXPECT_TRUE(wide->isLandscapeLayout());
    EXPECT_EQ(wide->bgImageView()->transform(), gfx::AffineTransform::makeScale(0.8, 0.8));
    EXPECT_DOUBLE_EQ(F::left(*wide->bgImageView()), 10);
}

// The band holds an editable caption at its top and the weather words at its bottom, with the date
// following the words.
TEST_F(WaterMarkLayoutTest, LayoutCShowsItsCaptionAndWordsWithOrWithoutTemperature) {
    const auto shown = page<KNWaterMarkLayoutCView>();
    setWeather(*shown, weather());
    // The top is at 225 and the band ends at 290, which leaves 30 free below it.
    EXPECT_EQ(shown->bgImageView()->frame(), gfx::Rect(0, 320 - 30 - 65, 320, 65));
    const auto& line = *shown->lineImageView();
    EXPECT_EQ(line.frame(), gfx::Rect({15, 0}, resource("watermark_layoutc_line")));
    // This refers to the live label, so the later text checks see what typing and clearing did to
    // it.
    const auto& caption = *shown->editLabel();
    EXPECT_EQ(caption.text(), "你若安好，便是晴天");
    EXPECT_EQ(caption.frame().origin, gfx::Point(F::right(line) + 10, 0));
    EXPECT_LE(F::width(caption), 205);
    EXPECT_EQ(shown->weatherTypeLabel()->text(), "晴 23℃");
    EXPECT_DOUBLE_EQ(F::bottom(*shown->weatherTypeLabel()), 65);
    EXPECT_DOUBLE_EQ(F::left(*shown->weatherTypeLabel()), F::left(caption));
    EXPECT_DOUBLE_EQ(F::left(*shown->dateLabel()), F::right(*shown->weatherTypeLabel()) + 14);

    // The words keep four spaces after the caption in place of the reading, so trimming the text
    // would fail this comparison.
    setWeather(*shown, weather(std::nullopt));
    EXPECT_EQ(shown->weatherTypeLabel()->text(), "晴    ");

    // Words typed replace the caption; cleared, the default returns at once.
    shown->basePageTap(shown->convertPointFrom(caption.center(), shown->bgImageView().get()));
    shown->setEditLabelText("出发");
    shown->layoutIfNeeded();
    EXPECT_EQ(caption.text(), "出发");
    // No layout is run before the check, so the default has to be back when this call returns.
    shown->setEditLabelText("");
    EXPECT_EQ(caption.text(), "你若安好，便是晴天");
}

// Both cards take their size from their artwork, D measured from the page's top and E from its
// foot.
TEST_F(WaterMarkLayoutTest, LayoutsDAndEPlaceTheirCards) {
    const auto d = page<KNWaterMarkLayoutDView>();
    setWeather(*d, weather());
    const gfx::Size cardD = resource("watermark_layout4_bg");
    ASSERT_GT(cardD.width, 0);
    EXPECT_EQ(d->bgImageView()->frame(), gfx::Rect({128, 10}, cardD));
    // The icon has a fixed box of 58 by 46, whatever the size of its image. The temperature is
    // centred under it at 17 + 29 = 46, and the words start at 17 + 58 + 19 = 94.
    EXPECT_EQ(d->weatherTypeImageView()->frame(), gfx::Rect(17, 9, 58, 46));
    EXPECT_DOUBLE_EQ(F::bottom(*d->temperatureLabel()), cardD.height - 18);
    EXPECT_DOUBLE_EQ(F::centerX(*d->temperatureLabel()), 17 + 29);
    EXPECT_EQ(d->weatherTypeLabel()->frame().origin, gfx::Point(17 + 58 + 19, 28));
    EXPECT_EQ(d->dateLabel()->frame().origin, gfx::Point(94, F::bottom(*d->weatherTypeLabel()) + 7));
    EXPECT_DOUBLE_EQ(F::bottom(*d->locationLabel()), cardD.height - 18);
    EXPECT_TRUE(d->needShowLocationInfo());
    // The card is tall enough for its lines to stand apart.
    EXPECT_GE(F::top(*d->temperatureLabel()), F::bottom(*d->weatherTypeImageView()));
    EXPECT_GE(F::top(*d->locationLabel()), F::bottom(*d->dateLabel()) + 2);
    EXPECT_LE(F::right(*d->dateLabel()), cardD.width);

    const auto e = page<KNWaterMarkLayoutEView>();
    setWeather(*e, weather());
    const gfx::Size cardE = resource("watermark_layout5_bg");
    // The card's bottom edge stands 19 above the page's foot.
    EXPECT_EQ(e->bgImageView()->frame(), gfx::Rect({18, 320 - 19 - cardE.height}, cardE));
    // The second argument is 2 here and 1 for layout A. It has to match what the layout itself
    // asks for, or the expected size would belong to another image.
    const gfx::Size icon = KNWeatherItem::weatherIconImageForWeatherType(32, 2)->size();
    EXPECT_EQ(e->weatherTypeImageView()->frame(), gfx::Rect({28, 15}, icon));
    EXPECT_EQ(e->temperatureLabel()->frame().origin, gfx::Point(28 + icon.width + 20, 16));
    // Kept to compare with the page without a temperature below.
    const double wordsWithTemperature = F::left(*e->weatherTypeLabel());
    EXPECT_DOUBLE_EQ(F::bottom(*e->dateLabel()), cardE.height - 20);
    EXPECT_DOUBLE_EQ(F::left(*e->locationLabel()), F::right(*e->dateLabel()) + 10);

    // Without a temperature, the words stand where they would after "27℃".
    const auto cold = page<KNWaterMarkLayoutEView>();
    setWeather(*cold, weather(std::nullopt));
    EXPECT_TRUE(cold->temperatureLabel()->isHidden());
    // The hidden label still carries text, and its width is what holds the words in place.
    EXPECT_EQ(cold->temperatureLabel()->text(), "27℃");
    // The widths of "23℃" and "27℃" can differ slightly with the digits, so one point of
    // difference is accepted.
    EXPECT_NEAR(F::left(*cold->weatherTypeLabel()), wordsWithTemperature, 1.0);
}

// With no picture there is no image view at all, and laying out must still work.
TEST_F(WaterMarkLayoutTest, TheAdvertLayoutShowsItsPictureAloneInTheCorner) {
    const auto none = KNWatermarkLayoutCommercialView::create({0, 0, 320, 320}, nullptr);
    none->layoutIfNeeded();
    EXPECT_EQ(none->adWatermarkImageView(), nullptr);
    EXPECT_FALSE(none->needShowLocationInfo());

    auto bitmap = gfx::Bitmap::create(120, 80, true);
    const auto advert = KNWatermarkLayoutCommercialView::create({0, 0, 320, 320}, gfx::Image::create(bitmap));
    advert->setWeatherItem(weather());
    advert->layoutIfNeeded();
    // The 120 by 80 picture is shown at half size, 60 by 40, so its top is at 320 - 40 = 280 and
    // it touches the left and bottom edges.
    EXPECT_EQ(advert->adWatermarkImageView()->frame(), gfx::Rect(0, 280, 60, 40));
    // The picture hangs directly from the page and not from the panel. The cast makes both sides
    // the same pointer type.
    EXPECT_EQ(advert->adWatermarkImageView()->superview().get(), static_cast<ui::View*>(advert.get()));
    EXPECT_EQ(advert->dateLabel()->frame().size.width, 0) << "no words";
}

// Nothing is compared with a stored picture. The images are written to the working directory for
// looking at, and the test itself only requires that the weather words have a width.
TEST_F(WaterMarkLayoutTest, RenderedOverAPhoto) {
    const auto root = ui::View::create({0, 0, 640, 640});
    root->setBackgroundColor(gfx::Color::rgb255(70, 120, 170));
    const std::shared_ptr<KNWaterMarkBasePageView> pages[] = {
        KNWaterMarkBasePageView::make<KNWaterMarkLayoutAView>({0, 0, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLayoutBView>({320, 0, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLayoutCView>({0, 320, 320, 320}),
        KNWaterMarkBasePageView::make<KNWaterMarkLayoutDView>({320, 320, 320, 320})};
    for (const auto& shown : pages) {
        root->addSubview(shown);
        shown->setWeatherItem(weather());
    }
    root->layoutIfNeeded();
    for (const auto& shown : pages) {
        shown->layoutIfNeeded();
        EXPECT_GT(F::width(*shown->weatherTypeLabel()), 0);
    }
    ui::Snapshot::writePng(ui::Snapshot::view(*root), std::filesystem::current_path() / "watermark_layouts.png");
    // The four quarters of the sheet are taken, so layout E gets a picture of its own.
    const auto e = KNWaterMarkBasePageView::make<KNWaterMarkLayoutEView>({0, 0, 320, 320});
    e->setBackgroundColor(gfx::Color::rgb255(120, 150, 90));
    e->setWeatherItem(weather());
    e->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::view(*e), std::filesystem::current_path() / "watermark_layout_e.png");
}

// The seal starts near the lower left, and each drag is added to where it stands and then limited
// to the page.
TEST_F(WaterMarkLayoutTest, ASealStaysOnThePage) {
    const auto seal = KNWaterMarkSealPageView::create({0, 0, 320, 320}, "watermark_seal_eat");
    seal->setPanImageViewSize({95, 95});
    const auto& stone = *seal->panImageView();
    // The starting place is 42 from the left and 33 above the foot, so the top is at 192.
    EXPECT_EQ(stone.frame(), gfx::Rect(42, 320 - 33 - 95, 95, 95));
    EXPECT_TRUE(stone.isExclusiveTouch());
    struct Drag {
        gfx::Point by;
        gfx::Point origin;
    };
    // The drags build on one another from the limited position, not from the raw sum. From (42,
    // 192) the first gives (52, 172), the second stops at the left edge, and the third stops at
    // 320 - 95 = 225 both ways. The last then gives 225 - 30 = 195 and stops at the top.
    const Drag drags[] = {
        {{10, -20}, {52, 172}}, {{-500, 0}, {0, 172}}, {{1000, 1000}, {225, 225}}, {{-30, -500}, {195, 0}}};
    for (const auto& drag : drags) {
        seal->dragSeal(drag.by);
        EXPECT_EQ(stone.frame().origin, drag.origin) << drag.by.x << "," << drag.by.y;
    }
    // A smaller page pulls the seal back at its next layout; a seal wider than the page ends on its right edge.
    seal->setFrame({0, 0, 200, 150});
    seal->layoutIfNeeded();
    EXPECT_EQ(stone.frame().origin, gfx::Point(105, 0));
    // Changing the size puts the seal back at its starting place, whose top is 150 - 33 - 40 = 77.
    // The zero drag then applies the limits: the right-hand one, 200 - 260 = -60, wins over the
    // left edge.
    seal->setPanImageViewSize({260, 40});
    seal->dragSeal({0, 0});
    EXPECT_EQ(stone.frame().origin, gfx::Point(-60, 77));

    // Unknown artwork leaves a seal of zero size at the usual place, 320 - 33 = 287 down.
    const auto bare = KNWaterMarkSealPageView::create({0, 0, 320, 320}, "no_such_seal_artwork");
    EXPECT_EQ(bare->panImageView()->frame(), gfx::Rect(42, 287, 0, 0));
}

// The stamp has no built-in saying, so until a record arrives there is neither a caption nor a
// default.
TEST_F(WaterMarkLayoutTest, TheStampsSayingFollowsTheWeatherAndKeepsItsFirstAsDefault) {
    const auto stamp = KNWaterMarkBasePageView::make<KNWaterMarkChickenPageView>({0, 0, 320, 320});
    stamp->layoutIfNeeded();
    EXPECT_FALSE(stamp->needShowLocationInfo());
    EXPECT_EQ(stamp->dateLabel()->text(), "");
    EXPECT_EQ(stamp->editLabel()->text(), "");
    EXPECT_EQ(stamp->defaultEditLabelText(), std::nullopt);

    auto first = weather();
    first->shortWords = "今天天气不错";
    stamp->setWeatherItem(first);
    const auto& band = *stamp->bgImageView();
    // No layout is requested after the record is set, so the parts have to be in place already
    // when they are read. They stack upwards from the bottom line: the date ends 5 above it and
    // the caption 10 above the date.
    EXPECT_EQ(band.frame(), gfx::Rect(0, 320 - 113.5, 320, 113.5));
    const auto& from = *stamp->fromLabel();
    EXPECT_EQ(from.text(), "From Kelvor");
    EXPECT_EQ(from.frame().origin, gfx::Point(19, 113.5 - 15));
    const auto& date = *stamp->dateLabel();
    EXPECT_EQ(date.text(), base::Date(*first->date).format("yy/MM/dd"));
    EXPECT_DOUBLE_EQ(F::bottom(date), F::top(from) - 5);
    const auto& caption = *stamp->editLabel();
    EXPECT_EQ(caption.text(), "今天天气不错");
    EXPECT_DOUBLE_EQ(F::left(caption), 19);
    EXPECT_DOUBLE_EQ(F::bottom(caption), F::top(date) - 10);
    EXPECT_LE(F::width(caption), 166);
    EXPECT_EQ(caption.layer()->shadowOpacity(), 0);
    const auto& seal = *stamp->literatureImageView();
    // The edges checked next say little without a picture, so its absence ends the test.
    ASSERT_TRUE(seal.image());
    EXPECT_DOUBLE_EQ(F::right(seal), 320 - 11);
    EXPECT_DOUBLE_EQ(F::bottom(seal), 113.5 - 12);

    // Cleared, the first saying returns; a new record's saying replaces the caption but not the default.
    stamp->basePageTap(stamp->convertPointFrom(caption.center(), stamp->bgImageView().get()));
    stamp->setEditLabelText("别的");
    stamp->layoutIfNeeded();
    EXPECT_EQ(caption.text(), "别的");
    stamp->setEditLabelText("");
    stamp->layoutIfNeeded();
    EXPECT_EQ(caption.text(), "今天天气不错");
    auto second = weather();
    second->shortWords = "出去走走";
    // The second record changes the text shown, while the default stays with the first saying, the
    // one clearing goes back to.
    stamp->setWeatherItem(second);
    EXPECT_EQ(caption.text(), "出去走走");
    EXPECT_EQ(stamp->defaultEditLabelText(), "今天天气不错");
    // The member's words go back into the shared record.
    stamp->setEditLabelText("我的话");
    stamp->layoutIfNeeded();
    EXPECT_EQ(second->shortWords, "我的话");
}
