/*
 * Drives a cover view inside a test window and checks where its picture lands, how drags move it,
 * which part is cut out, how downloads end and which particle effect runs over it. Placement turns
 * on a reference point at y 168 of the cover: a stored or computed share of the picture's height
 * is put on that line, and drags rewrite the share. Pictures made here carry their row number in
 * the pixels, so a cut can be traced to its source rows. The cover reports to a recording
 * delegate, while downloads come from the fixture's test host and run only as the tests pump the
 * loop or advance the clock.
 */
#include "KNClasses/Floors/Heads/KVUICover.h"
#include "tests/KNClasses/Floors/Heads/HeadsFixture.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace headstest {
namespace {

// A scale-1 picture whose pixels tell their row, so a cut shows where it was taken.
gfx::ImagePtr rowsPicture(int w, int h) {
    // Red holds the low byte of the row and green the high byte, so rows past 255 stay distinct:
    // row 539 is stored as red 27, green 2. Columns are not encoded, so only vertical placement
    // can be read back.
    auto bitmap = gfx::Bitmap::create(w, h, true);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bitmap->row(y)[x] = gfx::pixel::argb(255, y & 0xff, (y >> 8) & 0xff, 0);
        }
    }
    return gfx::Image::create(bitmap);
}

// Undoes the packing of rowsPicture. The shift binds tighter than the or, so red 27 and green 2
// give 27 + 512 = 539.
int rowOf(uint32_t pixel) {
    return int((pixel >> 16) & 0xff) | int((pixel >> 8) & 0xff) << 8;
}

// Offsets are kept as a list so that a reported offset of 0 can be told from no report at all. The
// load count doubles as the condition that download tests wait on.
class RecordingCoverDelegate : public CoverUpdateDelegate {
public:
    std::vector<float> offsets;
    int loads = 0;
    void coverDidUpdate(float offset) override { offsets.push_back(offset); }
    void coverImageDidFinishLoad() override { ++loads; }
};

class KVUICoverTest : public HeadsTest {
protected:
    // The members declared below are initialised before this body runs, so cover and delegate
    // already exist. From here the window holds the cover as well as the fixture, and a test that
    // wants it destroyed has to drop both.
    KVUICoverTest() {
        window->addSubview(cover);
        cover->setDelegate(delegate);
    }
    double pictureY() const { return cover->imageView()->frame().origin.y; }
    double pictureHeight() const { return cover->imageView()->frame().size.height; }
    // A vertical drag on the cover, one injected move per step.
    void dragBy(double dy, double dx = 0) {
        // The touch starts at the centre of the 320 x 200 cover. The first move goes half way, so
        // a drag of 1.5 arrives as two steps of 0.75.
        input().down({160, 100});
        input().move({160 + dx / 2, 100 + dy / 2});
        input().move({160 + dx, 100 + dy});
        input().up({160 + dx, 100 + dy});
        runUntilIdle();
    }

    KVUICoverPtr cover = KVUICover::create({0, 0, 320, 200});
    std::shared_ptr<RecordingCoverDelegate> delegate = std::make_shared<RecordingCoverDelegate>();
};

TEST_F(KVUICoverTest, StoredPositionPlacesTheHeadPointAtTheCoversHead) {
    // Shown 320 x 300 points: the reference point at 168 / 246 of the height sits above y 168.
    cover->setCoverPosition(CGCoverScale{0.1f, 0.75f, 1, 1}, rowsPicture(640, 600));
    // The result is -57: the picture begins above the cover's top edge, so no gap is left and the
    // owner is told 0.
    EXPECT_DOUBLE_EQ(pictureY(), 168 - 0.75 * 300);
    EXPECT_DOUBLE_EQ(pictureHeight(), 300);
    EXPECT_EQ(cover->imageView()->frame().size.width, 320);
    EXPECT_EQ(cover->imageView()->image()->pixelWidth(), 640) << "drawn at the screen's scale";
    EXPECT_EQ(delegate->offsets, std::vector<float>{0});
    EXPECT_EQ(cover->netheadWidth(), 70);

    // No picture: nothing changes.
    cover->setImage(nullptr);
    EXPECT_EQ(cover->image()->pixelHeight(), 600);
}

