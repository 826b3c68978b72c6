// Taking in a 100-entry notice list ("news/newsList"): the entries sorted into replies, notices and friend
// requests (likes renamed to what they like, group notices set apart), merged with what the member's stores
// hold, newest first, and filed with their unread counters, red dots, newest id and time; beside a plain
// routine doing the same steps over the same reply (each stored list read once, one pass over the entries
// with plain code tables, the same archive files written once each).
#include "KNClasses/Notifications/KCMessageListRequest.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "bench/BenchMain.h"
#include "platform/base/FileLocations.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Store = KCDataPersistenceAssistant;
constexpr int64_t kMember = 200000001;
constexpr int kEntries = 100;

// Replies and mentions, likes, notices, friend requests and group notices, as a busy member's list holds them.
const base::Value& reply() {
    // Built once on the first call and shared by both benchmarks, so both sides file the same
    // entries.
    static const base::Value value = [] {
        static const int kReplyTypes[] = {16, 17, 18, 19, 170, 171, 172, 501, 502, 537};
        static const int kLikeTypes[] = {300001, 300002, 300003, 300006, 400701};
        base::Array entries;
        for (int i = 0; i < kEntries; ++i) {
            // The tests below run in order and the first that holds wins. Entry 3 becomes 543, 13
            // becomes 651, 5 becomes 256 and 9 becomes 661, while 43 fits the first two tests and
            // stays a like. The hundred entries come out as 64 replies, 15 likes, 9 of type 543 or
            // 651, 8 of type 256 and 4 of type 661.
            int type = kReplyTypes[i % std::size(kReplyTypes)];
            if (i % 7 == 1) {
                type = kLikeTypes[i % std::size(kLikeTypes)];
            } else if (i % 10 == 3) {
                type = i % 20 == 3 ? 543 : 651;
            } else if (i % 10 == 5) {
                type = 256;
            } else if (i % 20 == 9) {
                type = 661;
            }
            // Ids and times both fall as i grows, by one and by a minute, so the list is already
            // newest first, the order the plain routine relies on.
            const int64_t id = 900000000 - i;
            // Field shapes differ between entries: the id of type 661 sits in an array and every
            // third type is text, so a reader has to accept numbers and strings alike.
            base::Dictionary entry{
                {"id", type == 661 ? base::Value(base::Array{base::Value(id)}) : base::Value(id)},
                {"type", i % 3 == 0 ? base::Value(std::to_string(type)) : base::Value(static_cast<int64_t>(type))},
                {"time", base::Value(static_cast<int64_t>(1760000000000 - i * 60000))},
                {"source_id", base::Value(static_cast<int64_t>(500000000 + i))},
                {"owner_id", base::Value(static_cast<int64_t>(200000001))},
                {"user_id", base::Value(static_cast<int64_t>(200100000 + i))},
                {"user_name", base::Value("好友" + std::to_string(i))},
                {"head_url", base::Value("http://img.test/head/" + std::to_string(i) + ".jpg")},
                {"title", base::Value("回复了你的状态：今天天气不错 " + std::to_string(i))},
                {"prefix", base::Value("回复了你")},
                {"latest", base::Value(true)}};
            entries.push_back(base::Value(std::move(entry)));
        }
        return base::Value(base::Dictionary{{"news_list", base::Value(std::move(entries))}});
    }();
    return value;
}

// A member signed in with stores of a folder of their own, emptied before each filing.
struct Member {
    Member() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KCMainUser::sharedInstance()->setUserId(kMember);
    }
    // Clears the store object, the member's document folder and three counters in the user
    // defaults, whose keys end in the member id, as in kUnreadTipsNumber200000001. A folder that
    // does not exist yet is no error, and the error code keeps other failures from throwing.
    void emptyStores() {
        testsupport::restart<Store>();
        std::error_code ignored;
        std::filesystem::remove_all(KCMainUser::sharedInstance()->userDocumentPath(), ignored);
        auto& defaults = base::UserDefaults::standardUserDefaults();
        for (const char* key : {"kUnreadReplyMessageNumber", "kUnreadTipsNumber", "kUnreadFriendRequestNumber"}) {
            defaults.removeObjectForKey(key + std::to_string(kMember));
        }
    }
    testsupport::TempDir dir;
};

Member& member() {
    static Member signedIn;
    return signedIn;
}

