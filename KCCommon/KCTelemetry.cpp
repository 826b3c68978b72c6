/*
 * Keeps one process-wide set of installed functions behind a mutex. Setters replace them under the
 * lock, and reporters copy a function under the lock and run the copy after releasing it.
 */
#include "KCCommon/KCTelemetry.h"

#include "platform/base/NoDestructor.h"

#include <mutex>

namespace {

struct Installed {
    std::mutex mutex;
    KCTelemetry::MiscSource misc;
    KCTelemetry::TimedRecordSink records;
};

Installed& installed() {
    static base::NoDestructor<Installed> instance;
    return *instance;
}

// Because the caller works on a copy, an installed function may itself call a setter without
// deadlock. A report already under way may still run a function that has just been replaced.
template <class Member> Member copyOf(Member Installed::*member) {
    std::lock_guard lock(installed().mutex);
    return installed().*member;
}

} // namespace

void KCTelemetry::setMiscSource(MiscSource source) {
    std::lock_guard lock(installed().mutex);
    installed().misc = std::move(source);
}

std::optional<std::string> KCTelemetry::misc() {
    const MiscSource source = copyOf(&Installed::misc);
    return source ? std::optional<std::string>(source()) : std::nullopt;
}

void KCTelemetry::setTimedRecordSink(TimedRecordSink sink) {
    std::lock_guard lock(installed().mutex);
    installed().records = std::move(sink);
}

void KCTelemetry::beginTimedRecord(std::string_view identifier, const std::vector<std::string>& extras) {
    if (const auto begin = copyOf(&Installed::records).begin) {
        begin(identifier, extras);
    }
}

void KCTelemetry::endTimedRecord(std::string_view identifier, const std::vector<std::string>& extras, bool error) {
    if (const auto end = copyOf(&Installed::records).end) {
        end(identifier, extras, error);
    }
}
