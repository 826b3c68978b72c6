// Chat messages through the client beside libxml2 and prepared sqlite3 statements doing the same work.
//
// Receiving: stanza bytes read from the chat stream until the message is stored and its conversation's
// session is updated, against a bare libxml2 parse of the same bytes, a look-up of the message key (a message
// is stored once), the row's key taken from the file's key table, a prepared insert of the row and an upsert
// of the conversation's row, in the same kind of database file (write-ahead log). Both sides sync the disk
// once a message: the bare side commits the message with its conversation's row, the client commits each
// message and writes the conversations' rows of a burst together.
//
// Opening: the newest page of a conversation of 10,000 stored messages, as the conversation screen asks for it,
// against the same query run bare and its rows read into plain records.
//
// The client's store runs on its own queues while the caller waits, so all figures are read on the real clock.
#include "bench/BenchMain.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatMessagePersistenceObject.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPMessageSync.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "KCCommon/SocketCenter/Socket/KSXMLStreamParser.h"
#include "core/Persistence/KSPersistenceObjectProperty.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "platform/base/FileLocations.h"
#include "platform/base/RunLoop.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 500;    // stanzas a timed round
constexpr int kPartners = 10;  // conversations the stanzas fall into
constexpr int kStored = 10000; // messages of the conversation that is opened
constexpr int kPageSize = 15;  // the conversation screen's page
constexpr int64_t kMe = 200000001;
const std::string kOpenedPartner = "300000001";

std::string partnerOf(int i) {
    return std::to_string(200000100 + i % kPartners);
}

std::string messageStanza(const std::string& partner, int64_t key, int64_t last, int local) {
    return "<message from='" + partner + "@talk.kelvor.com' to='" + std::to_string(kMe) +
           "@talk.kelvor.com' type='chat' fname='李娜' msgkey='" + std::to_string(key) + "' last_msgkey='" +
           std::to_string(last) + "' time='1357000000000'><richbody type='dialog' localid='" + std::to_string(local) +
           "'><font>今天晚上一起吃饭吗？我在老地方等你 " + std::to_string(local) + "</font></richbody></message>";
}

// Stanzas that continue each conversation's chain of keys from where the last round stopped.
class StanzaSource {
public:
    std::string nextRound() {
        std::string bytes;
        for (int i = 0; i < kBatch; ++i, ++count_) {
            const int p = count_ % kPartners;
            const int64_t key = 1000 + count_;
            bytes += messageStanza(partnerOf(p), key, last_[p], count_);
            last_[p] = key;
        }
        return bytes;
    }

private:
    int count_ = 0;
    int64_t last_[kPartners] = {};
};

// The signed-in member's store and sessions in a folder of their own, as the client keeps them.
class ClientSide {
public:
    ClientSide() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        testsupport::restart<KCMainUser>();
        auto user = KCMainUser::sharedInstance();
        user->setUserId(kMe);
        user->setUserName(std::string("王小明"));
        user->setSessionKey("session");
        user->setUserSecretKey(std::string("secret"));
        auto context = KSQueuedPersistenceContext::create((dir.path() / "chat.db").string());
        messages = std::make_shared<KSMessageService>(context);
        sessions = std::make_shared<KSChatSessionService>(context);
        sessions->start();
        KCUserSession::adoptForTesting(messages);
        KCUserSession::adoptForTesting(sessions);
        KCUserSession::provide<KSNetControlCenter>(
            [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) { return KSNetControlCenter::create(); });
        // Begun here, as at sign-in: the sync acts only for a session that exists.
        KCUserSession::current();
    }
    ~ClientSide() {
        settle();
        KCUserSession::end();
        testsupport::restart<KCMainUser>();
    }

    // Waits until every stanza handed over is stored and its notices have reached the sessions.
    void settle() {
        for (int i = 0; i < 2; ++i) {
            sync->syncQueue().drain();
            base::RunLoop::main().runUntilIdle();
            sessions->drain();
            base::RunLoop::main().runUntilIdle();
        }
    }

    testsupport::TempDir dir;
    std::shared_ptr<KSMessageService> messages;
    std::shared_ptr<KSChatSessionService> sessions;
    std::shared_ptr<KSXMPPMessageSync> sync = std::make_shared<KSXMPPMessageSync>();
};