void BM_NoticeListThroughClient(benchmark::State& state) {
    // Called before the loop so that setting up the member is not timed.
    member();
    size_t filed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        member().emptyStores();
        state.ResumeTiming();
        // sync holds this thread until the filing is done, so the drain below starts only after
        // the filing has handed over its work.
        KCMessageListRequest::filingQueue().sync([] { KCMessageListRequest::processReply(reply(), std::nullopt); });
        Store::drainBackgroundWorkForTesting();
        filed =
            Store::getReplyMessageList().size() + Store::getTipsList().size() + Store::getFriendRequestList().size();
        benchmark::DoNotOptimize(filed);
        state.PauseTiming();
        // Group notices hand their announcements to the main loop, which no one runs here.
        base::RunLoop::resetMain();
        state.ResumeTiming();
    }
    state.counters["filed"] = static_cast<double>(filed);
}
// Filing runs on its own queue: the whole process's CPU is counted, on both sides alike.
BENCHMARK(BM_NoticeListThroughClient)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- The plain routine

int64_t number(const base::Value& value) {
    // Gives an integer as it is, otherwise the number at the start of the text, so "543" and 543
    // both give 543. Text without leading digits, a number too large for 64 bits, or a value that
    // is neither kind gives 0.
    if (const auto integer = value.asInt64()) {
        return *integer;
    }
    int64_t parsed = 0;
    if (const auto text = value.asString()) {
        std::from_chars(text->data(), text->data() + text->size(), parsed);
    }
    return parsed;
}

