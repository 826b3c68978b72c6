// The debug page's marked-up label: the processed text shown once the main queue ran, mentions and links
// tappable with user links to the member's home, emoticon pictures in place, and its own fixed choices.

#include "KNClasses/Floors/RichText/KNNAttributedLabel.h"
#include "KNClasses/Floors/RichText/KLRichTextLabel.h"

#include "platform/ui/EventInjector.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class RecordingLinks : public KLRichTextLinkOpener {
public:
    void openUserHome(const std::string& userId, const ui::View&) override { opened.push_back("home " + userId); }
    void openWebPage(const std::string& url, const ui::View&) override { opened.push_back("web " + url); }
    std::vector<std::string> opened;
};

class KNNAttributedLabelTest : public testsupport::RichTextTest {
protected:
    KNNAttributedLabelTest() { KLRichTextLabel::installLinkOpener(links); }
    ~KNNAttributedLabelTest() override { KLRichTextLabel::installLinkOpener(nullptr); }
    std::shared_ptr<RecordingLinks> links = std::make_shared<RecordingLinks>();
};

TEST_F(KNNAttributedLabelTest, ShowsTheProcessedTextWithLinksAndPictures) {
    const auto window = showKeyWindow();
    const auto label = KNNAttributedLabel::create({10, 100, 300, 120});
    window->addSubview(label);
    label->setRichText("(微笑)@小明(123) 看 http://t.kelvor.cn/x");
    EXPECT_FALSE(label->attributedText()) << "shown once the main queue ran";
    runUntilIdle();
    ASSERT_TRUE(label->attributedText());
    EXPECT_EQ(label->attributedText()->string(), u"\uFFFC@小明 看 http://t.kelvor.cn/x");
    ASSERT_EQ(label->customLinks().size(), 2u);
    EXPECT_EQ(label->customLinks()[0].url, "zuzo://userid/123");
    EXPECT_EQ(label->customLinks()[0].range.location, 1u) << "past the picture";
    ui::Snapshot::writePng(ui::Snapshot::window(*window),
                           std::filesystem::current_path() / "attributed_label_markup.png");

    // A tap on the mention opens the member's home page, never the application.
    const gfx::Point mention = label->convertPointTo({20, 10}, nullptr);
    ASSERT_TRUE(label->linkAtPoint({20, 10}));
    ui::EventInjector input;
    input.tap(mention);
    runUntilIdle();
    EXPECT_EQ(links->opened, std::vector<std::string>{"home 123"});

    // Its own choices stay; no text empties it at once.
    label->setAutoDetectLinks(true);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    EXPECT_EQ(label->automaticallyAddLinksForType(), 0u);
    EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::CharWrap);
    label->setRichText(std::nullopt);
    EXPECT_EQ(label->attributedText().value_or(gfx::AttributedString()).length(), 0u);
}

} // namespace
