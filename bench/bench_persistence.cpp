// Storing and reading chat messages through the persistence service beside bare prepared sqlite3 statements
// doing the same work on the same rows: 100,000 messages in 100 conversations, written in transactions of the
// same size on both sides and read back one conversation at a time through an index.
//
// The service runs every statement on its database's own queue while the caller waits: CPU time is the whole
// process's on both sides, and the real clock is read beside it.
#include "bench/BenchMain.h"
#include "core/Persistence/KSPersistenceContext.h"
#include "core/Persistence/KSPersistenceObject.h"
#include "core/Persistence/KSPersistenceObjectMateInfo.h"
#include "core/Persistence/KSPersistenceService.h"
#include "tests/support/TempDir.h"

#include "platform/base/NoDestructor.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMessages = 100000;
constexpr int kConversations = 100;

class BenchMessageMateInfo : public KSPersistenceObjectMateInfo {
public:
    // The second index serves the reading query: it finds one conversation by its leading column
    // and yields the rows in time order, so no separate sort is needed. The names are those of the
    // fields, not of columns such as target_user_id.
    std::vector<std::vector<std::string>> indices() const override {
        return {{"msgKey", "localMessageId", "targetUserId"}, {"targetUserId", "timeStamp"}};
    }
};

// The columns of a stored chat message.
class BenchMessage : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    std::string msgKey, lastMsgKey, fname, fromUserId, toUserId, fromDomain, toDomain, messageType;
    double timeStamp = 0;
    int32_t retryCount = 0;
    std::string childNodeName, childNodeType, childNodeLocalId, childNodeString, msgKeyEx;
    int64_t localMessageId = 0;
    std::string targetUserId, targetUserName, fromUserName;
    bool isSend = false;
    std::string summary;
    int32_t telType = 0, hasRead = 0;
    uint32_t messageState = 0, targetType = 0;
    std::string classType;
    bool isDeleted = false;
    base::Bytes elements;
    std::string auxChatType;
};

const KSPersistenceClass& BenchMessage::recordClass() {
    using M = BenchMessage;
    // The bare side binds and reads by position, the key first and then these fields in this
    // order, so adding, dropping or moving a field means the same change in storeBare and
    // BM_ReadBareSqlite. The class name becomes the table name with a new word at each capital:
    // KSChatMessagePersistenceObject is k_s_chat_message_persistence_object.
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<M>("KSChatMessagePersistenceObject")
            .field("msgKey", &M::msgKey)
            .field("lastMsgKey", &M::lastMsgKey)
            .field("fname", &M::fname)
            .field("fromUserId", &M::fromUserId)
            .field("toUserId", &M::toUserId)
            .field("fromDomain", &M::fromDomain)
            .field("toDomain", &M::toDomain)
            .field("messageType", &M::messageType)
            .field("timeStamp", &M::timeStamp)
            .field("retryCount", &M::retryCount)
            .field("childNodeName", &M::childNodeName)
            .field("childNodeType", &M::childNodeType)
            .field("childNodeLocalId", &M::childNodeLocalId)
            .field("childNodeString", &M::childNodeString)
            .field("msgKeyEx", &M::msgKeyEx)
            .field("localMessageId", &M::localMessageId)
            .field("targetUserId", &M::targetUserId)
            .field("targetUserName", &M::targetUserName)
            .field("fromUserName", &M::fromUserName)
            .field("isSend", &M::isSend)
            .field("summary", &M::summary)
            .field("telType", &M::telType)
            .field("hasRead", &M::hasRead)
            .field("messageState", &M::messageState)
            .field("targetType", &M::targetType)
            .field("classType", &M::classType)
            .field("isDeleted", &M::isDeleted)
            .field("elements", &M::elements)
            .field("auxChatType", &M::auxChatType)
            .withMateInfo(std::make_shared<BenchMessageMateInfo>()));
    return *cls;
}

std::string targetOf(int i) {
    // Messages go round the conversations in turn: message 250 belongs to 600000050, as does
    // message 50. The readers pass 0 to 99 to name each conversation once.
    return std::to_string(600000000 + i % kConversations);
}