// The member's files under a folder: each list, the group notices, the red dots and one record of counters.
class PlainNotices {
public:
    explicit PlainNotices(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Reads what is stored, sorts the new entries in one pass, and only then writes the lists,
    // counters and dots.
    void file(const base::Value& reply) {
        static const std::unordered_set<int64_t> kTips{543, 651, 657};
        static const std::unordered_set<int64_t> kRequests{36, 256, 581};
        static const std::unordered_map<int64_t, int64_t> kLikes{{300001, 19}, {300002, 18}, {300003, 17},
                                                                 {300006, 16}, {400701, 16}, {400001, 100001}};
        const auto supported = [](int64_t type) {
            return (type >= 16 && type <= 19) || (type >= 166 && type <= 175) || type == 256 || type == 501 ||
                   type == 502 || type == 537 || type == 543 || type == 651 || type == 657 || type == 36 ||
                   (type >= 100001 && type <= 100020);
        };
        const auto mention = [](int64_t type) {
            return (type >= 167 && type <= 175) || type == 501 || type == 502 || type == 537 ||
                   (type >= 100011 && type <= 100020);
        };
        base::Array storedReplies = read("replies").asArray();
        const base::Array storedTips = read("tips").asArray();
        const base::Array storedRequests = read("requests").asArray();
        base::Value counters = read("counters");
        // The highest id of earlier filings. Without a counters file it is 0, which turns the id
        // test below off.
        const int64_t filedUpTo = number(counters["nid"]);
        base::Array replies;
        base::Array tips;
        base::Array requests;
        base::Array groups;
        std::vector<std::string> dots;
        // Starts from the stored id, so a reply with nothing new cannot move it back.
        int64_t newestId = filedUpTo;
        int64_t newestTime = 0;
        for (const base::Value& entry : reply["news_list"].asArray()) {
            const base::Value& idField = entry["id"];
            const int64_t id = idField.isArray() ? number(idField.asArray().front()) : number(idField);
            // An id at or below the stored one was covered by an earlier filing. Filing the sample
            // reply twice would skip all its entries the second time, as 900000000 is its highest
            // id.
            if (!entry.isDictionary() || (filedUpTo > 0 && id <= filedUpTo)) {
                continue;
            }
            // A copy, because the reply is shared by all passes and the edits below must not reach
            // it.
            base::Value record = entry;
            int64_t type = number(entry["type"]);
            // Type 300002, for example, is stored as "18" with likeMsg set. The mark matters
            // later: 18 alone would put the record among the replies, and likeMsg sends it to the
            // tips.
            if (const auto like = kLikes.find(type); like != kLikes.end()) {
                type = like->second;
                record.set("type", base::Value(std::to_string(type)));
                record.set("likeMsg", base::Value("1"));
            }
            // Taken before the supported test, which would drop 661 and 663. The unedited entry is
            // kept, and it does not raise the newest id and time.
            if (type == 661 || type == 663) {
                groups.push_back(entry);
                continue;
            }
            if (!supported(type)) {
                continue;
            }
            const base::Value& time = entry["time"];
            if (time.isNumber()) {
                record.set("time", base::Value(std::to_string(number(time))));
            }
            // Done before the duplicate tests, so an entry dropped as a duplicate still counts
            // towards the newest id and time.
            newestId = std::max(newestId, id);
            newestTime = std::max(newestTime, number(time));
            // One request per user: a second from the same user is dropped whether the first is in
            // this reply or in the stored list.
            if (kRequests.contains(type)) {
                const int64_t user = number(entry["user_id"]);
                const auto sameUser = [user](const base::Value& other) { return number(other["user_id"]) == user; };
                if (std::any_of(requests.begin(), requests.end(), sameUser) ||
                    std::any_of(storedRequests.begin(), storedRequests.end(), sameUser)) {
                    continue;
                }
                record.set("processed", base::Value(false));
                record.set("click", base::Value(false));
                // The dot is an id and a colon, "200100005:" for entry 5. Replies and tips use
                // their source id instead of the user id.
                dots.push_back(std::to_string(user) + ":");
                requests.push_back(std::move(record));
                continue;
            }
            record.set("isAtMessage", base::Value(mention(type)));
            record.set("processed", base::Value(false));
            const int64_t source = number(entry["source_id"]);
            const auto sameSource = [source](const base::Value& other) { return number(other["source_id"]) == source; };
            // Only the stored replies are searched, for tips as well as replies; entries of the
            // same reply are not compared with one another.
            if (std::any_of(storedReplies.begin(), storedReplies.end(), sameSource)) {
                continue;
            }
            dots.push_back(std::to_string(source) + ":");
            (record.contains("likeMsg") || kTips.contains(type) ? tips : replies).push_back(std::move(record));
        }
        // New group notices go in front of the stored ones, without a cap. When there are none,
        // the file is left as it is.
        if (!groups.empty()) {
            base::Array stored = read("groups").asArray();
            groups.insert(groups.end(), stored.begin(), stored.end());
            write("groups", base::Value(std::move(groups)));
        }
        // The sizes must be read before the lists are moved into newestFirst below. On empty
        // stores the sample adds 8 requests, 24 tips (15 likes and 9 others) and 64 replies; new
        // entries are counted before the cap.
        counters.set("requests", base::Value(number(counters["requests"]) + static_cast<int64_t>(requests.size())));
        counters.set("tips", base::Value(number(counters["tips"]) + static_cast<int64_t>(tips.size())));
        counters.set("replies", base::Value(number(counters["replies"]) + static_cast<int64_t>(replies.size())));
        counters.set("nid", base::Value(newestId));
        counters.set("time", base::Value(std::to_string(newestTime)));
        write("requests", newestFirst(std::move(requests), storedRequests));
        write("tips", newestFirst(std::move(tips), storedTips));
        write("replies", newestFirst(std::move(replies), storedReplies));
        write("counters", counters);
        base::Array dotValues;
        for (std::string& dot : dots) {
            dotValues.push_back(base::Value(std::move(dot)));
        }
        write("dots", base::Value(std::move(dotValues)));
    }

private:
    // Puts the fetched entries before the stored ones without sorting, so both must already be
    // newest first. Stored ones fill the room the cap leaves; the final resize matters when the
    // fetched entries alone exceed it.
    static base::Value newestFirst(base::Array fetched, const base::Array& stored) {
        for (const base::Value& record : stored) {
            if (fetched.size() >= KCMessageListRequest::kMaxListCount) {
                break;
            }
            fetched.push_back(record);
        }
        fetched.resize(std::min(fetched.size(), KCMessageListRequest::kMaxListCount));
        return base::Value(std::move(fetched));
    }
    // A file that cannot be read gives an empty value, so the first filing starts from empty lists
    // and zero counters.
    base::Value read(const std::string& name) const {
        return base::KeyedUnarchiver::unarchiveValueWithFile(folder_ / name).value_or(base::Value());
    }
    void write(const std::string& name, const base::Value& value) const {
        (void)base::KeyedArchiver::archiveRootObject(value, folder_ / name);
    }

    std::filesystem::path folder_;
};

void BM_NoticeListBare(benchmark::State& state) {
    testsupport::TempDir dir;
    const std::filesystem::path folder = dir.path() / "plain";
    PlainNotices notices(folder);
    size_t filed = 0;
    for (auto _ : state) {
        // Removing the last pass's files is not timed. Without it the stored newest id would make
        // every later pass skip all the entries.
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        notices.file(reply());
        filed = base::KeyedUnarchiver::unarchiveValueWithFile(folder / "replies").value_or(base::Value()).size() +
                base::KeyedUnarchiver::unarchiveValueWithFile(folder / "tips").value_or(base::Value()).size() +
                base::KeyedUnarchiver::unarchiveValueWithFile(folder / "requests").value_or(base::Value()).size();
        benchmark::DoNotOptimize(filed);
    }
    state.counters["filed"] = static_cast<double>(filed);
}
BENCHMARK(BM_NoticeListBare)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
