// The conversation's rows: time groups under date rows, the order inside a group, and the index paths that
// the screen animates.

#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KVChatDialogueDateCell.h"
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItemCell.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"

#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Rows are brace-initialised in the tables below. Leaving out localId gives 0, so it matters just
// where two keys are equal or where a test looks messages up by local id.
struct KSChatDialogueTestMsg {
    const char* key;
    double at;
    uint64_t localId = 0;
};

// Makes a new object per call, so two messages with the same key still differ by pointer; tests
// that compare shared pointers rely on that. The localId of the table becomes the message's
// objectId.
KSChatMessagePtr dialogueMessage(const KSChatDialogueTestMsg& m) {
    auto made = std::make_shared<KSChatDialogueMessage>();
    made->setMsgKey(m.key);
    made->setTimeStamp(m.at);
    made->setObjectId(m.localId);
    return made;
}

// "|" for a date row, then the keys of its messages: "|1 2 |3".
std::string dialogueLayoutOf(const KSChatDialogueDataSource& source) {
    // Walks the flat row list, date rows included, so the string shows both the grouping and the
    // order. A row of neither type adds nothing to the string.
    std::ostringstream out;
    for (const auto& item : source.messageSectionItems()) {
        if (std::dynamic_pointer_cast<KVChatDialogueDateItem>(item)) {
            // The stream position tells whether anything was written yet: the first date row gives
            // "|", a later one " |".
            out << (out.tellp() > 0 ? " |" : "|");
        } else if (const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(item)) {
            // The text so far is copied out to look at its last character, because a key right
            // after "|" takes no space. Date, 1, 2, date, 3 grows as "|", "|1", "|1 2", "|1 2 |",
            // "|1 2 |3". The empty check comes first since back() must not be called on an empty
            // string.
            const std::string text = out.str();
            out << (text.empty() || text.back() == '|' ? "" : " ") << row->message()->msgKey();
        }
    }
    return out.str();
}

// Keeps the paths in the order the data source returned them, so the expectations pin that order
// as well as the row numbers. The section check is an EXPECT: a path in the wrong section fails
// the test but its row is still collected.
std::vector<int> dialogueRowsOf(const std::vector<ui::IndexPath>& paths) {
    std::vector<int> rows;
    for (const auto& path : paths) {
        EXPECT_EQ(path.section, KSChatDialogueDataSource::kMessageSection);
        rows.push_back(path.row);
    }
    return rows;
}

// One grouping case: the messages in the order they are added, and the layout string expected
// after the last of them.
struct KSChatDialogueGroupingCase {
    const char* name;
    std::vector<KSChatDialogueTestMsg> added;
    const char* layout;
};

class KSChatDialogueGroupingTest : public ::testing::TestWithParam<KSChatDialogueGroupingCase> {};

// Adds through addItem, which places each message against the groups already there. Batches
// through addItems follow a further rule for older pages and have their own test.
TEST_P(KSChatDialogueGroupingTest, AddedOneByOne) {
    KSChatDialogueDataSource source;
    for (const auto& m : GetParam().added) {
        source.addItem(dialogueMessage(m));
    }
    EXPECT_EQ(dialogueLayoutOf(source), GetParam().layout);
}

// A fixed base in seconds since 1970, so that the offsets in the cases are exact distances in time
// and no case depends on the clock.
const double kDialogueT = 1'700'000'000;

