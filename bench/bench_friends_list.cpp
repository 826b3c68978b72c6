// Opening the friends list: 5,000 stored friends read from the member's "friendsList.dat", named in pinyin,
// sorted, cut into letter sections with their surname index, then one search per keystroke of "zhang"; beside
// a plain routine doing the same steps on the same file and table (the archive's bytes read and checked, a map
// lookup per character, std::stable_sort, one sectioning pass, a substring scan).
#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "bench/BarePinyin.h"
#include "bench/BenchMain.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Two benchmarks do the same steps on one stored file, the client's model in the first and plain
// library code in the second. Both get the file through storedList(), which writes it at the first
// call, and both skip with an error when the pinyin table is missing. An iteration reads the file
// again, builds the sections, runs the five searches and leaves a count in `shown`, which each
// side reports as a counter.
constexpr int64_t kMember = 200000001;
constexpr size_t kFriends = 5000;
const char* const kKeystrokes[] = {"z", "zh", "zha", "zhan", "zhang"};

std::filesystem::path tablePath() {
    return benchsupport::pinyinTablePath();
}

const std::unordered_map<char16_t, std::string>& bareTable() {
    return benchsupport::barePinyinTable();
}

// The member's list as the server gives it: names of two or three characters of the table (张 among them),
// some Latin and digit names, groups and networks.
base::Array storedFriends() {
    std::vector<char16_t> units;
    for (const auto& [unit, pinyin] : bareTable()) {
        units.push_back(unit);
    }
    // An unordered_map has no set order, so the characters are sorted before the fixed seed picks
    // among them; otherwise the same seed could give different names.
    std::sort(units.begin(), units.end());
    std::mt19937 random(11);
    base::Array list;
    for (size_t i = 0; i < kFriends; ++i) {
        std::u16string name;
        if (i % 7 == 0) {
            name += u'张';
        }
        const int length = 2 + static_cast<int>(random() % 2);
        // A name that began with 张 gets only the one or two characters it still lacks. The
        // fallback also keeps the remainder from dividing by zero when the table is empty.
        while (static_cast<int>(name.size()) < length) {
            name += units.empty() ? u'李' : units[random() % units.size()];
        }
        std::string text = base::text::fromUtf16(name);
        // These names replace the drawn ones after the random numbers are used, so the other rows
        // do not shift. Row 97 becomes "Lee97" and row 131 "131号"; row 0 fits both tests and takes
        // the first, "Lee0".
        if (i % 97 == 0) {
            text = "Lee" + std::to_string(i);
        } else if (i % 131 == 0) {
            text = std::to_string(i) + "号";
        }
        // ArchiveReader below takes only integer and string fields, so a field of another kind
        // added here would make its readList return false.
        list.push_back(base::Value(base::Dictionary{
            {"user_id", base::Value(static_cast<int64_t>(200100000 + i))},
            {"user_name", base::Value(text)},
            {"head_url", base::Value("http://127.0.0.1/head/" + std::to_string(i) + ".jpg")},
            {"network", base::Value(i % 3 == 0 ? "北京大学" : "南京大学")},
            {"group", base::Value(i % 5 == 0 ? "同学" : "")},
        }));
    }
    return list;
}

// A member signed in with the list stored in a folder of its own.
struct StoredList {
    // The folder and the member are set before the save, so that the list lands in the file whose
    // path is put together last.
    StoredList() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KCMainUser::sharedInstance()->setUserId(kMember);
        KCDataPersistenceAssistant::saveFriendList(base::Value(storedFriends()));
        file = KCMainUser::documentPath() / std::to_string(kMember) / "friendsList.dat";
    }
    testsupport::TempDir dir;
    std::filesystem::path file;
};

// Made at the first call from either benchmark and kept until the program exits, so the folder
// outlasts all rounds, whichever side runs first.
StoredList& storedList() {
    static StoredList stored;
    return stored;
}

