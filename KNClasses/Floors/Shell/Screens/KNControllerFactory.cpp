/*
 * Keeps screen classes by name, screen names mapped to classes, and kept screens in one
 * process-wide set of tables. Features register classes first; a screen name can then be bound to
 * a class by the class's name, and createControllerWithInfo turns that screen name into an
 * instance. The keep mode stores the result until releaseContainer or a reset drops it.
 */
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

namespace {

struct Tables {
    std::map<std::string, KNControllerClass, std::less<>> classes;
    std::map<std::string, KNControllerClass, std::less<>> registry;
    std::map<std::string, std::shared_ptr<ui::ViewController>, std::less<>> kept;
};

Tables& tables() {
    static base::NoDestructor<Tables> instance;
    // Registered once, on the first use of the tables. The callback itself calls tables(), which
    // by then is fully initialised.
    static const base::ResetRegistry::Registration reset("KNControllerFactory",
                                                         [] { KNControllerFactory::resetForTesting(); });
    return *instance;
}

} // namespace

void KNControllerFactory::registerClass(KNControllerClass screenClass) {
    // Copied first because the name serves twice, as the key and inside the stored class; moving
    // it straight out of screenClass would spoil the stored one.
    std::string name = screenClass.name;
    tables().classes.insert_or_assign(std::move(name), std::move(screenClass));
}

const KNControllerClass* KNControllerFactory::classNamed(std::string_view className) {
    const auto& classes = tables().classes;
    const auto found = classes.find(className);
    // The pointer leads into the map: adding other classes leaves it valid, registering the same
    // name again changes what it points to, and resetForTesting leaves it dangling.
    return found == classes.end() ? nullptr : &found->second;
}

bool KNControllerFactory::isKindOfClass(const ui::ViewController* screen, std::string_view className) {
    const KNControllerClass* screenClass = classNamed(className);
    return screen && screenClass && screenClass->isInstance && screenClass->isInstance(*screen);
}

void KNControllerFactory::registerControllerWithURL(const std::string& classURL, KNControllerClass screenClass) {
    tables().registry.insert_or_assign(classURL, std::move(screenClass));
}

bool KNControllerFactory::registerControllerWithURL(const std::string& classURL, std::string_view className) {
    const KNControllerClass* screenClass = classNamed(className);
    if (!screenClass) {
        return false;
    }
    // Stores a copy, so replacing the class later under the same class name does not alter screen
    // names already bound to it.
    registerControllerWithURL(classURL, *screenClass);
    return true;
}

void KNControllerFactory::unRegisterControllerWithURL(std::string_view classURL) {
    auto& registry = tables().registry;
    if (const auto found = registry.find(classURL); found != registry.end()) {
        registry.erase(found);
    }
}

void KNControllerFactory::unRegisterAllController() {
    tables().registry.clear();
}

const KNControllerClass* KNControllerFactory::registeredClass(std::string_view classURL) {
    const auto& registry = tables().registry;
    const auto found = registry.find(classURL);
    return found == registry.end() ? nullptr : &found->second;
}

KNControllerFactory::ScreenPtr KNControllerFactory::createControllerWithInfo(const KNControllerInitInfo& info) {
    const KNControllerClass* screenClass = registeredClass(info.classURL());
    if (!screenClass) {
        return nullptr;
    }
    const bool keep = info.controllerMode() == KNControllerInitInfo::kModeKeep;
    if (keep) {
        // Checked before the action and parameters are looked at: a second request in keep mode
        // for the same name returns the first screen, and its new parameters are not applied.
        if (ScreenPtr kept = keptController(info.classURL())) {
            return kept;
        }
    }
    ScreenPtr screen;
    // A named action never falls back to the plain constructor. If the class lacks that
    // initialiser, the result is null even when make is set.
    if (!info.action().empty()) {
        screen = invoke(*screenClass, info.action(), info.params());
    } else if (screenClass->make) {
        screen = screenClass->make();
    }
    // A null result is not stored, so the next request tries to make the screen again.
    if (keep && screen) {
        tables().kept.insert_or_assign(info.classURL(), screen);
    }
    return screen;
}

KNControllerFactory::ScreenPtr KNControllerFactory::createControllerWithPath(const std::string& classURL) {
    return createControllerWithInfo(KNControllerInitInfo::controllerInitInfoWithClassURL(classURL));
}

KNControllerFactory::ScreenPtr KNControllerFactory::invoke(const KNControllerClass& screenClass,
                                                           std::string_view selector, const base::Array& arguments) {
    const auto found = screenClass.initialisers.find(selector);
    // An entry can exist yet hold an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (found == screenClass.initialisers.end() || !found->second) {
        return nullptr;
    }
    return found->second(arguments);
}

void KNControllerFactory::releaseContainer() {
    // Drops only the factory's references; a kept screen that something else still owns lives on,
    // and the next keep request makes a new one.
    tables().kept.clear();
}

KNControllerFactory::ScreenPtr KNControllerFactory::keptController(std::string_view classURL) {
    const auto& kept = tables().kept;
    const auto found = kept.find(classURL);
    return found == kept.end() ? nullptr : found->second;
}

void KNControllerFactory::resetForTesting() {
    Tables& all = tables();
    all.classes.clear();
    all.registry.clear();
    all.kept.clear();
}
