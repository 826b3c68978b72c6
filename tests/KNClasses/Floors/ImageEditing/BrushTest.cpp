// The finger brush: the stroke model's stamp sizes by speed, its sparser long curves, its resting first move,
// its thinner last curve and bounding rectangle, the zero time step; the canvas's word cycle with its begin call,
// the cut-out word, the shadow, a cancelled touch that still ends the word and a segment outside the canvas.

#include "KNClasses/Floors/ImageEditing/BrushView.h"

#include "tests/platform/ui/UiFixture.h"

#include "platform/gfx/Context.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Gives each test a fresh stroke model with a 320 x 480 view and empty bounds. The device type is
// the only variable, because it changes how many stamps a long curve gets.
Algorithm model(int iphoneType = 1) {
    Algorithm algorithm;
    algorithm.setOrgStroke(20, 20);
    algorithm.init_0();
    algorithm.setIphoneType(iphoneType);
    algorithm.setViewFrame(gfx::Rect(0, 0, 320, 480));
    algorithm.initClipedRect();
    return algorithm;
}

AlgorithmParam sample(int flag, double x, double y, float speed, double time) {
    // Along x only: the speed is the x component.
    return AlgorithmParam{flag, gfx::Point(x, y), Velocity{speed, 0}, time};
}

TEST(BrushAlgorithmTest, StampsShrinkWithSpeedBetweenFullAndAFifth) {
    struct Case {
        float speed;
        double width; // of the stamps in the middle of the second curve
    };
    // The stamp is 40 wide at scale 1 (brush width 50 holds the scale at 1).
    for (const Case c : {Case{200, 40}, Case{533, 40}, Case{4000, 8}}) {
        // A new model per row keeps the speed and stamps of one stroke out of the next.
        Algorithm algorithm = model();
        algorithm.setBrushWidth(50);
        algorithm.process(sample(AlgorithmParam::kStart, 10, 100, 0, 0));
        double x = 10;
        double t = 0;
        for (int i = 0; i < 12; ++i) {
            x += 20;
            // The time step is derived from the speed so that position, time and velocity agree:
            // 20 points at 4000 per second take 0.005 s.
            t += 20.0 / c.speed;
            algorithm.process(sample(AlgorithmParam::kMove, x, 100, c.speed, t));
        }
        ASSERT_FALSE(algorithm.getBigPath().empty());
        // getPath() is one flat list of stamps, and each entry of getBigPath() marks the index
        // range of one segment in it. Taking the middle index avoids the ends of the curve, where
        // the width may still be changing. At speed 4000 the stamp is 40 / 5 = 8 wide.
        const BigRect& last = algorithm.getBigPath().back();
        const gfx::Rect stamp = algorithm.getPath()[static_cast<size_t>((last.startIndex + last.endIndex) / 2)];
        EXPECT_NEAR(stamp.width(), c.width, 1) << c.speed;
    }
    // Brush widths: 50 gives the full scale, 4 the smallest.
    Algorithm algorithm = model();
    algorithm.setBrushWidth(50);
    EXPECT_FLOAT_EQ(algorithm.originalScale(), 1);
    algorithm.setBrushWidth(4);
    EXPECT_FLOAT_EQ(algorithm.originalScale(), 0.2f);
}

TEST(BrushAlgorithmTest, ARestingFingerWritesNothingAndTheBoundsStartAtTheFirstStamp) {
    Algorithm algorithm = model();
    // A negative width marks bounds that hold nothing yet. The first stamp has to replace them, as
    // the checks further down confirm.
    EXPECT_LT(algorithm.getClipedRect().width(), 0) << "nothing written: the bounds are empty";
    algorithm.process(sample(AlgorithmParam::kStart, 100, 100, 0, 0));
    // One point in 0.2 s is a resting finger: no stamp is written, yet a segment is recorded, so a
    // segment may have an empty stamp range.
    algorithm.process(sample(AlgorithmParam::kMove, 101, 100, 5, 0.2));
    EXPECT_TRUE(algorithm.getPath().empty());
    ASSERT_EQ(algorithm.getBigPath().size(), 1u) << "the dropped move still makes its segment";
    algorithm.process(sample(AlgorithmParam::kMove, 130, 100, 300, 0.3));
    ASSERT_FALSE(algorithm.getPath().empty());
    const gfx::Rect first = algorithm.getPath().front();
    const gfx::Rect bounds = algorithm.getClipedRect();
    EXPECT_LE(bounds.x(), first.x());
    EXPECT_LE(bounds.y(), first.y());
    EXPECT_GE(bounds.width(), first.width());
    EXPECT_GT(bounds.width(), 0);
    // A zero time step and a zero speed give finite stamps.
    algorithm.process(sample(AlgorithmParam::kMove, 130, 100, 0, 0.3));
    algorithm.process(sample(AlgorithmParam::kMove, 160, 100, 0, 0.3));
    for (const gfx::Rect& r : algorithm.getPath()) {
        ASSERT_TRUE(std::isfinite(r.x()) && std::isfinite(r.width()));
        ASSERT_GT(r.width(), 0);
    }
}

