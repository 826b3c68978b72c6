// Saving, finding, counting and deleting records through the service.
#include "core/Persistence/KSPersistenceService.h"
#include "tests/core/Persistence/PersistenceFixture.h"
#include "tests/core/Persistence/TestRecords.h"

#include "platform/base/NoDestructor.h"

#include <gmock/gmock.h>

#include <limits>
#include <optional>

using testing::ElementsAre;
using testrecords::AllTypes;
using testrecords::PushItem;
using testrecords::Session;

namespace {

// Getters that hand out copies, as a computed property does: short texts (kept inside a Value) and long ones.
class Copies : public KSPersistenceObject {
public:
    // Uses getter and setter pairs because the members are private, so a value has to pass through
    // a temporary on its way to the database. The order of the entries is the order of the columns
    // after the pk.
    static const KSPersistenceClass& recordClass() {
        static base::NoDestructor<const KSPersistenceClass> cls(
            KSPersistenceClass::of<Copies>("KSCopies")
                .property("title", &Copies::title, &Copies::setTitle)
                .property("body", &Copies::body, &Copies::setBody)
                .property("tag", &Copies::tag, &Copies::setTag)
                .property("data", &Copies::data, &Copies::setData)
                .property("count", &Copies::count, &Copies::setCount));
        return *cls;
    }
    // Leads from an instance to its class. It must be the very object that was registered, because
    // the context looks classes up by identity.
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    // Returned by value on purpose: the string is a temporary that is gone unless the caller keeps
    // it. Returning a reference to the member would take away the case this class stands for.
    std::string title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    std::string body() const { return body_; }
    void setBody(std::string value) { body_ = std::move(value); }
    std::string tag() const { return tag_; }
    void setTag(std::string value) { tag_ = std::move(value); }
    base::Bytes data() const { return data_; }
    void setData(base::Bytes value) { data_ = std::move(value); }
    int64_t count() const { return count_; }
    void setCount(int64_t value) { count_ = value; }

private:
    std::string title_, body_, tag_;
    base::Bytes data_;
    int64_t count_ = 0;
};

// Gives a test an open context with PushItem and Session registered and a service on top of it.
// Other record classes are left out, so a test that needs one registers it itself, and the tests
// about unregistered classes depend on AllTypes being absent here.
class KSPersistenceServiceTest : public PersistenceFixture {
protected:
    void SetUp() override {
        context = openContext();
        context->registerClass(PushItem::recordClass());
        context->registerClass(Session::recordClass());
        // The service works on the shared context, so a class registered later through context is
        // known to this service as well.
        service = std::make_unique<KSPersistenceService>(context);
    }
    // Saves the record at once, so it comes back with its pk, and keys rise in the order of the
    // calls. The save is checked with EXPECT because a gtest ASSERT returns without a value and
    // cannot be used in a function that returns one.
    std::shared_ptr<Session> session(const std::string& target, int64_t maxMsgKey, int32_t unread) {
        auto record = std::make_shared<Session>();
        record->targetUserId = target;
        record->maxMsgKey = maxMsgKey;
        record->unreadMessageCount = unread;
        EXPECT_TRUE(service->saveOrUpdateObject(*record));
        return record;
    }
    // Reduces the records to their targets in the order found, so that ElementsAre also checks the
    // sorting.
    std::vector<std::string> targets(const std::vector<std::shared_ptr<Session>>& sessions) {
        std::vector<std::string> result;
        for (const auto& s : sessions) {
            result.push_back(s->targetUserId);
        }
        return result;
    }

    std::shared_ptr<KSPersistenceContext> context;
    std::unique_ptr<KSPersistenceService> service;
};

} // namespace

