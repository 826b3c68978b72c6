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

struct Msg {
    const char* key;
    double at;
    uint64_t localId = 0;
};

KSChatMessagePtr message(const Msg& m) {
    auto made = std::make_shared<KSChatDialogueMessage>();
    made->setMsgKey(m.key);
    made->setTimeStamp(m.at);
    made->setObjectId(m.localId);
    return made;
}

// "|" for a date row, then the keys of its messages: "|1 2 |3".
std::string layoutOf(const KSChatDialogueDataSource& source) {
    std::ostringstream out;
    for (const auto& item : source.messageSectionItems()) {
        if (std::dynamic_pointer_cast<KVChatDialogueDateItem>(item)) {
            out << (out.tellp() > 0 ? " |" : "|");
        } else if (const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(item)) {
            const std::string text = out.str();
            out << (text.empty() || text.back() == '|' ? "" : " ") << row->message()->msgKey();
        }
    }
    return out.str();
}

std::vector<int> rowsOf(const std::vector<ui::IndexPath>& paths) {
    std::vector<int> rows;
    for (const auto& path : paths) {
        EXPECT_EQ(path.section, KSChatDialogueDataSource::kMessageSection);
        rows.push_back(path.row);
    }
    return rows;
}

struct GroupingCase {
    const char* name;
    std::vector<Msg> added;
    const char* layout;
};

class KSChatDialogueGroupingTest : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(KSChatDialogueGroupingTest, AddedOneByOne) {
    KSChatDialogueDataSource source;
    for (const auto& m : GetParam().added) {
        source.addItem(message(m));
    }
    EXPECT_EQ(layoutOf(source), GetParam().layout);
}

const double T = 1'700'000'000;

