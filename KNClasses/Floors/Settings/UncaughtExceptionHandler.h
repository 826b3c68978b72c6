#pragma once
// The crash log: an uncaught exception (or a fatal signal) writes its name followed by its call stack, one
// frame a line, to "crashLog" in the documents folder, replacing an earlier one, and the process ends as it
// would have. The action log sends the file at the next launch with a member signed in.
//
// Installed once by the launch sequence.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct UncaughtExceptionHandler {
    static constexpr std::string_view kCrashFileName = "crashLog";

    static void InstallUncaughtExceptionHandler();
    static std::filesystem::path crashLogPath();
    // The file's text: the name, then each frame on a line of its own.
    static std::string crashText(const std::string& name, const std::vector<std::string>& stack);
};