TEST_F(KSPersistenceServiceTest, SavingANewRecordTwiceInsertsThenUpdatesTheSameRow) {
    PushItem item;
    item.setRoomIdOrUserId("room-1");
    item.setIsMuc(true);
    ASSERT_TRUE(service->saveOrUpdateObject(item));
    EXPECT_EQ(item.pk(), 2);
    item.setIsPushOn(false);
    // The pk is 2 now, not 0, so this save takes the update path. An insert here would give key 3
    // and a second row.
    ASSERT_TRUE(service->saveOrUpdateObject(item));
    EXPECT_EQ(item.pk(), 2);
    EXPECT_EQ(service->countOfObject(PushItem::recordClass()), 1);
    // Reads into a new object, so the checks below see what the file holds and not what item
    // remembers.
    const auto stored = service->findObjectByPk<PushItem>(2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->pk(), 2);
    EXPECT_EQ(stored->roomIdOrUserId(), "room-1");
    EXPECT_TRUE(stored->isMuc());
    EXPECT_FALSE(stored->isPushOn());
    EXPECT_EQ(service->findObjectByPk<PushItem>(99), nullptr);
}

TEST_F(KSPersistenceServiceTest, DeletingResetsThePkAndSavingAgainInsertsUnderAHigherKey) {
    PushItem item;
    ASSERT_TRUE(service->saveOrUpdateObject(item));
    ASSERT_TRUE(service->deleteObject(item));
    // A pk of 0 marks the record as new. If the old key stayed, the next save would try to update
    // a row that is gone and write nothing.
    EXPECT_EQ(item.pk(), 0);
    EXPECT_EQ(service->countOfObject(PushItem::recordClass()), 0);
    ASSERT_TRUE(service->saveOrUpdateObject(item));
    // The sequence goes on from 2, so the deleted row's key is not given out again.
    EXPECT_EQ(item.pk(), 3);
}

TEST_F(KSPersistenceServiceTest, UpdatingARowThatIsGoneWritesNothing) {
    PushItem item;
    ASSERT_TRUE(service->saveOrUpdateObject(item));
    // Deleting by key does not know the object, so item keeps its pk of 2 although its row is
    // gone.
    ASSERT_TRUE(service->deleteObjectByPk(item.pk(), PushItem::recordClass()));
    item.setIsMuc(true);
    // With a pk set the save is an update. It matches no row, and that is reported as false; the
    // record is not inserted again.
    EXPECT_FALSE(service->saveOrUpdateObject(item));
    EXPECT_EQ(service->countOfObject(PushItem::recordClass()), 0);
}

TEST_F(KSPersistenceServiceTest, CriteriaBindTheirArgumentsInOrder) {
    // The four rows are a/5/1, b/7/2, a/9/4 and c/1/8, as target, key and unread count. The
    // expected results below follow from these.
    session("a", 5, 1);
    session("b", 7, 2);
    session("a", 9, 4);
    session("c", 1, 8);

    // Keys above 4 leave 5, 7 and 9, and leaving out b leaves 9 and 5, both of target a. Swapped
    // arguments would not give this result.
    EXPECT_THAT(targets(service->findObjectsByClass<Session>("where max_msg_key > ? and target_user_id <> ? order by "
                                                             "max_msg_key desc",
                                                             {base::Value(4), base::Value("b")})),
                ElementsAre("a", "a"));
    // A value with a quote is only ever an argument.
    EXPECT_TRUE(
        service->findObjectsByClass<Session>("where target_user_id = ?", {base::Value("a' or '1'='1")}).empty());
    // Criteria without placeholders ignore the arguments.
    EXPECT_EQ(service->findObjectsByClass<Session>("order by pk", {base::Value(1)}).size(), 4u);

    // Two rows belong to a; the descending order puts key 9 before 5, and the limit is part of the
    // criteria.
    const auto first = service->findFirstObjectByClass<Session>("where target_user_id = ? order by max_msg_key desc "
                                                                "limit 1",
                                                                {base::Value("a")});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->maxMsgKey, 9);
    EXPECT_EQ(service->findFirstObjectByClass<Session>("where target_user_id = ?", {base::Value("z")}), nullptr);
    EXPECT_TRUE(service->findObjectsByClass<Session>("where target_user_id = ?", {base::Value("z")}).empty());
    // A criteria that is not SQL finds nothing.
    EXPECT_TRUE(service->findObjectsByClass<Session>("where no_such_column = 1").empty());

    EXPECT_EQ(service->countOfObject(Session::recordClass(), "where target_user_id = ?", {base::Value("a")}), 2);
    // Adds up the unread counts of the matching rows: keys 7 and 9 give 2 + 4 = 6.
    EXPECT_EQ(service->getUnreadMessageCount(Session::recordClass(), "where max_msg_key >= ?", {base::Value(7)}), 6);
    // No row matches. An SQL sum over no rows is NULL, so this fixes the plain 0 that callers get.
    EXPECT_EQ(service->getUnreadMessageCount(Session::recordClass(), "where 0"), 0);

    EXPECT_TRUE(
        service->deleteObjectsByByClass(Session::recordClass(), "where target_user_id = ?", {base::Value("a")}));
    EXPECT_THAT(targets(service->allObjectsOfClass<Session>()), ElementsAre("b", "c"));
    EXPECT_TRUE(service->deleteAllObject(Session::recordClass()));
    EXPECT_EQ(service->countOfObject(Session::recordClass()), 0);
    EXPECT_EQ(service->countOfObject(Session::recordClass(), "where 1"), 0);
}

