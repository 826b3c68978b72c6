#pragma once
// Console logging. The client logs for its developers only; nothing here is shown to the user.

#include <string_view>

namespace base {

enum class LogLevel { Debug, Info, Warning, Error };

void log(LogLevel level, std::string_view message);

} // namespace base