void BM_FriendsListOpenAndSearch(benchmark::State& state) {
    KLBundle::setResourcePath(tablePath().parent_path());
    // The wait and the storing of the list both come before the loop, so neither is timed.
    if (!Pinyin::sharedInstance().waitForMap()) {
        state.SkipWithError("no pinyin table among the resources");
        return;
    }
    storedList();
    const auto model = KNFriendsModel::create(kMember);
    size_t shown = 0;
    for (auto _ : state) {
        // Read from the file each time, as a first opening does.
        KCDataPersistenceAssistant::clearFriendListCache();
        const base::Value cached = KCDataPersistenceAssistant::getFriendList();
        model->buildFriendsListFromData(cached.asArray());
        // Starts the count afresh in each iteration: the number of sections, to which each search
        // adds the size of its first section, or 0 when it leaves none. With 20 sections and five
        // searches of 10 people each, `shown` ends at 70.
        shown = model->chatSectionPersons().size();
        for (const char* keystroke : kKeystrokes) {
            model->search(std::string(keystroke));
            shown += model->chatSectionPersons().empty() ? 0 : model->chatSectionPersons()[0].personsInfo.size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_FriendsListOpenAndSearch)->Unit(benchmark::kMillisecond);

// --- The plain routine

struct Person {
    int64_t id = 0;
    std::string name;
    // Filled after the read, not by it; the sort and the sectioning go by these UTF-16 units.
    std::u16string units;
    std::string head;
    std::string network;
    std::string group;
    // The syllables of the whole name joined without a gap, also filled after the read; a
    // character the table lacks stands as it is.
    std::string pinyin;
};

// The archive's bytes: header, length and CRC checked, then the list of dictionaries read field by field.
class ArchiveReader {
public:
    explicit ArchiveReader(const base::Bytes& bytes) : data_(bytes) {}

    // Returns false on a bad header, a wrong tag or data that ends early; `people` may by then
    // hold some entries, so the caller must drop them.
    bool readList(std::vector<Person>& people) {
        // The size is tested first, so that the header can be copied out and `size() - 20` below
        // cannot wrap around.
        if (data_.size() < 20 || std::string_view(reinterpret_cast<const char*>(data_.data()), 4) != "KVAR") {
            return false;
        }
        uint64_t length = 0;
        uint32_t crc = 0;
        std::memcpy(&length, data_.data() + 8, 8);
        std::memcpy(&crc, data_.data() + 16, 4);
        // The length must match before the CRC is taken over it, which keeps crc32 within the
        // buffer.
        if (length != data_.size() - 20 ||
            crc32(0, data_.data() + 20, static_cast<uInt>(length)) != static_cast<uLong>(crc)) {
            return false;
        }
        at_ = 20;
        if (byte() != 7) {
            return false;
        }
        const uint64_t count = varint();
        people.reserve(count);
        // Testing `ok_` at each turn stops the loop once the data runs out, whatever count was
        // read.
        for (uint64_t i = 0; i < count && ok_; ++i) {
            if (byte() != 8) {
                return false;
            }
            Person person;
            const uint64_t fields = varint();
            for (uint64_t f = 0; f < fields && ok_; ++f) {
                const std::string_view key = text();
                // A known kind under an unknown key is still read, to move on to the next field,
                // and then dropped. An unknown kind ends the read, since its length cannot be
                // told.
                const uint8_t kind = byte();
                if (kind == 3) {
                    const uint64_t zigzag = varint();
                    // Zigzag puts the sign in the lowest bit: 0, 1, 2, 3 stand for 0, -1, 1, -2.
                    // For 3, the shift gives 1, and XOR with all ones gives -2.
                    const auto value = static_cast<int64_t>((zigzag >> 1) ^ -(zigzag & 1));
                    if (key == "user_id") {
                        person.id = value;
                    }
                } else if (kind == 5) {
                    const std::string_view value = text();
                    if (key == "user_name") {
                        person.name = value;
                    } else if (key == "head_url") {
                        person.head = value;
                    } else if (key == "network") {
                        person.network = value;
                    } else if (key == "group") {
                        person.group = value;
                    }
                } else {
                    return false;
                }
            }
            people.push_back(std::move(person));
        }
        // Catches a failure in the very last field, after which the loops end on their own.
        return ok_;
    }

private:
    // Past the end it gives 0 and clears `ok_`. As 0 has no continuation bit, a varint being read
    // stops there too.
    uint8_t byte() {
        if (at_ >= data_.size()) {
            ok_ = false;
            return 0;
        }
        return data_[at_++];
    }
    // Seven bits a byte, lowest first, with the high bit set while more follow: 0xAC 0x02 gives 44
    // + (2 << 7) = 300. The shift limit ends it after ten bytes at most.
    uint64_t varint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t part = byte();
            value |= static_cast<uint64_t>(part & 0x7f) << shift;
            if (!(part & 0x80)) {
                break;
            }
        }
        return value;
    }
    std::string_view text() {
        const uint64_t size = varint();
        // Compared with what is left rather than as `at_ + size`, which could wrap for a huge
        // size; `at_` never passes the end, so the subtraction holds.
        if (size > data_.size() - at_) {
            ok_ = false;
            return {};
        }
        // A view into the archive's bytes, valid only while they live; readList copies the values
        // into the person's strings.
        const std::string_view view(reinterpret_cast<const char*>(data_.data() + at_), size);
        at_ += size;
        return view;
    }

    const base::Bytes& data_;
    size_t at_ = 0;
    // Once false it is never set again, so a reader serves for one read.
    bool ok_ = true;
};

