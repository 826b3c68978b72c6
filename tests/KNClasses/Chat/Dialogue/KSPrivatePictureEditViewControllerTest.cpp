// The private picture editor and its canvas: strokes drawn only while drawing is on, undone and redone whole,
// a stamp that undo takes away with the strokes; the editor's colour strip, its 25-character stamp, the seconds,
// the picture handed over on confirm and nothing on back.

#include "KNClasses/Chat/Dialogue/KSPrivatePictureEditViewController.h"
#include "KNClasses/Chat/Dialogue/InkpadView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>

namespace {

gfx::ImagePtr editPhoto(gfx::Size size) {
    const auto context = gfx::Context::createImage(size, true, 1);
    context->setFillColor(gfx::Color::rgb255(90, 140, 200));
    context->fillRect({{0, 0}, size});
    context->setFillColor(gfx::Color::rgb255(240, 200, 80));
    context->fillEllipseInRect({{size.width / 3, size.height / 4}, {size.width / 4, size.width / 4}});
    return context->image();
}

// The picture's pixel at a point (in points), as ARGB.
uint32_t editPixel(const gfx::ImagePtr& image, gfx::Point at) {
    return image->bitmap()->pixel(static_cast<int>(at.x * image->scale()), static_cast<int>(at.y * image->scale()));
}

constexpr uint32_t editArgb(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

class KSPrivatePictureEditRecorder final : public KSPrivatePictureEditDelegate {
public:
    void privatePictureEditViewControllerDidFinished(KSPrivatePictureEditViewController& editor,
                                                     const gfx::ImagePtr& image,
                                                     const std::string& watermark) override {
        images.push_back(image);
        watermarks.push_back(watermark);
        seconds.push_back(editor.showTime());
    }
    std::vector<gfx::ImagePtr> images;
    std::vector<std::string> watermarks;
    std::vector<int> seconds;
};

class KSPrivatePictureEditTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        base::UserDefaults::standardUserDefaults().removeObjectForKey("kPicEditPenColor_200000001");
        base::UserDefaults::standardUserDefaults().removeObjectForKey("kShouldNotShowPrivatePicEditGuide_200000001");
        KCMainUser::sharedInstance()->setUserId(200000001);
    }

    std::shared_ptr<KSPrivatePictureEditViewController> openEditor(gfx::Size photo) {
        root = KNBaseViewController::make<KNNavigationViewController>();
        navigation = KNNavigationController::create(root);
        window->setRootViewController(navigation);
        auto editor = KNBaseViewController::make<KSPrivatePictureEditViewController>();
        editor->initWithImage(editPhoto(photo), std::string("水印"));
        editor->setDelegate(recorder);
        navigation->presentModalViewController(editor, false);
        window->layoutIfNeeded();
        advanceBy(0.5);
        return editor;
    }

    void drag(const ui::View& view, gfx::Point from, gfx::Point to) {
        ui::EventInjector().drag(view.convertPointTo(from, nullptr), view.convertPointTo(to, nullptr));
        advanceBy(0.1);
    }

    std::shared_ptr<KNNavigationViewController> root;
    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KSPrivatePictureEditRecorder> recorder = std::make_shared<KSPrivatePictureEditRecorder>();
};

TEST_F(KSPrivatePictureEditTest, TheCanvasDrawsUndoesRedoesAndStamps) {
    auto canvas = InkpadView::create({{0, 0}, {200, 100}});
    window->addSubview(canvas);
    canvas->setBgImage(editPhoto({400, 200}));
    canvas->confirmBgImage();
    const auto background = canvas->image();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), (gfx::Size{200, 100}));
    EXPECT_EQ(background->scale(), gfx::Screen::scale());
    // Nothing to undo or redo: the picture stays.
    canvas->undoLatestStep();
    canvas->redoLatestStep();
    EXPECT_EQ(canvas->image(), background);

    // Drawing off: a drag draws nothing.
    drag(*canvas, {20, 50}, {180, 50});
    EXPECT_EQ(canvas->strokeCount(), 0u);
    canvas->setLineColor(gfx::Color::rgb255(208, 2, 0));
    canvas->startDrawing();
    drag(*canvas, {20, 50}, {180, 50});
    ASSERT_EQ(canvas->strokeCount(), 1u);
    EXPECT_EQ(editPixel(canvas->image(), {100, 50}), editArgb(208, 2, 0));

    // A stamp goes onto the picture; undo rebuilds from the background and the strokes, without it.
    auto stamp = ui::View::create({{0, 0}, {20, 20}});
    stamp->setBackgroundColor(gfx::Color::rgb255(0, 200, 0));
    canvas->addText(*stamp, {{5, 5}, {20, 20}});
    EXPECT_EQ(editPixel(canvas->image(), {10, 10}), editArgb(0, 200, 0));
    canvas->undoLatestStep();
    EXPECT_EQ(editPixel(canvas->image(), {100, 50}), editPixel(background, {100, 50}));
    EXPECT_NE(editPixel(canvas->image(), {10, 10}), editArgb(0, 200, 0));
    EXPECT_TRUE(canvas->canRedo());
    canvas->redoLatestStep();
    EXPECT_EQ(editPixel(canvas->image(), {100, 50}), editArgb(208, 2, 0));
    // A new stroke empties the redo stack.
    canvas->undoLatestStep();
    drag(*canvas, {20, 80}, {180, 80});
    EXPECT_FALSE(canvas->canRedo());
}

