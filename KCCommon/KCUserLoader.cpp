/*
 * Holds the one installed loader for the whole process; installing another replaces it.
 */
#include "KCCommon/KCUserLoader.h"

#include "platform/base/NoDestructor.h"

namespace {

// Never destroyed, so it stays usable during exit.
std::shared_ptr<KCUserLoader>& slot() {
    static base::NoDestructor<std::shared_ptr<KCUserLoader>> loader;
    return *loader;
}

} // namespace

void KCUserLoader::install(std::shared_ptr<KCUserLoader> loader) {
    slot() = std::move(loader);
}

std::shared_ptr<KCUserLoader> KCUserLoader::installed() {
    return slot();
}