TEST_F(KVUICoverTest, AGapAboveThePictureGoesToTheHeaderOwnerOnlyInState1) {
    // Shown 320 x 100: the reference point lands at 0.68 x 100, so the picture would start 99.7 down.
    const double gap = 168 - 168.0 / 246 * 100;
    // State 1 pins the picture to y 0 and hands the 99.7 points to the owner through
    // coverDidUpdate. State 2 moves the picture itself down by that amount and stays silent.
    cover->setCoverstate(1);
    cover->setImage(rowsPicture(640, 200));
    ASSERT_EQ(delegate->offsets.size(), 1u);
    EXPECT_NEAR(delegate->offsets[0], gap, 1e-3);
    EXPECT_EQ(pictureY(), 0);

    delegate->offsets.clear();
    cover->setCoverstate(2);
    cover->setImage(rowsPicture(640, 200));
    EXPECT_TRUE(delegate->offsets.empty());
    EXPECT_NEAR(pictureY(), gap, 1e-3);
}

TEST_F(KVUICoverTest, NewPictureStartsAtTheTopWithItsOwnPosition) {
    cover->setImageFullSize(rowsPicture(640, 600));
    EXPECT_NEAR(pictureY(), 0, 1e-3);
    // headTop is the share of the shown height that lies above y 168, here 168 / 300 = 0.56. Put
    // back into 168 - headTop * 300 it gives 0, so the stored position reproduces the placement.
    // The two scale fields are measured against the picture's pixels: 320 / 640 and 246 / 600.
    const CGCoverScale scale = cover->netScale();
    EXPECT_FLOAT_EQ(scale.headLeft, 15.0f / 320);
    EXPECT_FLOAT_EQ(scale.headTop, 168.0f / 300);
    EXPECT_FLOAT_EQ(scale.widthtScale, 0.5f);
    EXPECT_FLOAT_EQ(scale.heightScale, 246.0f / 600);
    EXPECT_EQ(cover->netheadWidth(), 70) << "the head width is taken while none is stored";
}

TEST_F(KVUICoverTest, DraggingKeepsThePictureInsideItsWindow) {
    const struct {
        int pictureHeight; // pixels; shown at half
        double firstDrag, firstY;
        double secondDrag, secondY;
    } cases[] = {
        // 300 points high: down stops at the top, up stops with the bottom at y 200.
        {600, 40, 0, -150, -100},
        // 150 points high: between y 0 and y 50.
        {300, 80, 50, -30, 20},
    };
    for (const auto& c : cases) {
        // One cover serves both rows. Setting the next picture puts it back at the top, so the
        // first drag of a row does not depend on where the previous row ended.
        cover->setCanMove(false);
        cover->setImageFullSize(rowsPicture(640, c.pictureHeight));
        cover->setCanMove(true);
        dragBy(c.firstDrag);
        EXPECT_NEAR(pictureY(), c.firstY, 1e-6) << c.pictureHeight;
        dragBy(c.secondDrag);
        EXPECT_NEAR(pictureY(), c.secondY, 1e-6) << c.pictureHeight;
        // The position follows the picture.
        EXPECT_NEAR(cover->netScale().headTop, std::abs((c.secondY - 168) / (c.pictureHeight / 2.0)), 1e-6);
        EXPECT_NEAR(cover->netScale().headLeft, 15.0 / 320, 1e-6);
    }
}

TEST_F(KVUICoverTest, SmallOrSidewaysDragsAndLockedCoversDoNotMove) {
    cover->setImageFullSize(rowsPicture(640, 600));
    int touchDowns = 0;
    cover->addTarget(this, ui::ControlEventTouchDown, [&](ui::Control&) { ++touchDowns; });

    cover->setCanMove(true);
    // Both drags cover only 1.5 points vertically. The second adds 60 sideways, which must neither
    // count as distance nor shift the picture.
    dragBy(1.5);
    dragBy(-1.5, 60);
    EXPECT_NEAR(pictureY(), 0, 1e-6);
    EXPECT_EQ(touchDowns, 0) << "a movable cover sends no control events";

    // Once a drag is long enough its whole length counts: nothing is held back for the threshold,
    // so the picture ends at exactly -50.
    dragBy(-50);
    EXPECT_NEAR(pictureY(), -50, 1e-6);

    cover->setCanMove(false);
    dragBy(-30);
    EXPECT_NEAR(pictureY(), -50, 1e-6);
    EXPECT_EQ(touchDowns, 1) << "a locked cover is an ordinary control";
}

