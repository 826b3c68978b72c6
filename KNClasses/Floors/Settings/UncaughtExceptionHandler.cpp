/*
 * Turns an uncaught failure into a text file: the installed hook passes the reason and stack
 * through crashText and writes the result to a path fixed at install time.
 */
#include "KNClasses/Floors/Settings/UncaughtExceptionHandler.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/CrashHandler.h"

void UncaughtExceptionHandler::InstallUncaughtExceptionHandler() {
    // The folder is found now: the failing thread should do no more than write.
    base::CrashHandler::install(
        [path = crashLogPath()](const std::string& reason, const std::vector<std::string>& stack) {
            (void)base::AtomicFile::write(path, crashText(reason, stack));
        });
}

std::filesystem::path UncaughtExceptionHandler::crashLogPath() {
    return KCMainUser::documentPath() / kCrashFileName;
}

// Name "A" with frames "f1" and "f2" gives "A\nf1\nf2"; an empty stack gives the name alone, with
// no line break after it.
std::string UncaughtExceptionHandler::crashText(const std::string& name, const std::vector<std::string>& stack) {
    std::string text = name;
    for (const std::string& frame : stack) {
        text += "\n" + frame;
    }
    return text;
}
