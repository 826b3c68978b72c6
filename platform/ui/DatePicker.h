#pragma once
// Wheels for a date or a time, built on PickerView. In date mode a Chinese locale ("zh_CN", the device's
// default) shows year, month and day columns ("2013年", "5月", "12日"); other locales show month names, days
// and years in that order. Time mode shows hours (0 to 23) and minutes (by minuteInterval); date-and-time
// mode shows both sets; the count-down timer shows hours and minutes of countDownDuration.
//
// The date is kept within minimumDate and maximumDate: the year column holds only the years between them,
// and a turn that lands outside the limits (or on a day the month does not have) springs back to the
// nearest allowed date. When the wheels come to rest on a new date the picker sends
// ControlEventValueChanged; setDate and the limits in code send nothing. A turn keeps the time of day (in
// date mode) and the date (in time mode).
//
// Main thread only.

#include "platform/base/Date.h"
#include "platform/ui/Control.h"
#include "platform/ui/PickerView.h"
#include "platform/base/SequenceChecker.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// Numbered as the platform numbers them.
enum class DatePickerMode : int { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class DatePicker : public Control {
public:
    // Without limits the years run from kFirstYear to kLastYear.
    static constexpr int kFirstYear = 1;
    static constexpr int kLastYear = 9999;

    static std::shared_ptr<DatePicker> create(const gfx::Rect& frame = {});
    // A zero height becomes PickerView::kDefaultHeight. Starts on the clock's current date.
    explicit DatePicker(const gfx::Rect& frame = {});
    ~DatePicker() override;

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode);

    base::Date date() const { return date_; }
    // Kept within the limits; sends nothing.
    void setDate(base::Date date, bool animated = false);
    const std::optional<base::Date>& minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<base::Date> date);
    const std::optional<base::Date>& maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<base::Date> date);

    // Empty: the device's.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string locale);
    const std::string& timeZone() const { return timeZone_; }
    void setTimeZone(std::string timeZone);
    // Minutes between the rows of the minute column; divisors of 60 from 1 to 30 (others are ignored).
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int minutes);
    // Seconds, in count-down mode.
    double countDownDuration() const { return countDown_; }
    void setCountDownDuration(double seconds);

    // The wheels, to read and turn them.
    const std::shared_ptr<PickerView>& pickerView() const { return picker_; }
    // The text a row of a column shows.
    std::string titleForRow(int row, int component) const;

    void layoutSubviews() override;

private:
    class Wheels;
    enum class Column { Year, Month, Day, Hour, Minute };

    void rebuild();
    void showDate(bool animated);
    void wheelsDidSettle();
    int rowsOf(Column column) const;
    base::Date clamped(base::Date date) const;
    bool chinese() const;
    std::string zone() const;
    std::string localeId() const;

    DatePickerMode mode_ = DatePickerMode::Date;
    base::Date date_;
    std::optional<base::Date> minimum_;
    std::optional<base::Date> maximum_;
    std::string locale_;
    std::string timeZone_;
    int minuteInterval_ = 1;
    double countDown_ = 0;
    std::vector<Column> columns_;
    int firstYear_ = kFirstYear;
    std::shared_ptr<PickerView> picker_;
    std::shared_ptr<Wheels> wheels_;
    base::SequenceChecker sequence_;
};

using DatePickerPtr = std::shared_ptr<DatePicker>;

} // namespace ui
