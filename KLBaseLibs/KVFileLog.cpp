/*
 * Appends timed entries to one file per name and day, while the other writers accept their text
 * and drop it.
 */
#include "KLBaseLibs/KVFileLog.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/FileLocations.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

void KVFileLog::writeLog(std::string_view) {}

void KVFileLog::writeLogSyn(std::string_view) {}

void KVFileLog::writeSocketLog(std::string_view) {}

void KVFileLog::writeLog(std::string_view, std::string_view) {}

void KVFileLog::writeLogWithFileName(std::string_view text, std::string_view fileName) {
    static std::mutex writing;
    const base::Date now = base::Date::now();
    const std::filesystem::path path =
        base::FileLocations::sharedInstance().documents() / (std::string(fileName) + "_" + now.format("yyyy-MM-dd"));
    // The head before the time is 21 characters (2 + 16 + 1 + 2), the count cut off below for a
    // new file; the two must change together.
    const std::string entry =
        "\r\n---newlinelog--- \r\n" + now.format("yyyy-MM-dd-HH-mm-ss-SSSS") + " :: " + std::string(text);
    // Covers the check and the write, so two threads cannot both find the file missing and replace
    // each other's first entry.
    std::lock_guard lock(writing);
    if (std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary | std::ios::app) << entry;
        return;
    }
    // The entry that makes the file: one space more before the time.
    (void)base::AtomicFile::write(path, "\r\n---newlinelog--- \r\n " + entry.substr(21));
}
