// The sqlite3 wrapper: bound arguments, rows as dictionaries, write-ahead logging, the serial queue per file.
#include "core/Persistence/KSDatabaseQueue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tests share no state: each one has its own folder, and so its own database file.
class KSDatabaseTest : public testing::Test {
protected:
    // Each call makes a new connection to the same file. A failure is reported here, but the null
    // pointer is still returned because ASSERT cannot be used in a function with a result.
    std::unique_ptr<KSDatabase> open() {
        auto database = KSDatabase::open((dir / "test.db").string());
        EXPECT_NE(database, nullptr);
        return database;
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(KSDatabaseTest, ArgumentsBindByKindAndRowsAreKeyedByLowerCaseColumnNames) {
    auto database = open();
    ASSERT_TRUE(database->executeUpdate("CREATE TABLE t (Num INTEGER, Real REAL, Txt TEXT, Data blob, Other)"));
    // The values probe the edges of each kind: 2 to the power 40 does not fit in 32 bits, and the
    // blob holds a zero byte, so it must be bound by length and not as a C string.
    ASSERT_TRUE(database->executeUpdate("INSERT INTO t VALUES (?,?,?,?,?)",
                                        {base::Value(int64_t{1} << 40), base::Value(2.5), base::Value("文字"),
                                         base::Value(base::Bytes{0, 1, 255}), base::Value()}));
    ASSERT_TRUE(database->executeUpdate("INSERT INTO t VALUES (?,?,?,?,?)",
                                        {base::Value(true), base::Value(-1), base::Value(""),
                                         base::Value(base::Bytes{}), base::Value(base::Array{base::Value(1)})}));

    KSResultSet rows = database->executeQuery("SELECT Num, Real, Txt, Data, Other, typeof(Data) AS Kind FROM t");
    ASSERT_TRUE(rows.next());
    // Keys are lower case whatever the spelling in the table or the alias, so Num is read as "num"
    // and Kind as "kind". A NULL column stays in the dictionary with a null value.
    EXPECT_EQ(rows.resultDictionary(), base::Value(base::Dictionary{{"num", base::Value(int64_t{1} << 40)},
                                                                    {"real", base::Value(2.5)},
                                                                    {"txt", base::Value("文字")},
                                                                    {"data", base::Value(base::Bytes{0, 1, 255})},
                                                                    {"other", base::Value()},
                                                                    {"kind", base::Value("blob")}}));
    // Lookup by name ignores case as well, so callers may use any spelling.
    EXPECT_EQ(rows.stringForColumn("TXT"), "文字");
    EXPECT_EQ(rows.stringForColumn("other"), std::nullopt);
    ASSERT_TRUE(rows.next());
    // true binds 1; an empty blob stays a blob; an array has no column form and binds NULL.
    EXPECT_EQ(rows.longForColumnIndex(0), 1);
    EXPECT_EQ(rows.doubleForColumnIndex(1), -1.0);
    EXPECT_EQ(rows.stringForColumnIndex(2), "");
    EXPECT_EQ(rows.stringForColumn("kind"), "blob");
    EXPECT_TRUE(rows.objectForColumnIndex(4).isNull());
    EXPECT_FALSE(rows.next());
    // A finished result has to stay finished. Stepping a completed sqlite3 statement again can
    // restart it from the first row, so the wrapper must remember that it reached the end.
    EXPECT_FALSE(rows.next());
}

TEST_F(KSDatabaseTest, MissingArgumentsStopTheStatementAndExtraOnesAreIgnored) {
    auto database = open();
    ASSERT_TRUE(database->executeUpdate("CREATE TABLE t (a, b)"));
    // sqlite3 itself would treat an unbound parameter as NULL and insert the row. The wrapper
    // refuses instead, and the count of 1 below shows that only the second insert took effect.
    EXPECT_FALSE(database->executeUpdate("INSERT INTO t VALUES (?, ?)", {base::Value(1)}));
    EXPECT_TRUE(
        database->executeUpdate("INSERT INTO t VALUES (?, ?)", {base::Value(1), base::Value(2), base::Value(3)}));
    KSResultSet rows = database->executeQuery("SELECT count(*) FROM t");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.intForColumnIndex(0), 1);
}

TEST_F(KSDatabaseTest, FailedStatementsReportFalseOrGiveNoRows) {
    auto database = open();
    EXPECT_FALSE(database->executeUpdate("INSERT INTO missing VALUES (1)"));
    EXPECT_FALSE(database->executeUpdate("not sql at all"));
    // A failed query still returns a result set, one without rows, so a caller's loop simply ends.
    // The getters are usable on it too and give null or 0.
    KSResultSet rows = database->executeQuery("SELECT * FROM missing");
    EXPECT_FALSE(rows.next());
    EXPECT_TRUE(rows.resultDictionary().isNull());
    EXPECT_EQ(rows.intForColumnIndex(0), 0);
}

TEST_F(KSDatabaseTest, OneTextCanBeQueriedAgainWhileItsFirstResultIsOpen) {
    auto database = open();
    ASSERT_TRUE(database->executeUpdate("CREATE TABLE t (a)"));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(database->executeUpdate("INSERT INTO t VALUES (?)", {base::Value(i)}));
    }
    int pairs = 0;
    KSResultSet outer = database->executeQuery("SELECT a FROM t WHERE a >= ?", {base::Value(1)});
    while (outer.next()) {
        // Same text as the outer query, which is still in the middle of its rows. If both shared
        // one prepared statement, binding and stepping here would disturb the outer loop. The
        // inner query starts at the outer value, so the rows 1, 2 and 3 find 3, 2 and 1 matches.
        KSResultSet inner = database->executeQuery("SELECT a FROM t WHERE a >= ?", {outer.objectForColumnIndex(0)});
        while (inner.next()) {
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 3 + 2 + 1);
}

TEST_F(KSDatabaseTest, AQueryKeptForItsTextFollowsTheColumnsATableGains) {
    auto database = open();
    ASSERT_TRUE(database->executeUpdate("CREATE TABLE t (a)"));
    ASSERT_TRUE(database->executeUpdate("INSERT INTO t VALUES (1)"));
    // Runs the query to its end before reading the names, so that the statement has really been
    // executed and the result is finished before the next call asks for the same text.
    const auto names = [&] {
        KSResultSet rows = database->executeQuery("SELECT * FROM t");
        while (rows.next()) {
        }
        return rows.columnNames();
    };
    EXPECT_EQ(names(), std::vector<std::string>{"a"});
    // The second call repeats the text, so a kept statement can be used before the table changes.
    EXPECT_EQ(names(), std::vector<std::string>{"a"});
    ASSERT_TRUE(database->executeUpdate("ALTER TABLE t ADD COLUMN B"));
    names(); // the kept statement is made again as it runs
    // Only the call after that one is checked for the new column, which is also reported in lower
    // case.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(KSDatabaseTest, OpensInWriteAheadLogModeWhereCommitsAreNotFlushed) {
    auto database = open();
    KSResultSet mode = database->executeQuery("PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.stringForColumnIndex(0), "wal");
    // Results are closed before the next statement, so no read is still open when the table is
    // created.
    mode.close();
    KSResultSet synchronous = database->executeQuery("PRAGMA synchronous");
    ASSERT_TRUE(synchronous.next());
    EXPECT_EQ(synchronous.intForColumnIndex(0), 1) << "NORMAL: only checkpoints flush";
    synchronous.close();
    ASSERT_TRUE(database->executeUpdate("CREATE TABLE t (a)"));
    // These two files must be looked for while the connection is open, because sqlite3 normally
    // removes them when the last connection to the database closes.
    EXPECT_TRUE(std::filesystem::exists(dir / "test.db-wal"));
    EXPECT_TRUE(std::filesystem::exists(dir / "test.db-shm"));
}

TEST_F(KSDatabaseTest, AFileThatCannotBeOpenedGivesNoDatabaseAndNoQueue) {
    // sqlite3 can create a missing file but not missing folders. Both factories report this with a
    // null pointer, and the last check makes sure that they did not create the folders either.
    const std::string path = (dir / "no" / "such" / "folder" / "test.db").string();
    EXPECT_EQ(KSDatabase::open(path), nullptr);
    EXPECT_EQ(KSDatabaseQueue::create(path), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(KSDatabaseTest, TransactionsCommitTheirBlock) {
    auto queue = KSDatabaseQueue::create((dir / "test.db").string());
    ASSERT_NE(queue, nullptr);
    queue->inDatabase([](KSDatabase& database) { database.executeUpdate("CREATE TABLE t (a)"); });
    for (const bool deferred : {false, true}) {
        bool inside = false;
        // The block records whether a transaction is open while it runs. It is read right after
        // the call, which relies on both kinds of transaction returning only once the block is
        // done.
        const auto block = [&inside](KSDatabase& database) {
            inside = database.inTransaction();
            database.executeUpdate("INSERT INTO t VALUES (1)");
        };
        deferred ? queue->inDeferredTransaction(block) : queue->inTransaction(block);
        EXPECT_TRUE(inside);
    }
    // A second connection sees both rows: they were committed.
    auto reader = KSDatabase::open((dir / "test.db").string());
    KSResultSet rows = reader->executeQuery("SELECT count(*) FROM t");
    ASSERT_TRUE(rows.next());
    // One row from each pass, the immediate call and the deferred one.
    EXPECT_EQ(rows.intForColumnIndex(0), 2);
}

TEST_F(KSDatabaseTest, QueueRunsBlocksOfManyThreadsOneAtATime) {
    auto queue = KSDatabaseQueue::create((dir / "test.db").string());
    ASSERT_NE(queue, nullptr);
    queue->inDatabase([](KSDatabase& database) { database.executeUpdate("CREATE TABLE t (a)"); });
    // Counts the blocks running at this moment. fetch_add returns the earlier value, so anything
    // but 0 means that another thread is already inside. The result goes into a flag that is
    // checked once the threads are joined.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // The lambda captures by reference, which works because inDatabase does not return
                // before the block has run.
                queue->inDatabase([&](KSDatabase& database) {
                    if (inside.fetch_add(1) != 0) {
                        overlapped = true;
                    }
                    database.executeUpdate("INSERT INTO t VALUES (1)");
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(overlapped);
    int count = 0;
    queue->inDatabase([&](KSDatabase& database) {
        KSResultSet rows = database.executeQuery("SELECT count(*) FROM t");
        count = rows.next() ? rows.intForColumnIndex(0) : -1;
    });
    // 4 threads times 50 inserts. A failed insert would lower the count, and -1 would mean that
    // the query gave no row.
    EXPECT_EQ(count, 200);
}

TEST_F(KSDatabaseTest, ACallFromInsideABlockRunsInPlaceInsteadOfWaitingOnItself) {
    auto queue = KSDatabaseQueue::create((dir / "test.db").string());
    ASSERT_NE(queue, nullptr);
    bool innerRan = false;
    // The inner call comes from the block that occupies the queue. Waiting for its turn would
    // never end, so the queue has to recognise the nested call and run it at once.
    queue->inDatabase([&](KSDatabase&) { queue->inDatabase([&](KSDatabase&) { innerRan = true; }); });
    EXPECT_TRUE(innerRan);
}
