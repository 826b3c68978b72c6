#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/NoDestructor.h"

#include <mutex>

namespace {

struct Installed {
    std::mutex mutex;
    KLTelemetry::MiscSource misc;
    KLTelemetry::TimedRecordSink records;
    KLTelemetry::RecordSink plainRecords;
    KLTelemetry::ActionSink actions;
};

Installed& installed() {
    static base::NoDestructor<Installed> instance;
    return *instance;
}

template <class Member> Member copyOf(Member Installed::*member) {
    std::lock_guard lock(installed().mutex);
    return installed().*member;
}

} // namespace

void KLTelemetry::setMiscSource(MiscSource source) {
    std::lock_guard lock(installed().mutex);
    installed().misc = std::move(source);
}

std::optional<std::string> KLTelemetry::misc() {
    const MiscSource source = copyOf(&Installed::misc);
    return source ? std::optional<std::string>(source()) : std::nullopt;
}

void KLTelemetry::setTimedRecordSink(TimedRecordSink sink) {
    std::lock_guard lock(installed().mutex);
    installed().records = std::move(sink);
}

void KLTelemetry::beginTimedRecord(std::string_view identifier, const std::vector<std::string>& extras) {
    if (const auto begin = copyOf(&Installed::records).begin) {
        begin(identifier, extras);
    }
}

void KLTelemetry::endTimedRecord(std::string_view identifier, const std::vector<std::string>& extras, bool error) {
    if (const auto end = copyOf(&Installed::records).end) {
        end(identifier, extras, error);
    }
}

void KLTelemetry::setRecordSink(RecordSink sink) {
    std::lock_guard lock(installed().mutex);
    installed().plainRecords = std::move(sink);
}

void KLTelemetry::addRecord(std::string_view identifier, const std::vector<std::string>& extras) {
    if (const auto add = copyOf(&Installed::plainRecords)) {
        add(identifier, extras);
    }
}

void KLTelemetry::setActionSink(ActionSink sink) {
    std::lock_guard lock(installed().mutex);
    installed().actions = std::move(sink);
}

void KLTelemetry::addAction(std::string_view code) {
    if (const auto add = copyOf(&Installed::actions)) {
        add(code);
    }
}