std::vector<std::shared_ptr<BenchMessage>> makeMessages() {
    std::vector<std::shared_ptr<BenchMessage>> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        auto m = std::make_shared<BenchMessage>();
        m->msgKey = std::to_string(7000000000000LL + i);
        m->lastMsgKey = std::to_string(7000000000000LL + i - 1);
        m->fname = "";
        // Because the number of conversations is even, a message and its conversation share
        // parity: conversations with an even number hold only sent messages, odd ones only
        // received.
        m->isSend = i % 2 == 0;
        m->fromUserId = m->isSend ? "200000001" : targetOf(i);
        m->toUserId = m->isSend ? targetOf(i) : "200000001";
        m->fromDomain = m->toDomain = "talk.kelvor.com";
        m->messageType = "chat";
        m->timeStamp = 1357000000.0 + i;
        m->childNodeName = "body";
        m->childNodeType = "text";
        m->childNodeLocalId = std::to_string(i);
        m->childNodeString = "今天晚上一起吃饭吗？我在老地方等你 " + std::to_string(i);
        m->localMessageId = 9000000000LL + i;
        m->targetUserId = targetOf(i);
        m->targetUserName = "好友" + std::to_string(i % kConversations);
        // Reads targetUserName, so it must follow that assignment; summary likewise copies
        // childNodeString once it is set.
        m->fromUserName = m->isSend ? "我" : m->targetUserName;
        m->summary = m->childNodeString;
        m->telType = 1;
        m->hasRead = 1;
        m->messageState = 3;
        m->classType = "chat_message";
        // 48 equal bytes. The value wraps at 256, so message 300 is filled with 44.
        m->elements = base::Bytes(48, static_cast<uint8_t>(i));
        messages.push_back(std::move(m));
    }
    return messages;
}

const std::vector<std::shared_ptr<BenchMessage>>& messages() {
    // Built once and kept to the end of the program. Both store benchmarks call this before their
    // loops so that building is not timed, and the long life lets storeBare bind pointers into the
    // strings.
    static const auto list = makeMessages();
    return list;
}

// The messages are shared by the runs: each run stores them as new.
void clearKeys() {
    for (const auto& m : messages()) {
        m->setPk(0);
    }
}

std::string dbPathIn(const testsupport::TempDir& dir) {
    return (dir / "chat.db").string();
}

// Stores every message through the service, `perTransaction` to a transaction.
void storeThroughService(const std::shared_ptr<KSPersistenceContext>& context, size_t perTransaction) {
    KSPersistenceService service(context);
    const auto& all = messages();
    // The last batch is cut short when the count does not divide evenly. A size of 1,000 gives 100
    // batches and 100,000 a single one. perTransaction must be above zero, or the loop would not
    // advance.
    for (size_t start = 0; start < all.size(); start += perTransaction) {
        const std::vector<std::shared_ptr<BenchMessage>> batch(
            all.begin() + start, all.begin() + std::min(all.size(), start + perTransaction));
        service.saveOrUpdateObjects(batch);
    }
}

// --- Bare sqlite3 -------------------------------------------------------------------------------------------

struct Connection {
    explicit Connection(const std::string& path) {
        // NOMUTEX leaves out the connection's own locking, so a connection must not be used by two
        // threads at once.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    }
    ~Connection() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

void bindText(sqlite3_stmt* s, int i, const std::string& text) {
    // SQLITE_STATIC makes sqlite keep the pointer instead of copying, so the text must stay alive
    // and unchanged until the statement is done with it or the parameter is bound again. Positions
    // count from 1.
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string columnText(sqlite3_stmt* s, int i) {
    // The text is fetched before the length, so that sqlite3_column_bytes reports the length of
    // that UTF-8 text. A NULL column gives an empty string. Columns count from 0.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return text != nullptr ? std::string(text, sqlite3_column_bytes(s, i)) : std::string();
}

// One prepared statement is bound, stepped and reset for each message, with BEGIN and COMMIT
// placed by counting rows.
void storeBare(sqlite3* db, const std::string& insertSql, size_t perTransaction) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, insertSql.c_str(), -1, &s, nullptr);
    int pk = 2;
    size_t inTransaction = 0;
    for (const auto& m : messages()) {
        if (inTransaction == 0) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        }
        // c walks the 30 placeholders of the insert statement in column order: the key at 1, the
        // first eight strings at 2 to 9, the time stamp at 10, and so on to auxChatType at 30. A
        // bind left out or added shifts all the later columns.
        int c = 1;
        sqlite3_bind_int(s, c++, pk++);
        for (const std::string* text : {&m->msgKey, &m->lastMsgKey, &m->fname, &m->fromUserId, &m->toUserId,
                                        &m->fromDomain, &m->toDomain, &m->messageType}) {
            bindText(s, c++, *text);
        }
        sqlite3_bind_double(s, c++, m->timeStamp);
        sqlite3_bind_int(s, c++, m->retryCount);
        for (const std::string* text :
             {&m->childNodeName, &m->childNodeType, &m->childNodeLocalId, &m->childNodeString, &m->msgKeyEx}) {
            bindText(s, c++, *text);
        }
        sqlite3_bind_int64(s, c++, m->localMessageId);
        for (const std::string* text : {&m->targetUserId, &m->targetUserName, &m->fromUserName}) {
            bindText(s, c++, *text);
        }
        sqlite3_bind_int(s, c++, m->isSend);
        bindText(s, c++, m->summary);
        sqlite3_bind_int(s, c++, m->telType);
        sqlite3_bind_int(s, c++, m->hasRead);
        // messageState and targetType are unsigned 32-bit values; the 64-bit bind keeps those
        // above 2147483647 from turning negative.
        sqlite3_bind_int64(s, c++, m->messageState);
        sqlite3_bind_int64(s, c++, m->targetType);
        bindText(s, c++, m->classType);
        sqlite3_bind_int(s, c++, m->isDeleted);
        sqlite3_bind_blob(s, c++, m->elements.data(), static_cast<int>(m->elements.size()), SQLITE_STATIC);
        bindText(s, c++, m->auxChatType);
        sqlite3_step(s);
        // Without the reset the next binds would be refused. Old bindings survive it, but each one
        // is overwritten for the next message.
        sqlite3_reset(s);
        if (++inTransaction == perTransaction) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            inTransaction = 0;
        }
    }
    // Commits a last group smaller than perTransaction. With 100,000 or 1,000 the count divides
    // evenly and nothing is left over.
    if (inTransaction > 0) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(s);
}