// What the connection does with the stream: every message read goes to the sync.
class StreamToSync : public KSXMLStreamParserDelegate {
public:
    explicit StreamToSync(std::shared_ptr<KSXMPPMessageSync> sync) : sync_(std::move(sync)) {}
    void xmlStreamDidOpen(const KSXMLNodePtr&) override {}
    void xmlStreamDidReadElement(const KSXMLNodePtr& element) override {
        sync_->syncMessage(KSXMPPMessage(element));
        ++read;
    }
    void xmlStreamDidClose() override {}
    void xmlStreamDidFail(const std::string&) override { failed = true; }
    int read = 0;
    bool failed = false;

private:
    std::shared_ptr<KSXMPPMessageSync> sync_;
};

// --- Bare libxml2 and sqlite3 -------------------------------------------------------------------------------

struct Statement {
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    sqlite3_stmt* s = nullptr;
};

void bindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

xmlNodePtr child(xmlNodePtr node, const char* name) {
    for (xmlNodePtr c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name))) {
            return c;
        }
    }
    return nullptr;
}

// The client's message table as its mapping makes it in the file.
std::shared_ptr<const KSPersistenceObjectProperty> messageTable(const std::string& path) {
    auto context = KSPersistenceContext::create(path);
    context->registerClass(KSChatMessagePersistenceObject::recordClass());
    return context->property4TableClass(KSChatMessagePersistenceObject::recordClass());
}

// The client's message table (made by its own mapping, so both sides write the same file shape) and a row a
// conversation.
class BareSide {
public:
    BareSide() {
        const std::string path = (dir.path() / "chat.db").string();
        const auto table = messageTable(path);
        insertSql = table->insertSql();
        tableName = table->tableName();
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS bare_session (target_user_id TEXT PRIMARY KEY, type TEXT, summary "
                     "TEXT, time_stamp REAL, unread INTEGER, max_msg_key INTEGER)",
                     nullptr, nullptr, nullptr);
        begin = std::make_unique<Statement>(db, "BEGIN IMMEDIATE");
        commit = std::make_unique<Statement>(db, "COMMIT");
        find = std::make_unique<Statement>(db, "SELECT 1 FROM " + tableName + " WHERE msg_key = ? LIMIT 1");
        readKey = std::make_unique<Statement>(db, "SELECT seq FROM SQLITESEQUENCE WHERE NAME=?");
        moveKey = std::make_unique<Statement>(db, "UPDATE SQLITESEQUENCE set seq=? WHERE name=?");
        insert = std::make_unique<Statement>(db, insertSql);
        upsert = std::make_unique<Statement>(
            db, "INSERT INTO bare_session VALUES (?, ?, ?, ?, 1, ?) ON CONFLICT(target_user_id) DO UPDATE SET "
                "type = excluded.type, summary = excluded.summary, time_stamp = excluded.time_stamp, unread = "
                "unread + 1, max_msg_key = excluded.max_msg_key");
    }
    ~BareSide() {
        begin.reset();
        commit.reset();
        find.reset();
        readKey.reset();
        moveKey.reset();
        insert.reset();
        upsert.reset();
        sqlite3_close_v2(db);
    }

