// The label on screen: taps on mentions, links and titles, touches passed on to the cell behind, the
// target-action form, the long-press Copy menu, and what is drawn where.

#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/RichText/KNNElementRangeText.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/DrawRecording.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Snapshot.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

namespace {

// A cell: listens to the label and gets the touches it does not keep.
class RecordingCell : public ui::View, public KNNCustomRichLabelDelegate {
public:
    // A user without an id is recorded as -1, which keeps a missing id distinct from the 0 of an
    // inactive mention.
    void attributedLabelAtAction(const std::shared_ptr<KCUser>& user) override {
        calls.push_back("at " + std::to_string(user->userId().value_or(-1)) + " " + user->userName().value_or(""));
    }
    void attributedLabelLinkAction(const std::string& url) override { calls.push_back("link " + url); }
    void attributedLabelAction(int32_t actionType) override { calls.push_back("action " + std::to_string(actionType)); }
    void attributedLabelNoAction() override { calls.push_back("none"); }

    // The cell is the label's parent, so these overrides see what the label hands on. That makes
    // it possible to check both channels, delegate calls and raw touches, for one tap.
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { touches.push_back("began"); }
    void touchesMoved(const ui::TouchSet&, const ui::Event&) override { touches.push_back("moved"); }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { touches.push_back("ended"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { touches.push_back("cancelled"); }

    std::vector<std::string> calls;
    std::vector<std::string> touches;
};

using Strings = std::vector<std::string>;

class KNNCustomRichLabelTest : public testsupport::RichTextTest {
protected:
    // The cell starts at the window's origin, so this is the label's top in window coordinates as
    // well.
    static constexpr double kTop = 100;

    // The font is set before any test gives the label text, because titles and range texts are
    // laid out with the label's font. The frame is left to each test.
    KNNCustomRichLabelTest() {
        window = showKeyWindow();
        cell = std::make_shared<RecordingCell>();
        cell->setFrame({0, 0, 320, 300});
        window->addSubview(cell);
        label = KNNCustomRichLabel::create();
        label->setDelegate(cell);
        label->setFont(gfx::Font::systemFont(16));
        label->setTextColor(gfx::Color::rgb255(0, 0, 0));
        cell->addSubview(label);
    }

    // Laid out by a rich text, as the cells get it: "看" 0-16, "@张三" 16-56, "和" 56-72, the link 72-176,
    // the inactive mention "@李四" 176-216 (all on one 20-point line).
    void showFeedText() {
        // Builds five elements from two layouts. Skip type 3 makes the mention and the link
        // tappable; the second text uses skip type 2 for a mention that is not. The label receives
        // finished positions, so the second layout must be told where the first one ended.
        KNNCustomRichText rich;
        rich.setSkipType(3);
        rich.setRichText("看@张三(42)和http://a.cn/x", 320);
        KNNElementArray elements = *rich.richData();
        KNNCustomRichText inactive;
        inactive.setSkipType(2);
        // The link starts at 72 and has 13 letters of 8 points, so it ends at 72 + 104 = 176,
        // where this mention goes on.
        inactive.setOriginalPnt({176, 0});
        inactive.setRichText("@李四(7)", 320);
        elements.push_back(inactive.richData()->front());
        label->setRichData(elements);
        label->setFrame({0, kTop, 320, kLine});
    }
    // The default y is the middle of the line, window y 110.
    static gfx::Point at(double x, double y = kLine / 2) { return {x, kTop + y}; }
    // Indexes after showFeedText(): 0 "看", 1 the mention, 2 "和", 3 the link, 4 the inactive
    // mention. A wrong index or an element of another type throws instead of giving a bad
    // reference.
    KNNPieceElement& piece(size_t index) { return dynamic_cast<KNNPieceElement&>(*label->richData()->at(index)); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RecordingCell> cell;
    std::shared_ptr<KNNCustomRichLabel> label;
};

// On an active element the label keeps the beginning of the touch and passes on just its end;
// elsewhere the cell gets both. The delegate hears exactly one call in either case.
TEST_F(KNNCustomRichLabelTest, TapsReportWhatWasTapped) {
    showFeedText();
    struct Case {
        double x;
        std::string call;
        Strings touches; // what reached the cell
    };
    const std::vector<Case> cases = {
        {30, "at 42 张三", {"ended"}},
        {100, "link http://a.cn/x", {"ended"}},
        {8, "none", {"began", "ended"}},   // plain text
        {190, "none", {"began", "ended"}}, // a mention that is not active
    };
    for (const Case& c : cases) {
        cell->calls.clear();
        cell->touches.clear();
        input().tap(at(c.x));
        EXPECT_EQ(cell->calls, Strings{c.call}) << c.x;
        EXPECT_EQ(cell->touches, c.touches) << c.x;
        // -1 means that no element is pressed; an index left behind would keep a link marked after
        // the tap.
        EXPECT_EQ(label->linkIndex(), -1);
    }
}

TEST_F(KNNCustomRichLabelTest, PressedLinkIsHighlightedUntilTheFingerLiftsOrMoves) {
    showFeedText();
    input().down(at(100));
    EXPECT_TRUE(piece(3).isHighlighted());
    input().up(at(250)); // lifted outside the link: nobody hears of it
    EXPECT_FALSE(piece(3).isHighlighted());
    EXPECT_TRUE(cell->calls.empty());

    input().down(at(100));
    // One point of movement, still well inside the link, is enough to end the press. The lift then
    // counts as a tap on nothing.
    input().move(at(101));
    EXPECT_FALSE(piece(3).isHighlighted());
    input().up(at(101));
    EXPECT_EQ(cell->calls, Strings{"none"});
}

// An installed target replaces the delegate's calls for touchable elements, while plain text still
// reports to the delegate.
TEST_F(KNNCustomRichLabelTest, TargetTakesEveryTapOnATouchableElement) {
    showFeedText();
    int actions = 0;
    auto owner = std::make_shared<int>(0);
    label->addTarget(owner, [&] { ++actions; });
    input().down(at(30));
    // x 300 is far outside the mention's 16 to 56. Without a target such a lift reports nothing;
    // with one it still fires.
    input().up(at(300)); // even when lifted outside
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(cell->calls.empty());

    input().tap(at(8));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(cell->calls, Strings{"none"});

    // Clearing the target gives the mention back to the delegate: the counter stays at 1 and the
    // "at" call returns.
    label->clearTarget();
    cell->calls.clear();
    input().tap(at(30));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(cell->calls, Strings{"at 42 张三"});
}

TEST_F(KNNCustomRichLabelTest, TitlesReportTheirActionTypeUnlessItIsZero) {
    // The last argument is the action type reported on a tap. The call also sizes the label, so it
    // only has to be moved into place; two characters make it 32 wide, and x 10 hits it.
    label->setTitleText("标题", 320, 5);
    label->moveTo({0, kTop});
    input().tap(at(10));
    EXPECT_EQ(cell->calls, Strings{"action 5"});

    cell->calls.clear();
    // Text set this way has no action type. It still highlights when pressed, but the lift makes
    // no call at all, not even the "none" of plain text.
    label->setTextWithoutParsing("标题", 320);
    input().down(at(10));
    EXPECT_TRUE(piece(0).isHighlighted());
    input().up(at(10));
    EXPECT_TRUE(cell->calls.empty());
}

TEST_F(KNNCustomRichLabelTest, LongPressOffTheLinksOffersCopyOfTheWholeText) {
    showFeedText();
    auto& menu = ui::MenuController::sharedInstance();
    auto longPress = [&](double x) {
        // The finger stays down for 0.6 seconds, long enough for the long press to be recognised
        // before the lift.
        input().down(at(x));
        input().wait(0.6);
        input().up(at(x));
    };
    longPress(8);
    EXPECT_FALSE(menu.isMenuVisible()) << "copy is off";

    label->setEnableCopy(true);
    // Enabling copy is not enough: a long press that begins on a link belongs to the link and
    // brings up no menu.
    longPress(100);
    EXPECT_FALSE(menu.isMenuVisible()) << "on a link";

    longPress(8);
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.visibleItems().size(), 1u);
    EXPECT_EQ(menu.targetRect(), label->frame());
    ASSERT_TRUE(menu.chooseAction("copy"));
    // The copied text is put together from the elements, with mention ids in brackets, so it
    // differs from what is displayed.
    EXPECT_EQ(ui::Pasteboard::general().string().value_or(""),
              "看@张三(42)和http://a.cn/x@李四(0)"); // the inactive one lost its id
    EXPECT_FALSE(menu.isMenuVisible());
}

TEST_F(KNNCustomRichLabelTest, DrawsLinksPressedElementsAndTheCopySelection) {
    showFeedText();
    label->setHighlightBgColor(gfx::Color::rgb255(255, 0, 0));
    // Each call takes a new snapshot, so the pixel shows the label's state at that moment.
    // Coordinates are the label's own and are cut to whole pixels: 72.5 reads column 72.
    auto pixelAt = [&](double x, double y) { return ui::Snapshot::view(*label, 1)->bitmap()->pixel(int(x), int(y)); };
    const uint32_t red = 0xFFFF0000;
    // Fixed-face glyphs are filled boxes: a letter of the link is drawn in the skin's link colour.
    const gfx::Color link = *KCResManager::sharedInstance()->colorForKey("_newsFeedShareAndCommentBtn");
    // The link's first letter covers 72 to 80, so x 76 at half the line's height falls inside its
    // box.
    EXPECT_EQ(pixelAt(76, 10), link.premultipliedArgb());
    // This point is in the link's area but near its top edge, clear of the letter, so it shows the
    // background. It is read before the press to prove that the red comes from pressing.
    EXPECT_NE(pixelAt(72.5, 1), red);

    input().down(at(100));
    EXPECT_EQ(pixelAt(72.5, 1), red) << "behind the pressed link";
    // x 200 lies in the inactive mention, which must stay unmarked while the link is pressed.
    EXPECT_NE(pixelAt(200, 1), red);
    input().up(at(100));

    label->setEnableCopy(true);
    input().down(at(8));
    input().wait(0.6);
    input().up(at(8));
    ASSERT_TRUE(ui::MenuController::sharedInstance().isMenuVisible());
    // The text ends at 216, so red at 317 can only come from the selection being stretched to the
    // label's width of 320.
    EXPECT_EQ(pixelAt(317, 1), red) << "the one-line selection runs to the right edge";
    ui::Snapshot::writePng(ui::Snapshot::view(*cell, 2), "rich_label_copy_selection.png");
}

TEST_F(KNNCustomRichLabelTest, APieceIsDrawnAsItsTextWasMeasured) {
    // Three lines of text and a mention: each piece draws the line its layout shaped, the glyphs and the places
    // of its text drawn on its own. Real shaping: the fixed face draws no glyph runs.
    gfx::FontRegistry::setFixedFaceEverywhere(false);
    KNNCustomRichText rich;
    rich.setSkipType(3);
    rich.setFontSize(16);
    rich.setRichText("今天天气真好一起出去走走吧@张三(42)刚看完这部电影推荐给大家周末的聚会大家都来吗", 120);
    label->setRichData(*rich.richData());
    label->setFrame({0, kTop, 120, 4 * kLine});
    // Keeps just the glyph runs, each with its glyph ids and device position, and leaves out other
    // entries such as fills. Two drawings then match when the same glyphs land on the same places
    // in the same order.
    const auto glyphsOf = [](const std::vector<gfx::DrawRecording::Entry>& entries) {
        std::vector<std::pair<std::vector<uint32_t>, std::pair<double, double>>> runs;
        for (const auto& entry : entries) {
            if (const auto* run = std::get_if<gfx::DrawnGlyphs>(&entry)) {
                runs.push_back({run->glyphs, {run->toDevice.tx, run->toDevice.ty}});
            }
        }
        return runs;
    };
    // The recording has to exist before the snapshot, since it collects what is drawn from then
    // on; take() hands over the entries.
    gfx::DrawRecording drawn;
    ASSERT_TRUE(ui::Snapshot::view(*label, 1));
    const auto byLabel = glyphsOf(drawn.take());
    ASSERT_GE(byLabel.size(), 4u);

    gfx::DrawRecording alone;
    // The same size and scale as the label's snapshot, so that device positions can be compared
    // directly.
    auto context = gfx::Context::createImage({120, 4 * kLine}, false, 1);
    size_t pieces = 0;
    for (const auto& element : *label->richData()) {
        if (const auto* text = dynamic_cast<const KNNPieceElement*>(element.get())) {
            for (const auto& piece : text->textEleArray()) {
                // The piece must already hold the line shaped during layout; otherwise the
                // comparison would not test the reuse of that shaping.
                EXPECT_TRUE(piece.shaped) << piece.text;
                // Drawn from the bare text with the font size used for the layout, in element
                // order, because the runs are compared as ordered lists.
                gfx::TextDrawing::drawAtPoint(*context, piece.text, piece.frame.origin, gfx::Font::systemFont(16));
                ++pieces;
            }
        }
    }
    // Guards against an empty comparison: with no pieces, two empty lists would be equal too.
    EXPECT_GE(pieces, 4u);
    EXPECT_EQ(byLabel, glyphsOf(alone.take()));
}

// The text has eight units, and type 1 marks the coloured part. A range from 0 makes no leading
// element, and one at the very end, {8, 0}, is still valid. {4, 9} would reach 13, past the end,
// so the whole text stays one plain element, 3 * 16 + 5 * 8 = 88 wide.
TEST_F(KNNCustomRichLabelTest, RangeTextSplitsIntoPlainColouredAndPlainParts) {
    struct Case {
        base::text::Range range;
        Strings texts;
        std::vector<int32_t> types;
    };
    const std::vector<Case> cases = {
        {{2, 3}, {"悄悄", "话ab", "cde"}, {0, 1, 0}},
        {{0, 2}, {"悄悄", "话abcde"}, {1, 0}},
        {{8, 0}, {"悄悄话abcde", "", ""}, {0, 1, 0}}, // an empty middle and rest still make their elements
        {{4, 9}, {"悄悄话abcde"}, {0}},
    };
    for (const Case& c : cases) {
        label->setRangeTextWithoutParsing("悄悄话abcde", c.range, gfx::Color::rgb255(255, 0, 0));
        Strings texts;
        std::vector<int32_t> types;
        for (const auto& e : *label->richData()) {
            texts.push_back(e->text());
            types.push_back(e->type());
        }
        EXPECT_EQ(texts, c.texts) << c.range.location;
        EXPECT_EQ(types, c.types) << c.range.location;
    }
    // Laid out in 160 with the label's font: 3 characters and 5 letters on one line.
    EXPECT_EQ(label->frame().size, gfx::Size(3 * kWide + 5 * kLetter, kLine));
}

TEST_F(KNNCustomRichLabelTest, InsertingNeedsElements) {
    auto extra = std::make_shared<KNNElementText>();
    // Before any rich data is set, inserting does nothing and creates no list.
    label->insertRichElement(extra, 0);
    EXPECT_FALSE(label->richData());
    showFeedText();
    // An index past the end appends: with five elements, 99 puts the new one last.
    label->insertRichElement(extra, 99);
    // Compares pointers, so the very object passed in must be in the list, not a copy.
    EXPECT_EQ(label->richData()->back(), extra);
}

} // namespace
