/*
 * Holds the process-wide style sheet behind a mutex, making a base sheet when none is set, and
 * answers the base sheet's one named style.
 */
#include "platform/gfx/StyleSheet.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace gfx {

namespace {

struct GlobalSheet {
    std::mutex mutex;
    std::shared_ptr<const StyleSheet> sheet;
};

GlobalSheet& global() {
    static base::NoDestructor<GlobalSheet> g;
    static const base::ResetRegistry::Registration reset("gfx::StyleSheet global", [] {
        std::lock_guard lock(g->mutex);
        g->sheet = nullptr;
    });
    return *g;
}

} // namespace

std::optional<Style> StyleSheet::styleNamed(std::string_view name, unsigned) const {
    if (name == "linkText") {
        Style style;
        style.text = TextStyle{};
        // A virtual call: a subclass that overrides linkTextColor alone changes this style too.
        style.text->color = linkTextColor();
        return style;
    }
    return std::nullopt;
}

std::shared_ptr<const StyleSheet> StyleSheet::globalStyleSheet() {
    auto& g = global();
    std::lock_guard lock(g.mutex);
    if (!g.sheet)
        g.sheet = std::make_shared<const StyleSheet>();
    // The caller's shared pointer keeps this sheet alive even if another replaces it.
    return g.sheet;
}

void StyleSheet::setGlobalStyleSheet(std::shared_ptr<const StyleSheet> sheet) {
    auto& g = global();
    std::lock_guard lock(g.mutex);
    g.sheet = std::move(sheet);
}

} // namespace gfx