INSTANTIATE_TEST_SUITE_P(
    Cases, KSChatDialogueGroupingTest,
    ::testing::Values(
        GroupingCase{"NineFiftyNineShares", {{"1", T}, {"2", T + 599}}, "|1 2"},
        GroupingCase{"TenMinutesSplits", {{"1", T}, {"2", T + 600}}, "|1 |2"},
        GroupingCase{"WindowCountsFromTheFirst", {{"1", T}, {"2", T + 500}, {"3", T + 700}}, "|1 2 |3"},
        GroupingCase{"EleventhOpensAGroup",
                     {{"1", T},
                      {"2", T},
                      {"3", T},
                      {"4", T},
                      {"5", T},
                      {"6", T},
                      {"7", T},
                      {"8", T},
                      {"9", T},
                      {"10", T},
                      {"11", T}},
                     "|1 2 3 4 5 6 7 8 9 10 |11"},
        GroupingCase{"OlderWithinTheWindowJoinsTheFirst", {{"5", T}, {"3", T - 100}}, "|3 5"},
        GroupingCase{"OlderOutsideTheWindowGetsATopGroup", {{"5", T}, {"3", T - 4000}}, "|3 |5"},
        GroupingCase{"SortsIntoAnEarlierGroupWhateverItsTime", {{"1", T}, {"9", T + 4000}, {"5", T + 9000}}, "|1 5 |9"},
        GroupingCase{"KeysCompareAsNumbers", {{"9", T}, {"10", T + 10}}, "|9 10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KSChatDialogueDataSourceTest, InsertPathsNameTheDateRowFirstAndFollowTheSort) {
    KSChatDialogueDataSource source;
    EXPECT_EQ(rowsOf(source.addItem(message({"10", T}))), (std::vector<int>{0, 1}));
    EXPECT_EQ(rowsOf(source.addItem(message({"30", T + 700, 5}))), (std::vector<int>{2, 3}));
    // A lower key goes to the earlier group even though it is far from it in time.
    EXPECT_EQ(rowsOf(source.addItem(message({"20", T + 800}))), (std::vector<int>{2}));
    // Same key, lower local id: sorted in front of the second group's first message, which re-dates the group.
    EXPECT_EQ(rowsOf(source.addItem(message({"30", T + 750, 2}))), (std::vector<int>{4}));
    EXPECT_EQ(layoutOf(source), "|10 20 |30 30");
    EXPECT_EQ(source.getLastMessageGroup()->dateItem()->date().timeIntervalSince1970(), T + 750);
    EXPECT_EQ(source.getLastMessageGroup()->tableItems().front()->message()->objectId(), 2u);
    EXPECT_TRUE(source.addItem(nullptr).empty());
}

TEST(KSChatDialogueDataSourceTest, EqualKeysOrderByLocalId) {
    KSChatDialogueDataSource source;
    const auto late = message({"0", T, 7});
    const auto early = message({"0", T + 1, 3});
    source.addItem(late);
    source.addItem(early);
    EXPECT_EQ(source.getAllMessages(), (std::vector<KSChatMessagePtr>{early, late}));
    EXPECT_EQ(source.getFirstTableItem(), early);
}

TEST(KSChatDialogueDataSourceTest, DeletePathsAreThoseBeforeRemoval) {
    KSChatDialogueDataSource source;
    const auto a = message({"1", T});
    const auto b = message({"2", T + 10});
    const auto c = message({"3", T + 4000});
    source.addItems({a, b, c});
    ASSERT_EQ(layoutOf(source), "|1 2 |3");

    // The only message of the second group takes its date row along; a missing message is skipped.
    EXPECT_EQ(rowsOf(source.deleteItems({a, c, message({"8", T})})), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(layoutOf(source), "|2");
    EXPECT_EQ(source.messageGroups().size(), 1u);
    // Losing its first message re-dates the group from the next one.
    EXPECT_EQ(source.getFirstMessageGroup()->msgKey(), "2");
    EXPECT_EQ(source.getFirstMessageGroup()->dateItem()->date().timeIntervalSince1970(), T + 10);
}

TEST(KSChatDialogueDataSourceTest, BatchesGroupByWindowAndOlderPagesLandUnderOneDate) {
    KSChatDialogueDataSource source;
    EXPECT_FALSE(source.addItems({}).has_value());

    const auto first = source.addItems({message({"100", T}), message({"101", T + 100}), message({"102", T + 900})});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 5u);
    EXPECT_EQ(layoutOf(source), "|100 101 |102");

    // An hour-spanning page older than everything shown still comes under one date row at the top.
    source.addItems({message({"10", T - 9000}), message({"11", T - 5000}), message({"12", T - 2000})});
    EXPECT_EQ(layoutOf(source), "|10 11 12 |100 101 |102");
    EXPECT_EQ(source.getMinValidMessageKey(), 10);
}

TEST(KSChatDialogueDataSourceTest, QueriesAndReset) {
    struct Listener : KSChatDialogueDataSourceDelegate {
        int cleared = 0;
        void dataSourceDidDeleteAllItems(KSChatDialogueDataSource&) override { ++cleared; }
    };
    auto listener = std::make_shared<Listener>();
    KSChatDialogueDataSource source;
    source.setDelegate(listener);
    EXPECT_EQ(source.getMinValidMessageKey(), 0);
    EXPECT_EQ(source.getFirstTableItem(), nullptr);

    const auto unsent = message({"0", T + 50, 9});
    source.addItems({message({"-3", T, 1}), unsent, message({"40", T + 60, 2}), message({"30", T + 70, 3})});
    EXPECT_EQ(source.getMinValidMessageKey(), 30);
    EXPECT_EQ(source.getMessagesWithMessageId(9), (std::vector<KSChatMessagePtr>{unsent}));
    EXPECT_EQ(source.getTableItemWithMaxMsgKey("30", 3).size(), 2u); // -3 and 30; 0 has local id 9

    auto tableView = ui::TableView::create();
    auto& table = *tableView;
    EXPECT_EQ(source.numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(source.numberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(source.numberOfRowsInSection(table, 1), 5);
    EXPECT_EQ(source.numberOfRowsInSection(table, 2), 0);
    EXPECT_EQ(source.objectForRowAtIndexPath(table, ui::IndexPath::forRow(5, 1)), nullptr);
    EXPECT_EQ(source.indexPathForObject(table, source.loadMoreItem()), ui::IndexPath::forRow(0, 0));

    source.deleteAllItems();
    EXPECT_EQ(listener->cleared, 1);
    EXPECT_EQ(source.numberOfRowsInSection(table, 1), 0);
    EXPECT_EQ(source.numberOfRowsInSection(table, 0), 1);
    EXPECT_TRUE(source.loadMoreItem()->isLoading());
    EXPECT_FALSE(source.loadMoreItem()->isTriggered());
}

TEST(KSChatDialogueDataSourceTest, SortAllItemsRegroupsAfterKeysChange) {
    KSChatDialogueDataSource source;
    const auto pending = message({"0", T + 30, 5});
    source.addItems({message({"7", T}), pending});
    ASSERT_EQ(layoutOf(source), "|0 7");
    pending->setMsgKey("8"); // the server gave its key
    source.sortAllItems();
    EXPECT_EQ(layoutOf(source), "|7 8");
}

TEST(KSChatDialogueDataSourceTest, DateAndLoadMoreRowsHaveTheirCells) {
    KSChatDialogueDataSource source;
    source.addItem(message({"1", T}));
    auto tableView = ui::TableView::create({{0, 0}, {320, 480}});
    auto& table = *tableView;
    const auto more = source.cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(std::dynamic_pointer_cast<KVChatMoreTableItemCell>(more));
    EXPECT_TRUE(std::static_pointer_cast<KVChatMoreTableItemCell>(more)->animating());

    const auto date = std::dynamic_pointer_cast<KVChatDialogueDateCell>(
        source.cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 1)));
    ASSERT_TRUE(date);
    EXPECT_FALSE(date->dateLabel()->text().empty());
    date->setFrame({{0, 0}, {320, 42}});
    date->layoutSubviews();
    const auto frame = date->dateLabel()->frame();
    EXPECT_EQ(frame.origin.y, 10);
    EXPECT_EQ(frame.size.height, 22);
    EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width / 2, date->contentView()->bounds().size.width / 2);
}

} // namespace