// A file with the table, its indices and every message, made once for the reading benchmarks.
class ReadFixture {
public:
    // Keys are cleared first because a store benchmark may already have used the same messages.
    // Everything goes in as one batch, and the context stays open for the service's reads.
    ReadFixture() {
        context = KSPersistenceContext::create(dbPathIn(dir));
        context->registerClass(BenchMessage::recordClass());
        clearKeys();
        storeThroughService(context, kMessages);
    }
    // Declared before context and so destroyed after it: the fixture lets go of the database
    // before its folder goes.
    testsupport::TempDir dir;
    std::shared_ptr<KSPersistenceContext> context;
};

ReadFixture& readFixture() {
    // Made by whichever reading benchmark runs first, before its timed loop, then used by both and
    // by every repetition.
    static ReadFixture fixture;
    return fixture;
}

const char* const kPageCriteria = "where target_user_id = ? order by time_stamp";

// --- Benchmarks ---------------------------------------------------------------------------------------------

void BM_StoreThroughService(benchmark::State& state) {
    messages();
    for (auto _ : state) {
        // The clock runs only around the storing; a new folder, a new database and cleared keys
        // are prepared for each pass while it is paused.
        state.PauseTiming();
        {
            testsupport::TempDir dir;
            auto context = KSPersistenceContext::create(dbPathIn(dir));
            context->registerClass(BenchMessage::recordClass());
            clearKeys();
            state.ResumeTiming();
            storeThroughService(context, static_cast<size_t>(state.range(0)));
            state.PauseTiming();
        } // closing (the log's checkpoint) and removing the file stay out of the figure, on both sides
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_StoreBareSqlite(benchmark::State& state) {
    messages();
    for (auto _ : state) {
        state.PauseTiming();
        {
            testsupport::TempDir dir;
            // The same table and indices, made by the mapping, so that both write the same file shape.
            std::string insertSql;
            {
                // The inner block lets go of the mapping's context before the bare connection
                // opens the file. The insert text is copied out because it is needed after the
                // context is gone.
                auto context = KSPersistenceContext::create(dbPathIn(dir));
                context->registerClass(BenchMessage::recordClass());
                insertSql = context->property4TableClass(BenchMessage::recordClass())->insertSql();
            }
            Connection connection(dbPathIn(dir));
            state.ResumeTiming();
            storeBare(connection.db, insertSql, static_cast<size_t>(state.range(0)));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_ReadThroughService(benchmark::State& state) {
    auto& fixture = readFixture();
    KSPersistenceService service(fixture.context);
    size_t read = 0;
    for (auto _ : state) {
        for (int c = 0; c < kConversations; ++c) {
            const auto page = service.findObjectsByClass<BenchMessage>(kPageCriteria, {base::Value(targetOf(c))});
            read += page.size();
            benchmark::DoNotOptimize(page.data());
        }
    }
    // Each pass must read 100 pages of 1,000, so five passes must give 500,000. Another total
    // marks the run as failed instead of letting a wrong figure stand.
    if (read != static_cast<size_t>(state.iterations()) * kMessages) {
        state.SkipWithError("not every message was read back");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_ReadBareSqlite(benchmark::State& state) {
    auto& fixture = readFixture();
    // A second connection to the file that the fixture's context still holds open; write-ahead
    // logging allows several readers at once.
    Connection connection(dbPathIn(fixture.dir));
    sqlite3_stmt* s = nullptr;
    // SELECT * returns the columns in table order, on which the positional reads below depend. The
    // statement is prepared once, outside the timing.
    sqlite3_prepare_v2(connection.db,
                       (std::string("SELECT * FROM k_s_chat_message_persistence_object ") + kPageCriteria).c_str(), -1,
                       &s, nullptr);
    size_t read = 0;
    for (auto _ : state) {
        for (int c = 0; c < kConversations; ++c) {
            // Kept in a variable because bindText passes on only the pointer, which must hold
            // until the last row is read.
            const std::string target = targetOf(c);
            bindText(s, 1, target);
            std::vector<std::shared_ptr<BenchMessage>> page;
            while (sqlite3_step(s) == SQLITE_ROW) {
                auto m = std::make_shared<BenchMessage>();
                int i = 0;
                // Column 0 is the key; i then moves through the fields in recordClass order, as c
                // does in storeBare but counting from 0.
                m->setPk(sqlite3_column_int(s, i++));
                for (std::string* text : {&m->msgKey, &m->lastMsgKey, &m->fname, &m->fromUserId, &m->toUserId,
                                          &m->fromDomain, &m->toDomain, &m->messageType}) {
                    *text = columnText(s, i++);
                }
                m->timeStamp = sqlite3_column_double(s, i++);
                m->retryCount = sqlite3_column_int(s, i++);
                for (std::string* text :
                     {&m->childNodeName, &m->childNodeType, &m->childNodeLocalId, &m->childNodeString, &m->msgKeyEx}) {
                    *text = columnText(s, i++);
                }
                m->localMessageId = sqlite3_column_int64(s, i++);
                for (std::string* text : {&m->targetUserId, &m->targetUserName, &m->fromUserName}) {
                    *text = columnText(s, i++);
                }
                m->isSend = sqlite3_column_int(s, i++) != 0;
                m->summary = columnText(s, i++);
                m->telType = sqlite3_column_int(s, i++);
                m->hasRead = sqlite3_column_int(s, i++);
                m->messageState = static_cast<uint32_t>(sqlite3_column_int64(s, i++));
                m->targetType = static_cast<uint32_t>(sqlite3_column_int64(s, i++));
                m->classType = columnText(s, i++);
                m->isDeleted = sqlite3_column_int(s, i++) != 0;
                // i stays on this column for both calls, the pointer being taken before the size,
                // and moves on afterwards. An empty blob gives a null pointer and size 0, which
                // leaves elements empty.
                const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(s, i));
                m->elements.assign(blob, blob + sqlite3_column_bytes(s, i));
                ++i;
                m->auxChatType = columnText(s, i++);
                page.push_back(std::move(m));
            }
            // Ends the finished query so that the next conversation can be bound.
            sqlite3_reset(s);
            read += page.size();
            benchmark::DoNotOptimize(page.data());
        }
    }
    sqlite3_finalize(s);
    if (read != static_cast<size_t>(state.iterations()) * kMessages) {
        state.SkipWithError("not every message was read back");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

} // namespace

// Rows pair up by their per_transaction: all in one transaction, and 1,000 to a transaction as a sync page
// stores them (each commit adds a write-ahead log sync on both sides).
void storeRows(benchmark::internal::Benchmark* rows) {
    // The Arg values reach the benchmarks as state.range(0). The iterations are fixed at three
    // passes over all the messages, so the library does not choose a count and both sides do the
    // same amount of work.
    rows->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(3)
        ->Arg(kMessages)
        ->Arg(1000)
        ->ArgName("per_transaction");
}
BENCHMARK(BM_StoreThroughService)->Apply(storeRows);
BENCHMARK(BM_StoreBareSqlite)->Apply(storeRows);
BENCHMARK(BM_ReadThroughService)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadBareSqlite)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// The medians of five rounds are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
