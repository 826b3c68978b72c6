// The watermark templates' base page: the weather parts it fills, the words it edits, the fitting of texts,
// and where a tap goes.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkState.h"

#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A template with two lines of words (the second overlapping the first) and a number; its own default words.
class TwoLinePage : public KNWaterMarkBasePageView {
public:
    using KNWaterMarkBasePageView::KNWaterMarkBasePageView;
    // The words an emptied line falls back to. The plain base page built in the fallback test has
    // no such override, which is why its line stays empty there.
    std::optional<std::string> defaultEditLabelText() const override { return "写点什么"; }
    gfx::Color labelColor() const override { return gfx::Color::blackColor(); }
    std::shared_ptr<ui::Label> second;

protected:
    // The base builds first because the second line and the number view are added to its
    // background image view.
    void buildParts() override {
        KNWaterMarkBasePageView::buildParts();
        second = labelWithFont(std::nullopt, labelColor());
        bgImageView()->addSubview(second);
        setLabelEditable(second);
        // Registering the same label again is deliberate: the list must still hold two entries, or
        // a tap would be matched against this line twice.
        setLabelEditable(second);
        setNumberView(KNFlipNumberView::create());
        bgImageView()->addSubview(numberView());
    }

public:
    // The lines cover y 10 to 50 and y 30 to 70, so y 30 to 50 belongs to both. The number lies
    // apart at 250 to 290 in both directions. The tap points in the tests are picked from these
    // ranges.
    void layoutSubviews() override {
        KNWaterMarkBasePageView::layoutSubviews();
        bgImageView()->setFrame(bounds());
        editLabel()->setFrame({10, 10, 200, 40});
        second->setFrame({10, 30, 200, 40});
        numberView()->setFrame({250, 250, 40, 40});
    }
};

class Taps : public KNWaterMarkBasePageViewDelegate {
public:
    // When false, the number tap is refused before it is recorded, so the log shows just what the
    // page tried next.
    bool takesNumbers = true;
    bool editLabelTap(KNWaterMarkBasePageView&) override {
        calls.push_back("words");
        return true;
    }
    bool editNumberViewTap(KNWaterMarkBasePageView&, uint32_t number) override {
        if (!takesNumbers) {
            return false;
        }
        calls.push_back("number " + std::to_string(number));
        return true;
    }
    bool tapOtherArea(KNWaterMarkBasePageView&) override {
        calls.push_back("other");
        return true;
    }
    std::vector<std::string> calls;
};

class WaterMarkPageTest : public testsupport::UiTest {
protected:
    // The page is in no window, so layout is run by hand. The taps are matched against frames, and
    // those are first set in layoutSubviews.
    WaterMarkPageTest() {
        page = KNWaterMarkBasePageView::make<TwoLinePage>({0, 0, 320, 320});
        page->layoutSubviews();
        page->setDelegate(taps);
    }
    std::shared_ptr<TwoLinePage> page;
    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
};

} // namespace

TEST_F(WaterMarkPageTest, TheTemplatesAnswersShapeThePageFromTheStart) {
    EXPECT_EQ(page->weatherTypeLabel()->textColor(), gfx::Color::blackColor());
    EXPECT_EQ(page->editLabelArray().size(), 2u); // the second line registered once
    EXPECT_EQ(page->editLabelArray().front(), page->editLabel());
    EXPECT_EQ(page->dateLabel()->superview(), page->bgImageView());
    EXPECT_TRUE(page->clipsToBounds());
    EXPECT_FALSE(page->needShowLocationInfo());
}

TEST_F(WaterMarkPageTest, AWeatherRecordFillsThePartsAndIsStampedNow) {
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and the date label reads
    // 14/03/05.
    moment.tm_year = 2014 - 1900;
    moment.tm_mon = 2;
    moment.tm_mday = 5;
    moment.tm_hour = 9;
    moment.tm_min = 7;
    // A negative value lets mktime work out daylight saving itself. The moment is built as local
    // time, so the expected text holds in whatever zone the test runs.
    moment.tm_isdst = -1;
    clock().setNow(double(std::mktime(&moment)));

    auto item = std::make_shared<KNWeatherItem>();
    item->temperatureString = "23";
    item->pmValue = 87;
    item->cityName = "北京";
    item->poiName = "颐和园";
    page->setWeatherItem(item);
    EXPECT_EQ(page->temperatureLabel()->text(), "23℃");
    EXPECT_EQ(page->pmValueLabel()->text(), "PM2.5 87");
    EXPECT_EQ(page->locationLabel()->text(), "颐和园");
    // The record sets no weather type, so this is the text for the default one.
    EXPECT_EQ(page->weatherTypeLabel()->text(), "晴");
    EXPECT_EQ(page->dateLabel()->text(), "14/03/05 09:07");
    // Setting the record writes the clock's time into the caller's own object, which the page
    // shares rather than copies.
    EXPECT_EQ(item->date, double(std::mktime(&moment)));

    // A record without temperature and PM2.5 leaves those texts; without a place the city shows.
    auto bare = std::make_shared<KNWeatherItem>();
    bare->cityName = "杭州";
    // This record follows the full one on the same page, so texts left from the first can be told
    // from texts that were cleared.
    page->setWeatherItem(bare);
    EXPECT_EQ(page->temperatureLabel()->text(), "23℃");
    EXPECT_EQ(page->pmValueLabel()->text(), "PM2.5 87");
    EXPECT_EQ(page->locationLabel()->text(), "杭州");
}

