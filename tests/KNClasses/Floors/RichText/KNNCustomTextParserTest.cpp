// Markup to elements: which kinds are recognised and made actionable, where each element starts, the
// wrapping of emoticons and the stop at a line limit.

#include "KNClasses/Floors/RichText/KNNCustomTextParser.h"
#include "KNClasses/Floors/RichText/KNNElementAt.h"
#include "KNClasses/Floors/RichText/KNNElementEmotion.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "platform/base/DispatchQueue.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <atomic>

namespace {

// Runs markup through the parser and checks the kinds, texts, links and starting points of the
// elements it gives back. Tests take parameters from params, change single fields, and call parse,
// which records a failure when the parser gives nothing. summary folds a result into comparable
// strings, while as reaches the fields of one element kind. The params here hides the fixture's,
// so the line space stays at the default of KNNLayoutParams, and the expected second line at kLine
// + 5 rests on that default. The last test repeats one layout on worker threads and compares it
// with the main thread's.
class KNNCustomTextParserTest : public testsupport::RichTextTest {
protected:
    static KNNLayoutParams params(double width = 320) {
        KNNLayoutParams p;
        p.width = width;
        return p;
    }
    static KNNElementArray parse(std::string_view text, const KNNLayoutParams& p) {
        auto elements = KNNCustomTextParser::parseText(text, p);
        EXPECT_TRUE(elements.has_value()) << text;
        // A missing result turns into an empty array, so the size checks of the tests fail before
        // an element is indexed.
        return elements.value_or(KNNElementArray{});
    }
    // "type:text" of every element, to compare whole results at once.
    static std::vector<std::string> summary(const KNNElementArray& elements) {
        std::vector<std::string> out;
        for (const auto& e : elements) {
            out.push_back(std::to_string(e->type()) + ":" + e->text());
        }
        return out;
    }
    template <class T> static const T& as(const KNNElementPtr& element) {
        const T* typed = dynamic_cast<const T*>(element.get());
        EXPECT_NE(typed, nullptr);
        // The reference points into the element, so callers keep the parsed array in a local for
        // as long as they use it.
        return *typed;
    }
};

TEST_F(KNNCustomTextParserTest, NothingToParseGivesNoElements) {
    auto unknownKey = params();
    unknownKey.fontKey = "_noSuchSkinKey";
    auto noMarkup = params();
    noMarkup.type = 0;
    auto noName = params();
    noName.fontName = "NoSuchFace";
    // Missing input or settings that cannot be used give no value at all rather than an empty
    // array: empty text, no width, an unknown skin key, a mask of 0, an unknown font name.
    EXPECT_FALSE(KNNCustomTextParser::parseText("", params()));
    EXPECT_FALSE(KNNCustomTextParser::parseText("abc", params(0)));
    EXPECT_FALSE(KNNCustomTextParser::parseText("abc", KNNLayoutParams{}));
    EXPECT_FALSE(KNNCustomTextParser::parseText("abc", unknownKey));
    EXPECT_FALSE(KNNCustomTextParser::parseText("abc", noMarkup));
    EXPECT_FALSE(KNNCustomTextParser::parseText("abc", noName));
}

TEST_F(KNNCustomTextParserTest, MentionCarriesIdAndNameOnlyWhenActionable) {
    const auto active = parse("@张三(123)", params());
    ASSERT_EQ(active.size(), 1u);
    const auto& mention = as<KNNElementAt>(active[0]);
    EXPECT_EQ(mention.type(), KNNElementBase::kTypeAt);
    EXPECT_EQ(mention.atText(), "@张三");
    EXPECT_EQ(mention.name(), "张三");
    EXPECT_EQ(mention.userId(), 123);

    auto inactive = params();
    // With skipType 0 the mention is still recognised and loses its "(123)" on display, but it
    // gets the inactive type and neither name nor id.
    inactive.skipType = 0;
    const auto plain = parse("@张三(123)", inactive);
    ASSERT_EQ(plain.size(), 1u);
    const auto& shown = as<KNNElementAt>(plain[0]);
    EXPECT_EQ(shown.type(), KNNElementBase::kTypeAtInactive);
    EXPECT_EQ(shown.atText(), "@张三");
    EXPECT_EQ(shown.name(), "");
    EXPECT_EQ(shown.userId(), 0);
}

TEST_F(KNNCustomTextParserTest, MarkupKindsByMask) {
    struct Case {
        int type;
        int skipType;
        std::string text;
        std::vector<std::string> expected;
    };
    // Type 0 is plain text, 3 a mention, 6 an emoticon and 8 a link. Markup that is incomplete or
    // masked out stays in the surrounding text: "@a" has no id, and "#话题#" without an address is
    // no topic. The same string under masks 1, 2 and 4 shows the differences: 1 finds the topic
    // but no group search, 2 finds the bare address and the group search but leaves "#t#(" and ")"
    // as text, and 4 finds topic and group search. Mask 6 drops mentions, and mask 3 drops
    // emoticons.
    const std::vector<Case> cases = {
        {255, 255, "@a@b(7)", {"0:@a", "3:@b(7)"}},
        {255, 255, "a[没有这个]b", {"0:a[没有这个]b"}},
        {255, 255, "x#话题#(http://t.cn/a)y", {"0:x", "8:#话题#", "0:y"}},
        {255, 255, "x#话题#y", {"0:x#话题#y"}},
        {255, 255, "看 http://a.cn/b 吧", {"0:看 ", "8:http://a.cn/b", "0: 吧"}},
        {255, 0, "看 http://a.cn/b", {"0:看 ", "0:http://a.cn/b"}},
        {255, 255, "搜索群号12345!", {"8:搜索群号12345", "0:!"}},
        {1, 255, "#t#(http://t.cn/a)搜索群号1", {"8:#t#", "0:搜索群号1"}},
        {2, 255, "#t#(http://t.cn/a)搜索群号1", {"0:#t#(", "8:http://t.cn/a", "0:)", "8:搜索群号1"}},
        {4, 255, "#t#(http://t.cn/a)搜索群号1", {"8:#t#", "8:搜索群号1"}},
        {6, 255, "@张三(1)(微笑)", {"0:@张三(1)", "6:(微笑)"}},
        {3, 255, "a(微笑)", {"0:a(微笑)"}},
    };
    for (const Case& c : cases) {
        auto p = params();
        p.type = c.type;
        p.skipType = c.skipType;
        EXPECT_EQ(summary(parse(c.text, p)), c.expected) << "type " << c.type << ": " << c.text;
    }
}

TEST_F(KNNCustomTextParserTest, AnchorShowsItsTextElseItsAddress) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The second anchor has an empty body and the third a line break in its body; both fall back
    // to the address. Either quote style and a foreign attribute before href are accepted.
    for (const Case& c : {Case{R"(<a href="http://a.cn/p">点我</a>)", "点我"},
                          Case{R"(<a class='x' href='http://a.cn/p'></a>)", "http://a.cn/p"},
                          Case{"<a href='http://a.cn/p'>两\n行</a>", "http://a.cn/p"}}) {
        const auto elements = parse(c.text, params());
        ASSERT_EQ(elements.size(), 1u) << c.text;
        const auto& link = as<KNNElementText>(elements[0]);
        EXPECT_EQ(link.type(), KNNElementBase::kTypeLink);
        EXPECT_EQ(link.text(), c.shown);
        EXPECT_EQ(link.linkUrl(), "http://a.cn/p");
    }
}

TEST_F(KNNCustomTextParserTest, LinksOfTopicsAndGroupSearches) {
    const auto elements = parse("#话题#(http://t.cn/a)搜索群号8899", params());
    ASSERT_EQ(elements.size(), 2u);
    // A topic links to the address in its brackets, but a group search carries only the digits, so
    // its linkUrl is not an address.
    EXPECT_EQ(as<KNNElementText>(elements[0]).linkUrl(), "http://t.cn/a");
    EXPECT_EQ(as<KNNElementText>(elements[1]).linkUrl(), "8899");
}

TEST_F(KNNCustomTextParserTest, ElementsStartWhereThePreviousOneEnded) {
    auto p = params();
    p.originX = 10;
    p.originY = 3;
    const auto elements = parse("a(微笑)b", p);
    ASSERT_EQ(summary(elements), (std::vector<std::string>{"0:a", "6:(微笑)", "0:b"}));
    // From x = 10 the letter reaches 18, the emoticon covers 18 to 34 and "b" starts at 34, all at
    // y = 3.
    EXPECT_EQ(as<KNNElementEmotion>(elements[1]).frame(), gfx::Rect(10 + kLetter, 3, 16, 16));
    EXPECT_EQ(elements[2]->origin(), gfx::Point(10 + kLetter + 16, 3));
    EXPECT_EQ(as<KNNElementEmotion>(elements[1]).emotion()->escapeCode(), "(微笑)");
}

TEST_F(KNNCustomTextParserTest, EmoticonThatDoesNotFitWrapsOrEndsTheLastLine) {
    // Width 20: "a" takes 8, the emoticon needs 16.
    const auto wrapped = parse("a(微笑)b", params(20));
    ASSERT_EQ(wrapped.size(), 3u);
    // 8 + 16 = 24 exceeds 20, so the emoticon goes to x = 0, y = 25. "b" begins at 16, where the
    // emoticon ended, although its 8 points no longer fit there.
    EXPECT_EQ(wrapped[1]->origin(), gfx::Point(0, kLine + 5));
    EXPECT_EQ(wrapped[2]->origin(), gfx::Point(16, kLine + 5));

    auto oneLine = params(20);
    oneLine.clipType = 1;
    oneLine.clipValue = 1;
    // The first emoticon ends at 16 and the second would need 32. With one line allowed, "..."
    // takes its place as a text element and "b" is dropped.
    EXPECT_EQ(summary(parse("(微笑)(微笑)b", oneLine)), (std::vector<std::string>{"6:(微笑)", "0:..."}));
}

TEST_F(KNNCustomTextParserTest, CutTextEndsTheElements) {
    auto p = params(100);
    p.clipType = 1;
    p.clipValue = 1;
    const auto elements = parse(std::string(30, 'a') + "@b(1)", p);
    ASSERT_EQ(elements.size(), 1u);
    // A letter is kept while x + 8 + 24 stays within 100, so x runs from 0 to 64: 9 letters. The
    // mention behind the cut yields no element.
    EXPECT_EQ(elements[0]->text(), std::string(9, 'a') + "...");

    p.currentLine = 2; // a text that starts past the limit is cut on its first line too
    const auto late = parse(std::string(30, 'a') + "@b(1)", p);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0]->text(), std::string(9, 'a') + "...");
}

} // namespace