TEST_F(KVUICoverTest, CutOutIsTheVisibleWindowOfTheFullPicture) {
    EXPECT_EQ(cover->createCoverImage(), nullptr);
    cover->setImageFullSize(rowsPicture(640, 1000));
    cover->setCanMove(true);
    dragBy(-70); // 140 rows of the full picture

    // The cover's 320 x 200 points are 640 x 400 pixels of this picture, at two pixels per point.
    // Starting at row 140, the last row is 140 + 399 = 539.
    auto cut = cover->createCoverImage();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pixelWidth(), 640);
    EXPECT_EQ(cut->pixelHeight(), 400);
    EXPECT_EQ(rowOf(cut->bitmap()->pixel(0, 0)), 140);
    EXPECT_EQ(rowOf(cut->bitmap()->pixel(639, 399)), 539);

    // A short picture shown below the top is cut from its first row, not from below it.
    cover->setCoverstate(2);
    // The placement rule gives 168 - 0.1 * 100 = 158, well below the top. State 2 is needed here,
    // since state 1 would pin the picture to y 0 and leave nothing to test.
    cover->setCoverPosition(CGCoverScale{0, 0.1f, 1, 1}, rowsPicture(640, 200));
    ASSERT_GT(cover->currY(), 0);
    cut = cover->createCoverImage();
    ASSERT_TRUE(cut);
    EXPECT_EQ(rowOf(cut->bitmap()->pixel(0, 0)), 0);
}

TEST_F(KVUICoverTest, DownloadShowsThePictureStartsTheEffectAndTellsTheOwner) {
    cover->setSpecial(8);
    cover->setImageWithURL(url("/cover/a.jpg?w=640&h=600"));
    EXPECT_TRUE(cover->indicator()->isAnimating());
    ASSERT_TRUE(runUntil([&] { return delegate->loads == 1; }));
    EXPECT_FALSE(cover->indicator()->isAnimating());
    EXPECT_EQ(cover->image()->pixelHeight(), 600);
    ASSERT_TRUE(cover->emmitter());
    EXPECT_EQ(cover->subviews().back(), cover->emmitter()) << "the effect plays over the picture";
    EXPECT_FALSE(cover->emmitter()->isUserInteractionEnabled());

    // A picked picture comes in full size; without the effect flag no effect starts.
    cover->cancelEmmitter();
    cover->setIsNeedEmmitter(false);
    // The flag serves a single load: it is set before the request and is found cleared once the
    // picture has arrived and been placed as a new one.
    cover->setIsFullSize(true);
    auto placeholder = rowsPicture(4, 4);
    cover->setImageWithURL(url("/cover/b.png?w=640&h=800"), placeholder);
    EXPECT_EQ(cover->imageView()->image(), placeholder);
    ASSERT_TRUE(runUntil([&] { return delegate->loads == 2; }));
    EXPECT_FALSE(cover->isFullSize());
    EXPECT_NEAR(pictureY(), 0, 1e-3);
    EXPECT_FLOAT_EQ(cover->netScale().headTop, 168.0f / 400);
    EXPECT_EQ(cover->emmitter(), nullptr);
}

TEST_F(KVUICoverTest, FailedDownloadKeepsWhatWasShown) {
    auto placeholder = rowsPicture(4, 4);
    host().failNext("", server::ImageFault::NotFound);
    cover->setImageWithURL(url("/cover/gone.jpg"), placeholder);
    // The owner is not told of a failure, so the indicator stopping is the sign to wait for.
    ASSERT_TRUE(runUntil([&] { return !cover->indicator()->isAnimating(); }));
    EXPECT_EQ(cover->imageView()->image(), placeholder);
    // image() is the cover's own picture and stays null, although the image view is showing the
    // placeholder.
    EXPECT_EQ(cover->image(), nullptr);
    EXPECT_EQ(delegate->loads, 0);
}