// A message 599 s after the group's first joins it, one 600 s after opens a new group. The
// distance is taken from the first message, not the previous one: 700 is 200 s after key 2 but 700
// s after key 1, so key 3 splits off. A group takes ten messages; the eleventh opens another even
// at the same second. Keys rank before time: key 5 at +9000 sorts between 1 and 9 and joins 1.
// Keys compare as numbers, since as text "10" would come before "9".
INSTANTIATE_TEST_SUITE_P(
    Cases, KSChatDialogueGroupingTest,
    ::testing::Values(
        KSChatDialogueGroupingCase{"NineFiftyNineShares", {{"1", kDialogueT}, {"2", kDialogueT + 599}}, "|1 2"},
        KSChatDialogueGroupingCase{"TenMinutesSplits", {{"1", kDialogueT}, {"2", kDialogueT + 600}}, "|1 |2"},
        KSChatDialogueGroupingCase{"WindowCountsFromTheFirst",
                                   {{"1", kDialogueT}, {"2", kDialogueT + 500}, {"3", kDialogueT + 700}},
                                   "|1 2 |3"},
        KSChatDialogueGroupingCase{"EleventhOpensAGroup",
                                   {{"1", kDialogueT},
                                    {"2", kDialogueT},
                                    {"3", kDialogueT},
                                    {"4", kDialogueT},
                                    {"5", kDialogueT},
                                    {"6", kDialogueT},
                                    {"7", kDialogueT},
                                    {"8", kDialogueT},
                                    {"9", kDialogueT},
                                    {"10", kDialogueT},
                                    {"11", kDialogueT}},
                                   "|1 2 3 4 5 6 7 8 9 10 |11"},
        KSChatDialogueGroupingCase{
            "OlderWithinTheWindowJoinsTheFirst", {{"5", kDialogueT}, {"3", kDialogueT - 100}}, "|3 5"},
        KSChatDialogueGroupingCase{
            "OlderOutsideTheWindowGetsATopGroup", {{"5", kDialogueT}, {"3", kDialogueT - 4000}}, "|3 |5"},
        KSChatDialogueGroupingCase{"SortsIntoAnEarlierGroupWhateverItsTime",
                                   {{"1", kDialogueT}, {"9", kDialogueT + 4000}, {"5", kDialogueT + 9000}},
                                   "|1 5 |9"},
        KSChatDialogueGroupingCase{"KeysCompareAsNumbers", {{"9", kDialogueT}, {"10", kDialogueT + 10}}, "|9 10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KSChatDialogueDataSourceTest, InsertPathsNameTheDateRowFirstAndFollowTheSort) {
    KSChatDialogueDataSource source;
    // In an empty source the new group's date row takes row 0 and its message row 1, so one added
    // message yields two paths.
    EXPECT_EQ(dialogueRowsOf(source.addItem(dialogueMessage({"10", kDialogueT}))), (std::vector<int>{0, 1}));
    // 700 s after key 10 is past the 600 s window, so the message brings its own date row: date 2,
    // message 3. Its local id 5 is set for the tie on key 30 further down.
    EXPECT_EQ(dialogueRowsOf(source.addItem(dialogueMessage({"30", kDialogueT + 700, 5}))), (std::vector<int>{2, 3}));
    // A lower key goes to the earlier group even though it is far from it in time.
    EXPECT_EQ(dialogueRowsOf(source.addItem(dialogueMessage({"20", kDialogueT + 800}))), (std::vector<int>{2}));
    // Same key, lower local id: sorted in front of the second group's first message, which re-dates the group.
    EXPECT_EQ(dialogueRowsOf(source.addItem(dialogueMessage({"30", kDialogueT + 750, 2}))), (std::vector<int>{4}));
    EXPECT_EQ(dialogueLayoutOf(source), "|10 20 |30 30");
    // The date follows the message that is first by sort, not the earliest one: +750 replaces +700
    // although it is later.
    EXPECT_EQ(source.getLastMessageGroup()->dateItem()->date().timeIntervalSince1970(), kDialogueT + 750);
    EXPECT_EQ(source.getLastMessageGroup()->tableItems().front()->message()->objectId(), 2u);
    // A null message is ignored and reported as no inserted rows.
    EXPECT_TRUE(source.addItem(nullptr).empty());
}

// The timestamps run against the local ids, id 3 being one second later than id 7, so sorting by
// time would give the opposite order and fail. The higher id is also added first, which rules out
// plain insertion order.
TEST(KSChatDialogueDataSourceTest, EqualKeysOrderByLocalId) {
    KSChatDialogueDataSource source;
    const auto late = dialogueMessage({"0", kDialogueT, 7});
    const auto early = dialogueMessage({"0", kDialogueT + 1, 3});
    source.addItem(late);
    source.addItem(early);
    // Compares shared pointers, so the source has to hand back the very objects it was given, not
    // equal copies.
    EXPECT_EQ(source.getAllMessages(), (std::vector<KSChatMessagePtr>{early, late}));
    EXPECT_EQ(source.getFirstTableItem(), early);
}

TEST(KSChatDialogueDataSourceTest, DeletePathsAreThoseBeforeRemoval) {
    KSChatDialogueDataSource source;
    const auto a = dialogueMessage({"1", kDialogueT});
    const auto b = dialogueMessage({"2", kDialogueT + 10});
    const auto c = dialogueMessage({"3", kDialogueT + 4000});
    source.addItems({a, b, c});
    // The row numbers below are worked out from this layout: date 0, key 1 at 1, key 2 at 2, date
    // 3, key 3 at 4. The test stops here if it differs.
    ASSERT_EQ(dialogueLayoutOf(source), "|1 2 |3");

    // The only message of the second group takes its date row along; a missing message is skipped.
    EXPECT_EQ(dialogueRowsOf(source.deleteItems({a, c, dialogueMessage({"8", kDialogueT})})),
              (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(dialogueLayoutOf(source), "|2");
    EXPECT_EQ(source.messageGroups().size(), 1u);
    // Losing its first message re-dates the group from the next one.
    EXPECT_EQ(source.getFirstMessageGroup()->msgKey(), "2");
    // The group was dated by key 1 at the base time; key 2 is now its first message, ten seconds
    // later.
    EXPECT_EQ(source.getFirstMessageGroup()->dateItem()->date().timeIntervalSince1970(), kDialogueT + 10);
}

TEST(KSChatDialogueDataSourceTest, BatchesGroupByWindowAndOlderPagesLandUnderOneDate) {
    KSChatDialogueDataSource source;
    // An empty batch returns no value at all, which a caller can tell apart from a list of paths.
    EXPECT_FALSE(source.addItems({}).has_value());

    const auto first =
        source.addItems({dialogueMessage({"100", kDialogueT}), dialogueMessage({"101", kDialogueT + 100}),
                         dialogueMessage({"102", kDialogueT + 900})});
    ASSERT_TRUE(first.has_value());
    // Three messages and two date rows: 101 lies within 600 s of 100, while 102 at +900 opens a
    // second group.
    EXPECT_EQ(first->size(), 5u);
    EXPECT_EQ(dialogueLayoutOf(source), "|100 101 |102");

    // An hour-spanning page older than everything shown still comes under one date row at the top.
    source.addItems({dialogueMessage({"10", kDialogueT - 9000}), dialogueMessage({"11", kDialogueT - 5000}),
                     dialogueMessage({"12", kDialogueT - 2000})});
    EXPECT_EQ(dialogueLayoutOf(source), "|10 11 12 |100 101 |102");
    EXPECT_EQ(source.getMinValidMessageKey(), 10);
}

// Covers the lookups, the table's section and row counts, and what is left after a full reset. The
// listener is held here as a shared pointer so that its count can be read at the end.
TEST(KSChatDialogueDataSourceTest, QueriesAndReset) {
    struct Listener : KSChatDialogueDataSourceDelegate {
        int cleared = 0;
        void dataSourceDidDeleteAllItems(KSChatDialogueDataSource&) override { ++cleared; }
    };
    auto listener = std::make_shared<Listener>();
    KSChatDialogueDataSource source;
    source.setDelegate(listener);
    // With no messages the lowest key is 0 and the first item is null, so callers must be ready
    // for both.
    EXPECT_EQ(source.getMinValidMessageKey(), 0);
    EXPECT_EQ(source.getFirstTableItem(), nullptr);

    const auto unsent = dialogueMessage({"0", kDialogueT + 50, 9});
    source.addItems({dialogueMessage({"-3", kDialogueT, 1}), unsent, dialogueMessage({"40", kDialogueT + 60, 2}),
                     dialogueMessage({"30", kDialogueT + 70, 3})});
    // Keys of zero or less do not count as valid: of -3, 0, 40 and 30 the answer is 30, although
    // two lower keys are present.
    EXPECT_EQ(source.getMinValidMessageKey(), 30);
    EXPECT_EQ(source.getMessagesWithMessageId(9), (std::vector<KSChatMessagePtr>{unsent}));
    // Both limits apply and both are inclusive. Key 40 has local id 2, under the limit of 3, but
    // is dropped for its key; key 30 with local id 3 sits exactly on both limits and stays.
    EXPECT_EQ(source.getTableItemWithMaxMsgKey("30", 3).size(), 2u); // -3 and 30; 0 has local id 9

    auto tableView = ui::TableView::create();
    auto& table = *tableView;
    // Section 0 holds the single load-more row and section 1 the conversation, whatever the number
    // of messages.
    EXPECT_EQ(source.numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(source.numberOfRowsInSection(table, 0), 1);
    // The four messages span 70 seconds, so they share one date row: 1 + 4 = 5.
    EXPECT_EQ(source.numberOfRowsInSection(table, 1), 5);
    EXPECT_EQ(source.numberOfRowsInSection(table, 2), 0);
    // Rows run from 0 to 4, so 5 is the first one past the end. It gives null instead of an
    // out-of-range access.
    EXPECT_EQ(source.objectForRowAtIndexPath(table, ui::IndexPath::forRow(5, 1)), nullptr);
    EXPECT_EQ(source.indexPathForObject(table, source.loadMoreItem()), ui::IndexPath::forRow(0, 0));

    // Clears the message section down to zero rows, date rows included, and tells the delegate
    // once. The load-more row survives, in its loading state and not triggered, as the last checks
    // show.
    source.deleteAllItems();
    EXPECT_EQ(listener->cleared, 1);
    EXPECT_EQ(source.numberOfRowsInSection(table, 1), 0);
    EXPECT_EQ(source.numberOfRowsInSection(table, 0), 1);
    EXPECT_TRUE(source.loadMoreItem()->isLoading());
    EXPECT_FALSE(source.loadMoreItem()->isTriggered());
}

TEST(KSChatDialogueDataSourceTest, SortAllItemsRegroupsAfterKeysChange) {
    KSChatDialogueDataSource source;
    const auto pending = dialogueMessage({"0", kDialogueT + 30, 5});
    source.addItems({dialogueMessage({"7", kDialogueT}), pending});
    // While its key is 0 the pending message sorts ahead of 7, though it is 30 seconds later.
    ASSERT_EQ(dialogueLayoutOf(source), "|0 7");
    // The source shares this object, so the new key is already in its data; sortAllItems then has
    // to rebuild the order and the groups from the current keys.
    pending->setMsgKey("8"); // the server gave its key
    source.sortAllItems();
    EXPECT_EQ(dialogueLayoutOf(source), "|7 8");
}

TEST(KSChatDialogueDataSourceTest, DateAndLoadMoreRowsHaveTheirCells) {
    KSChatDialogueDataSource source;
    source.addItem(dialogueMessage({"1", kDialogueT}));
    auto tableView = ui::TableView::create({{0, 0}, {320, 480}});
    auto& table = *tableView;
    const auto more = source.cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(std::dynamic_pointer_cast<KVChatMoreTableItemCell>(more));
    // The load-more cell must already be animating when the data source hands it out; nothing in
    // the test starts it.
    EXPECT_TRUE(std::static_pointer_cast<KVChatMoreTableItemCell>(more)->animating());

    const auto date = std::dynamic_pointer_cast<KVChatDialogueDateCell>(
        source.cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 1)));
    ASSERT_TRUE(date);
    EXPECT_FALSE(date->dateLabel()->text().empty());
    // The cell is not inside a laid-out table here, so it gets its frame by hand and
    // layoutSubviews is called directly.
    date->setFrame({{0, 0}, {320, 42}});
    date->layoutSubviews();
    const auto frame = date->dateLabel()->frame();
    // The label starts at 10 and is 22 high, which leaves another 10 below it in the 42-point row.
    EXPECT_EQ(frame.origin.y, 10);
    EXPECT_EQ(frame.size.height, 22);
    // The label's width depends on its text, so the test compares centres rather than a fixed x.
    EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width / 2, date->contentView()->bounds().size.width / 2);
}

} // namespace

namespace {

// Three days back shows the day, today the time.
TEST(KSChatDialogueDataSourceTest, RowsRender) {
    // The table takes the data source as a shared pointer, so this test owns it through one
    // instead of placing it on the stack.
    auto owned = std::make_shared<KSChatDialogueDataSource>();
    auto& source = *owned;
    // Read once, so that the messages and the expected strings below come from the same instant.
    const double now = base::Date::now().timeIntervalSince1970();
    // Three days apart means two groups, so the rows are date 0, message 1, date 2, message 3.
    // That is why the date texts are read from rows 0 and 2.
    source.addItems({dialogueMessage({"1", now - 86400 * 3}), dialogueMessage({"2", now})});
    auto table = ui::TableView::create({{0, 0}, {320, 200}});
    table->setBackgroundColor(gfx::Color::rgb255(230, 233, 236));
    table->setDataSource(owned);
    // The texts are read from the table's own cells and not from the data source, so the table is
    // reloaded and laid out before the lookups.
    table->reloadData();
    table->layoutIfNeeded();
    auto dateText = [&](int row) {
        const auto cell = std::dynamic_pointer_cast<KVChatDialogueDateCell>(
            table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 1)));
        // A missing or different cell turns into "(none)", so the comparison fails with a readable
        // text instead of dereferencing null.
        return cell ? cell->dateLabel()->text() : std::string("(none)");
    };
    EXPECT_EQ(dateText(0), base::Date(now - 86400 * 3).format("yyyy-MM-dd"));
    EXPECT_EQ(dateText(2), base::Date(now).format("HH:mm"));
    // Passes when the picture is written; its pixels are not compared with anything.
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*table, 2), "chat_dialogue_rows.png"));
}

} // namespace