namespace {

// Feed pages are parsed on a worker queue: the measuring hops to the main thread, which keeps running.
TEST_F(KNNCustomTextParserTest, WorkersLayOutAtOnceAsTheMainThreadDoes) {
    KCResManager::sharedInstance(); // made at launch, on the main thread
    const std::string text = "@张三(1) 你好(微笑)，一段要折成几行的文字 http://kelvor.test/a #话题# 结束";
    // Main thread and workers share this one lambda, so a difference in the results can only come
    // from the thread it runs on.
    const auto layout = [&] {
        auto p = params(100);
        p.fontKey = "_newsFeedWhisper";
        return KNNCustomTextParser::parseText(text, p).value_or(KNNElementArray{});
    };
    const KNNElementArray onMain = layout();
    ASSERT_EQ(summary(onMain).front(), "3:@张三(1)");
    EXPECT_EQ(onMain[0]->height(), 14 * 1.25); // the skin key's font, 14 points

    // Several workers at once, while the main thread waits for none of them.
    constexpr size_t kWorkers = 4;
    // Sized before the workers start: each writes only its own slot, so the vector needs no lock
    // and must not grow meanwhile.
    std::vector<KNNElementArray> results(kWorkers);
    std::atomic<size_t> done = 0;
    for (size_t i = 0; i < kWorkers; ++i) {
        base::DispatchQueue::global().async([&, i] {
            results[i] = layout();
            ++done;
        });
    }
    // The workers hold results, done and layout by reference, so they must have finished before
    // these go out of scope. done rises after a slot is filled, so a full count means that all
    // slots can be read.
    base::DispatchQueue::global().drain();
    ASSERT_EQ(done.load(), kWorkers);
    for (const auto& elements : results) {
        // Equal summaries also mean equal sizes, which keeps onMain[e] in range below.
        ASSERT_EQ(summary(elements), summary(onMain));
        for (size_t e = 0; e < elements.size(); ++e) {
            EXPECT_EQ(frames(*elements[e]), frames(*onMain[e])) << e;
            EXPECT_EQ(elements[e]->lastElementFrame(), onMain[e]->lastElementFrame()) << e;
        }
    }
}

} // namespace
