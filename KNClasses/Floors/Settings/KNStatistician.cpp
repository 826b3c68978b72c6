/*
 * Turns named events and timed operations into small dictionaries, buffers them in memory and in a
 * file, and uploads them in batches. A plain event goes from buildRecordDictWithIdentifier through
 * addRecordWithArray into bufferDict_; a timed one waits in timedBufferDict_ for its end call and
 * is buffered if it failed or ran too long. Adding to the buffer also decides whether to upload,
 * and records whose upload fails come back through returnRecords. mutex_ guards both dictionaries
 * and the flags: methods ending in Locked, and persist, expect the caller to hold it, while
 * requests and disk writes run outside it.
 */
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLTelemetry.h"

#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NumberCast.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"
#include "platform/base/ValueCodec.h"
#include "platform/net/Reachability.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

namespace {

// Pairs the start and the end of a timed record. The entry is erased before a record enters the
// buffer, so neither the file nor the server gets it.
constexpr std::string_view kTimedKey = "timedKey";

base::Array toArray(const std::vector<std::string>& texts) {
    base::Array array;
    array.reserve(texts.size());
    for (const auto& text : texts) {
        array.emplace_back(text);
    }
    return array;
}

// When this is false, buildRecordDictWithIdentifier returns an empty dictionary, which its callers
// take as the sign to do nothing.
bool samplingOn(std::string_view identifier) {
    return !identifier.empty() && KCMainUser::sharedInstance()->sample() > 0;
}

// The file is written in order, one write at a time; a write waiting to start takes the newest buffer.
const base::DispatchQueue& fileQueue() {
    static base::NoDestructor<base::DispatchQueue> queue(base::DispatchQueue::createSerial("KNStatistician.file"));
    return *queue;
}

} // namespace

// The lock meets the precondition of resetBufferDictLocked. Do not call persist from here: its
// shared_from_this needs an owning shared_ptr, which does not exist during construction.
KNStatistician::KNStatistician(base::PassKey<KNStatistician>) {
    std::lock_guard lock(mutex_);
    resetBufferDictLocked();
}

std::shared_ptr<KNStatistician> KNStatistician::sharedStatistican() {
    return base::SharedInstance<KNStatistician>::get([] {
        auto recorder = std::make_shared<KNStatistician>(base::PassKey<KNStatistician>());
        installTimedRecordSink(); // its functions find the recorder once this has returned
        return recorder;
    });
}

void KNStatistician::resetForTesting() {
    if (const auto old = base::SharedInstance<KNStatistician>::take()) {
        old->clearForTesting();
    }
}

// The functions look the recorder up at each call instead of capturing it, so they hold no pointer
// to one that resetForTesting has dropped. Both timed functions pass no expand text, so a start
// and an end with the same identifier and extras form the same key.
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

// A vertical bar becomes an underscore, so "a|b" is stored as "a_b"; absent text gives an empty
// string.
std::string KNStatistician::preprocessedString(std::optional<std::string_view> text) {
    return text ? base::text::replaceAll(*text, "|", "_") : std::string();
}

// Extras are stored under their one-based position, and an empty, "0" or non-string one leaves a
// gap: with kMaxExtras at 3 or more, {"7", "0", "x"} gives extra1 = "7" and extra3 = "x" without
// an extra2. The pairing key is the identifier followed by the kept extras and the expand text,
// here the identifier plus "7x".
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
            // The key takes the raw text, not the cleaned one; start and end both build it here,
            // so they still agree.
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
        // A non-empty record has this entry, so the dereference holds. The key is copied out
        // before the record is moved away.
        const std::string key(*record.find(kTimedKey).asString());
        std::lock_guard lock(mutex_);
        // A second start with the same key replaces the first, so the duration runs from the
        // latest start. Open timers are not written to the file.
        timedBufferDict_[key] = std::move(record);
        return;
    }
    record.erase(kTimedKey);
    addRecordWithArray(base::Array{base::Value(std::move(record))});
}