TEST_F(KSPersistenceServiceTest, EveryStoredTypeReadsBackAsWritten) {
    context->registerClass(AllTypes::recordClass());
    AllTypes record;
    record.flag = true;
    // The integers are set to the ends of their ranges, so a conversion through a narrower type or
    // the wrong sign would show.
    record.tiny = -128;
    record.utiny = 255;
    record.small = -32768;
    record.usmall = 65535;
    record.number = std::numeric_limits<int32_t>::min();
    record.unumber = std::numeric_limits<uint32_t>::max();
    record.big = std::numeric_limits<int64_t>::min();
    // SQLite integers are signed with 64 bits, so this value has no integer of its own there. It
    // must still come back with the same bits.
    record.ubig = std::numeric_limits<uint64_t>::max();
    // 1.5 is exact in binary, so it can go from float to REAL and back and still be compared with
    // ==. The double below is beyond the range of float, so it would not survive being narrowed.
    record.single = 1.5f;
    record.real = -2.25e300;
    // Holds characters of several bytes and a quote, which would end an SQL literal if the text
    // were pasted into the statement.
    record.text = "表情 😀 and a ' quote";
    // Zeros at the start and the end would be lost if the length were taken from a terminator and
    // not from the container.
    record.data = {0, 0, 7, 255, 0};
    ASSERT_TRUE(service->saveOrUpdateObject(record));

    const auto stored = service->findObjectByPk<AllTypes>(record.pk());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->flag, record.flag);
    EXPECT_EQ(stored->tiny, record.tiny);
    EXPECT_EQ(stored->utiny, record.utiny);
    EXPECT_EQ(stored->small, record.small);
    EXPECT_EQ(stored->usmall, record.usmall);
    EXPECT_EQ(stored->number, record.number);
    EXPECT_EQ(stored->unumber, record.unumber);
    EXPECT_EQ(stored->big, record.big);
    EXPECT_EQ(stored->ubig, record.ubig);
    EXPECT_EQ(stored->single, record.single);
    EXPECT_EQ(stored->real, record.real);
    EXPECT_EQ(stored->text, record.text);
    EXPECT_EQ(stored->data, record.data);
}