    // One stanza's bytes: parsed, looked up, stored and its conversation updated.
    bool receive(const char* bytes, int size) {
        xmlDocPtr doc = xmlReadMemory(bytes, size, nullptr, "UTF-8", XML_PARSE_NONET);
        xmlNodePtr message = xmlDocGetRootElement(doc);
        xmlNodePtr body = child(message, "richbody");
        xmlNodePtr font = child(body, "font");
        if (font == nullptr) {
            xmlFreeDoc(doc);
            return false;
        }
        const std::string from = attribute(message, "from");
        const std::string to = attribute(message, "to");
        const std::string partner = from.substr(0, from.find('@'));
        const std::string key = attribute(message, "msgkey");
        const std::string last = attribute(message, "last_msgkey");
        const std::string type = attribute(message, "type");
        const std::string fname = attribute(message, "fname");
        const std::string time = attribute(message, "time");
        const std::string local = attribute(body, "localid");
        const std::string bodyType = attribute(body, "type");
        xmlChar* content = xmlNodeGetContent(font);
        const std::string text = reinterpret_cast<const char*>(content);
        xmlFree(content);
        xmlFreeDoc(doc);

        // The message and its conversation's row in one transaction: one disk sync a message.
        step(begin->s);
        bindText(find->s, 1, key);
        const bool known = sqlite3_step(find->s) == SQLITE_ROW;
        sqlite3_reset(find->s);
        if (known) {
            step(commit->s);
            return false;
        }
        // The row's key from the file's key table, as the client's mapping hands keys out: never twice, even
        // after a restart.
        bindText(readKey->s, 1, tableName);
        int pk = 1;
        if (sqlite3_step(readKey->s) == SQLITE_ROW) {
            pk = sqlite3_column_int(readKey->s, 0) + 1;
        }
        sqlite3_reset(readKey->s);
        sqlite3_bind_int(moveKey->s, 1, pk);
        bindText(moveKey->s, 2, tableName);
        step(moveKey->s);
        sqlite3_stmt* s = insert->s;
        int c = 1;
        sqlite3_bind_int(s, c++, pk);
        const std::string domain = "talk.kelvor.com";
        for (const std::string* t : {&key, &last, &fname, &partner, &to, &domain, &domain, &type}) {
            bindText(s, c++, *t);
        }
        const double seconds = std::strtod(time.c_str(), nullptr) / 1000;
        sqlite3_bind_double(s, c++, seconds);
        sqlite3_bind_int(s, c++, 0);
        const std::string name = "richbody";
        const std::string empty;
        for (const std::string* t : {&name, &bodyType, &local, &text, &empty}) {
            bindText(s, c++, *t);
        }
        sqlite3_bind_int64(s, c++, ++localId_);
        for (const std::string* t : {&partner, &fname, &fname}) {
            bindText(s, c++, *t);
        }
        sqlite3_bind_int(s, c++, 0);
        bindText(s, c++, text);
        sqlite3_bind_int(s, c++, 1);
        sqlite3_bind_int(s, c++, 0);
        sqlite3_bind_int64(s, c++, 3);
        sqlite3_bind_int64(s, c++, 0);
        const std::string classType = "chat_message";
        bindText(s, c++, classType);
        sqlite3_bind_int(s, c++, 0);
        sqlite3_bind_blob(s, c++, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        bindText(s, c++, empty);
        const bool stored = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);

        sqlite3_stmt* u = upsert->s;
        bindText(u, 1, partner);
        bindText(u, 2, type);
        bindText(u, 3, text);
        sqlite3_bind_double(u, 4, seconds);
        sqlite3_bind_int64(u, 5, std::strtoll(key.c_str(), nullptr, 10));
        sqlite3_step(u);
        sqlite3_reset(u);
        return step(commit->s) && stored;
    }

    testsupport::TempDir dir;
    sqlite3* db = nullptr;
    std::string insertSql;
    std::string tableName;
    std::unique_ptr<Statement> begin, commit, find, readKey, moveKey, insert, upsert;

private:
    static bool step(sqlite3_stmt* statement) {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }

    int64_t localId_ = 2;
};

// Splits a round's bytes back into stanzas, outside the timed part: the bare side parses one at a time.
std::vector<std::pair<size_t, size_t>> stanzaSpans(const std::string& bytes) {
    std::vector<std::pair<size_t, size_t>> spans;
    const std::string end = "</message>";
    for (size_t start = 0; start < bytes.size();) {
        const size_t stop = bytes.find(end, start) + end.size();
        spans.emplace_back(start, stop - start);
        start = stop;
    }
    return spans;
}

// --- Benchmarks ---------------------------------------------------------------------------------------------