// Sends the record as a request of its own, without waiting for the batch size, the interval or
// Wi-Fi. It enters the buffer, and so the file, if that request fails.
void KNStatistician::addRecordFlushingImmediately(std::string_view identifier, const base::Array& extras,
                                                  std::optional<std::string_view> expand) {
    base::Dictionary record = buildRecordDictWithIdentifier(identifier, 0, extras, expand);
    if (record.empty()) {
        return;
    }
    record.erase(kTimedKey);
    base::Array one{base::Value(std::move(record))};
    sendRequestWithRecords(one, [one](bool sent) {
        if (!sent) {
            sharedStatistican()->addRecordWithArray(one);
        }
    });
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
    // The dictionary keys of the friends go into the expand text, so keys 12 and 34 become
    // "12,34". The builder leaves out the four empty extras.
    addRecordWithIdentifier("at", base::Array{base::Value(KNPageIdentity::pageIDWithSource(source)), "", "", "", ""},
                            base::text::join(keys, ","), false);
}

// Closes the timer opened with the same identifier, extras and expand text; without one nothing
// happens. The buffered record is the opening one, so its time stays the start time, and its value
// becomes the duration in milliseconds, or -1 for an error.
void KNStatistician::endAddRecordWithIdentifier(std::string_view identifier, const base::Array& extras,
                                                std::optional<std::string_view> expand, bool error) {
    const base::Dictionary now = buildRecordDictWithIdentifier(identifier, 0, extras, expand);
    if (now.empty()) {
        return;
    }
    const std::string key(*now.find(kTimedKey).asString());
    base::Dictionary opened;
    {
        // Finding and erasing under one lock lets a single caller claim the timer when two end it
        // at once. The lock ends with this block because addRecordWithArray takes mutex_ itself.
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
        return base::saturatingCast<int64_t>(record.find("time").asDouble().value_or(0));
    };
    // A start at 1000.9 and an end at 4000.2 become 1000 and 4000, giving 3000; subtracting before
    // cutting would give 2999.
    const int64_t value = error ? -1 : wholeMilliseconds(now) - wholeMilliseconds(opened);
    // A duration equal to the threshold is still dropped, while an error is kept however short it
    // was. The timer is already erased in either case.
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
    base::Array flushed;
    {
        std::lock_guard lock(mutex_);
        const std::string key = recordsKey();
        insertRecordsLocked(records);
        if (uploadsEnabled_ && shouldFlushLocked() && net::Reachability::sharedInstance().isReachableViaWiFi()) {
            // Copied out before the buffer is replaced. Emptying the buffer now, before the server
            // answers, keeps records added meanwhile from triggering a second upload of these.
            flushed = bufferDict_.find(key).asArray().toArray();
            // Older versions' records go with the file, unsent.
            bufferDict_ = base::Dictionary{{std::string(kLastFlushKey), base::Value(base::Clock::currentNow())},
                                           {key, base::Value(base::Array{})}};
        }
        // Needed with or without a flush: the file has to gain the new records or lose the ones
        // taken for upload.
        persist();
    }
    if (!flushed.empty()) {
        flush(std::move(flushed));
    }
}

void KNStatistician::insertRecordsLocked(const base::Array& records) {
    const std::string key = recordsKey();
    base::Array buffered = bufferDict_.find(key).asArray().toArray();
    // New arrivals go in front, so trimming the front removes them first. With a cap of 5, 4
    // buffered and 3 added records make 7, and the first two of the added ones are dropped.
    buffered.insert(buffered.begin(), records.begin(), records.end());
    // The oldest records stay; the newest that do not fit are dropped.
    if (buffered.size() > kMaxBufferedRecords) {
        buffered.erase(buffered.begin(),
                       buffered.begin() + static_cast<std::ptrdiff_t>(buffered.size() - kMaxBufferedRecords));
    }
    bufferDict_.set(key, base::Value(std::move(buffered)));
}