TEST(BrushAlgorithmTest, LongCurvesAreStampedSparserOnSlowerDevices) {
    struct Case {
        int type;
        size_t stamps;
    };
    // One curve of about 100 points: n = 102.
    for (const Case c : {Case{1, 102}, Case{2, 77}, Case{3, 77}, Case{4, 52}}) {
        // A single 200 point move yields the one curve of about 100 points. Type 1 gets 102
        // stamps, types 2 and 3 about three quarters of that, and type 4 about half.
        Algorithm algorithm = model(c.type);
        algorithm.process(sample(AlgorithmParam::kStart, 0, 100, 0, 0));
        algorithm.process(sample(AlgorithmParam::kMove, 200, 100, 400, 0.5));
        EXPECT_EQ(algorithm.getPath().size(), c.stamps) << c.type;
    }
    EXPECT_EQ(Algorithm::iphoneTypeForMachine("iPhone4,1"), 1);
    EXPECT_EQ(Algorithm::iphoneTypeForMachine("iPhone5,2"), 4);
}

TEST(BrushAlgorithmTest, TheLastCurveOfAStrokeIsThinner) {
    Algorithm algorithm = model();
    algorithm.setBrushWidth(50);
    algorithm.process(sample(AlgorithmParam::kStart, 10, 100, 0, 0));
    double x = 10;
    for (int i = 1; i <= 6; ++i) {
        x += 20;
        algorithm.process(sample(AlgorithmParam::kMove, x, 100, 800, 0.025 * i));
    }
    // Copied by value before the stop sample, because that call appends more stamps and back()
    // would then mean another one.
    const gfx::Rect before = algorithm.getPath().back();
    // The stop carries the same speed of 800 as the moves, so the thinner stamps come from the
    // flag and not from a faster finger.
    algorithm.process(sample(AlgorithmParam::kStop, x + 20, 100, 800, 0.2));
    EXPECT_LT(algorithm.getPath().back().width(), before.width());
    // The redraw rectangle holds the segment, a stamp and the shadow.
    const gfx::Rect update = algorithm.getViewUpdateRect();
    // 40 is the full stamp width and 10 the shadow's offset. A smaller rectangle would leave parts
    // of the stroke undrawn.
    EXPECT_GE(update.width(), 40 + 10);
}

