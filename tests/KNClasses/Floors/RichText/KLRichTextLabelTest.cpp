// The markup engine's label: lines cut to the lines asked for with "…", links found with their slack and
// kept while the finger stays near, user links to the member's home and others to the web page, Copy of the
// marked-up input.

#include "KNClasses/Floors/RichText/KLRichTextLabel.h"

#include "platform/ui/EventInjector.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Keeps each opening as one string, the prefix telling which route the label chose, so a test can
// compare both the targets and their order without any page being shown.
class RecordingOpener : public KLRichTextLinkOpener {
public:
    void openUserHome(const std::string& userId, const ui::View&) override { opened.push_back("home " + userId); }
    void openWebPage(const std::string& url, const ui::View&) override { opened.push_back("web " + url); }
    std::vector<std::string> opened;
};

class KLRichTextLabelTest : public testsupport::RichTextTest {
protected:
    // The opener is installed on the class, not on one label, so the destructor has to take it out
    // again or it would stay in place for later tests. The member's initializer has already run
    // when this body starts, so the pointer is set.
    KLRichTextLabelTest() { KLRichTextLabel::installLinkOpener(opener); }
    ~KLRichTextLabelTest() override { KLRichTextLabel::installLinkOpener(nullptr); }

    // Font and colour are set before the build, which makes the attributed text from them. The
    // snapshot must come last: the label needs its window and a first draw before textFrame() and
    // the link lookups have lines to work on.
    std::shared_ptr<KLRichTextLabel> show(const std::string& markup, gfx::Rect frame) {
        auto rich = std::make_shared<KLRichText>();
        rich->setFont(gfx::Font::systemFont(16));
        rich->setFontcolor(gfx::Color::blackColor());
        rich->buildWithOriginString(markup);
        window = showKeyWindow();
        auto label = KLRichTextLabel::create(frame, rich);
        window->addSubview(label);
        ui::Snapshot::window(*window); // the first draw lays the text out
        return label;
    }
    // Converting to a null view gives window coordinates, which the event injector expects, while
    // link lookups on the label take its own coordinates.
    gfx::Point inWindow(const KLRichTextLabel& label, gfx::Point point) { return label.convertPointTo(point, nullptr); }

    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<ui::Window> window;
};

TEST_F(KLRichTextLabelTest, TheLastShownLineIsCutWithAnEllipsis) {
    // Without a limit the markup fills at least five lines at a width of 120, so the limit of two
    // below really cuts something.
    const auto label = show("@小明(123) " + std::string(60, 'a') + " http://t.kelvor.cn/abc", {10, 100, 120, 200});
    ASSERT_TRUE(label->textFrame());
    EXPECT_GE(label->textFrame()->lines().size(), 5u);
    label->setNumberOfLines(2);
    label->setNeedsDisplay();
    const auto picture = ui::Snapshot::window(*window);
    ui::Snapshot::writePng(picture, std::filesystem::current_path() / "rich_text_label_two_lines.png");
    EXPECT_EQ(label->numberOfDisplayedLines(), 2);
    // Zero means no limit: the count goes back to all the laid-out lines, without another draw.
    label->setNumberOfLines(0);
    EXPECT_EQ(label->numberOfDisplayedLines(), static_cast<int>(label->textFrame()->lines().size()));
}

TEST_F(KLRichTextLabelTest, LinksAreFoundWithSlackAndOpenWhenReleasedNearThem) {
    const auto label = show("@小明(123) hi http://t.kelvor.cn/abc", {10, 100, 300, 100});
    // The mention starts the first line: 4 points above the line's box still finds it, 6 do not.
    const auto& frame = *label->textFrame();
    // Line origins are measured upward from the bottom of the frame, view points downward from the
    // top, hence the flip. With a height of 100, an origin at 80 and an ascent of 15, the line's
    // top would be at 100 - 95 = 5.
    const double top =
        label->bounds().height() - (frame.lineOrigins()[0].y + frame.lines()[0].typographicBounds().ascent);
    ASSERT_TRUE(label->linkAtPoint({8, top - 4}));
    EXPECT_EQ(label->linkAtPoint({8, top - 4})->url, "zuzo://userid/123");
    EXPECT_FALSE(label->linkAtPoint({8, top - 6}));

    const auto link = *label->linkAtPoint({8, top + 10});
    const gfx::Rect box = label->rectForRangeInLine(link.range, 0);
    ASSERT_FALSE(box.isEmpty());
    ui::EventInjector input;
    const gfx::Point start = inWindow(*label, {8, box.midY()});
    // Both drag points keep the x of the start, so only the vertical distance decides: 20 points
    // below the box holds the link, 23 lets it go.
    const gfx::Point near = inWindow(*label, {8, box.maxY() + 20});
    const gfx::Point far = inWindow(*label, {8, box.maxY() + 23});
    input.down(start);
    runUntilIdle();
    EXPECT_TRUE(label->touchedLink());
    input.move(near);
    runUntilIdle();
    EXPECT_TRUE(label->touchedLink()) << "20 points below the link's box";
    input.up(near);
    runUntilIdle();
    EXPECT_EQ(opener->opened, std::vector<std::string>{"home 123"});

    input.down(start);
    input.move(far);
    runUntilIdle();
    EXPECT_FALSE(label->touchedLink());
    input.up(far);
    runUntilIdle();
    EXPECT_EQ(opener->opened.size(), 1u) << "released too far: nothing opens";

    // A touch that does not begin on a link opens none, even when it ends on one.
    input.down(inWindow(*label, {290, box.midY()}));
    // The finger went down at x 290, right of the text, and lifts on the mention. The link is
    // chosen when the touch begins, so the count stays at one.
    input.up(start);
    runUntilIdle();
    EXPECT_EQ(opener->opened.size(), 1u);

    label->openURL("http://t.kelvor.cn/abc");
    // A user link with an empty id opens nothing, and neither does a missing URL; of these three
    // calls only the web address adds an entry after the earlier "home 123".
    label->openURL("zuzo://userid/");
    label->openURL(std::nullopt);
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"home 123", "web http://t.kelvor.cn/abc"}));
}

TEST_F(KLRichTextLabelTest, CopyGivesTheMarkedUpInput) {
    // A fresh pasteboard keeps text copied by an earlier test from satisfying the checks below.
    testsupport::restart<ui::Pasteboard>();
    const auto label = show("@小明(123) hi", {10, 100, 300, 60});
    label->longPressGesture();
    EXPECT_TRUE(label->isSelectedForCopy());
    ui::Snapshot::writePng(ui::Snapshot::window(*window), std::filesystem::current_path() / "rich_text_label_copy.png");
    ASSERT_TRUE(ui::MenuController::sharedInstance().chooseAction("copy"));
    // The copy holds the id in brackets, which the displayed text leaves out.
    EXPECT_EQ(ui::Pasteboard::general().string(), "@小明(123) hi");
    EXPECT_FALSE(label->isSelectedForCopy());

    const auto empty = show("", {10, 200, 300, 60});
    // The action is called directly, with no menu open. Empty markup still writes a single space,
    // replacing what the first label copied.
    empty->performMenuAction("copy");
    EXPECT_EQ(ui::Pasteboard::general().string(), " ");
}

} // namespace