// Each column is bound where its value lives, a getter's copy included, until the row is written; empty text and
// bytes stay empty values, not NULL.
TEST_F(KSPersistenceServiceTest, CopiesFromGettersAndEmptyValuesAreStoredAsTheyWere) {
    context->registerClass(Copies::recordClass());
    // Long enough that the usual string types keep it on the heap, so a binding that points at a
    // destroyed copy would read freed memory.
    const std::string longText = "a text longer than a short string, kept outside its value";
    std::vector<std::shared_ptr<Copies>> records;
    for (int i = 0; i < 3; ++i) {
        auto record = std::make_shared<Copies>();
        // A different property is empty in each round: data in record 0, body in record 1, tag in
        // record 2. A value left bound from the previous record would thus show in the next.
        record->setTitle("t" + std::to_string(i));
        record->setBody(i == 1 ? "" : longText + std::to_string(i));
        record->setTag(i == 2 ? "" : "标签" + std::to_string(i));
        record->setData(i == 0 ? base::Bytes{} : base::Bytes(40, static_cast<uint8_t>(i)));
        record->setCount(-i);
        records.push_back(record);
    }
    ASSERT_TRUE(service->saveOrUpdateObjects(records));
    // Record 2 is saved a second time, so the UPDATE statement also has to bind copies, with its
    // tag still empty.
    records[2]->setTitle("updated");
    records[2]->setBody(longText);
    ASSERT_TRUE(service->saveOrUpdateObject(*records[2]));

    // Keys rise in the order of the batch, so sorting by pk puts stored[i] next to records[i].
    const auto stored = service->findObjectsByClass<Copies>("order by pk", {});
    ASSERT_EQ(stored.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i]->title(), records[i]->title());
        EXPECT_EQ(stored[i]->body(), records[i]->body());
        EXPECT_EQ(stored[i]->tag(), records[i]->tag());
        EXPECT_EQ(stored[i]->data(), records[i]->data());
        EXPECT_EQ(stored[i]->count(), records[i]->count());
    }
    // Asks SQLite for the types because the objects cannot show the difference: a NULL and an
    // empty text both read as "".
    const auto kinds = rows("SELECT typeof(body) AS body, typeof(tag) AS tag, typeof(data) AS data FROM k_s_copies "
                            "ORDER BY pk");
    ASSERT_EQ(kinds.size(), 3u);
    // The data of record 0 is empty, and its type is still blob.
    EXPECT_EQ(kinds[0], base::Value(base::Dictionary{{"body", base::Value("text")},
                                                     {"tag", base::Value("text")},
                                                     {"data", base::Value("blob")}}));
    EXPECT_EQ(kinds[1]["body"], base::Value("text"));
    EXPECT_EQ(kinds[2]["tag"], base::Value("text"));
}

// Text and blobs are read straight into string and bytes properties; a column holding another type than its
// property's (written by another version or by hand) must still leave the property as it was made.
TEST_F(KSPersistenceServiceTest, AColumnHoldingAnotherTypeLeavesItsPropertyAsMade) {
    context->registerClass(AllTypes::recordClass());
    // SQLite lets a column hold a value of another type if it cannot convert it, so these stay as
    // inserted: text in number, blobs in real and text, and text in data.
    exec("INSERT INTO k_s_all_types (pk, number, real, text, data) VALUES (7, 'not a number', x'0102', x'03', "
         "'text in the blob column, longer than a short string')");
    // The control row: its types match, so the long text must arrive, and an empty blob must read
    // as empty bytes.
    exec("INSERT INTO k_s_all_types (pk, text, data) VALUES (8, 'a text longer than a short string', x'')");

    const auto mixed = service->findObjectByPk<AllTypes>(7);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->number, 0);
    EXPECT_EQ(mixed->real, 0);
    EXPECT_EQ(mixed->text, "");
    EXPECT_TRUE(mixed->data.empty());

    // Row 7 was read by key and this one is read by criteria, so both ways of finding a record are
    // covered.
    const auto matching = service->findObjectsByClass<AllTypes>("where pk = ?", {base::Value(8)});
    ASSERT_EQ(matching.size(), 1u);
    EXPECT_EQ(matching[0]->text, "a text longer than a short string");
    EXPECT_TRUE(matching[0]->data.empty());
}

TEST_F(KSPersistenceServiceTest, NullColumnsLeaveThePropertiesAtTheirInitialValues) {
    // Only the pk is given, so the other columns are NULL. The key 50 does not come from the
    // sequence; lookups do not care where a key was made.
    exec("INSERT INTO k_n_chat_push_item (pk) VALUES (50)");
    const auto item = service->findObjectByPk<PushItem>(50);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->roomIdOrUserId(), "");
    EXPECT_FALSE(item->isMuc());
    EXPECT_TRUE(item->isPushOn()); // its initial value, not 0
}

