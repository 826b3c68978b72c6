// Contexts, the sequence table and table upgrades, seen in the file.
#include "core/Persistence/KSPersistenceSequence.h"
#include "core/Persistence/KSPersistenceService.h"
#include "core/Persistence/KSPersistenceTableUpgrader.h"
#include "tests/core/Persistence/PersistenceFixture.h"
#include "tests/core/Persistence/TestRecords.h"

#include "platform/base/NoDestructor.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>
#include <thread>

using testing::ElementsAre;
using testrecords::NoteV1;
using testrecords::NoteV2;
using testrecords::NoteVersion;
using testrecords::PinnedSession;
using testrecords::PushItem;
using testrecords::Session;

namespace {

using Columns = std::map<std::string, std::string>;

// Checks what a context does to the SQLite file behind it: opening the file sets up the sequence
// table, and registering a record class makes or extends its table, its indices and its sequence
// row. The tests usually prepare the file with raw SQL, open a context, register a class, and then
// read the file back through columns and rows, so that stored state is checked as well as return
// values. Calling openContext again goes to the same file, which is how a restart or a newer class
// is played through. The hook state in NoteVersion is static and shared between tests, so it is
// cleared before a test starts.
class KSPersistenceContextTest : public PersistenceFixture {
protected:
    void SetUp() override {
        // Static members outlive a test. A version code left over from an earlier test would
        // decide whether hooks run in the next one, and old entries in calls would break the
        // checks for an empty list.
        NoteVersion::code = 0;
        NoteVersion::calls.clear();
    }
    // Gives the whole row as one dictionary, so a test can compare it at once or pick a column. A
    // table without a row gives a null Value, which does not equal an expected dictionary.
    base::Value sequenceRow(const std::string& table) {
        const auto found = rows("SELECT * FROM SQLITESEQUENCE WHERE name = ?", {base::Value(table)});
        return found.empty() ? base::Value() : found.front();
    }
    // The record is held by a shared pointer because saveOrUpdateObjects takes a vector of those.
    // Nothing is saved here, so the pk is still 0 and the other properties have their initial
    // values.
    std::shared_ptr<PushItem> pushItem(const std::string& room) {
        auto item = std::make_shared<PushItem>();
        item->setRoomIdOrUserId(room);
        return item;
    }
};

} // namespace

TEST_F(KSPersistenceContextTest, FreshFileGetsTheSequenceTable) {
    auto context = openContext();
    // A null queue means the file was not opened, and then the column check below would say
    // nothing about the sequence table.
    ASSERT_NE(context->dbQueue(), nullptr);
    EXPECT_EQ(columns("SQLITESEQUENCE"), (Columns{{"name", "TEXT"}, {"seq", "INTEGER"}, {"version", "INTEGER"}}));
}

TEST_F(KSPersistenceContextTest, OldSequenceTableGetsTheVersionColumnAndKeepsItsKeys) {
    // This is the layout without a version column, with 41 as the last key handed out. It has to
    // be in the file before the context opens, because opening alone, with no class registered
    // yet, must add the column.
    exec("CREATE TABLE SQLITESEQUENCE (name TEXT PRIMARY KEY, seq INTEGER)");
    exec("INSERT INTO SQLITESEQUENCE VALUES ('k_n_chat_push_item', 41)");
    auto context = openContext();
    EXPECT_EQ(columns("SQLITESEQUENCE"), (Columns{{"name", "TEXT"}, {"seq", "INTEGER"}, {"version", "INTEGER"}}));
    // The added column must read 0 for a row that was there before, not NULL, since 0 is what the
    // version comparison starts from.
    EXPECT_EQ(sequenceRow("k_n_chat_push_item")["version"], base::Value(0));

    context->registerClass(PushItem::recordClass());
    KSPersistenceService service(context);
    auto item = pushItem("1");
    ASSERT_TRUE(service.saveOrUpdateObject(*item));
    // seq holds the last key handed out, so the next one is 41 + 1 = 42. Had the sequence table
    // been made anew, or its row reset at registration, the key would be 2.
    EXPECT_EQ(item->pk(), 42);
}

