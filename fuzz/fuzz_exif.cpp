// EXIF blocks come inside pictures from anywhere. Reading one must give a dictionary or nothing; what it gives
// must build back into a block that reads back the same (numbers to within rounding: degrees pass through
// degrees, minutes and seconds).
#include "platform/gfx/Exif.h"

#include <cmath>
#include <cstdlib>

using namespace gfx;

namespace {
bool same(const base::Value& a, const base::Value& b) {
    if (a.isNumber() && b.isNumber()) {
        const double x = *a.asDouble(), y = *b.asDouble();
        return x == y || std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.isArray() && b.isArray()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i]))
                return false;
        return true;
    }
    if (a.isDictionary() && b.isDictionary()) {
        if (a.size() != b.size())
            return false;
        for (const auto& [key, value] : a.asDictionary())
            if (!same(value, b[key]))
                return false;
        return true;
    }
    return a == b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const base::Value first(Exif::read(bytes));
    Exif::orientation(bytes);
    const auto block = Exif::build(first);
    if (!block)
        return 0;
    const base::Value second(Exif::read(*block));
    if (!same(first, second))
        std::abort();
    return 0;
}