namespace {

// Builds a message of the given class with its direction and its elements in the given order. No
// key or time is set, as the choice of a cell does not need them in the tests below.
template <class Kind> KSChatMessagePtr dialogueKindOf(bool outgoing, std::vector<KSElementPtr> elements = {}) {
    auto m = std::make_shared<Kind>();
    m->setIsSend(outgoing);
    for (auto& element : elements) {
        m->addContentElement(element);
    }
    return m;
}

// Special kinds are settled by class, some also by direction: an invitation sent is a text cell,
// one received has its own. A plain dialogue message is settled by its elements: a lone photo,
// audio or text gets its own cell, photo with text gets the mixed dialogue cell, and none at all
// falls back to text.
TEST(KSChatDialogueDataSourceTest, CellClassByKindDirectionAndElements) {
    const auto text = [] { return std::make_shared<KSTextElement>(); };
    const auto audio = [] { return std::make_shared<KSAudioElement>(); };
    const auto photo = [] { return std::make_shared<KSPhotoElement>(); };
    const std::vector<std::pair<KSChatMessagePtr, std::string_view>> cases = {
        {dialogueKindOf<KSChatInfoMessage>(true), "KSPromptCell"},
        {dialogueKindOf<KSChatBigEmotionMessage>(false), "KSGifEmotionReceiveCell"},
        {dialogueKindOf<KSChatSecretCaptureScreenMessage>(true), "KSPrivatePicSendCell"},
        {dialogueKindOf<KSChatGroupInvitationMessage>(true), "KSTextSendCell"},
        {dialogueKindOf<KSChatGroupInvitationMessage>(false), "KSGroupInvitationCell"},
        {dialogueKindOf<KSChatNameCardMessage>(false), "KSCardReceiveCell"},
        {dialogueKindOf<KSChatLocationMessage>(true), "KSMapSendCell"},
        {dialogueKindOf<KSChatNewsFeedMessage>(false), "KSNewsFeedStatusSendCell"},
        {dialogueKindOf<KSChatUnknownMessage>(false), "KSTextReceiveCell"},
        {dialogueKindOf<KSChatDialogueMessage>(true, {photo(), text()}), "KSDialogueSendCell"},
        {dialogueKindOf<KSChatDialogueMessage>(false, {audio()}), "KSAudioReceiveCell"},
        {dialogueKindOf<KSChatDialogueMessage>(true, {photo()}), "KSPhotoSendCell"},
        {dialogueKindOf<KSChatDialogueMessage>(false, {text()}), "KSTextReceiveCell"},
        {dialogueKindOf<KSChatDialogueMessage>(true), "KSTextSendCell"},
    };
    for (const auto& [m, name] : cases) {
        // The class identifier is printed on failure because the loop gives no other hint of which
        // row went wrong.
        EXPECT_EQ(KSChatDialogueDataSource::cellClassNameForMessage(*m), name) << m->classIdentifier();
    }
}

// Takes the class name that an incoming location message asks for, so the lookup finds this cell
// by kClassName and not by its C++ name.
class KSChatDialogueTestLocationCell : public KSBaseCell {
public:
    static constexpr std::string_view kClassName = "KSMapReceiveCell";
    using KSBaseCell::KSBaseCell;
};

TEST(KSChatDialogueDataSourceTest, RegisteredMessageCellsShowTheirKinds) {
    auto tableView = ui::TableView::create({{0, 0}, {320, 480}});
    KSChatDialogueDataSource source;
    const KSObjectPtr location = std::make_shared<KSChatMessageRow>(dialogueKindOf<KSChatLocationMessage>(false));
    const KSObjectPtr secret =
        std::make_shared<KSChatMessageRow>(dialogueKindOf<KSChatSecretCaptureScreenMessage>(true));
    // The registry is static and shared by the whole test program. A cell registered earlier for
    // the secret message would defeat the fallback check below.
    KSChatDialogueDataSource::resetMessageCellClassesForTesting();
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSChatDialogueTestLocationCell>());
    EXPECT_EQ(source.cellClassForObject(*tableView, location),
              KSTableViewCellClass::of<KSChatDialogueTestLocationCell>());
    // A kind whose cell has not registered gets the base row.
    EXPECT_EQ(source.cellClassForObject(*tableView, secret), KSTableViewCellClass::of<KSBaseCell>());
    // Takes the test cell out again, so later tests do not get it for incoming locations.
    KSChatDialogueDataSource::resetMessageCellClassesForTesting();
}

} // namespace