TEST_F(KSPersistenceContextTest, RegisteringAClassTwiceMakesOneDescriptor) {
    auto context = openContext();
    context->registerClass(Session::recordClass());
    const auto first = context->property4TableClass(Session::recordClass());
    context->registerClass(Session::recordClass());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(context->tableObjectProps().size(), 1u);
    // The pointer is compared, not the content: the second registration keeps the descriptor that
    // is already there, so a caller holding the first one still has the current one.
    EXPECT_EQ(context->property4TableClass(Session::recordClass()), first);
    // Identity, not kind: a subclass is its own registration with its own table.
    EXPECT_EQ(context->property4TableClass(PinnedSession::recordClass()), nullptr);
    context->registerClass(PinnedSession::recordClass());
    EXPECT_EQ(context->tableObjectProps().size(), 2u);
    // Descriptors stand in the order of registration, so the subclass is at index 1 after Session
    // at index 0.
    EXPECT_EQ(context->tableObjectProps()[1]->tableName(), "k_s_pinned_session");
    EXPECT_FALSE(columns("k_s_pinned_session").empty());
}

TEST_F(KSPersistenceContextTest, FirstKeyIsTwoAndKeysAreNeverReused) {
    auto context = openContext();
    context->registerClass(PushItem::recordClass());
    // Registration writes this row before a record is saved. Taking a key raises seq and hands out
    // the new value, so a start of 1 makes the first key 1 + 1 = 2.
    EXPECT_EQ(sequenceRow("k_n_chat_push_item"),
              base::Value(base::Dictionary{
                  {"name", base::Value("k_n_chat_push_item")}, {"seq", base::Value(1)}, {"version", base::Value(0)}}));
    KSPersistenceService service(context);
    auto a = pushItem("a");
    auto b = pushItem("b");
    service.saveOrUpdateObject(*a);
    service.saveOrUpdateObject(*b);
    EXPECT_EQ(a->pk(), 2);
    EXPECT_EQ(b->pk(), 3);
    // After keys 2 and 3 the row with the highest key goes, and then the rest. A key worked out
    // from the largest pk in the table would now start over, while the sequence row still says 3
    // and gives 4.
    service.deleteObject(*b);
    service.deleteAllObject(PushItem::recordClass());
    auto c = pushItem("c");
    service.saveOrUpdateObject(*c);
    EXPECT_EQ(c->pk(), 4);
    // Keys survive the context: a new one on the same file goes on counting.
    context.reset();
    auto again = openContext();
    // Registering must find the row with seq 4 and leave it alone. Writing the starting value 1
    // again would hand out 2, a key used before, instead of 5.
    again->registerClass(PushItem::recordClass());
    KSPersistenceService later(again);
    auto d = pushItem("d");
    later.saveOrUpdateObject(*d);
    EXPECT_EQ(d->pk(), 5);
}

TEST_F(KSPersistenceContextTest, AddingAPropertyAddsItsColumnAndKeepsTheRows) {
    {
        // The block ends the first context and its service before the second context opens the
        // same file, as when a client is started again with a newer class.
        auto context = openContext();
        context->registerClass(NoteV1::recordClass());
        KSPersistenceService service(context);
        NoteV1 note;
        note.title = "kept";
        ASSERT_TRUE(service.saveOrUpdateObject(note));
    }
    auto context = openContext();
    // NoteV1 and NoteV2 describe the same table, k_s_note. Registering the second one finds that
    // stars has no column and adds it, and the row saved as NoteV1 stays.
    context->registerClass(NoteV2::recordClass());
    EXPECT_EQ(columns("k_s_note"), (Columns{{"pk", "INTEGER"}, {"title", "TEXT"}, {"stars", "INTEGER"}}));
    KSPersistenceService service(context);
    const auto notes = service.allObjectsOfClass<NoteV2>();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->title, "kept");
    EXPECT_EQ(notes[0]->stars, 7); // NULL in the new column: the initial value
    notes[0]->stars = 3;
    // The record was read with its pk, so this save is an update of the old row. From then on the
    // stored 3 is read, not the initial 7.
    ASSERT_TRUE(service.saveOrUpdateObject(*notes[0]));
    EXPECT_EQ(service.findObjectByPk<NoteV2>(notes[0]->pk())->stars, 3);
}

TEST_F(KSPersistenceContextTest, ATableWithoutSequenceRowGetsItsMissingColumnsAtTheNextRegistration) {
    exec("CREATE TABLE k_s_note (pk INTEGER PRIMARY KEY, title TEXT)");
    // The temporary context lives until the end of this statement, so each such line is an opening
    // of its own. The table came from raw SQL and has no sequence row yet; this first registration
    // leaves its columns as they are, and stars appears with the second one.
    openContext()->registerClass(NoteV2::recordClass());
    EXPECT_EQ(columns("k_s_note").count("stars"), 0u);
    openContext()->registerClass(NoteV2::recordClass());
    EXPECT_EQ(columns("k_s_note").count("stars"), 1u);
}