TEST_F(KSPrivatePictureEditTest, TheColourStripRunsFromRightToLeft) {
    const gfx::Size strip{250, 34};
    struct Case {
        gfx::Point at;
        std::optional<int> index;
    };
    // Within 20 points of the right end: white; the leftmost points lie beyond the sixteenth cell.
    const Case cases[] = {
        {{249, 10}, 0}, {{231, 10}, 0}, {{230, 10}, 1},  {{20, 10}, 15},  {{6, 10}, 15},
        {{5, 10}, {}},  {{-1, 10}, {}}, {{250, 10}, {}}, {{100, 35}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(KSPrivatePictureEditViewController::colorIndexAtPoint(c.at, strip), c.index);
    }
}

TEST_F(KSPrivatePictureEditTest, TheEditorHandsOverThePictureItsStampAndItsSeconds) {
    // A stored colour out of range draws white.
    base::UserDefaults::standardUserDefaults().setInteger(16, "kPicEditPenColor_200000001");
    const auto editor = openEditor({300, 400});
    EXPECT_EQ(editor->drawingView()->lineColor(), gfx::Color::whiteColor());
    EXPECT_EQ(editor->showTime(), 10);
    // The photo fitted above the tool bar, its proportions kept.
    const gfx::Rect canvas = editor->drawingView()->frame();
    EXPECT_NEAR(canvas.width() / canvas.height(), 0.75, 0.01);
    ASSERT_TRUE(editor->guideImageView());
    writePicture(*window, "chat_private_picture_editor_guide");
    editor->dismissGuide();
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().boolForKey("kShouldNotShowPrivatePicEditGuide_200000001"));

    // Pen mode: the colour bar slides up; a colour at the strip's right end is white, and it is kept.
    editor->penButtonPressed();
    advanceBy(0.5);
    EXPECT_FALSE(editor->colorBar()->isHidden());
    EXPECT_TRUE(editor->drawingView()->isDrawing());
    const double stripWidth = editor->colorPicker()->bounds().width();
    editor->chooseColorAt({stripWidth - 40, 10}, true);
    EXPECT_EQ(editor->drawingView()->lineColor(), KSPrivatePictureEditViewController::colorArray()[2]);
    EXPECT_EQ(base::UserDefaults::standardUserDefaults().integerForKey("kPicEditPenColor_200000001"), 2);
    EXPECT_FALSE(editor->colorBubble()->isHidden());
    advanceBy(0.6);
    EXPECT_TRUE(editor->colorBubble()->isHidden());
    drag(*editor->drawingView(), {20, 40}, {canvas.width() - 20, 60});
    EXPECT_EQ(editor->drawingView()->strokeCount(), 1u);
    writePicture(*window, "chat_private_picture_editor_pen");

    // The stamp: cut to 25 characters; an emoji that would not fit whole goes whole.
    editor->textButtonPressed();
    ui::Keyboard::sharedInstance().typeText("一二三四五六七八九十一二三四五六七八九十一二三四😀");
    EXPECT_EQ(editor->textField()->text(), "一二三四五六七八九十一二三四五六七八九十一二三四");
    ui::Keyboard::sharedInstance().typeText("多余");
    EXPECT_EQ(editor->textField()->text(), "一二三四五六七八九十一二三四五六七八九十一二三四多");
    ui::Keyboard::sharedInstance().pressReturn();
    EXPECT_LE(editor->textField()->frame().width(), canvas.width());
    editor->dragTextField({-100, -100});
    EXPECT_GE(editor->textField()->frame().x(), canvas.x());
    EXPECT_GE(editor->textField()->frame().y(), canvas.y());
    editor->dragTextField({1000, 2000});
    EXPECT_LE(editor->textField()->frame().maxX(), canvas.maxX());
    EXPECT_LE(editor->textField()->frame().maxY(), canvas.maxY());
    editor->dragTextField(canvas.center());

    // The first row of seconds is 1.
    editor->timeButtonPressed();
    advanceBy(0.5);
    editor->timePicker()->selectRow(0, 0, false);
    editor->didSelectRow(*editor->timePicker(), 0, 0);
    EXPECT_EQ(editor->timeButton()->currentTitle(), "1\" ");
    writePicture(*window, "chat_private_picture_editor");

    editor->confirmButtonPressed();
    advanceBy(1);
    ASSERT_EQ(recorder->images.size(), 1u);
    EXPECT_NEAR(recorder->images[0]->size().width, canvas.width(), 0.5);
    EXPECT_NEAR(recorder->images[0]->size().height, canvas.height(), 0.5);
    EXPECT_EQ(recorder->watermarks[0], "水印一二三四五六七八九十一二三四五六七八九十一二三四多");
    EXPECT_EQ(recorder->seconds[0], 1);
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(KSPrivatePictureEditTest, GoingBackOrAnEmptyStampChangesNothing) {
    auto editor = openEditor({400, 300});
    editor->textButtonPressed();
    ui::Keyboard::sharedInstance().pressReturn();
    EXPECT_TRUE(editor->textField()->isHidden());
    editor->backButtonPressed();
    advanceBy(1);
    EXPECT_TRUE(recorder->images.empty());
    EXPECT_FALSE(navigation->presentedViewController());

    // A hidden stamp leaves the watermark as it came.
    editor = openEditor({400, 300});
    editor->confirmButtonPressed();
    advanceBy(1);
    ASSERT_EQ(recorder->watermarks.size(), 1u);
    EXPECT_EQ(recorder->watermarks[0], "水印");
    EXPECT_EQ(recorder->seconds[0], 10);
}

// The send queue's status strip as the editor sees it: only whether it is kept hidden.
class KSPrivatePictureEditStrip final : public KCSendQueueNotifyWindow {
public:
    void sendExcute(int) override {}
    void sendSuccess() override {}
    void sendError() override {}
    void sendQueueHasMore(int) override {}
    void sendAuto(int) override {}
    void sendStop() override {}
    void setForceHidden(bool hidden) override { forced.push_back(hidden); }
    std::vector<bool> forced;
};

TEST_F(KSPrivatePictureEditTest, TheSendQueueStripStaysHiddenWhileTheEditorShows) {
    const auto strip = std::make_shared<KSPrivatePictureEditStrip>();
    KCSendQueueNotifyWindow::install(strip);
    auto editor = openEditor({400, 300});
    EXPECT_EQ(strip->forced, std::vector<bool>{true});
    editor->backButtonPressed();
    advanceBy(1);
    EXPECT_EQ(strip->forced, (std::vector<bool>{true, false}));
    KCSendQueueNotifyWindow::install(nullptr);
}

// The shape tools, drawn from (20, 20) to (80, 60) on white: what lands on the shape's edge, inside it and
// beside it.
TEST(InkpadShapeToolTest, ShapesRunFromWhereTheFingerWentDownToWhereItIs) {
    struct Case {
        const char* what;
        std::shared_ptr<InkpadShapeTool> tool;
        double alpha;
        uint32_t edge;   // at (50, 20), the top edge
        uint32_t inside; // at (50, 40), the middle
        uint32_t corner; // at (24, 24): near the line's start, inside a rectangle, outside an ellipse
    };
    const auto filled = [](auto tool) {
        tool->fill = true;
        return tool;
    };
    const uint32_t red = editArgb(255, 0, 0);
    const uint32_t white = editArgb(255, 255, 255);
    const Case cases[] = {
        // The line runs through the middle, not along the top.
        {"line", std::make_shared<InkpadLineTool>(), 1, white, red, red},
        {"rectangle", std::make_shared<InkpadRectangleTool>(), 1, red, white, white},
        {"filled rectangle", filled(std::make_shared<InkpadRectangleTool>()), 1, red, red, red},
        {"ellipse", std::make_shared<InkpadEllipseTool>(), 1, red, white, white},
        {"filled ellipse", filled(std::make_shared<InkpadEllipseTool>()), 1, red, red, white},
        {"half-clear filled rectangle", filled(std::make_shared<InkpadRectangleTool>()), 0.5, editArgb(255, 127, 127),
         editArgb(255, 127, 127), editArgb(255, 127, 127)},
    };
    for (const auto& c : cases) {
        auto context = gfx::Context::createImage({100, 100}, true, 1);
        ASSERT_TRUE(context);
        context->setFillColor(gfx::Color::whiteColor());
        context->fillRect({0, 0, 100, 100});
        c.tool->lineColor = gfx::Color::rgb255(255, 0, 0);
        c.tool->lineWidth = 4;
        c.tool->lineAlpha = c.alpha;
        c.tool->setInitialPoint({20, 20});
        c.tool->moveFromPoint({20, 20}, {90, 90});
        c.tool->moveFromPoint({90, 90}, {80, 60}); // only where the finger is now counts
        c.tool->draw(*context);
        const auto picture = context->image();
        const auto near = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8) {
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
                    return false;
                }
            }
            return true;
        };
        EXPECT_PRED2(near, editPixel(picture, {50, 20}), c.edge) << c.what;
        EXPECT_PRED2(near, editPixel(picture, {50, 40}), c.inside) << c.what;
        EXPECT_PRED2(near, editPixel(picture, {24, 24}), c.corner) << c.what;
        EXPECT_EQ(editPixel(picture, {90, 90}), white) << c.what;
    }
}

} // namespace
