#pragma once
// Usage records from all over the client: an identifier, up to five extra values and a free text, taken
// only while the signed-in member's sampling value (KCMainUser::sample) is positive. A plain record goes to
// the upload buffer at once; a timed one is opened and, when closed with the same identifier, extras and
// text, kept only when it took more than 500 ms or ended in an error.
//
// Making the recorder installs it as the sink of the timed records of the layers below (KLTelemetry): the
// picture-load timings of the HTTP engine and of the picture downloader. The application makes it at launch.
//
// The buffer (at most 1000 records, the oldest kept) is mirrored to Documents/VTLog.plist after every addition
// and read back at start. Once uploads are started (the program does so at launch) it is sent with
// "phoneclient/statisticLog", in batches of 50 and only on Wi-Fi, when 50 records wait or 900 s have passed
// since the start or the last upload; the records of failed batches come back to the buffer once every batch of
// the upload has answered, and then only the interval starts the next upload.
// Thread-safe: recording comes from the main thread and the engine's workers.

#include "platform/base/PassKey.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class ViewController;
} // namespace ui

class KNStatistician : public std::enable_shared_from_this<KNStatistician> {
public:
    static constexpr size_t kMaxBufferedRecords = 1000;
    static constexpr size_t kMaxExtras = 5;
    // A closed timer shorter than this (milliseconds) is not kept.
    static constexpr int64_t kSlowThreshold = 500;
    static constexpr size_t kBatchSize = 50;
    static constexpr double kFlushInterval = 900;
    static constexpr std::string_view kFileName = "VTLog.plist";
    static constexpr std::string_view kLastFlushKey = "lastFlushTimeStamp";

    explicit KNStatistician(base::PassKey<KNStatistician>);

    // The one recorder (the name is spelled so), made on first use (installing it as the engine's sink) and
    // kept until a test resets it.
    static std::shared_ptr<KNStatistician> sharedStatistican();
    // Makes this recorder the sink of the lower layers' timed and plain records (again, after another was put in
    // its place).
    static void installTimedRecordSink();

    // timed false: a plain record for the buffer; timed true: opens a timer, replacing an open one with the
    // same identifier, extras and text. Extras that are not non-empty texts other than "0" are left out.
    void addRecordWithIdentifier(std::string_view identifier, const base::Array& extras,
                                 std::optional<std::string_view> expand, bool timed);
    // A plain record sent alone at once (on any network); put in the buffer when the upload fails.
    void addRecordFlushingImmediately(std::string_view identifier, const base::Array& extras,
                                      std::optional<std::string_view> expand);
    // Closes the timer opened with the same identifier, extras and text: its value becomes the elapsed whole
    // milliseconds (-1 with error), kept when error or above 500 ms. No open timer: nothing.
    void endAddRecordWithIdentifier(std::string_view identifier, const base::Array& extras,
                                    std::optional<std::string_view> expand, bool error);

    // A plain "at" record for friends mentioned on a screen: the screen's page id as its one extra, every key
    // of every friend dictionary joined by "," as its text. Nothing without friends or while sampling is off.
    void addAtRecordWithClass(const ui::ViewController& source, const base::Array& atFriends);

    // A record with "identifier", "value", "extra1".."extra5", "expand", "time" (milliseconds) and
    // "timedKey"; an empty dictionary while sampling is off or without identifier.
    base::Dictionary buildRecordDictWithIdentifier(std::string_view identifier, int64_t value,
                                                   const base::Array& extras,
                                                   std::optional<std::string_view> expand) const;
    // "|" becomes "_"; the empty text for none.
    static std::string preprocessedString(std::optional<std::string_view> text);

    // The buffered records of this client version, newest first.
    base::Array bufferedRecords() const;
    // The whole buffer: the records of this version, "lastFlushTimeStamp" (seconds since 1970) and what the file
    // held for older versions.
    base::Dictionary bufferDict() const;
    // Open timers.
    size_t openTimerCount() const;

    // Until started the buffer only grows (and is written to the file); the program starts uploads at launch.
    // Tests that read the buffer leave them stopped.
    void setUploadsEnabled(bool enabled);
    bool uploadsEnabled() const;
    // The file of the buffer, in the current Documents folder.
    static std::filesystem::path logFilePath();
    // For tests: as at the start of a new run, the buffer read back from the file once the writes are done.
    void reloadFromFileForTesting();
    // For tests: no records, no timers, no file, uploads stopped.
    void clearForTesting();
    // For tests: the recorder cleared and forgotten; the next use makes a fresh one.
    static void resetForTesting();

private:
    void addRecordWithArray(const base::Array& records);
    // At the end of an upload: the failed batches' records, back at the front of the buffer (none: all sent).
    void returnRecords(const base::Array& records);
    // At the front, keeping the oldest kMaxBufferedRecords.
    void insertRecordsLocked(const base::Array& records);
    bool shouldFlushLocked() const;
    void flush(base::Array records);
    // Sends the records as one upload; done hears whether the server took them.
    static void sendRequestWithRecords(const base::Array& records, std::function<void(bool)> done);
    void persist();
    void persistLogData(const base::Dictionary& buffer);
    // The buffer as the file holds it, or why not (absent, unreadable).
    base::Result<base::Dictionary> restoreLocked() const;
    void resetBufferDictLocked();
    std::string recordsKey() const;

    mutable std::mutex mutex_;
    // A file write is queued and has not taken its copy of the buffer yet.
    bool writePending_ = false;
    bool uploadsEnabled_ = false;
    bool lastFlushFailed_ = false;
    // "records_<short version>" -> records, newest first; "lastFlushTimeStamp"; older versions' records.
    base::Dictionary bufferDict_;
    std::map<std::string, base::Dictionary> timedBufferDict_;
};