TEST_F(KSPersistenceContextTest, IndicesExistAfterRegistrationAndCreatingThemAgainChangesNothing) {
    openContext()->registerClass(Session::recordClass());
    // Reads the names and texts from SQLite's own catalogue, so the result before and after the
    // second registration can be compared as a whole.
    const auto schema = [this] {
        return rows("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'k_s_chat_session'");
    };
    const auto indices = schema();
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0]["name"], base::Value("k_s_chat_session_target_user_id_max_msg_key"));
    // SQLite stores the statement in a form of its own: it begins with CREATE INDEX in capitals
    // and drops the "if not exists" that the upgrader's statement has. The rest, such as the
    // lower-case "on", stays as it was written.
    EXPECT_EQ(indices[0]["sql"], base::Value("CREATE INDEX k_s_chat_session_target_user_id_max_msg_key on "
                                             "k_s_chat_session (target_user_id, max_msg_key)"));
    // SQLite raises this counter when the schema changes. Comparing it also catches an index that
    // was dropped and built again with the same text, which the comparison of the texts would
    // miss.
    const base::Value schemaVersion = rows("PRAGMA schema_version").front();
    openContext()->registerClass(Session::recordClass());
    EXPECT_EQ(schema(), indices);
    EXPECT_EQ(rows("PRAGMA schema_version").front(), schemaVersion);
}

TEST_F(KSPersistenceContextTest, VersionHooksRunOnlyWhenTheStoredVersionIsLower) {
    openContext()->registerClass(NoteV1::recordClass()); // no version class: stored at 0
    NoteVersion::code = 2;
    // The hooks may use the context, and see the file as it is: the new column comes between them.
    openContext()->registerClass(NoteV2::recordClass());
    // Both entries carry 0, the version stored before the upgrade, although the class is at 2 by
    // now.
    EXPECT_THAT(NoteVersion::calls, ElementsAre("begin 0 without stars", "end 0 with stars"));
    // The class version is stored once the upgrade is done, otherwise the hooks would run again at
    // the next registration.
    EXPECT_EQ(sequenceRow("k_s_note")["version"], base::Value(2));
    EXPECT_EQ(columns("k_s_note").count("stars"), 1u);

    // The first pair has equal versions, the second a class older than the file. In the second
    // case the stored 2 must not sink to 1, or a later class at version 2 would run its hooks a
    // second time.
    const std::pair<int32_t, int32_t> unchanged[] = {{2, 2}, {1, 2}}; // class version, stored version after
    for (const auto& [code, stored] : unchanged) {
        NoteVersion::code = code;
        NoteVersion::calls.clear();
        openContext()->registerClass(NoteV2::recordClass());
        EXPECT_TRUE(NoteVersion::calls.empty()) << code;
        EXPECT_EQ(sequenceRow("k_s_note")["version"], base::Value(stored)) << code;
    }
}

TEST_F(KSPersistenceContextTest, ANewTableStartsAtItsClassVersionWithoutHooks) {
    // Has to be set before the class is registered, because registration stores the code that is
    // current at that time.
    NoteVersion::code = 5;
    auto context = openContext();
    context->registerClass(NoteV2::recordClass());
    // A table that has just been made holds no old rows to convert, so it goes straight to version
    // 5 and no hook is called.
    EXPECT_TRUE(NoteVersion::calls.empty());
    EXPECT_EQ(KSPersistenceSequence(*context).versionCode4Table("k_s_note"), 5);
    // 0 is the answer for an unknown table and also for a known one stored at version 0, so the
    // version alone does not tell whether a table exists. isTableExisted does.
    EXPECT_EQ(KSPersistenceSequence(*context).versionCode4Table("no_such_table"), 0);
    EXPECT_FALSE(KSPersistenceSequence(*context).isTableExisted("no_such_table"));
}

