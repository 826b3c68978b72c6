// The form demo screen: a profile form built from the text and choice controls with the keyboard up over
// it. Rendered with the installed fonts at the device scale and compared with a reviewed reference; the
// picture is left in the build folder as ui_form_demo.png for a person to look at.
#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/TextInputFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using gfx::Color;
using gfx::Rect;

// Clearing the background lets the row or field behind the label show through.
std::shared_ptr<ui::Label> makeFormLabel(const Rect& frame, const std::string& text, double size, const Color& color) {
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(std::nullopt);
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(color);
    label->setText(text);
    return label;
}

// A row of the form: a white band with a title on the left.
std::shared_ptr<ui::View> makeRow(double y, const std::string& title) {
    auto row = ui::View::create({10, y, 300, 44});
    row->setBackgroundColor(Color::whiteColor());
    row->layer()->setCornerRadius(6);
    row->layer()->setBorderWidth(1);
    row->layer()->setBorderColor(Color::rgb255(200, 200, 205));
    row->addSubview(makeFormLabel({12, 0, 80, 44}, title, 15, Color::rgb255(60, 60, 60)));
    return row;
}

// Building the struct builds the whole screen: the constructor shows the window first and then
// adds the controls from top to bottom. The search bar, the two rows and the page dots have no
// member here and are reached through the window's subviews.
struct FormDemo {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TextField> name, password, school;
    std::shared_ptr<ui::Switch> visible;
    std::shared_ptr<ui::SegmentedControl> gender;

    FormDemo() {
        window = ui::Window::create();
        window->setBackgroundColor(Color::rgb255(236, 238, 242));
        window->makeKeyAndVisible();

        auto search = ui::SearchBar::create({0, 20, 320, 44});
        search->setPlaceholder("可按凯沃ID、姓名、拼音搜索");
        window->addSubview(search);

        // Name: a left-view title, the placeholder's look kept for the empty school row below.
        name = ui::TextField::create({10, 76, 300, 44});
        name->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        name->setFont(gfx::Font::systemFont(15));
        name->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        // The two leading spaces inset the title from the label's left edge. The same 80-point
        // width in all three fields lines their titles up in one column.
        name->setLeftView(makeFormLabel({0, 0, 80, 44}, "  姓名", 15, Color::rgb255(60, 60, 60)));
        name->setLeftViewMode(ui::TextFieldViewMode::Always);
        // The test makes this field the first responder, so the picture is taken in the editing
        // state that this mode names.
        name->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        name->setPlaceholder("请填写");
        name->setReturnKeyType(ui::ReturnKeyType::Next);
        window->addSubview(name);

        password = ui::TextField::create({10, 128, 300, 44});
        password->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        password->setFont(gfx::Font::systemFont(15));
        password->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        password->setLeftView(makeFormLabel({0, 0, 80, 44}, "  密码", 15, Color::rgb255(60, 60, 60)));
        password->setLeftViewMode(ui::TextFieldViewMode::Always);
        // With secure entry on, the picture holds masking marks in place of these characters.
        password->setSecureTextEntry(true);
        password->setText("kaiwo2013");
        window->addSubview(password);

        school = ui::TextField::create({10, 180, 300, 44});
        school->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        school->setFont(gfx::Font::systemFont(15));
        school->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        school->setLeftView(makeFormLabel({0, 0, 80, 44}, "  学校", 15, Color::rgb255(60, 60, 60)));
        school->setLeftViewMode(ui::TextFieldViewMode::Always);
        school->setPlaceholder("请填写");
        window->addSubview(school);

        auto genderRow = makeRow(232, "性别");
        window->addSubview(genderRow);
        gender = ui::SegmentedControl::create({"男生", "女生"});
        // Coordinates are the row's own: 7 points above and below the 30 centre it in the 44-point
        // row, and 150 + 140 leaves 10 points at the right of its 300.
        gender->setFrame({150, 7, 140, 30});
        gender->setSelectedSegmentIndex(0);
        genderRow->addSubview(gender);

        auto visibleRow = makeRow(284, "公开资料");
        window->addSubview(visibleRow);
        visible = ui::Switch::create({211, 8, 0, 0});
        visible->setOn(true);
        visibleRow->addSubview(visible);

        auto dots = ui::PageControl::create({110, 330, 100, 20});
        dots->setNumberOfPages(4);
        dots->setCurrentPage(1);
        dots->setPageIndicatorTintColor(Color::rgb255(190, 190, 196));
        dots->setCurrentPageIndicatorTintColor(Color::rgb255(80, 80, 90));
        window->addSubview(dots);
    }
};

// Adds nothing of its own; it gives the suite its name, while the keyboard and the clock come from
// the base fixture.
class FormDemoTest : public testsupport::TextInputTest {};

TEST_F(FormDemoTest, RendersTheFormWithTheKeyboardUp) {
    FormDemo demo;
    ASSERT_TRUE(demo.name->becomeFirstResponder());
    ASSERT_TRUE(keyboard().typeText("王小明"));
    // Waits past the slide of the keyboard, so the picture shows it at rest and not part of the
    // way up.
    advanceBy(ui::Keyboard::kAnimationDuration + 0.05);
    ASSERT_TRUE(keyboard().isVisible());

    // At two pixels a point, 640 x 1136 pixels is a screen of 320 x 568 points.
    const gfx::ImagePtr shot = ui::Snapshot::screen(2);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->pixelWidth(), 640);
    ASSERT_EQ(shot->pixelHeight(), 1136);
    // Written before the reference is read, so a missing reference or a failed comparison still
    // leaves a picture to look at.
    ASSERT_TRUE(ui::Snapshot::writePng(shot, "ui_form_demo.png"));

    const auto reference = base::AtomicFile::read(testsupport::sourcePath("tests/data/ui/form_demo.png"));
    ASSERT_TRUE(reference) << "no reference; the rendering is in ui_form_demo.png";
    const gfx::DecodedBitmap ref = gfx::ImageDecoder::decodeBitmap(*reference);
    // These checks are ASSERTs because the loop below reads both bitmaps at every x up to 640 and
    // every y up to 1136.
    ASSERT_TRUE(ref.complete());
    ASSERT_EQ(ref.bitmap->width(), 640);
    ASSERT_EQ(ref.bitmap->height(), 1136);
    // Glyph antialiasing may differ a little between library versions; shapes and places may not.
    int off = 0;
    for (int y = 0; y < 1136; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint32_t a = ref.bitmap->pixel(x, y), b = shot->bitmap()->pixel(x, y);
            // Compares the four 8-bit channels of a pixel. A difference of 8 passes and 9 counts,
            // and the break counts the pixel once however many channels are off. The casts to int
            // let the difference go negative, where unsigned subtraction would wrap.
            for (int s = 0; s < 32; s += 8) {
                if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > 8) {
                    ++off;
                    break;
                }
            }
        }
    }
    // 727040 pixels / 500 allows 1454 differing pixels, 0.2% of the screen.
    EXPECT_LE(off, 640 * 1136 / 500) << "see ui_form_demo.png";
}

} // namespace
