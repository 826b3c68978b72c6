#pragma once
// The client's file log. Code all over the client hands it trace lines, but its everyday writers keep
// nothing: the lines are for a developer's build only. One writer keeps what it is given: writeLogWithFileName
// appends an entry to the day's file of that name in the documents folder ("<name>_yyyy-MM-dd"): CR LF,
// "---newlinelog--- ", CR LF, the time ("yyyy-MM-dd-HH-mm-ss-SSSS"), " :: " and the text; the entry that
// makes the file has a space more before the time. Thread-safe.

#include <string_view>

class KVFileLog {
public:
    // Accept the line and write nothing.
    static void writeLog(std::string_view text);
    static void writeLogSyn(std::string_view text);
    static void writeSocketLog(std::string_view text);
    static void writeLog(std::string_view text, std::string_view fileName);

    static void writeLogWithFileName(std::string_view text, std::string_view fileName);
};
