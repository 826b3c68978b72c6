/*
 * Accepts log text and discards it: nothing is written anywhere.
 */
#include "KNClasses/Settings/KVFileLog.h"

void KVFileLog::writeLog(std::string_view) {}
