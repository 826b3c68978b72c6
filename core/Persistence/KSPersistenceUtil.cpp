#include "core/Persistence/KSPersistenceUtil.h"

#include "platform/base/Text.h"

std::string KSPersistenceUtil::convert2DatabaseNameFrom(std::string_view name) {
    const std::u16string units = base::text::toUtf16(name);
    std::string result;
    result.reserve(name.size() + 8);
    // Characters without case (digits, "_") equal their upper-case form too, so they get an underscore as well.
    // A character outside the basic plane is taken whole: splitting its surrogates would leave broken text.
    size_t index = 0;
    while (index < units.size()) {
        const bool pair = index + 1 < units.size() && units[index] >= 0xD800 && units[index] <= 0xDBFF &&
                          units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF;
        const std::string c = base::text::fromUtf16(std::u16string_view(units).substr(index, pair ? 2 : 1));
        if (index > 0 && base::text::toUpper(c) == c) {
            result += '_';
        }
        result += base::text::toLower(c);
        index += pair ? 2 : 1;
    }
    return result;
}
