#pragma once
// Usage records from all over the client: an identifier, up to five extra values and a free text, taken
// only while the signed-in member's sampling value (KCMainUser::sample) is positive. A plain record goes to
// the upload buffer at once; a timed one is opened and, when closed with the same identifier, extras and
// text, kept only when it took more than 500 ms or ended in an error.
//
// Making the recorder installs it as the sink of the timed records of the layers below (KLTelemetry): the
// picture-load timings of the HTTP engine and of the picture downloader. The application makes it at launch.
// Thread-safe: recording comes from the main thread and the engine's workers.

#include "platform/base/PassKey.h"
#include "platform/base/Value.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class ViewController;
} // namespace ui

class KNStatistician {
public:
    static constexpr size_t kMaxBufferedRecords = 1000;
    static constexpr size_t kMaxExtras = 5;
    // A closed timer shorter than this (milliseconds) is not kept.
    static constexpr int64_t kSlowThreshold = 500;

    explicit KNStatistician(base::PassKey<KNStatistician>);

    // The one recorder (the name is spelled so), made on first use (installing it as the engine's sink) and
    // never freed.
    static std::shared_ptr<KNStatistician> sharedStatistican();
    // Makes this recorder the sink of the lower layers' timed and plain records (again, after another was put in
    // its place).
    static void installTimedRecordSink();

    // timed false: a plain record for the buffer; timed true: opens a timer, replacing an open one with the
    // same identifier, extras and text. Extras that are not non-empty texts other than "0" are left out.
    void addRecordWithIdentifier(std::string_view identifier, const base::Array& extras,
                                 std::optional<std::string_view> expand, bool timed);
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
    // Open timers.
    size_t openTimerCount() const;
    // For tests: no records, no timers.
    void resetForTesting();

private:
    void addRecordWithArray(const base::Array& records);
    std::string recordsKey() const;

    mutable std::mutex mutex_;
    // "records_<short version>" -> records, newest first.
    base::Dictionary bufferDict_;
    std::map<std::string, base::Dictionary> timedBufferDict_;
};
