/*
 * Converts between seconds and texts or calendar fields through ICU, which counts in milliseconds.
 * Each call first turns an empty zone or locale into the device's, then looks up a formatter or
 * calendar in a cache of the calling thread, building it on a miss. The device settings are shared
 * by all threads under a mutex, while the ICU objects stay with their thread. Since the caches are
 * keyed by resolved names, a changed device setting takes effect at the next call.
 */
#include "platform/base/Date.h"

#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadExit.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace base {

namespace {

constexpr double kMillisPerSecond = 1000.0;
// ICU's calendars cover about ±5.8 million years; beyond that no field means anything.
constexpr double kLargestMillis = 1.8e17;
constexpr size_t kCachedFormatters = 8;

// ICU answers an id it does not know with a special unknown zone, not with an error; here that
// becomes null, so that callers can refuse it or fall back.
std::unique_ptr<icu::TimeZone> createZone(std::string_view id) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())))));
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

std::string zoneId(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

std::string hostZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return "GMT";
    return zoneId(*zone);
}

constexpr const char* kDefaultLocale = "zh_CN";

struct DeviceSettings {
    std::mutex mutex;
    std::string zone = hostZone();
    std::string locale = kDefaultLocale;
};

DeviceSettings& device() {
    static NoDestructor<DeviceSettings> settings;
    // A reset writes the fields directly and posts no zone notification.
    static const ResetRegistry::Registration reset("base::Date device settings", [] {
        std::lock_guard lock(settings->mutex);
        settings->zone = hostZone();
        settings->locale = kDefaultLocale;
    });
    return *settings;
}

std::string resolvedZone(std::string_view id) {
    return id.empty() ? Date::deviceTimeZone() : std::string(id);
}
std::string resolvedLocale(std::string_view id) {
    return id.empty() ? Date::deviceLocale() : std::string(id);
}

std::unique_ptr<icu::TimeZone> zoneOrGmt(const std::string& id) {
    auto zone = createZone(id);
    // ICU keeps ownership of its GMT zone, so the caller gets a clone that it can give away.
    return zone ? std::move(zone) : std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
}

bool representable(double seconds) {
    // The limit applies to milliseconds: 1.4e9 seconds become 1.4e12 and pass, 2e14 seconds become
    // 2e17 and do not. NaN and the infinities fail the first test.
    return std::isfinite(seconds) && std::fabs(seconds) * 1000.0 < kLargestMillis;
}

// Formatters are costly to build and not safe to share while they format, so each thread keeps its few most
// recent ones. A pattern that ICU refuses is remembered as a null formatter.
icu::SimpleDateFormat* formatterFor(std::string_view pattern, std::string_view timeZone, std::string_view locale) {
    struct Entry {
        std::string key;
        std::unique_ptr<icu::SimpleDateFormat> formatter;
    };
    constinit thread_local base::ThreadOwned<std::vector<Entry>> perThread;
    auto& cache = perThread.get();

    const std::string zone = resolvedZone(timeZone);
    const std::string localeId = resolvedLocale(locale);
    std::string key(pattern);
    // The zero bytes keep the parts apart; without them, different splits of the same characters
    // would share a formatter.
    key.append(1, '\0').append(zone).append(1, '\0').append(localeId);

    const auto hit = std::find_if(cache.begin(), cache.end(), [&](const Entry& e) { return e.key == key; });
    if (hit != cache.end()) {
        // Moves the hit to the front and keeps the order of the rest, so A B C with a hit on C
        // becomes C A B and the last entry is the one unused for longest. The returned pointer
        // holds only until later lookups on this thread push its entry out, so use it at once and
        // do not keep it.
        std::rotate(cache.begin(), hit, hit + 1);
        return cache.front().formatter.get();
    }

    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        icu::Locale(localeId.c_str()), status);
    if (U_SUCCESS(status)) {
        // The formatter takes ownership of the zone, hence the release.
        formatter->adoptTimeZone(zoneOrGmt(zone).release());
        // A lenient formatter would roll 30 February over into March; this one refuses it.
        formatter->setLenient(false);
    } else {
        formatter.reset();
    }
    if (cache.size() >= kCachedFormatters)
        cache.pop_back();
    cache.insert(cache.begin(), Entry{std::move(key), std::move(formatter)});
    return cache.front().formatter.get();
}

