/*
 * Turns usage events into record dictionaries and holds them in memory. Each record is built by
 * buildRecordDictWithIdentifier, whose empty result stops the caller when sampling is off. A plain
 * record goes straight to addRecordWithArray; a timed one waits in timedBufferDict_ until
 * endAddRecordWithIdentifier, given the same identifier, extras and text, takes it out and
 * measures the time. Both stores share mutex_, which is not recursive, so no method may hold it
 * while calling another that locks it. The sinks set in KLTelemetry feed the same methods.
 */
#include "KNClasses/Settings/KNStatistician.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLTelemetry.h"

#include "KNClasses/Shell/Screens/KNPageIdentity.h"

#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"

#include <cmath>
#include <vector>

namespace {

constexpr std::string_view kTimedKey = "timedKey";

base::Array toArray(const std::vector<std::string>& texts) {
    base::Array array;
    array.reserve(texts.size());
    for (const auto& text : texts) {
        array.emplace_back(text);
    }
    return array;
}

// Asked afresh for each record, so a change of the member's sampling value counts from the next
// record on.
bool samplingOn(std::string_view identifier) {
    return !identifier.empty() && KCMainUser::getInstance()->sample() > 0;
}

} // namespace

KNStatistician::KNStatistician(base::PassKey<KNStatistician>) {}

std::shared_ptr<KNStatistician> KNStatistician::sharedStatistican() {
    static base::NoDestructor<std::shared_ptr<KNStatistician>> instance([] {
        auto recorder = std::make_shared<KNStatistician>(base::PassKey<KNStatistician>());
        installTimedRecordSink(); // its functions find the recorder once this has returned
        return recorder;
    }());
    static const base::ResetRegistry::Registration reset("KNStatistician",
                                                         [] { sharedStatistican()->resetForTesting(); });
    return *instance;
}

void KNStatistician::installTimedRecordSink() {
    KLTelemetry::setTimedRecordSink({
        [](std::string_view identifier, const std::vector<std::string>& extras) {
            sharedStatistican()->addRecordWithIdentifier(identifier, toArray(extras), std::nullopt, true);
        },
        [](std::string_view identifier, const std::vector<std::string>& extras, bool error) {
            sharedStatistican()->endAddRecordWithIdentifier(identifier, toArray(extras), std::nullopt, error);
        },
    });
    KLTelemetry::setRecordSink([](std::string_view identifier, const std::vector<std::string>& extras) {
        sharedStatistican()->addRecordWithIdentifier(identifier, toArray(extras), std::nullopt, false);
    });
}

std::string KNStatistician::preprocessedString(std::optional<std::string_view> text) {
    return text ? base::text::replaceAll(*text, "|", "_") : std::string();
}

// The timed key joins the identifier with the kept extras and text in their raw form, before "|"
// is replaced. Identifier "load" with extras "a", "0", "b" gives extra1 "a" and extra3 "b", no
// extra2, and the key "loadab".
base::Dictionary KNStatistician::buildRecordDictWithIdentifier(std::string_view identifier, int64_t value,
                                                               const base::Array& extras,
                                                               std::optional<std::string_view> expand) const {
    if (!samplingOn(identifier)) {
        return {};
    }
    base::Dictionary record{{"identifier", base::Value(identifier)}, {"value", base::Value(value)}};
    std::string timedKey(identifier);
    for (size_t position = 1; position <= extras.size() && position <= kMaxExtras; ++position) {
        // Every element takes its position, kept or not.
        const auto extra = extras[position - 1].asString();
        if (extra && !extra->empty() && *extra != "0") {
            record.set("extra" + std::to_string(position), base::Value(preprocessedString(*extra)));
            timedKey += *extra;
        }
    }
    if (expand && !expand->empty()) {
        record.set("expand", base::Value(preprocessedString(*expand)));
        timedKey += *expand;
    }
    record.set("time", base::Value(base::Clock::currentNow() * 1000.0));
    record.set(std::string(kTimedKey), base::Value(timedKey));
    return record;
}