TEST_F(KSPersistenceContextTest, AColumnTypeThatDisagreesIsLeftAloneAndReadsAsDefaults) {
    // The column names are those of PushItem, but the types differ from the descriptor's TEXT,
    // INTEGER and INTEGER. Since no column is missing, registration has nothing to add.
    exec("CREATE TABLE k_n_chat_push_item (pk INTEGER PRIMARY KEY, room_id_or_user_id INTEGER, is_muc text, "
         "is_push_on blob)");
    // Row 2 holds a value of the wrong type in each property column, and row 3 holds NULL there.
    // Both must read alike.
    exec("INSERT INTO k_n_chat_push_item VALUES (2, 77, 'yes', x'01')");
    exec("INSERT INTO k_n_chat_push_item VALUES (3, NULL, NULL, NULL)");
    auto context = openContext();
    context->registerClass(PushItem::recordClass());
    context->registerClass(PushItem::recordClass());
    // The types declared above in lower case are expected in upper case here.
    EXPECT_EQ(
        columns("k_n_chat_push_item"),
        (Columns{{"pk", "INTEGER"}, {"room_id_or_user_id", "INTEGER"}, {"is_muc", "TEXT"}, {"is_push_on", "BLOB"}}));
    KSPersistenceService service(context);
    const auto items = service.findObjectsByClass<PushItem>("order by pk");
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        // Values are not converted: 77 does not become "77", and 'yes' does not become true.
        // isPushOn is true in both rows because that is its initial value.
        EXPECT_EQ(item->roomIdOrUserId(), "");
        EXPECT_FALSE(item->isMuc());
        EXPECT_TRUE(item->isPushOn());
    }
}

TEST_F(KSPersistenceContextTest, TwoThreadsSavingIntoOneFileNeverGetTheSameKey) {
    auto context = openContext();
    context->registerClass(PushItem::recordClass());
    KSPersistenceService service(context);
    constexpr int kPerThread = 40;
    // One list per thread, made before the threads start, so the outer vector does not move while
    // they run and the lists need no lock.
    std::vector<std::vector<int32_t>> keys(2);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < keys.size(); ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference, so the threads must be joined before these locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                PushItem item;
                item.setRoomIdOrUserId(std::to_string(t));
                // The result is not checked here. A failed save leaves the pk at 0, which is
                // looked for after the join.
                service.saveOrUpdateObject(item);
                keys[t].push_back(item.pk());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<int32_t> unique;
    for (const auto& list : keys) {
        unique.insert(list.begin(), list.end());
    }
    // A key handed out twice would appear once in the set, so its size would fall below 2 * 40 =
    // 80.
    EXPECT_EQ(unique.size(), 2u * kPerThread);
    EXPECT_EQ(unique.count(0), 0u);
    // Counts the rows in the file too, since distinct keys in memory do not prove that the records
    // were written.
    EXPECT_EQ(service.countOfObject(PushItem::recordClass()), 2 * kPerThread);
}

