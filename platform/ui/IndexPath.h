#pragma once
// The place of a row in a table: its section and its row within the section. Ordered by section, then row,
// so that sets and maps of index paths run in table order.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;

    constexpr IndexPath() = default;
    // The argument order of the platform's forRow:inSection:.
    static constexpr IndexPath forRow(int row, int section) { return IndexPath(section, row); }

    constexpr auto operator<=>(const IndexPath&) const = default;
    constexpr bool operator==(const IndexPath&) const = default;

    // "[section, row]", for logs and test messages.
    std::string description() const;

private:
    constexpr IndexPath(int s, int r) : section(s), row(r) {}
};

} // namespace ui

template <> struct std::hash<ui::IndexPath> {
    size_t operator()(const ui::IndexPath& path) const noexcept {
        return std::hash<long long>()((static_cast<long long>(path.section) << 32) ^ static_cast<unsigned>(path.row));
    }
};