struct Section {
    std::string letter;
    // Pointers into the sorted vector of people, which must not be reordered or grow while
    // sections are in use.
    std::vector<const Person*> people;
    std::vector<std::string> surnames;
};

void BM_BareFriendsListOpenAndSearch(benchmark::State& state) {
    const auto& table = bareTable();
    if (table.empty()) {
        state.SkipWithError("no pinyin table among the resources");
        return;
    }
    const std::filesystem::path file = storedList().file;
    const auto syllable = [&table](char16_t unit) -> std::string_view {
        const auto found = table.find(unit);
        // "~" comes after every ASCII letter, so characters without pinyin sort behind those that
        // have it.
        return found == table.end() ? std::string_view("~") : std::string_view(found->second);
    };
    size_t shown = 0;
    for (auto _ : state) {
        const auto bytes = base::AtomicFile::read(file);
        std::vector<Person> people;
        if (!bytes || !ArchiveReader(*bytes).readList(people)) {
            state.SkipWithError("the stored list does not read");
            return;
        }
        for (Person& person : people) {
            person.units = base::text::toUtf16(person.name);
            for (const char16_t unit : person.units) {
                if (const auto found = table.find(unit); found != table.end()) {
                    person.pinyin += found->second;
                } else {
                    person.pinyin += base::text::fromUtf16(std::u16string_view(&unit, 1));
                }
            }
        }
        // Only the first two characters count, and names alike in both keep their stored order.
        // The second is looked at only when the first is the same character; a one-character name
        // then goes before longer ones. Different characters of one syllable go by code value,
        // which keeps each surname's people together. Empty names go last.
        std::stable_sort(people.begin(), people.end(), [&](const Person& a, const Person& b) {
            if (a.units.empty() || b.units.empty()) {
                return !a.units.empty() && b.units.empty();
            }
            for (size_t k = 0; k < 2; ++k) {
                if (a.units.size() <= k || b.units.size() <= k) {
                    return a.units.size() < b.units.size();
                }
                if (a.units[k] != b.units[k]) {
                    const int order = syllable(a.units[k]).compare(syllable(b.units[k]));
                    return order != 0 ? order < 0 : a.units[k] < b.units[k];
                }
            }
            return false;
        });
        std::vector<Section> sections;
        for (const Person& person : people) {
            std::string letter = "#";
            if (!person.units.empty()) {
                if (const auto found = table.find(person.units[0]); found != table.end() && !found->second.empty()) {
                    letter = std::string(1, static_cast<char>(std::toupper(found->second[0])));
                }
            }
            // Comparing with the last section alone is enough because the sort has put people of
            // one letter side by side: a first syllable "zhang" gives "Z", and a character outside
            // the table gives "#".
            if (sections.empty() || sections.back().letter != letter) {
                sections.push_back({letter, {}, {}});
            }
            Section& section = sections.back();
            const std::string surname =
                person.units.empty() ? std::string("#") : base::text::fromUtf16(person.units.substr(0, 1));
            if (std::find(section.surnames.begin(), section.surnames.end(), surname) == section.surnames.end()) {
                section.surnames.push_back(surname);
            }
            section.people.push_back(&person);
        }
        shown = sections.size();
        for (const char* keystroke : kKeystrokes) {
            const std::string text(keystroke);
            std::vector<const Person*> matches;
            for (const Person& person : people) {
                std::string pinyin = person.pinyin;
                std::transform(pinyin.begin(), pinyin.end(), pinyin.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                // The pinyin is lowered but the name, group and network are matched as written.
                // Latin letters the table lacks are carried into the pinyin, so "Lee97" can still
                // be found by "lee". Each keystroke scans everyone again, not the previous
                // matches.
                if (person.name.find(text) != std::string::npos || pinyin.find(text) != std::string::npos ||
                    person.group.find(text) != std::string::npos || person.network.find(text) != std::string::npos) {
                    matches.push_back(&person);
                }
            }
            shown += matches.size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_BareFriendsListOpenAndSearch)->Unit(benchmark::kMillisecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