TEST_F(KSPersistenceContextTest, AFileThatCannotBeOpenedLeavesTheContextWithoutQueueAndEveryCallEmpty) {
    // SQLite creates a missing file but not a missing folder, so opening this path fails.
    auto context = KSPersistenceContext::create((dir / "missing" / "user.db").string());
    EXPECT_EQ(context->dbQueue(), nullptr);
    context->registerClass(PushItem::recordClass());
    // The descriptor is made from the class alone and is kept even though there is no file to put
    // a table in.
    EXPECT_EQ(context->tableObjectProps().size(), 1u);
    bool ran = false;
    // Without a queue there is no KSDatabase to hand over, so the block is skipped, not called
    // with something unusable. Code that relies on its block having run has to set a flag as this
    // test does.
    context->executeInDatabase([&](KSDatabase&) { ran = true; });
    context->executeInTransaction([&](KSDatabase&) { ran = true; });
    EXPECT_FALSE(ran);

    KSPersistenceService service(context);
    auto item = pushItem("1");
    EXPECT_FALSE(service.saveOrUpdateObject(*item));
    // A pk other than 0 marks a record as stored, so a failed save must leave it at 0.
    EXPECT_EQ(item->pk(), 0);
    EXPECT_FALSE(service.saveOrUpdateObjects(std::vector{item}));
    EXPECT_EQ(service.countOfObject(PushItem::recordClass()), 0);
    EXPECT_EQ(service.findFirstObjectByClass(PushItem::recordClass(), ""), nullptr);
    EXPECT_TRUE(service.allObjectsOfClass(PushItem::recordClass()).empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(KSPersistenceContextTest, ACorruptFileReadsAsEmptyAndStoresNothing) {
    {
        // The braces around this stream close it, and so write its buffer out, before SQLite opens
        // the file. The text is 20 bytes long, which makes 512 * 20 = 10240 bytes, well beyond the
        // header of a database file.
        std::ofstream garbage(dbPath(), std::ios::binary);
        for (int i = 0; i < 512; ++i) {
            garbage << "not a database page ";
        }
    }
    // SQLite does not read the header when it opens a file, so the damage shows with the first
    // statement. The test therefore asks nothing about the queue and checks the results of the
    // calls.
    auto context = openContext();
    context->registerClass(PushItem::recordClass());
    KSPersistenceService service(context);
    auto item = pushItem("1");
    EXPECT_FALSE(service.saveOrUpdateObject(*item));
    EXPECT_EQ(item->pk(), 0);
    EXPECT_EQ(service.countOfObject(PushItem::recordClass()), 0);
    EXPECT_TRUE(service.findObjectsByClass(PushItem::recordClass(), "where pk > ?", {base::Value(0)}).empty());
}

namespace {

// A descriptor class of a record's own: here one that puts the table under another name.
class RenamedTableProperty : public KSPersistenceObjectProperty {
public:
    // The base constructor has already built both statements with the old name, so they must be
    // built again, and after the name is changed. Otherwise saves would go to k_s_renamed_note
    // while the table is called renamed_k_s_renamed_note.
    explicit RenamedTableProperty(const KSPersistenceClass& cls) : KSPersistenceObjectProperty(cls) {
        tableName_ = "renamed_" + tableName_;
        updateSql_ = createUpdateSql();
        insertSql_ = createInsertSql();
    }
};

struct RenamedNote : KSPersistenceObject {
    static const KSPersistenceClass& recordClass() {
        // Built at the first call and not destroyed at exit, so there is one object with a lasting
        // address. That matters because the context tells classes apart by identity.
        static base::NoDestructor<const KSPersistenceClass> cls(
            KSPersistenceClass::of<RenamedNote>("KSRenamedNote")
                .field("title", &RenamedNote::title)
                .withCustomProperty(
                    [](const KSPersistenceClass& c) { return std::make_shared<RenamedTableProperty>(c); }));
        return *cls;
    }
    const KSPersistenceClass& objectClass() const override { return recordClass(); }
    std::string title;
};

} // namespace

TEST_F(KSPersistenceContextTest, ARecordClassMayBringItsOwnDescriptorClass) {
    auto context = openContext();
    context->registerClass(RenamedNote::recordClass());
    // The cast succeeds if the context made the descriptor through the class's own function; a
    // plain KSPersistenceObjectProperty would give null.
    EXPECT_NE(
        std::dynamic_pointer_cast<const RenamedTableProperty>(context->property4TableClass(RenamedNote::recordClass())),
        nullptr);
    KSPersistenceService service(context);
    RenamedNote note;
    note.title = "t";
    ASSERT_TRUE(service.saveOrUpdateObject(note));
    EXPECT_EQ(note.pk(), 2);
    // Raw SQL with the full name shows that registration made the table, and the save filled it,
    // under the changed name. The lookup below shows that reading follows it too.
    EXPECT_EQ(rows("SELECT title FROM renamed_k_s_renamed_note").size(), 1u);
    EXPECT_EQ(service.findObjectByPk<RenamedNote>(2)->title, "t");
}

TEST_F(KSPersistenceContextTest, UpgraderStatementsFollowTheDescriptor) {
    auto context = openContext();
    context->registerClass(Session::recordClass());
    // Built by hand on a class that is already registered, so the statements can be read as text
    // without being run.
    KSPersistenceTableUpgrader upgrader(*context, context->property4TableClass(Session::recordClass()));
    EXPECT_EQ(upgrader.createTableSql(), "CREATE TABLE IF NOT EXISTS k_s_chat_session (pk INTEGER PRIMARY KEY,"
                                         "target_user_id TEXT,max_msg_key INTEGER,unread_message_count INTEGER)");
    EXPECT_THAT(upgrader.indexSqls(),
                ElementsAre("create index if not exists k_s_chat_session_target_user_id_max_msg_key on "
                            "k_s_chat_session (target_user_id, max_msg_key)"));
    // Registration has already given the table its columns, so comparing the descriptor with the
    // file leaves nothing to add.
    EXPECT_TRUE(upgrader.upgradeSqls().empty());
}
