#include "KLBaseLibs/KVFileLog.h"

void KVFileLog::writeLog(std::string_view) {}