void KNStatistician::addRecordWithIdentifier(std::string_view identifier, const base::Array& extras,
                                             std::optional<std::string_view> expand, bool timed) {
    base::Dictionary record = buildRecordDictWithIdentifier(identifier, 0, extras, expand);
    if (record.empty()) {
        return;
    }
    if (timed) {
        // Copied out before the record is moved into the map, since the key text lives inside that
        // record.
        const std::string key(*record.find(kTimedKey).asString());
        std::lock_guard lock(mutex_);
        timedBufferDict_[key] = std::move(record);
        return;
    }
    // The key only matches an opening with its close, so it is taken off before the record is
    // buffered.
    record.erase(kTimedKey);
    addRecordWithArray(base::Array{base::Value(std::move(record))});
}

void KNStatistician::addAtRecordWithClass(const ui::ViewController& source, const base::Array& atFriends) {
    if (atFriends.empty()) {
        return;
    }
    std::vector<std::string> keys;
    for (const auto& person : atFriends) {
        for (const auto& entry : person.asDictionary()) {
            keys.push_back(entry.first);
        }
    }
    // The four empty texts fill positions 2 to 5 and leave no extras in the record. Friends with
    // the keys "7" and "9" give the text "7,9".
    addRecordWithIdentifier("at", base::Array{base::Value(KNPageIdentity::pageIDWithSource(source)), "", "", "", ""},
                            base::text::join(keys, ","), false);
}

void KNStatistician::endAddRecordWithIdentifier(std::string_view identifier, const base::Array& extras,
                                                std::optional<std::string_view> expand, bool error) {
    // Built for its key and time alone. The record that is kept is the opened one, so its "time"
    // stays the start.
    const base::Dictionary now = buildRecordDictWithIdentifier(identifier, 0, extras, expand);
    if (now.empty()) {
        return;
    }
    const std::string key(*now.find(kTimedKey).asString());
    base::Dictionary opened;
    {
        // The lock ends with this block because addRecordWithArray below takes the same mutex. The
        // timer is removed here even if it then proves too quick to keep.
        std::lock_guard lock(mutex_);
        auto found = timedBufferDict_.find(key);
        if (found == timedBufferDict_.end()) {
            return;
        }
        opened = std::move(found->second);
        timedBufferDict_.erase(found);
    }
    // Both times cut to whole milliseconds first.
    const auto wholeMilliseconds = [](const base::Dictionary& record) {
        return static_cast<int64_t>(std::trunc(record.find("time").asDouble().value_or(0)));
    };
    // Cutting first can shift the result by less than a millisecond: 1000.9 to 1501.0 counts as
    // 501 and is kept, 1000.2 to 1500.9 counts as 500 and is dropped. An error gives -1 and skips
    // the threshold.
    const int64_t value = error ? -1 : wholeMilliseconds(now) - wholeMilliseconds(opened);
    if (!error && value <= kSlowThreshold) {
        return;
    }
    opened.set("value", base::Value(value));
    opened.erase(kTimedKey);
    addRecordWithArray(base::Array{base::Value(std::move(opened))});
}

void KNStatistician::addRecordWithArray(const base::Array& records) {
    if (records.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    const std::string key = recordsKey();
    base::Array buffered = bufferDict_.find(key).asArray();
    // New records go to the front, so the cut below starts with them: with 1000 held and one
    // added, it removes index 0, the one just added.
    buffered.insert(buffered.begin(), records.begin(), records.end());
    // The oldest records stay; the newest that do not fit are dropped.
    if (buffered.size() > kMaxBufferedRecords) {
        buffered.erase(buffered.begin(),
                       buffered.begin() + static_cast<std::ptrdiff_t>(buffered.size() - kMaxBufferedRecords));
    }
    bufferDict_.set(key, base::Value(std::move(buffered)));
}

// Takes no lock, so callers may hold mutex_. Version "1.2" gives "records_1.2"; without a version
// the key is "records_".
std::string KNStatistician::recordsKey() const {
    return "records_" + KLBundle::objectForInfoDictionaryKey("CFBundleShortVersionString").value_or(std::string());
}

base::Array KNStatistician::bufferedRecords() const {
    std::lock_guard lock(mutex_);
    return bufferDict_.find(recordsKey()).asArray();
}

size_t KNStatistician::openTimerCount() const {
    std::lock_guard lock(mutex_);
    return timedBufferDict_.size();
}

void KNStatistician::resetForTesting() {
    std::lock_guard lock(mutex_);
    bufferDict_ = {};
    timedBufferDict_.clear();
}