TEST_F(KVUICoverTest, ACoverGoingAwayDropsItsDownload) {
    // The held-back body keeps the request open, so it is still running when the cover is
    // destroyed.
    host().failNext("/cover/slow.jpg", server::ImageFault::SlowBody);
    cover->setImageWithURL(url("/cover/slow.jpg"));
    ASSERT_TRUE(runUntil([&] { return manager->downloadRequestCount() == 1; }));
    cover->removeFromSuperview();
    cover.reset();
    EXPECT_EQ(manager->downloadRequestCount(), 0u);
    // Releasing the body after the cover is gone lets late data arrive, which must not reach the
    // destroyed view.
    host().releaseAllChunks();
    runUntilIdle();
}

TEST_F(KVUICoverTest, EffectTypesOutsideTheRangeBecomeNone) {
    const struct { int32_t given, stored; } cases[] = {{9, 9}, {12, 0}, {-1, 0}, {10, 0}, {0, 0}};
    for (const auto& c : cases) {
        // Storing 5 first makes sure a 0 read afterwards was written by the call under test and is
        // not left from the row before.
        cover->setSpecial(5);
        cover->setSpecial(c.given);
        EXPECT_EQ(cover->special(), c.stored) << c.given;
    }
    for (int32_t type : {0, 2}) {
        cover->setSpecial(type);
        cover->startEmmitter();
        ASSERT_TRUE(cover->emmitter());
        EXPECT_TRUE(cover->emmitter()->layer()->sublayers().empty()) << type;
    }
}

TEST_F(KVUICoverTest, FireRisesFromTheBottomAndDiesYoung) {
    cover->setSpecial(4);
    cover->startEmmitter();
    auto view = cover->emmitter();
    ASSERT_EQ(view->layer()->sublayers().size(), 1u);
    auto fire = std::dynamic_pointer_cast<KVEmitterLayer>(view->layer()->sublayers()[0]);
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->emitterSize().width, 320);
    EXPECT_EQ(fire->emitterCells()[0].birthRate, 1280) << "raised through its key path";
    EXPECT_EQ(fire->renderMode(), KVEmitterRenderMode::Additive);

    advanceBy(0.5);
    ASSERT_GT(fire->particles().size(), 200u);
    double sumY = 0;
    for (const auto& p : fire->particles()) {
        EXPECT_LE(p.age, p.lifetime);
        // Particles start up to 160 either side of the centre and may drift another 100 * 0.81 =
        // 81, so 241 is the limit.
        EXPECT_LE(std::abs(p.position.x - 160), 160 + 100 * 0.81);
        sumY += p.position.y;
    }
    EXPECT_LT(sumY / double(fire->particles().size()), 170) << "on average above the line they start from";

    // Starting another effect replaces it; cancelling stops all.
    cover->setSpecial(9);
    cover->startEmmitter();
    // The local pointer keeps the old effect view alive, so its removal from the cover can still
    // be checked.
    EXPECT_EQ(view->superview(), nullptr);
    cover->cancelEmmitter();
    EXPECT_EQ(cover->emmitter(), nullptr);
    EXPECT_EQ(cover->subviews().size(), 2u) << "picture and indicator";
}

// The effect's display link runs at the screen's rate only while something lives or is born and the layer can
// show; out of sight the particles stay where they were.
TEST_F(KVUICoverTest, AnEffectTicksOnlyWhileItHasParticlesAndCanShow) {
    EXPECT_FALSE(KVEmitterLayer::create()->isTicking()) << "no cells";
    cover->setSpecial(4);
    cover->startEmmitter();
    auto fire = std::dynamic_pointer_cast<KVEmitterLayer>(cover->emmitter()->layer()->sublayers().at(0));
    ASSERT_TRUE(fire);
    EXPECT_TRUE(fire->isTicking());
    advanceBy(0.5);
    ASSERT_FALSE(fire->particles().empty());

    cover->setHidden(true);
    advanceBy(0.1);
    EXPECT_FALSE(fire->isTicking());
    // This is a copy, so it can be compared with the layer's particles after five hidden seconds,
    // in which a running effect would have aged and moved them.
    const auto frozen = fire->particles();
    advanceBy(5);
    ASSERT_EQ(fire->particles().size(), frozen.size());
    EXPECT_EQ(fire->particles().front().position.y, frozen.front().position.y);
    cover->setHidden(false);
    advanceBy(1.1);
    EXPECT_TRUE(fire->isTicking()) << "seen again within a second";

    ASSERT_TRUE(fire->setValueForKeyPath("emitterCells.fire.birthRate", 0));
    // Ten seconds let the remaining particles outlive their lifetime. The link stops only when
    // both living particles and births are gone, and a new birth rate starts it again at once.
    advanceBy(10);
    EXPECT_TRUE(fire->particles().empty());
    EXPECT_FALSE(fire->isTicking()) << "nothing lives and nothing is born";
    ASSERT_TRUE(fire->setValueForKeyPath("emitterCells.fire.birthRate", 100));
    EXPECT_TRUE(fire->isTicking());
    advanceBy(0.2);
    EXPECT_FALSE(fire->particles().empty());
}