TEST_F(KSPersistenceServiceTest, ARecordWhoseInsertFailsKeepsPkZero) {
    // A table made elsewhere with a rule the record breaks.
    PersistenceFixture::exec("CREATE TABLE k_s_note (pk INTEGER PRIMARY KEY, title TEXT NOT NULL CHECK (title <> ''))");
    // Registration makes a table only if there is none, so the table above keeps its CHECK rule.
    context->registerClass(testrecords::NoteV1::recordClass());
    // The title is empty, which breaks the rule title <> ''.
    testrecords::NoteV1 bad;
    EXPECT_FALSE(service->saveOrUpdateObject(bad));
    // With pk 0 the record still counts as new, so a later save with a proper title is an insert
    // again.
    EXPECT_EQ(bad.pk(), 0);

    std::vector<std::shared_ptr<testrecords::NoteV1>> notes(3);
    for (size_t i = 0; i < notes.size(); ++i) {
        notes[i] = std::make_shared<testrecords::NoteV1>();
        notes[i]->title = i == 1 ? "" : "ok";
    }
    // The result is false as soon as one record fails, although the other two are written. A
    // caller cannot take false to mean that the file is unchanged, and has to look at the pks.
    EXPECT_FALSE(service->saveOrUpdateObjects(notes));
    EXPECT_GT(notes[0]->pk(), 0);
    EXPECT_EQ(notes[1]->pk(), 0);
    // Compared with "greater" and not with an exact number, so it is left open whether a failed
    // insert uses up a key.
    EXPECT_GT(notes[2]->pk(), notes[0]->pk());
    EXPECT_EQ(service->countOfObject(testrecords::NoteV1::recordClass()), 2);
}

TEST_F(KSPersistenceServiceTest, SavingManyInOneTransactionGivesConsecutiveKeys) {
    std::vector<std::shared_ptr<PushItem>> items;
    for (int i = 0; i < 100; ++i) {
        items.push_back(std::make_shared<PushItem>());
        items.back()->setRoomIdOrUserId(std::to_string(i));
    }
    ASSERT_TRUE(service->saveOrUpdateObjects(items));
    for (size_t i = 0; i < items.size(); ++i) {
        // The first key is 2, so item i gets i + 2, from 2 up to 101.
        EXPECT_EQ(items[i]->pk(), static_cast<int32_t>(i) + 2);
    }
    items[5]->setIsMuc(true);
    // 99 of these records are unchanged, and their updates still count as successful: SQLite
    // reports the rows an UPDATE matched, whether or not a value differs.
    ASSERT_TRUE(service->saveOrUpdateObjects(items)); // now all updates
    EXPECT_EQ(service->countOfObject(PushItem::recordClass()), 100);
    EXPECT_EQ(service->countOfObject(PushItem::recordClass(), "where is_muc = ?", {base::Value(true)}), 1);
}

TEST_F(KSPersistenceServiceTest, ABatchTakesKeysPerTableInArrayOrderLikeSingleSaves) {
    auto first = std::make_shared<PushItem>();
    ASSERT_TRUE(service->saveOrUpdateObject(*first)); // pk 2
    auto a = std::make_shared<PushItem>();
    auto s = std::make_shared<Session>();
    auto b = std::make_shared<PushItem>();
    auto unregistered = std::make_shared<AllTypes>();
    first->setIsMuc(true);
    // Mixes two tables, an old record, an unregistered one, and a repeated one. The pointers do
    // not own anything; the shared pointers above keep the records alive through the call.
    std::vector<KSPersistenceObject*> batch{a.get(), s.get(), first.get(), unregistered.get(), b.get(), a.get()};
    EXPECT_FALSE(service->saveOrUpdateObjects(batch)); // the unregistered record is not written
    // Keys are counted per table: a takes 3 and b takes 4 after the 2 of first, while s gets the 2
    // of its own table and first, being an update, takes none.
    EXPECT_EQ(a->pk(), 3);
    EXPECT_EQ(b->pk(), 4);
    EXPECT_EQ(s->pk(), 2);
    EXPECT_EQ(unregistered->pk(), 0);
    EXPECT_TRUE(service->findObjectByPk<PushItem>(2)->isMuc());
    // The rows are first, a and b. A second insert for a would make it 4.
    EXPECT_EQ(service->countOfObject(PushItem::recordClass()), 3);
    // a appeared twice: its second turn was an update. Keys keep rising past the batch.
    PushItem later;
    ASSERT_TRUE(service->saveOrUpdateObject(later));
    // Only a key above 4 is asked for, not 5 exactly, so a gap after a batch would be accepted.
    EXPECT_GT(later.pk(), 4);
}

