// The picker's bottom bar (its count badge, the right button that a count of 0 turns off, the buttons sized by
// their pictures, the delegate's two calls) and the full-area hints by cause.

#include "KNClasses/Floors/ImageEditing/KNImagePickerRemindView.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "tests/support/TempDir.h"

#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The resource path is set before the window is shown, so the pictures the bar and the hint look
// up by name come from the source tree's resources folder. A test adds its view to this window and
// then runs a layout pass before it reads frames.
class ImagePickerBarsTest : public testsupport::UiTest {
protected:
    ImagePickerBarsTest() {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        window = showKeyWindow();
    }
    // The PNG goes to the current directory for a person to look at; no expectation compares it
    // with anything.
    void writePicture(const ui::View& view, const std::string& name) {
        ui::Snapshot::writePng(ui::Snapshot::view(view), std::filesystem::current_path() / (name + ".png"));
    }
    std::shared_ptr<ui::Window> window;
};

// The calls are kept in order in one list, so a test can compare the whole sequence and notice a
// doubled or swapped call.
struct BarListener : KNImagePickerToolBarDelegate {
    void knImageToolBarClickLeftButton(KNImagePickerToolBar&) override { calls.emplace_back("left"); }
    void knImageToolBarClickRightButton(KNImagePickerToolBar&) override { calls.emplace_back("right"); }
    std::vector<std::string> calls;
};

// The count moves through 3, 4, 0 and 1 on one bar, so what an earlier count left behind would
// show up in a later step.
TEST_F(ImagePickerBarsTest, TheBadgeCountsAndACountOfNoneTurnsTheRightButtonOff) {
    auto bar = KNImagePickerToolBar::create(gfx::Rect(0, 430, 320, KNImagePickerToolBar::kHeight));
    auto listener = std::make_shared<BarListener>();
    bar->setDelegate(listener);
    bar->setLeftButtonImagePath("imagepicker_camera", "imagepicker_botbutton_confirm");
    window->addSubview(bar);
    window->layoutIfNeeded();
    EXPECT_FALSE(bar->rightButton()->isEnabled()) << "nothing picked yet";
    EXPECT_TRUE(bar->rightBadgeButton()->isHidden());

    bar->setRightBageNumber(3, false);
    EXPECT_TRUE(bar->rightButton()->isEnabled());
    EXPECT_FALSE(bar->rightBadgeButton()->isHidden());
    EXPECT_EQ(bar->rightBadgeButton()->titleForState(ui::ControlStateNormal), "3");
    // This has to be checked before the count of 4, because that call leaves the animation on the
    // same layer.
    EXPECT_FALSE(bar->rightBadgeButton()->layer()->animationForKey(KNImagePickerToolBar::kBadgeAnimationKey))
        << "no pop without the flag";
    bar->setRightBageNumber(4);
    EXPECT_TRUE(bar->rightBadgeButton()->layer()->animationForKey(KNImagePickerToolBar::kBadgeAnimationKey));
    writePicture(*bar, "picker_toolbar");

    bar->setRightBageNumber(0);
    EXPECT_FALSE(bar->rightButton()->isEnabled()) << "an earlier count does not keep it on";
    EXPECT_TRUE(bar->rightBadgeButton()->isHidden());
    bar->setRightBageNumber(1, false);
    EXPECT_FALSE(bar->rightBadgeButton()->isHidden());

    // Buttons take their pictures' sizes, the right one at the far edge.
    const auto confirm = KCResManager::sharedInstance()->imageForKey("imagepicker_botbutton_confirm");
    ASSERT_TRUE(confirm);
    // The left edge is the bar's width less the 10 margin less the picture's width: a picture 60
    // wide would start at 320 - 10 - 60 = 250.
    EXPECT_EQ(bar->rightButton()->frame(),
              gfx::Rect(320 - 10 - confirm->size().width, 9, confirm->size().width, confirm->size().height));
    EXPECT_EQ(bar->leftButton()->frame().origin, gfx::Point(10, 9));

    // The events are sent straight to the controls, without a touch or hit test. The count is 1
    // here, so the right button is on and the badge is visible; a press on the badge is reported
    // as the right button.
    bar->leftButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    bar->rightButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    bar->rightBadgeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"left", "right", "right"}));

    // A button without any picture has no size and cannot be tapped.
    bar->setLeftButtonImagePath("", "imagepicker_botbutton_confirm");
    // A new picture changes the frame through layout, so the pass has to come before the size is
    // read.
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->leftButton()->frame().size, gfx::Size());
}

// One view runs through the whole table, so a part left shown or hidden by the previous cause
// would fail the next row.
TEST_F(ImagePickerBarsTest, EachCauseShowsItsHint) {
    struct Case {
        int32_t type;
        const char* title;
        const char* detail; // nullptr: hidden
        bool steps;
        bool picture;
    };
    // The bare 7 expects the same row as kReadError. The last row repeats kNoPhoto after two rows
    // without a detail text, which proves that a hidden detail label comes back.
    const Case cases[] = {
        {KNImagePickerRemindView::kAccessRefused, "请先允许凯沃访问您的照片", "开启设置才能上传手机照片到凯沃网", true,
         false},
        {KNImagePickerRemindView::kNoPhoto, "相机胶卷中没有照片", "请点击左下角的拍照按钮拍摄第一张照片", false, true},
        {KNImagePickerRemindView::kNoAlbum, "您还没有相簿", "快去拍照吧", false, true},
        {KNImagePickerRemindView::kReadError, "读取照片错误，请稍后重试", nullptr, false, true},
        {7, "读取照片错误，请稍后重试", nullptr, false, true},
        {KNImagePickerRemindView::kNoPhoto, "相机胶卷中没有照片", "请点击左下角的拍照按钮拍摄第一张照片", false, true},
    };
    auto hint = KNImagePickerRemindView::create(gfx::Rect(0, 0, 320, 430));
    window->addSubview(hint);
    ASSERT_EQ(hint->containerView()->subviews().size(), 8u) << "four steps, each a picture and a text";
    for (const Case& c : cases) {
        hint->setRemindType(c.type);
        hint->layoutIfNeeded();
        EXPECT_EQ(hint->titleLabel()->text(), c.title) << c.type;
        // Both sides are booleans, so the row fails when the label is wrongly shown as well as
        // when it is wrongly hidden.
        EXPECT_EQ(!hint->detailLabel()->isHidden(), c.detail != nullptr) << c.type;
        if (c.detail) {
            EXPECT_EQ(hint->detailLabel()->text(), c.detail) << c.type;
        }
        EXPECT_EQ(!hint->containerView()->isHidden(), c.steps) << c.type;
        EXPECT_EQ(!hint->mainImageView()->isHidden(), c.picture) << c.type;
        if (c.type == KNImagePickerRemindView::kAccessRefused) {
            writePicture(*hint, "picker_hint_access");
        }
    }
    // No album: the picture is raised to the middle.
    hint->setRemindType(KNImagePickerRemindView::kNoAlbum);
    hint->layoutIfNeeded();
    // The picture's middle is compared, not its top, so its height does not matter: 430 / 2 - 40 =
    // 175, give or take 1.
    EXPECT_NEAR(hint->mainImageView()->frame().origin.y + hint->mainImageView()->frame().height() / 2, 430 / 2.0 - 40,
                1);
    EXPECT_GT(hint->detailLabel()->frame().origin.y, hint->titleLabel()->frame().maxY());
}

} // namespace