TEST_F(KVUICoverTest, EveryEffectEmitsFromItsPlace) {
    // A height of 0 makes the emitter a line: y -30 is above the cover, y 170 is near its bottom,
    // and 320 x 200 around (160, 100) fills it. Types 0 and 2 have no layer and would make at(0)
    // throw.
    const struct {
        int32_t type;
        gfx::Point position;
        gfx::Size size;
        size_t cells;
    } cases[] = {
        {1, {160, 170}, {320, 0}, 2},   {3, {160, -30}, {320, 0}, 2}, {5, {160, -30}, {320, 0}, 3},
        {6, {160, -30}, {640, 0}, 1},   {7, {160, 170}, {80, 0}, 1},  {8, {160, 100}, {320, 200}, 1},
        {9, {160, 100}, {320, 200}, 1},
    };
    for (const auto& c : cases) {
        cover->setSpecial(c.type);
        cover->startEmmitter();
        auto layer = std::dynamic_pointer_cast<KVEmitterLayer>(cover->emmitter()->layer()->sublayers().at(0));
        ASSERT_TRUE(layer) << c.type;
        EXPECT_EQ(layer->emitterPosition(), c.position) << c.type;
        EXPECT_EQ(layer->emitterSize(), c.size) << c.type;
        ASSERT_EQ(layer->emitterCells().size(), c.cells) << c.type;
        for (const auto& cell : layer->emitterCells()) {
            EXPECT_TRUE(cell.contents) << "particle picture of type " << c.type;
        }
    }
}

TEST_F(KVUICoverTest, ChosenEffectsAreCountedUnderTheirCodes) {
    auto log = KNActionLogManager::sharedInstance();
    // The log is a shared instance, so it is emptied before counting and again at the end to keep
    // counts from leaking between tests.
    log->setActionLogDic({});
    // Type 9 is passed twice to show that repeats add up. It is the entry that reaches 2, under
    // 10802, so codes do not follow the type numbers.
    for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10}) {
        KVUICover::addActionLogWithEmitterType(type);
    }
    const base::Dictionary counts = log->actionLogDic();
    EXPECT_EQ(counts.size(), 9u) << "types 2 and 10 count nothing";
    for (const char* code : {"10800", "10801", "10803", "10804", "10805", "10806", "10807", "10808"}) {
        EXPECT_EQ(counts.find(code).asInt64(), 1) << code;
    }
    EXPECT_EQ(counts.find("10802").asInt64(), 2) << "fireflies";
    log->setActionLogDic({});
}

TEST_F(KVUICoverTest, PictureOfACoverWithSnow) {
    cover->setCoverPosition(CGCoverScale{0, 0.7f, 1, 1}, rowsPicture(640, 600));
    cover->setSpecial(5);
    cover->startEmmitter();
    // The flakes are born above the cover and need time to fall into view before the picture is
    // taken.
    advanceBy(3);
    auto shot = ui::Snapshot::view(*cover);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "kv_ui_cover_snow.png"));

    // The flakes are drawn: the same cover without them looks different.
    cover->cancelEmmitter();
    auto bare = ui::Snapshot::view(*cover);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(samePixels(*shot, *bare));
}

} // namespace
} // namespace headstest