bool KNStatistician::shouldFlushLocked() const {
    // After a failed upload only the interval sends again, not every record past the batch size.
    if (!lastFlushFailed_ && bufferDict_.find(recordsKey()).size() >= kBatchSize) {
        return true;
    }
    // Without a stored flush time the answer is no. resetBufferDictLocked sets that time on
    // loading, so until the first flush the interval counts from there.
    const auto last = bufferDict_.find(kLastFlushKey).asDouble();
    return last && base::Clock::currentNow() - *last > kFlushInterval;
}

void KNStatistician::flush(base::Array records) {
    struct Answers {
        std::mutex mutex;
        size_t expected = 0;
        size_t answered = 0;
        base::Array failedRecords;
    };
    // The callbacks share this and keep it alive after flush has returned.
    auto answers = std::make_shared<Answers>();
    // Rounds up: with a batch size of 50, 120 records make (120 + 49) / 50 = 3 requests of 50, 50
    // and 20. The count must be set before the first send, since the callbacks compare against it.
    answers->expected = (records.size() + kBatchSize - 1) / kBatchSize;
    for (size_t start = 0; start < records.size(); start += kBatchSize) {
        const auto first = records.begin() + static_cast<std::ptrdiff_t>(start);
        base::Array batch(first, first + static_cast<std::ptrdiff_t>(std::min(kBatchSize, records.size() - start)));
        sendRequestWithRecords(batch, [answers, batch](bool sent) {
            base::Array back;
            {
                std::lock_guard lock(answers->mutex);
                if (!sent) {
                    answers->failedRecords.insert(answers->failedRecords.begin(), batch.begin(), batch.end());
                }
                // However many failed, their records come back (the buffer's cap bounds them) once all have answered.
                if (++answers->answered < answers->expected) {
                    return;
                }
                back = std::move(answers->failedRecords);
            }
            // Put back without a new flush of their own: a server that keeps failing is asked again only after
            // the interval.
            sharedStatistican()->returnRecords(back);
        });
    }
}

// Runs once per flush, after the last batch has answered. It must be called with an empty array
// too, because that clears lastFlushFailed_ and lets the batch size trigger uploads again.
void KNStatistician::returnRecords(const base::Array& records) {
    std::lock_guard lock(mutex_);
    lastFlushFailed_ = !records.empty();
    if (records.empty()) {
        return;
    }
    insertRecordsLocked(records);
    persist();
}

// The JSON is made on the caller's thread, but the session key is read on the main thread when the
// request goes out. done gets true for a reply whose result is the integer 1; another reply or an
// error counts as a failure.
void KNStatistician::sendRequestWithRecords(const base::Array& records, std::function<void(bool)> done) {
    std::string data = base::Json::write(base::Value(records));
    // The request layer lives on the main thread.
    base::mainQueue().async([data = std::move(data), done = std::move(done)] {
        auto assistant = KCGeneralRequestAssistant::requestAssistant();
        assistant->setOnCompletion(
            [done](const base::Value& reply) { done(reply["result"].asInt64() == std::optional<int64_t>(1)); });
        assistant->setOnError([done](const KCError&) { done(false); });
        assistant->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                              {"data", base::Value(data)}},
                             "phoneclient/statisticLog");
    });
}

std::filesystem::path KNStatistician::logFilePath() {
    return base::FileLocations::sharedInstance().documents() / std::string(kFileName);
}

void KNStatistician::persist() {
    // Called under the lock. A write already waiting will take this buffer too.
    if (writePending_) {
        return;
    }
    writePending_ = true;
    // The write keeps the recorder: records handed over are written even when a test has let it go.
    fileQueue().async([self = shared_from_this()] {
        base::Dictionary buffer;
        {
            std::lock_guard lock(self->mutex_);
            // Cleared in the same critical section as the copy: a later change finds the flag down
            // and queues another write, so none is missed.
            self->writePending_ = false;
            buffer = self->bufferDict_;
        }
        self->persistLogData(buffer);
    });
}