// The sequence row is part of the file: other versions of the client read the last key handed out from it.
TEST_F(KSPersistenceServiceTest, TheSequenceRowHoldsTheLastKeyHandedOut) {
    // Gives an empty optional when the row is missing, so that a missing row and a stored number
    // can be told apart.
    const auto seq = [&] {
        const auto found = rows("SELECT seq FROM SQLITESEQUENCE WHERE name = 'k_n_chat_push_item'");
        return found.empty() ? std::optional<int64_t>() : found.front()["seq"].asInt64();
    };
    PushItem single;
    ASSERT_TRUE(service->saveOrUpdateObject(single));
    EXPECT_EQ(single.pk(), 2);
    EXPECT_EQ(seq(), 2);
    std::vector<std::shared_ptr<PushItem>> batch{std::make_shared<PushItem>(), std::make_shared<PushItem>(),
                                                 std::make_shared<PushItem>()};
    ASSERT_TRUE(service->saveOrUpdateObjects(batch));
    EXPECT_EQ(batch.front()->pk(), 3);
    EXPECT_EQ(batch.back()->pk(), 5);
    // The row must name the last key in use, 2 + 3 = 5, not the next free one or the end of a
    // larger reserved range.
    EXPECT_EQ(seq(), 5);

    // A row whose seq was cleared by hand counts from 0; a table without a row hands out key 1 and makes none.
    exec("UPDATE SQLITESEQUENCE SET seq = NULL WHERE name = 'k_n_chat_push_item'");
    // Counting from 0 gives key 1. This does not clash, because the rows so far have the keys 2 to
    // 5.
    PushItem afterNull;
    ASSERT_TRUE(service->saveOrUpdateObject(afterNull));
    EXPECT_EQ(afterNull.pk(), 1);
    EXPECT_EQ(seq(), 1);
    exec("DELETE FROM SQLITESEQUENCE WHERE name = 'k_n_chat_push_item'");
    // The table is emptied too, because the key without a sequence row is 1 and the record saved
    // just before already holds it.
    exec("DELETE FROM k_n_chat_push_item");
    PushItem withoutRow;
    ASSERT_TRUE(service->saveOrUpdateObject(withoutRow));
    EXPECT_EQ(withoutRow.pk(), 1);
    // The sequence row is written at registration; saving must not bring it back.
    EXPECT_EQ(seq(), std::nullopt);
}

TEST_F(KSPersistenceServiceTest, AnUnregisteredClassIsNeitherWrittenNorRead) {
    AllTypes record;
    EXPECT_FALSE(service->saveOrUpdateObject(record));
    EXPECT_EQ(record.pk(), 0);
    // For an unregistered class, reading looks the same as for an empty table. Only saving and
    // deleting report false.
    EXPECT_EQ(service->countOfObject(AllTypes::recordClass()), 0);
    EXPECT_TRUE(service->allObjectsOfClass(AllTypes::recordClass()).empty());
    EXPECT_FALSE(service->deleteAllObject(AllTypes::recordClass()));
    // None of the calls above may have made the table as a side effect.
    EXPECT_TRUE(columns("k_s_all_types").empty());
}

TEST_F(KSPersistenceServiceTest, RowDictionariesBecomeObjects) {
    const auto property = context->property4TableClass(PushItem::recordClass());
    // One entry of each kind: a key, a text, a null, and a name that belongs to no property. The
    // column is_push_on is missing altogether.
    const base::Value row(base::Dictionary{{"pk", base::Value(12)},
                                           {"room_id_or_user_id", base::Value("r")},
                                           {"is_muc", base::Value()},
                                           {"unknown", base::Value(1)}});
    const auto object = KSPersistenceService::instanceOfClassFromProp(property.get(), row);
    ASSERT_NE(object, nullptr);
    // The cast is valid because the object is made by the class whose descriptor was passed in.
    const auto& item = static_cast<const PushItem&>(*object);
    EXPECT_EQ(item.pk(), 12);
    EXPECT_EQ(item.roomIdOrUserId(), "r");
    EXPECT_FALSE(item.isMuc());
    EXPECT_EQ(KSPersistenceService::instanceOfClassFromProp(nullptr, row), nullptr);
    // A null Value is not a dictionary and thus no row, so there is no object, not one with
    // default values.
    EXPECT_EQ(KSPersistenceService::instanceOfClassFromProp(property.get(), base::Value()), nullptr);
}

