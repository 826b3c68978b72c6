/*
 * Passes the begin and end of timed records to one process-wide sink, copied under a mutex for
 * each call and run after the mutex is released.
 */
#include "core/Picwell/PicwellStatistics.h"

#include <mutex>

namespace {

std::mutex sinkMutex;
// Hold sinkMutex while using the returned reference.
PicwellStatistics::TimedRecordSink& sink() {
    static PicwellStatistics::TimedRecordSink installed;
    return installed;
}

} // namespace

void PicwellStatistics::setTimedRecordSink(TimedRecordSink newSink) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(newSink);
}

void PicwellStatistics::beginTimedRecord(std::string_view identifier, const std::vector<std::string>& extras) {
    TimedRecordSink current;
    {
        // The copy lets the sink call back into this class without deadlock; a sink just replaced
        // may still get this call.
        std::lock_guard lock(sinkMutex);
        current = sink();
    }
    if (current.begin) {
        current.begin(identifier, extras);
    }
}

void PicwellStatistics::endTimedRecord(std::string_view identifier, const std::vector<std::string>& extras,
                                       bool error) {
    TimedRecordSink current;
    {
        std::lock_guard lock(sinkMutex);
        current = sink();
    }
    if (current.end) {
        current.end(identifier, extras, error);
    }
}