namespace {

// Three days back shows the day, today the time.
TEST(KSChatDialogueDataSourceTest, RowsRender) {
    auto owned = std::make_shared<KSChatDialogueDataSource>();
    auto& source = *owned;
    const double now = base::Date::now().timeIntervalSince1970();
    source.addItems({message({"1", now - 86400 * 3}), message({"2", now})});
    auto table = ui::TableView::create({{0, 0}, {320, 200}});
    table->setBackgroundColor(gfx::Color::rgb255(230, 233, 236));
    table->setDataSource(owned);
    table->reloadData();
    table->layoutIfNeeded();
    auto dateText = [&](int row) {
        const auto cell = std::dynamic_pointer_cast<KVChatDialogueDateCell>(
            table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 1)));
        return cell ? cell->dateLabel()->text() : std::string("(none)");
    };
    EXPECT_EQ(dateText(0), base::Date(now - 86400 * 3).format("yyyy-MM-dd"));
    EXPECT_EQ(dateText(2), base::Date(now).format("HH:mm"));
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*table, 2), "chat_dialogue_rows.png"));
}

} // namespace

namespace {

template <class Kind> KSChatMessagePtr kindOf(bool outgoing, std::vector<KSElementPtr> elements = {}) {
    auto m = std::make_shared<Kind>();
    m->setIsSend(outgoing);
    for (auto& element : elements) {
        m->addContentElement(element);
    }
    return m;
}

TEST(KSChatDialogueDataSourceTest, CellClassByKindDirectionAndElements) {
    const auto text = [] { return std::make_shared<KSTextElement>(); };
    const auto audio = [] { return std::make_shared<KSAudioElement>(); };
    const auto photo = [] { return std::make_shared<KSPhotoElement>(); };
    const std::vector<std::pair<KSChatMessagePtr, std::string_view>> cases = {
        {kindOf<KSChatInfoMessage>(true), "KSPromptCell"},
        {kindOf<KSChatBigEmotionMessage>(false), "KSGifEmotionReceiveCell"},
        {kindOf<KSChatSecretCaptureScreenMessage>(true), "KSPrivatePicSendCell"},
        {kindOf<KSChatGroupInvitationMessage>(true), "KSTextSendCell"},
        {kindOf<KSChatGroupInvitationMessage>(false), "KSGroupInvitationCell"},
        {kindOf<KSChatNameCardMessage>(false), "KSCardReceiveCell"},
        {kindOf<KSChatLocationMessage>(true), "KSMapSendCell"},
        {kindOf<KSChatNewsFeedMessage>(false), "KSNewsFeedStatusSendCell"},
        {kindOf<KSChatUnknownMessage>(false), "KSTextReceiveCell"},
        {kindOf<KSChatDialogueMessage>(true, {photo(), text()}), "KSDialogueSendCell"},
        {kindOf<KSChatDialogueMessage>(false, {audio()}), "KSAudioReceiveCell"},
        {kindOf<KSChatDialogueMessage>(true, {photo()}), "KSPhotoSendCell"},
        {kindOf<KSChatDialogueMessage>(false, {text()}), "KSTextReceiveCell"},
        {kindOf<KSChatDialogueMessage>(true), "KSTextSendCell"},
    };
    for (const auto& [m, name] : cases) {
        EXPECT_EQ(KSChatDialogueDataSource::cellClassNameForMessage(*m), name) << m->classIdentifier();
    }
}

class KSChatDialogueTestLocationCell : public KSBaseCell {
public:
    static constexpr std::string_view kClassName = "KSMapReceiveCell";
    using KSBaseCell::KSBaseCell;
};

TEST(KSChatDialogueDataSourceTest, RegisteredMessageCellsShowTheirKinds) {
    auto tableView = ui::TableView::create({{0, 0}, {320, 480}});
    KSChatDialogueDataSource source;
    const KSObjectPtr location = std::make_shared<KSChatMessageRow>(kindOf<KSChatLocationMessage>(false));
    const KSObjectPtr card = std::make_shared<KSChatMessageRow>(kindOf<KSChatNameCardMessage>(false));
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSChatDialogueTestLocationCell>());
    EXPECT_EQ(source.cellClassForObject(*tableView, location),
              KSTableViewCellClass::of<KSChatDialogueTestLocationCell>());
    // A kind whose cell has not registered gets the base row.
    EXPECT_EQ(source.cellClassForObject(*tableView, card), KSTableViewCellClass::of<KSBaseCell>());
}

} // namespace