namespace {

// One row per session of a user. The joint query returns objects of this class, with message
// filled from the history: the test leaves it unset when saving and still expects a text.
class ChatSummary : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass() {
        static base::NoDestructor<const KSPersistenceClass> cls(
            KSPersistenceClass::of<ChatSummary>("chatSummary")
                .field("userid", &ChatSummary::userid)
                .field("targetUserid", &ChatSummary::targetUserid)
                .field("unreadMessageCount", &ChatSummary::unreadMessageCount)
                .field("message", &ChatSummary::message));
        return *cls;
    }
    const KSPersistenceClass& objectClass() const override { return recordClass(); }
    std::string userid, targetUserid, message;
    int32_t unreadMessageCount = 0;
};

// The messages themselves. They belong to a session through userid and targetUserid, and timeStamp
// decides which one is the latest.
class ChatHistory : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass() {
        static base::NoDestructor<const KSPersistenceClass> cls(
            KSPersistenceClass::of<ChatHistory>("globalChatHistory")
                .field("userid", &ChatHistory::userid)
                .field("targetUserid", &ChatHistory::targetUserid)
                .field("isSend", &ChatHistory::isSend)
                .field("message", &ChatHistory::message)
                .field("timeStamp", &ChatHistory::timeStamp)
                .field("userName", &ChatHistory::userName)
                .field("targetUserName", &ChatHistory::targetUserName));
        return *cls;
    }
    const KSPersistenceClass& objectClass() const override { return recordClass(); }
    std::string userid, targetUserid, message, userName, targetUserName;
    bool isSend = false;
    double timeStamp = 0;
};

} // namespace

TEST_F(KSPersistenceServiceTest, JointQueryGivesEachSessionWithItsLatestMessage) {
    context->registerClass(ChatSummary::recordClass());
    context->registerClass(ChatHistory::recordClass());
    // User 1 has two sessions and user 2 has one. Both users have a session with target 10, so
    // joining by target alone would mix them up.
    for (const auto& [user, target, unread] : {std::tuple{"1", "10", 3}, {"1", "20", 0}, {"2", "10", 9}}) {
        ChatSummary summary;
        summary.userid = user;
        summary.targetUserid = target;
        summary.unreadMessageCount = unread;
        ASSERT_TRUE(service->saveOrUpdateObject(summary));
    }
    // Session 1/10 has two messages, of which the one at 5.0 must win over 1.0. The message of
    // user 2 at 9.0 is the newest of all, so a query that ignored the user would return it.
    for (const auto& [user, target, text, time] : {std::tuple{"1", "10", "old", 1.0},
                                                   {"1", "10", "new", 5.0},
                                                   {"1", "20", "other", 3.0},
                                                   {"2", "10", "not mine", 9.0}}) {
        ChatHistory message;
        message.userid = user;
        message.targetUserid = target;
        message.message = text;
        message.timeStamp = time;
        ASSERT_TRUE(service->saveOrUpdateObject(message));
    }
    // This local hides the fixture's rows method for the rest of the test. The first class given
    // is also the class of the objects returned, which the casts below rely on.
    const auto rows =
        service->getSessionLastRecordFromJointTable(ChatSummary::recordClass(), ChatHistory::recordClass(), "1");
    ASSERT_EQ(rows.size(), 2u);
    const auto& latest = static_cast<const ChatSummary&>(*rows[0]);
    EXPECT_EQ(latest.targetUserid, "10");
    EXPECT_EQ(latest.message, "new");
    EXPECT_EQ(latest.unreadMessageCount, 3);
    // With pk 0 these objects count as new, so saving one would insert another row and not update
    // the session.
    EXPECT_EQ(latest.pk(), 0); // the query has no pk column
    EXPECT_EQ(static_cast<const ChatSummary&>(*rows[1]).message, "other");
}
