// Opening the member list of a 1,000-member group: the reply's members become records with their pinyin names,
// split by gender, put in pinyin order and grouped by initial, as the member list does, beside a plain routine
// doing the same steps over the same reply (every field the list shows read into a plain record, the same pinyin
// converter, std::stable_sort, one grouping pass).
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "core/Pinyin.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BenchMain.h"
#include "platform/base/Text.h"
#include "platform/base/Value.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The server's reply: 1,000 members with names across the pinyin sections, some Latin and some digits.
const base::Value& reply() {
    // Built by a lambda on the first call and kept for the rest of the run, so both benchmarks
    // read the very same members.
    static const base::Value value = [] {
        static const char16_t kFamily[] =
            u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢"
            u"姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
        static const char16_t kGiven[] =
            u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红梅鑫波斌宇浩凯健俊帆";
        // The fixed seed and the plain remainder below, in place of a library distribution, give
        // the same names in every run and with every standard library.
        std::mt19937 random(43);
        base::Array members;
        for (int i = 0; i < 1000; ++i) {
            // std::size counts the literal's closing null, so one is taken off; otherwise a name
            // could now and then hold a U+0000.
            std::u16string name(1, kFamily[random() % (std::size(kFamily) - 1)]);
            name += kGiven[random() % (std::size(kGiven) - 1)];
            // Every third member gets a second given character, so names of two and three
            // characters are mixed.
            if (i % 3 == 0) {
                name += kGiven[random() % (std::size(kGiven) - 1)];
            }
            std::string shown = base::text::fromUtf16(name);
            // Members 0, 97, ... 970 get a digit in front of the Chinese name, while 89, 178, ...
            // 979 are renamed outright, as in "Amy89". Member 0 fits both tests and takes the
            // first. The random draws are already done here, so these names don't shift the ones
            // that follow.
            if (i % 97 == 0) {
                shown = "9号" + shown;
            } else if (i % 89 == 0) {
                shown = "Amy" + std::to_string(i);
            }
            // Genders alternate between 1 and 2, 500 members each. Member 0 has identity 1,
            // members 1 to 4 have 2 and the rest 3; the first five are also the admins.
            members.push_back(base::Value(
                base::Dictionary{{"user_id", base::Value(static_cast<int64_t>(300000000 + i))},
                                 {"user_name", base::Value(shown)},
                                 {"user_gender", base::Value(static_cast<int64_t>(1 + i % 2))},
                                 {"user_head_url", base::Value("http://img.test/head/" + std::to_string(i) + ".jpg")},
                                 {"is_group_admin", base::Value(static_cast<int64_t>(i < 5 ? 1 : 0))},
                                 {"university_id", base::Value(int64_t{1001})},
                                 {"university_name", base::Value("北京大学")},
                                 {"institution_id", base::Value(int64_t{11})},
                                 {"institution_name", base::Value("信息科学技术学院")},
                                 {"identity", base::Value(static_cast<int64_t>(i == 0  ? 1
                                                                               : i < 5 ? 2
                                                                                       : 3))}}));
        }
        return base::Value(
            base::Dictionary{{"count", base::Value(int64_t{1000})}, {"member_list", base::Value(std::move(members))}});
    }();
    return value;
}

// Both benchmarks call this before their timed loop, so waiting for the table is not measured. On
// false the state already carries the error and the caller just returns.
bool pinyinReady(benchmark::State& state) {
    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    if (!Pinyin::sharedInstance().waitForMap()) {
        state.SkipWithError("no pinyin table among the resources");
        return false;
    }
    return true;
}

void BM_GroupMemberListOpening(benchmark::State& state) {
    if (!pinyinReady(state)) {
        return;
    }
    for (auto _ : state) {
        // What the member list's manager does with the reply.
        const std::vector<KNGroupMemberItemPtr> members = KNGroupManager::membersOfReply(reply()["member_list"]);
        // Both groupings start from the same list of members, as the bare routine's do from its
        // records.
        const auto genders = KNGroupManager::classifyFriendsByGender(members);
        const auto sections = KNGroupManager::sortByPinyin(members);
        // Handing over the pointers keeps the compiler from dropping work whose results are never
        // read.
        benchmark::DoNotOptimize(genders.data());
        benchmark::DoNotOptimize(sections.data());
    }
}
BENCHMARK(BM_GroupMemberListOpening);

