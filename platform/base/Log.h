#pragma once
// Console logging. The client logs for its developers only; nothing here is shown to the user. Debug lines
// are printed by debug builds only, so that release builds, benchmarks and fuzzing runs stay quiet.

#include <string_view>

namespace base {

enum class LogLevel { Debug, Info, Warning, Error };

void log(LogLevel level, std::string_view message);

} // namespace base
