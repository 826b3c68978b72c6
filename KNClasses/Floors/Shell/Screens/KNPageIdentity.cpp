/*
 * Turns a screen, or the screen a view belongs to, into the page ID used for it. The runtime class
 * name is looked up in a property list from the bundle, which is read once and cached under a
 * mutex. A class without an identity there is known by its own name, and a missing name gives "0".
 */
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

namespace {

// An empty optional means not read yet; the mutex guards both the first read and the reset.
struct IdentityTable {
    std::mutex mutex;
    std::optional<base::Value> table;
};

IdentityTable& identityTable() {
    static base::NoDestructor<IdentityTable> table;
    static const base::ResetRegistry::Registration reset("KNPageIdentity", [] { KNPageIdentity::resetForTesting(); });
    return *table;
}

// Returns a copy, so callers can search it without holding the lock.
base::Value controllerIdentityDic() {
    auto& shared = identityTable();
    std::lock_guard lock(shared.mutex);
    if (!shared.table) {
        const auto file = KLBundle::pathForResource("statistician", "plist");
        auto read = file ? KLPropertyList::readFile(*file) : base::fail(base::kFileDomain, ENOENT, "not in the bundle");
        // A failed read is cached as an empty dictionary, so the file is not tried again until a
        // reset.
        shared.table = read && read->isDictionary() ? std::move(*read) : base::Value(base::Dictionary{});
    }
    return *shared.table;
}

std::string demangled(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the buffer with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

} // namespace

std::optional<std::string> KNPageIdentity::classNameWithSource(const ui::ViewController& screen) {
    // typeid on a polymorphic reference gives the most derived class, so a subclass gets its own
    // name.
    return demangled(typeid(screen));
}

std::optional<std::string> KNPageIdentity::classNameWithSource(const ui::View& view) {
    const auto screen = UIViewKNNavigation::viewController(view);
    return screen ? classNameWithSource(*screen) : std::nullopt;
}

std::string KNPageIdentity::pageIDWithSource(const ui::ViewController& screen) {
    return pageIDWithSource(classNameWithSource(screen), -1);
}

std::string KNPageIdentity::pageIDWithSource(const ui::View& view) {
    return pageIDWithSource(classNameWithSource(view), -1);
}

std::string KNPageIdentity::pageIDWithSource(std::string_view className) {
    return pageIDWithSource(std::string(className), -1);
}

std::string KNPageIdentity::pageIDWithSource(const std::optional<std::string>& className, int subView) {
    if (!className || className->empty()) {
        return "0";
    }
    if (subView == -1) {
        // The local copy must outlive identity, which refers into it.
        const base::Value table = controllerIdentityDic();
        const base::Value& identity = table[*className]["identity"];
        if (const auto text = identity.asString()) {
            return std::string(*text);
        }
        // The identity may also be stored as a number: 12 becomes "12".
        if (const auto number = identity.asInt64()) {
            return std::to_string(*number);
        }
    }
    return *className;
}

void KNPageIdentity::resetForTesting() {
    auto& shared = identityTable();
    std::lock_guard lock(shared.mutex);
    shared.table.reset();
}
