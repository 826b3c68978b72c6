#pragma once
// The client's file log. Code all over the client hands it trace lines, but its everyday writers keep
// nothing: the lines are for a developer's build only.

#include <string_view>

class KVFileLog {
public:
    // Accepts the line and writes nothing.
    static void writeLog(std::string_view text);
};