class BrushViewTest : public testsupport::UiTest {
protected:
    // Drawn at scale 1, so side is both the size in points and the number of pixels.
    static gfx::ImagePtr disc(int side) {
        const auto context = gfx::Context::createImage(gfx::Size(side, side), false, 1.0);
        context->setFillColor(gfx::Color::blackColor());
        context->fillEllipseInRect(gfx::Rect(0, 0, side, side));
        return context->image();
    }
    // Pictures and rectangles are pushed together, so equal indexes in the two lists belong to the
    // same word.
    struct Recorder : BrushViewWritingDone {
        void messageCallBack_wrightingBegin() override { ++begun; }
        void messageCallBack_image(const gfx::ImagePtr& image, const gfx::Rect& rect) override {
            words.push_back(image);
            rects.push_back(rect);
        }
        int begun = 0;
        std::vector<gfx::ImagePtr> words;
        std::vector<gfx::Rect> rects;
    };
    // The recorder is set before the canvas enters the window, so it is in place for the first
    // touch.
    BrushViewTest() {
        window = showKeyWindow();
        canvas = BrushView::create(gfx::Rect(0, 0, 320, 480), nullptr, disc(20), disc(16));
        canvas->setDelegate(recorder);
        window->addSubview(canvas);
    }
    void stroke(gfx::Point from, gfx::Point to) { input().drag(from, to, 0.3, 12); }
    // Alpha is the top byte of a pixel. The tests pass view coordinates straight in, which relies
    // on the canvas picture having one pixel per point.
    static int alphaAt(const gfx::Image& image, int x, int y) {
        return static_cast<int>(image.bitmap()->pixel(x, y) >> 24);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BrushView> canvas;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(BrushViewTest, AWordIsHandedOverHalfASecondAfterTheFingerLeft) {
    stroke({60, 200}, {260, 200});
    advanceBy(0.2);
    stroke({160, 100}, {160, 300}); // within half a second: the same word
    // Two strokes but one begin call: it marks the start of a word, not of a stroke.
    EXPECT_EQ(recorder->begun, 1);
    const auto canvasPicture = canvas->canvasImage();
    ASSERT_TRUE(canvasPicture);
    EXPECT_GT(alphaAt(*canvasPicture, 160, 200), 0) << "ink where the strokes cross";
    EXPECT_EQ(alphaAt(*canvasPicture, 20, 20), 0);
    window->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::view(*canvas), std::filesystem::current_path() / "brush_canvas.png");
    EXPECT_TRUE(recorder->words.empty());

    // The wait counts from the end of the second stroke, so 0.7 s is past the half second and the
    // word is delivered exactly once.
    advanceBy(0.7);
    ASSERT_EQ(recorder->words.size(), 1u);
    const auto& word = recorder->words.front();
    ASSERT_TRUE(word);
    EXPECT_EQ(word->size().width, word->size().height) << "a square word";
    EXPECT_GE(word->size().width, 160);
    EXPECT_GT(recorder->rects.front().width(), 150);
    ui::Snapshot::writePng(word, std::filesystem::current_path() / "brush_word.png");
    EXPECT_FALSE(canvas->isWriting());
    // The same pixel had ink before the handover, so a 0 here shows that the canvas was wiped for
    // the next word.
    EXPECT_EQ(alphaAt(*canvas->canvasImage(), 160, 200), 0) << "the canvas is clear again";

    // Waiting with nothing written hands over nothing.
    advanceBy(2);
    EXPECT_EQ(recorder->words.size(), 1u);
}

TEST_F(BrushViewTest, ASmallWordIsCutFromTheWholeCanvasAndACancelledTouchEndsIt) {
    // The touch is injected by hand because it has to end in a cancel. It covers just 30 points,
    // from x 150 to 180, which makes the word small.
    input().down({150, 200});
    for (int i = 1; i <= 6; ++i) {
        advanceBy(0.02);
        input().move({150 + 5.0 * i, 200});
    }
    input().cancel();
    advanceBy(1);
    ASSERT_EQ(recorder->words.size(), 1u) << "a cancel ends the word like a lifted finger";
    // 480 is the longer side of the 320 x 480 canvas: the square is built on it instead of on the
    // short stroke.
    EXPECT_EQ(recorder->words.front()->size().width, 480);
    EXPECT_EQ(recorder->words.front()->size().height, 480);
}

TEST_F(BrushViewTest, TheShadowLiesTenPointsToTheLowerRightUnlessTurnedOff) {
    stroke({60, 200}, {260, 200});
    const auto shaded = canvas->canvasImage();
    // Below the stroke's lower edge, inside the shadow's.
    int shadowRow = -1;
    // Walks down from the stroke's centre line to the first clear pixel and keeps the last inked
    // row. It stays -1 if even row 200 is clear, which the assertion after the loop catches.
    for (int y = 200; y < 240; ++y) {
        if (alphaAt(*shaded, 160, y) == 0) {
            break;
        }
        shadowRow = y;
    }
    ASSERT_GT(shadowRow, 200);
    // Lets the first word be handed over and the canvas cleared; otherwise the old shadow would
    // still lie under the plain stroke and hide the difference.
    advanceBy(1);
    canvas->setStrokeEffect(0);
    stroke({60, 200}, {260, 200});
    const auto plain = canvas->canvasImage();
    int plainRow = -1;
    for (int y = 200; y < 240; ++y) {
        if (alphaAt(*plain, 160, y) == 0) {
            break;
        }
        plainRow = y;
    }
    // Eight instead of ten leaves room for soft edges, where the last inked row can differ by a
    // pixel or so.
    EXPECT_GE(shadowRow - plainRow, 8) << "the shadow reaches about ten points further down";
    // A segment wholly outside the canvas recomposes nothing.
    canvas->algorithm().process({AlgorithmParam::kStart, gfx::Point(2000, 2000), Velocity{}, 10});
    canvas->algorithm().process({AlgorithmParam::kMove, gfx::Point(2100, 2000), Velocity{500, 0}, 10.2});
    EXPECT_TRUE(canvas->algorithm().getPath().empty());
}

} // namespace
