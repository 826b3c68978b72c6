/*
 * Wraps dlopen and dlsym: open() yields a handle that stays open, symbol() looks names up and
 * records those not found, and complete() turns that record into one error.
 */
#include "platform/base/SharedLibrary.h"

#include <dlfcn.h>

namespace base {

Result<SharedLibrary> SharedLibrary::open(std::string_view soname, std::string_view package) {
    const std::string name(soname);
    // Bound at once: a missing dependency shows here, not as a crash at some later call.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Reading dlerror() clears it, so the text is fetched once and kept.
        const char* why = ::dlerror();
        return fail(kLibraryDomain, 0,
                    "cannot open " + name + " (" + (why ? why : "no reason given") + "); the Debian package " +
                        std::string(package) + " brings it");
    }
    return SharedLibrary(handle, name);
}

bool SharedLibrary::isLoaded(std::string_view soname) {
    void* handle = ::dlopen(std::string(soname).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle); // gives back only the reference NOLOAD took
    return true;
}

void* SharedLibrary::symbol(const char* name) {
    void* found = ::dlsym(handle_, name);
    // A failed lookup does not stop the binding, so complete() can name all the missing functions
    // together.
    if (found == nullptr) {
        missing_.emplace_back(name);
    }
    return found;
}

Result<void> SharedLibrary::complete() const {
    if (missing_.empty()) {
        return {};
    }
    std::string names;
    for (const auto& name : missing_) {
        // The separator goes before each name but the first: crc32 and inflate give "crc32,
        // inflate".
        names += (names.empty() ? "" : ", ") + name;
    }
    return fail(kLibraryDomain, 0, soname_ + " lacks " + names + " (too old a version?)");
}

} // namespace base