TEST_F(WaterMarkPageTest, TapsGoToTheNumberThenTheFirstWordsThenElsewhere) {
    page->setEditNumber(42);
    // The point is inside the number's 250 to 290 square, and the number reported is the one set
    // just before.
    page->basePageTap({260, 260});
    page->basePageTap({20, 35}); // both lines: the first registered wins
    EXPECT_EQ(page->activeEditLabel(), page->editLabel());
    page->basePageTap({20, 60}); // the second line only
    EXPECT_EQ(page->activeEditLabel(), page->second);
    // x 200 is within the width of the lines, but y 150 is below the second one, which ends at 70,
    // and above the number.
    page->basePageTap({200, 150});
    EXPECT_EQ(taps->calls, (std::vector<std::string>{"number 42", "words", "words", "other"}));

    // A delegate that does not take numbers lets the tap go on.
    taps->takesNumbers = false;
    taps->calls.clear();
    // The number refuses, no line lies under the point, and the tap ends as one elsewhere.
    page->basePageTap({260, 260});
    EXPECT_EQ(taps->calls, (std::vector<std::string>{"other"}));

    // Without a delegate nothing is told, but the words still become the active ones.
    page->setDelegate({});
    page->basePageTap({20, 15});
    // The one call left is the "other" from the step before; the tap on the words added none.
    EXPECT_EQ(taps->calls.size(), 1u);
}

TEST_F(WaterMarkPageTest, EditedWordsFallBackToTheTemplatesDefault) {
    page->setEditLabelText("没有选中的行"); // nothing tapped yet: nothing changes
    EXPECT_EQ(page->editLabel()->text(), "");
    // The tap comes first because new text goes to the active line, and there is none until a line
    // is tapped.
    page->basePageTap({20, 15});
    page->setEditLabelText("今天真好");
    EXPECT_EQ(page->editLabel()->text(), "今天真好");
    page->setEditLabelText("");
    EXPECT_EQ(page->editLabel()->text(), "写点什么");

    auto plain = KNWaterMarkBasePageView::make({0, 0, 320, 320});
    plain->editLabel()->setFrame({0, 0, 100, 30});
    plain->basePageTap({5, 5});
    plain->setEditLabelText("");
    EXPECT_EQ(plain->editLabel()->text(), "");
    EXPECT_EQ(plain->editNumber(), 0u);
}

TEST_F(WaterMarkPageTest, FittingKeepsOneLineWithinItsWidth) {
    auto label = page->labelWithFont(gfx::Font::systemFont(14), gfx::Color::whiteColor());
    label->setText("一段很长很长很长很长很长很长的话");
    KNWaterMarkBasePageView::fitStringMaxWidth(*label);
    EXPECT_LE(label->frame().size.width, KNWaterMarkBasePageView::kFitMaxWidth);
    // The lower bound catches a fit that collapses the label, which the upper bound alone would
    // let through.
    EXPECT_GT(label->frame().size.width, 60);
    EXPECT_EQ(label->frame().size.height, 15);
    label->setText("");
    KNWaterMarkBasePageView::fitStringMaxWidth(*label);
    EXPECT_EQ(label->frame().size.width, 0);
    label->setText("两行\n文字");
    KNWaterMarkBasePageView::fitStringMaxSize(*label, {200, 200});
    // Two lines of a 14 point font need more than 28, so this fails if the line break is ignored.
    EXPECT_GT(label->frame().size.height, 28);
}

// A state copied from another keeps its own page view and shares the other's weather record.
TEST_F(WaterMarkPageTest, AStateCopiesTheChoiceButNotThePageView) {
    KNWaterMarkState earlier;
    earlier.type = 3;
    earlier.selectedWaterMarkIndex = 5;
    earlier.selectedPoiId = "poi-9";
    earlier.weatherItem = std::make_shared<KNWeatherItem>();
    // Both states get a page view of their own, so the last check can tell a kept pointer from a
    // copied one.
    earlier.waterMarkBasePageView = std::make_shared<TwoLinePage>();
    KNWaterMarkState state;
    const auto own = std::make_shared<TwoLinePage>();
    state.waterMarkBasePageView = own;
    state.resetSelectState(earlier);
    EXPECT_EQ(state.type, 3);
    EXPECT_EQ(state.selectedWaterMarkIndex, 5u);
    EXPECT_EQ(state.selectedPoiId, "poi-9");
    EXPECT_EQ(state.weatherItem, earlier.weatherItem) << "one weather record for every page";
    EXPECT_EQ(state.waterMarkBasePageView, own);
}
