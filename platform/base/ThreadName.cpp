/*
 * Cuts the name to 15 bytes, because pthread_setname_np fails on longer ones.
 */
#include "platform/base/ThreadName.h"

#include <pthread.h>

#include <string>

namespace base {

void nameCurrentThread(std::string_view name) {
    const std::string kept(name.substr(0, 15));
    pthread_setname_np(pthread_self(), kept.c_str());
}

} // namespace base