void BM_ReceiveThroughClient(benchmark::State& state) {
    ClientSide client;
    auto stream = std::make_shared<StreamToSync>(client.sync);
    KSXMLStreamParser parser(stream);
    parser.parseData("<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>");
    StanzaSource source;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string bytes = source.nextRound();
        state.ResumeTiming();
        parser.parseData(bytes);
        client.settle();
    }
    const auto stored = client.messages->getLastMessagesWithUserId(std::to_string(kMe), partnerOf(0), kBatch, true);
    if (stream->failed || stream->read != state.iterations() * kBatch ||
        stored.size() != static_cast<size_t>(std::min<int64_t>(kBatch, state.iterations() * kBatch / kPartners))) {
        state.SkipWithError("not every stanza was stored");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ReceiveBare(benchmark::State& state) {
    BareSide bare;
    StanzaSource source;
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string bytes = source.nextRound();
        const auto spans = stanzaSpans(bytes);
        state.ResumeTiming();
        for (const auto& [start, size] : spans) {
            stored += bare.receive(bytes.data() + start, static_cast<int>(size)) ? 1 : 0;
        }
    }
    if (stored != state.iterations() * kBatch) {
        state.SkipWithError("not every stanza was stored");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// A conversation of kStored messages received through the client, made once for both opening benchmarks.
class OpenFixture {
public:
    OpenFixture() {
        auto stream = std::make_shared<StreamToSync>(client.sync);
        KSXMLStreamParser parser(stream);
        std::string bytes = "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
        for (int i = 0; i < kStored; ++i) {
            bytes += messageStanza(kOpenedPartner, 50000 + i, i == 0 ? 0 : 50000 + i - 1, 900000 + i);
        }
        parser.parseData(bytes);
        client.settle();
    }
    ClientSide client;
};

OpenFixture& openFixture() {
    static OpenFixture fixture;
    return fixture;
}

void BM_OpenConversationThroughClient(benchmark::State& state) {
    auto& fixture = openFixture();
    size_t read = 0;
    for (auto _ : state) {
        const auto page =
            fixture.client.messages->getLastMessagesWithUserId(std::to_string(kMe), kOpenedPartner, kPageSize, false);
        read += page.size();
        benchmark::DoNotOptimize(page.data());
    }
    if (read != static_cast<size_t>(state.iterations()) * kPageSize) {
        state.SkipWithError("the page is not whole");
    }
}

struct BareRow {
    int64_t pk = 0, localMessageId = 0;
    std::string texts[17];
    double timeStamp = 0;
    int64_t numbers[9] = {};
    std::vector<uint8_t> elements;
};

void BM_OpenConversationBare(benchmark::State& state) {
    auto& fixture = openFixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2((fixture.client.dir.path() / "chat.db").string().c_str(), &db,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The client's own query for the newest page.
    const std::string table = messageTable((fixture.client.dir.path() / "chat.db").string())->tableName();
    Statement page(db, "SELECT * FROM " + table +
                           " where target_user_id = ? and class_type != 'secret_read' and class_type != "
                           "'secret_capture' and is_deleted != 1 order by cast(msg_key as unsigned long long) desc, "
                           "local_message_id desc limit ?");
    size_t read = 0;
    for (auto _ : state) {
        bindText(page.s, 1, kOpenedPartner);
        sqlite3_bind_int(page.s, 2, kPageSize);
        std::vector<BareRow> rows;
        while (sqlite3_step(page.s) == SQLITE_ROW) {
            BareRow row;
            const int columns = sqlite3_column_count(page.s);
            int texts = 0, numbers = 0;
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(page.s, i)) {
                case SQLITE_TEXT:
                    if (texts < 17) {
                        row.texts[texts++].assign(reinterpret_cast<const char*>(sqlite3_column_text(page.s, i)),
                                                  sqlite3_column_bytes(page.s, i));
                    }
                    break;
                case SQLITE_BLOB: {
                    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(page.s, i));
                    row.elements.assign(blob, blob + sqlite3_column_bytes(page.s, i));
                    break;
                }
                case SQLITE_FLOAT:
                    row.timeStamp = sqlite3_column_double(page.s, i);
                    break;
                default:
                    if (numbers < 9) {
                        row.numbers[numbers++] = sqlite3_column_int64(page.s, i);
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(page.s);
        read += rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_close_v2(db);
    if (read != static_cast<size_t>(state.iterations()) * kPageSize) {
        state.SkipWithError("the page is not whole");
    }
}

} // namespace

// The client works on its queues' threads: CPU time is the whole process's on both sides.
BENCHMARK(BM_ReceiveThroughClient)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(8);
BENCHMARK(BM_ReceiveBare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(8);
// A page opens in under 0.1 ms: a thousand of them make a round long enough that a stray wake-up of another thread
// does not move its figure.
BENCHMARK(BM_OpenConversationThroughClient)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1000);
BENCHMARK(BM_OpenConversationBare)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1000);

// Both sides sync the disk once a message, and what the kernel spends on it swings from round to round (a fifth
// on a loaded machine): the medians of nine interleaved rounds are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