// Writes the whole buffer rather than the changes, so the next successful write makes up for a
// failed one.
void KNStatistician::persistLogData(const base::Dictionary& buffer) {
    const auto bytes = base::ValueCodec::encode(base::Value(buffer));
    // The program makes Documents at start; a folder already gone (a test's) is not made again.
    (void)base::AtomicFile::write(logFilePath(), std::span<const uint8_t>(bytes));
}

base::Result<base::Dictionary> KNStatistician::restoreLocked() const {
    auto stored = base::AtomicFile::read(logFilePath()).and_then([](const base::Bytes& bytes) {
        return base::ValueCodec::decode(bytes);
    });
    if (!stored) {
        return base::fail(stored.error());
    }
    if (!stored->isDictionary()) {
        return base::fail(base::kFormatDomain, 0, "statistics log: not a dictionary");
    }
    return stored->asDictionary();
}

// Loads the buffer without writing it back. An unreadable or malformed file counts as empty, and
// lists under other versions' keys stay until a flush replaces the dictionary.
void KNStatistician::resetBufferDictLocked() {
    base::Dictionary restored = restoreLocked().value_or(base::Dictionary());
    const std::string key = recordsKey();
    // Only records as the buffer writes them, and no more than it keeps.
    base::Array records;
    for (const base::Value& record : restored.find(key).asArray()) {
        if (record.isDictionary() && record["identifier"].asString()) {
            records.push_back(record);
        }
    }
    if (records.size() > kMaxBufferedRecords) {
        records.erase(records.begin(),
                      records.begin() + static_cast<std::ptrdiff_t>(records.size() - kMaxBufferedRecords));
    }
    bufferDict_ = std::move(restored);
    bufferDict_.set(std::string(kLastFlushKey), base::Value(base::Clock::currentNow()));
    bufferDict_.set(key, base::Value(std::move(records)));
}

// The version is part of the key, so after an update from 1.0 to 1.1 records gather under
// "records_1.1" beside the old "records_1.0". A missing version gives "records_".
std::string KNStatistician::recordsKey() const {
    return "records_" + KLBundle::objectForInfoDictionaryKey("CFBundleShortVersionString").value_or(std::string());
}

base::Array KNStatistician::bufferedRecords() const {
    std::lock_guard lock(mutex_);
    return bufferDict_.find(recordsKey()).asArray().toArray();
}

base::Dictionary KNStatistician::bufferDict() const {
    std::lock_guard lock(mutex_);
    return bufferDict_;
}

size_t KNStatistician::openTimerCount() const {
    std::lock_guard lock(mutex_);
    return timedBufferDict_.size();
}

// While off, records are still buffered and written, up to the cap. Turning it on sends nothing by
// itself; the next addRecordWithArray call decides.
void KNStatistician::setUploadsEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    uploadsEnabled_ = enabled;
}

bool KNStatistician::uploadsEnabled() const {
    std::lock_guard lock(mutex_);
    return uploadsEnabled_;
}

void KNStatistician::reloadFromFileForTesting() {
    // Drain before locking: a queued write takes mutex_ itself, so waiting for it with the lock
    // held would deadlock. Draining also brings the file up to date before it is read again.
    fileQueue().drain();
    std::lock_guard lock(mutex_);
    timedBufferDict_.clear();
    resetBufferDictLocked();
}

void KNStatistician::clearForTesting() {
    // A write still queued could otherwise bring the file back after its removal. With the file
    // gone, the reset below ends with an empty list.
    fileQueue().drain();
    std::error_code ignored;
    std::filesystem::remove(logFilePath(), ignored);
    std::lock_guard lock(mutex_);
    timedBufferDict_.clear();
    uploadsEnabled_ = false;
    lastFlushFailed_ = false;
    // A write the queues' reset dropped must not block the next ones.
    writePending_ = false;
    resetBufferDictLocked();
}
