/*
 * Routes measurements to whichever functions are installed at the moment of the call. Setters
 * replace one slot each under a shared mutex; reporters copy their slot under the same mutex and
 * call the copy afterwards. An empty slot turns a report into a no-op, so reporting needs no
 * set-up and works before anything is installed.
 */
#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

struct InstalledTelemetry {
    std::mutex mutex;
    KLTelemetry::MiscSource misc;
    KLTelemetry::TimedRecordSink records;
    KLTelemetry::RecordSink plainRecords;
    KLTelemetry::ActionSink actions;
};

InstalledTelemetry& installedTelemetry() {
    static base::NoDestructor<InstalledTelemetry> instance;
    static const base::ResetRegistry::Registration reset("KLTelemetry", [] {
        std::lock_guard lock(instance->mutex);
        instance->misc = nullptr;
        instance->records = {};
        instance->plainRecords = nullptr;
        instance->actions = nullptr;
    });
    return *instance;
}

// Returns a copy because the lock ends with this function. Calling the copy unlocked lets a sink
// report or replace sinks itself without deadlock, but a sink replaced meanwhile may still receive
// a call already under way, so what it captures must outlive that.
template <class Member> Member copyOf(Member InstalledTelemetry::*member) {
    std::lock_guard lock(installedTelemetry().mutex);
    return installedTelemetry().*member;
}

} // namespace

void KLTelemetry::setMiscSource(MiscSource source) {
    std::lock_guard lock(installedTelemetry().mutex);
    installedTelemetry().misc = std::move(source);
}

std::optional<std::string> KLTelemetry::misc() {
    const MiscSource source = copyOf(&InstalledTelemetry::misc);
    // Nothing means that no source is installed; a source that returns an empty text still gives a
    // value.
    return source ? std::optional<std::string>(source()) : std::nullopt;
}

void KLTelemetry::setTimedRecordSink(TimedRecordSink sink) {
    std::lock_guard lock(installedTelemetry().mutex);
    installedTelemetry().records = std::move(sink);
}

void KLTelemetry::beginTimedRecord(std::string_view identifier, const std::vector<std::string>& extras) {
    if (const auto begin = copyOf(&InstalledTelemetry::records).begin) {
        begin(identifier, extras);
    }
}

void KLTelemetry::endTimedRecord(std::string_view identifier, const std::vector<std::string>& extras, bool error) {
    // The sink is fetched anew, so when it is replaced between begin and end, the new one gets the
    // end. Either half may be left unset on its own.
    if (const auto end = copyOf(&InstalledTelemetry::records).end) {
        end(identifier, extras, error);
    }
}

void KLTelemetry::setRecordSink(RecordSink sink) {
    std::lock_guard lock(installedTelemetry().mutex);
    installedTelemetry().plainRecords = std::move(sink);
}

void KLTelemetry::addRecord(std::string_view identifier, const std::vector<std::string>& extras) {
    if (const auto add = copyOf(&InstalledTelemetry::plainRecords)) {
        add(identifier, extras);
    }
}

void KLTelemetry::setActionSink(ActionSink sink) {
    std::lock_guard lock(installedTelemetry().mutex);
    installedTelemetry().actions = std::move(sink);
}

void KLTelemetry::addAction(std::string_view code) {
    if (const auto add = copyOf(&InstalledTelemetry::actions)) {
        add(code);
    }
}