// Gives the thread's own calendar for the zone, still set to whatever time its last user left, so
// set the time before reading fields. Unlike the formatters, a hit is not moved forward: the entry
// dropped is the one built first. A failure gives null and is not remembered.
icu::Calendar* calendarFor(std::string_view timeZone) {
    struct Entry {
        std::string zone;
        std::unique_ptr<icu::Calendar> calendar;
    };
    constinit thread_local base::ThreadOwned<std::vector<Entry>> perThread;
    auto& cache = perThread.get();

    const std::string zone = resolvedZone(timeZone);
    const auto hit = std::find_if(cache.begin(), cache.end(), [&](const Entry& e) { return e.zone == zone; });
    if (hit != cache.end())
        return hit->calendar.get();
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zoneOrGmt(zone).release(), status);
    if (U_FAILURE(status))
        return nullptr;
    if (cache.size() >= kCachedFormatters)
        cache.pop_back();
    cache.insert(cache.begin(), Entry{zone, std::move(calendar)});
    return cache.front().calendar.get();
}

} // namespace

Date Date::now() {
    return Date(Clock::currentNow());
}

std::string Date::format(std::string_view pattern, std::string_view timeZone, std::string_view locale) const {
    // The pattern is checked because ICU would quietly replace malformed bytes with a substitute
    // character and format the result. Each failure in this method gives an empty text.
    if (!representable(seconds_) || !text::isValidUtf8(pattern))
        return {};
    const icu::SimpleDateFormat* formatter = formatterFor(pattern, timeZone, locale);
    if (!formatter)
        return {};
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    // This overload is the one that reports errors through a status; no field positions are
    // wanted.
    formatter->format(seconds_ * kMillisPerSecond, out, nullptr, status);
    if (U_FAILURE(status))
        return {};
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

Result<Date> Date::parse(std::string_view text, std::string_view pattern, std::string_view timeZone,
                         std::string_view locale) {
    if (text.empty())
        return fail(kFormatDomain, 0, "no date");
    if (!text::isValidUtf8(text) || !text::isValidUtf8(pattern))
        return fail(kFormatDomain, 0, "a date or pattern that is not UTF-8");
    const icu::SimpleDateFormat* formatter = formatterFor(pattern, timeZone, locale);
    if (!formatter)
        return fail(kFormatDomain, 0, "no date format for \"" + std::string(pattern) + "\"");
    const icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate millis = formatter->parse(input, position);
    // A failed parse returns 0, which is also a valid date, so the position decides. The index
    // must reach the end: with yyyy-MM-dd, "2014-05-13 x" stops at 10 of 12 and is refused. Both
    // numbers count UTF-16 units, so the length must come from the converted input, not from the
    // UTF-8 text.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || !std::isfinite(millis))
        return fail(kFormatDomain, 0,
                    "\"" + std::string(text) + "\" is not a date as \"" + std::string(pattern) + "\"");
    return Date(millis / kMillisPerSecond);
}

Date::Components Date::components(std::string_view timeZone) const {
    if (!representable(seconds_))
        return {};
    icu::Calendar* calendar = calendarFor(timeZone);
    if (!calendar)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(seconds_ * kMillisPerSecond, status);
    Components c;
    // The extended year has no era: 1 BC is 0 and 2 BC is -1.
    c.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, so May comes as 4 and leaves as 5. The weekday already starts at 1
    // for Sunday: 1400000000 in GMT is Tuesday, 13 May 2014, and gives 3.
    c.month = calendar->get(UCAL_MONTH, status) + 1;
    c.day = calendar->get(UCAL_DATE, status);
    c.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    c.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar->get(UCAL_MINUTE, status);
    c.second = calendar->get(UCAL_SECOND, status);
    // ICU calls do nothing once the status holds an error, so one check covers setTime and the
    // reads after it.
    return U_SUCCESS(status) ? c : Components{};
}

std::string Date::deviceTimeZone() {
    auto& d = device();
    std::lock_guard lock(d.mutex);
    return d.zone;
}

bool Date::setDeviceTimeZone(std::string_view id) {
    const auto zone = createZone(id);
    if (!zone)
        return false;
    auto& d = device();
    bool changed = false;
    {
        std::lock_guard lock(d.mutex);
        // The zone's own id is stored, not the caller's text, so two spellings that ICU normalises
        // to one id do not count as a change. Setting the same zone again returns true without a
        // notification.
        const std::string chosen = zoneId(*zone);
        changed = chosen != d.zone;
        d.zone = chosen;
    }
    // Outside the lock: observers read the zone.
    if (changed) {
        NotificationCenter::defaultCenter().post(kSystemTimeZoneDidChangeNotification);
    }
    return true;
}

std::string Date::deviceLocale() {
    auto& d = device();
    std::lock_guard lock(d.mutex);
    return d.locale;
}

void Date::setDeviceLocale(std::string_view id) {
    auto& d = device();
    std::lock_guard lock(d.mutex);
    // Stored unchecked and without a notification. Formatters for the former locale stay cached
    // under their own keys until pushed out.
    d.locale = std::string(id);
}

} // namespace base
