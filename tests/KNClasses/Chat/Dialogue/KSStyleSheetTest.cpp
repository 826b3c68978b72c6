// The client's named styles and their installation at launch.

#include "KNClasses/Chat/Dialogue/KSStyleSheet.h"
#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include <gtest/gtest.h>

namespace {

// The insets are compared as whole values, so a change to one edge of a named style fails here
// under that style's name.
TEST(KSStyleSheetTest, BoxesAndLinkColours) {
    const KSStyleSheet sheet;
    struct Case {
        const char* name;
        gfx::EdgeInsets margin;
    };
    for (const Case& c :
         {Case{"emotionImage", {2, 0, -1, 0}}, Case{"sessionListMsgBox", {0, 0, 0, 0}},
          Case{"feedListStatusForwardContentLabel", {-2, 0, 0, 0}}, Case{"feedLbsImage", {1, 0, 0, 0}}}) {
        const auto style = sheet.styleNamed(c.name, gfx::kStyleNormal);
        // Stops the test at the first name without a style or without a box, since the next line
        // dereferences both.
        ASSERT_TRUE(style && style->box) << c.name;
        EXPECT_EQ(style->box->margin, c.margin) << c.name;
    }
    const gfx::Color blue = gfx::Color::rgb255(9, 108, 220);
    EXPECT_EQ(sheet.styleNamed("linkText", gfx::kStyleHighlighted)->text->color, blue);

    const auto feedLink = sheet.styleNamed("feedLinkText", gfx::kStyleNormal);
    EXPECT_EQ(feedLink->fill, blue);
    EXPECT_EQ(feedLink->inset, (gfx::EdgeInsets{18, 0, 1, 0}));
    const auto pressed = sheet.styleNamed("feedLinkText", gfx::kStyleHighlighted);
    EXPECT_EQ(pressed->fill, gfx::Color::whiteColor());
    EXPECT_EQ(pressed->text->color, gfx::Color::whiteColor());

    const auto forward = sheet.styleNamed("feedListStatusForwardUserNameLabel", gfx::kStyleNormal);
    EXPECT_EQ(forward->text->font->pointSize(), 12);
    EXPECT_EQ(forward->text->minimumFontSize, 14);
    EXPECT_EQ(forward->text->lineBreakMode, gfx::LineBreakMode::WordWrap);
    // An unknown name gives an empty optional and not some default style, so a caller has to check
    // before dereferencing.
    EXPECT_FALSE(sheet.styleNamed("noSuchStyle", gfx::kStyleNormal).has_value());
}

TEST(KSStyleSheetTest, LaunchInstallsTheSheetAndKeepsTheAudioSetUp) {
    struct AudioEngines : KSShellEngines {
        // Counts the audio calls that reach these engines after the dialogue has been installed.
        int audio = 0;
        void setupAudio() override { ++audio; }
    };
    auto audio = std::make_shared<AudioEngines>();
    KSShellEngines::install(audio);
    // Has to follow the install above: the point is that engines already in place still get their
    // setupAudio call, which the count of 1 proves.
    ChatModule::installDialogue();

    KSShellEngines::get()->setupAudio();
    KSShellEngines::get()->installStyleSheet();
    EXPECT_EQ(audio->audio, 1);
    // The cast tells the client's own sheet from another sheet that might be installed; a non-null
    // pointer would not.
    EXPECT_TRUE(std::dynamic_pointer_cast<const KSStyleSheet>(gfx::StyleSheet::globalStyleSheet()));

    // The global sheet outlives the test, so it is cleared for the tests that run after it in the
    // same process.
    gfx::StyleSheet::setGlobalStyleSheet(nullptr);
}

} // namespace
