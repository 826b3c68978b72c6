#pragma once
// A system library opened by its first user instead of by the loader at the program's start. For libraries
// that bring many others with them and that a run may not need early or at all: every library linked to the
// program is loaded and relocated before main, ahead of the first frame.
//
// A user keeps a table of the functions it calls and fills it once:
//
//     struct Zlib { decltype(&::crc32) crc32 = nullptr; };
//     auto zlib = base::SharedLibrary::load<Zlib>("libz.so.1", "zlib1g", [](auto& library, Zlib& table) {
//         library.bind(table.crc32, "crc32");
//     });
//     if (!zlib) { log(zlib.error().message()); return; }   // not there, or a function missing
//     zlib->crc32(...);
//
// An opened library stays loaded for the rest of the process: the pointers taken from it never dangle.
// Not for: plug-ins, unloading, or libraries every run needs at once (link those).

#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace base {

class SharedLibrary {
public:
    // Opens the library of ABI name `soname` (or finds it already loaded); when it cannot be opened, why, with
    // the Debian package that brings it (a Status of kLibraryDomain).
    static Result<SharedLibrary> open(std::string_view soname, std::string_view package);
    // Whether the library `soname` is loaded in the process now; never loads it.
    static bool isLoaded(std::string_view soname);
    // Opens the library and fills a table of its functions with bindAll(library, table): the table when every
    // function was found.
    template <class Table, class BindAll>
    static Result<Table> load(std::string_view soname, std::string_view package, BindAll bindAll) {
        auto library = open(soname, package);
        if (!library) {
            return fail(std::move(library.error()));
        }
        Table table;
        bindAll(*library, table);
        if (auto whole = library->complete(); !whole) {
            return fail(std::move(whole.error()));
        }
        return table;
    }

    // The function `name` of the library into `function`; false (and `function` null) when the library has
    // none. The names missing so far are in missing().
    template <class F> bool bind(F*& function, const char* name) {
        function = reinterpret_cast<F*>(symbol(name));
        return function != nullptr;
    }
    // The names bind() did not find, and an error naming them; nothing when all were found.
    const std::vector<std::string>& missing() const { return missing_; }
    Result<void> complete() const;

    const std::string& soname() const { return soname_; }

private:
    SharedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
    void* symbol(const char* name);

    void* handle_;
    std::string soname_;
    std::vector<std::string> missing_;
};

// The table of one library, opened by the first caller of the process (any thread) and kept to its end. The
// table derives from it and says how it is opened and what goes without it:
//
//     struct Zlib : base::OpenedLibrary<Zlib> {
//         decltype(&::crc32) crc32 = nullptr;
//         static base::Result<Zlib> open();   // SharedLibrary::load, and any set-up
//         static constexpr const char* kWithout = "archives: none read";
//     };
//     if (const Zlib* zlib = Zlib::get()) { zlib->crc32(...); }
template <class Table> class OpenedLibrary {
public:
    // The table; nullptr when the library cannot be opened or lacks a function, which is logged once.
    static const Table* get() {
        const auto& table = opened();
        return table ? &*table : nullptr;
    }
    // Why get() has no table ("" when it has one); opens the library first if need be.
    static std::string failure() {
        const auto& table = opened();
        return table ? std::string() : table.error().message();
    }

private:
    // Never reset: a loaded library stays what it is for the rest of the process.
    static const Result<Table>& opened() {
        static NoDestructor<const Result<Table>> table([] {
            auto made = Table::open();
            if (!made) {
                log(LogLevel::Error, std::string(Table::kWithout) + ": " + made.error().message());
            }
            return made;
        }());
        return *table;
    }
};

} // namespace base