// Filled by position in the benchmark below, so a field added, removed or moved here must be
// matched in that initializer.
struct BareMember {
    int64_t id = 0;
    std::string name;
    // The sort key, in lower case; its first byte also picks the section.
    std::string pinyin;
    int64_t gender = 0;
    std::string head;
    bool admin = false;
    int64_t schoolId = 0;
    std::string school;
    int64_t departmentId = 0;
    std::string department;
    std::string description;
    int64_t identity = 0;
};

// Returns an owned copy, with an empty string when the entry gives no text for the key.
std::string textOf(const base::Value& entry, std::string_view key) {
    return std::string(entry[key].asString().value_or(""));
}

void BM_BareMemberListOpening(benchmark::State& state) {
    if (!pinyinReady(state)) {
        return;
    }
    Pinyin& pinyin = Pinyin::sharedInstance();
    for (auto _ : state) {
        // The records own their texts; the groups and sections below hold only pointers into this
        // vector.
        std::vector<BareMember> members;
        for (const base::Value& entry : reply()["member_list"].asArray()) {
            // The two empty braces stand for pinyin and description, which are worked out from the
            // other fields right after.
            BareMember member{entry["user_id"].asInt64().value_or(0),
                              textOf(entry, "user_name"),
                              {},
                              entry["user_gender"].asInt64().value_or(0),
                              textOf(entry, "user_head_url"),
                              entry["is_group_admin"].asInt64().value_or(0) != 0,
                              entry["university_id"].asInt64().value_or(0),
                              textOf(entry, "university_name"),
                              entry["institution_id"].asInt64().value_or(0),
                              textOf(entry, "institution_name"),
                              {},
                              entry["identity"].asInt64().value_or(0)};
            member.description = member.school + " " + member.department;
            member.pinyin = pinyin.covert(member.name);
            // Lower case lets the a to z test below catch Latin names with capitals, and keeps
            // "Amy" from sorting ahead of every lower-case key. The lambda takes unsigned char
            // because std::tolower is undefined for negative values, which bytes of UTF-8 text can
            // be.
            std::transform(member.pinyin.begin(), member.pinyin.end(), member.pinyin.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            members.push_back(std::move(member));
        }
        std::vector<std::vector<const BareMember*>> genders(3);
        std::vector<const BareMember*> letters;
        std::vector<const BareMember*> others;
        // A second pass on purpose: push_back may move the records while the vector grows, so
        // pointers are taken only once the last one is in.
        for (const BareMember& member : members) {
            // Gender 1 goes to group 0, 2 to group 1 and anything else to group 2, which stays
            // empty with this reply.
            genders[member.gender == 1 ? 0 : member.gender == 2 ? 1 : 2].push_back(&member);
            // A member without pinyin still counts in its gender group but enters no section.
            if (!member.pinyin.empty()) {
                (member.pinyin[0] >= 'a' && member.pinyin[0] <= 'z' ? letters : others).push_back(&member);
            }
        }
        // Compares the whole pinyin byte by byte; with the stable sort, members of equal pinyin
        // keep the reply's order.
        const auto byName = [](const BareMember* a, const BareMember* b) { return a->pinyin < b->pinyin; };
        std::stable_sort(letters.begin(), letters.end(), byName);
        std::stable_sort(others.begin(), others.end(), byName);
        std::vector<std::vector<const BareMember*>> sections;
        // One pass is enough because the letters are sorted: initials a, a, b open a section at
        // the first a and another at b. Unsorted, a letter could open several. The inner back() is
        // valid because every new section gets its member at once.
        for (const BareMember* member : letters) {
            if (sections.empty() || sections.back().back()->pinyin[0] != member->pinyin[0]) {
                sections.emplace_back();
            }
            sections.back().push_back(member);
        }
        // Everything not starting with a to z shares one last section, left out when empty.
        if (!others.empty()) {
            sections.push_back(std::move(others));
        }
        benchmark::DoNotOptimize(genders.data());
        benchmark::DoNotOptimize(sections.data());
    }
}
BENCHMARK(BM_BareMemberListOpening);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
