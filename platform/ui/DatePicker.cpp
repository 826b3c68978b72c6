/*
 * Turns a date, or a count-down in seconds, into rows of a PickerView and reads the rows back when
 * the wheels stop. rebuild derives columns_ and firstYear_ from the mode, locale and limits,
 * reloads the wheels and ends in showDate. showDate is the way from date_ to rows and
 * wheelsDidSettle the way back, so the two must map a column alike. date_ and countDown_ hold the
 * real value; the wheels may show less of it, such as a minute rounded down to its interval.
 */
#include "platform/ui/DatePicker.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

bool isLeapYear(int year) {
    // 2000 and 2012 are leap years; 1900 and 2013 are not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is clamped so that the table index stays within 0 to 11.
    return month == 2 && isLeapYear(year) ? 29 : kDays[std::clamp(month, 1, 12) - 1];
}

// Goes through text so that the fields are read as wall-clock time in the given zone. The fixed
// en_US_POSIX locale keeps the parsing independent of the locale the picker shows. Callers must be
// ready for an empty result.
std::optional<base::Date> compose(int year, int month, int day, int hour, int minute, int second,
                                  std::string_view zone) {
    return base::optionalOf(
        base::Date::parse(base::text::format("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second),
                          "yyyy-MM-dd HH:mm:ss", zone, "en_US_POSIX"));
}

} // namespace

// Feeds the wheels from the picker's columns and hears when they come to rest.
class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    // The reference does not own the picker, so this object must not be called once its DatePicker
    // is gone.
    explicit Wheels(DatePicker& owner) : owner_(owner) {}

    int numberOfComponentsInPickerView(PickerView&) override { return int(owner_.columns_.size()); }
    int numberOfRowsInComponent(PickerView&, int component) override {
        // The component must be a valid index into columns_; unlike titleForRow, nothing checks it
        // here.
        return owner_.rowsOf(owner_.columns_[size_t(component)]);
    }
    std::optional<std::string> titleForRow(PickerView&, int row, int component) override {
        return owner_.titleForRow(row, component);
    }
    // The row and column are ignored because wheelsDidSettle reads the selection of every column
    // itself.
    void didSelectRow(PickerView&, int, int) override { owner_.wheelsDidSettle(); }

private:
    DatePicker& owner_;
};

std::shared_ptr<DatePicker> DatePicker::create(const gfx::Rect& frame) {
    return std::make_shared<DatePicker>(frame);
}

DatePicker::DatePicker(const gfx::Rect& frame)
    : Control({frame.origin, {frame.width(), frame.height() > 0 ? frame.height() : PickerView::kDefaultHeight}}),
      date_(base::Date::now()) {
    wheels_ = std::make_shared<Wheels>(*this);
    // bounds() already has the default height here when the frame came without one.
    picker_ = PickerView::create(bounds());
    picker_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    picker_->setShowsSelectionIndicator(true);
    // Both roles must be set before rebuild, which reloads the wheels from them.
    picker_->setDataSource(wheels_);
    picker_->setDelegate(wheels_);
    addSubview(picker_);
    rebuild();
}

DatePicker::~DatePicker() = default;

bool DatePicker::chinese() const {
    return base::text::hasPrefix(localeId(), "zh");
}

std::string DatePicker::zone() const {
    return timeZone_.empty() ? base::Date::deviceTimeZone() : timeZone_;
}

std::string DatePicker::localeId() const {
    return locale_.empty() ? base::Date::deviceLocale() : locale_;
}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    sequence_.check();
    mode_ = mode;
    rebuild();
}

void DatePicker::setLocale(std::string locale) {
    sequence_.check();
    locale_ = std::move(locale);
    rebuild();
}

void DatePicker::setTimeZone(std::string timeZone) {
    sequence_.check();
    timeZone_ = std::move(timeZone);
    rebuild();
}

void DatePicker::setMinuteInterval(int minutes) {
    sequence_.check();
    // 15 gives the rows 00, 15, 30 and 45; 7 does not divide 60, so the old interval stays.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0) {
        return;
    }
    minuteInterval_ = minutes;
    rebuild();
}

void DatePicker::setCountDownDuration(double seconds) {
    sequence_.check();
    // The top is 86340 seconds, or 23:59, the last position the hour and minute wheels can show.
    countDown_ = std::clamp(seconds, 0.0, 24 * 3600.0 - 60);
    showDate(false);
}

// The maximum is applied last, so it wins when the minimum lies after it.
base::Date DatePicker::clamped(base::Date date) const {
    if (minimum_ && date < *minimum_) {
        date = *minimum_;
    }
    if (maximum_ && date > *maximum_) {
        date = *maximum_;
    }
    return date;
}

void DatePicker::setDate(base::Date date, bool animated) {
    sequence_.check();
    date_ = clamped(date);
    showDate(animated);
}

void DatePicker::setMinimumDate(std::optional<base::Date> date) {
    sequence_.check();
    minimum_ = date;
    // The date moves inside the new limit before rebuild, because showDate counts the year row
    // from the limit's year: an earlier date would give a negative row.
    date_ = clamped(date_);
    rebuild();
}

void DatePicker::setMaximumDate(std::optional<base::Date> date) {
    sequence_.check();
    maximum_ = date;
    date_ = clamped(date_);
    rebuild();
}

int DatePicker::rowsOf(Column column) const {
    switch (column) {
    case Column::Year: {
        // Limits in 2010 and 2013 give 2013 - 2010 + 1 = 4 rows. One row remains even when the
        // limits cross.
        const int last = maximum_ ? maximum_->components(zone()).year : kLastYear;
        return std::max(1, last - firstYear_ + 1);
    }
    case Column::Month:
        return 12;
    case Column::Day:
        // The day wheel has 31 rows in every month; wheelsDidSettle corrects a day the month
        // lacks.
        return 31;
    case Column::Hour:
        return 24;
    case Column::Minute:
        return 60 / minuteInterval_;
    }
    return 0;
}

std::string DatePicker::titleForRow(int row, int component) const {
    if (component < 0 || size_t(component) >= columns_.size()) {
        return {};
    }
    const bool zh = chinese();
    switch (columns_[size_t(component)]) {
    case Column::Year:
        return base::text::format(zh ? "%d年" : "%d", firstYear_ + row);
    case Column::Month:
        if (zh) {
            return base::text::format("%d月", row + 1);
        }
        // Composed and formatted in GMT at noon on the 15th, so no zone difference can move it
        // into a neighbouring month. The year does not matter to the name.
        if (auto middle = compose(2001, row + 1, 15, 12, 0, 0, "GMT")) {
            return middle->format("MMMM", "GMT", localeId());
        }
        return {};
    case Column::Day:
        return base::text::format(zh ? "%d日" : "%d", row + 1);
    case Column::Hour:
        return base::text::format(mode_ == DatePickerMode::CountDownTimer ? "%d" : "%02d", row);
    case Column::Minute:
        return base::text::format("%02d", row * minuteInterval_);
    }
    return {};
}

void DatePicker::rebuild() {
    sequence_.check();
    columns_.clear();
    if (mode_ == DatePickerMode::Date || mode_ == DatePickerMode::DateAndTime) {
        if (chinese()) {
            columns_ = {Column::Year, Column::Month, Column::Day};
        } else {
            columns_ = {Column::Month, Column::Day, Column::Year};
        }
    }
    if (mode_ != DatePickerMode::Date) {
        columns_.push_back(Column::Hour);
        columns_.push_back(Column::Minute);
    }
    // Must be set before the reload, since the year rows and their titles count from it.
    firstYear_ = minimum_ ? minimum_->components(zone()).year : kFirstYear;
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::showDate(bool animated) {
    sequence_.check();
    const base::Date::Components c = date_.components(zone());
    int hour = c.hour;
    int minute = c.minute;
    if (mode_ == DatePickerMode::CountDownTimer) {
        // 5400 seconds become hour 1 and minute 30; seconds beyond the full minute are not shown.
        hour = int(countDown_ / 3600);
        minute = int(std::fmod(countDown_, 3600) / 60);
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        int row = 0;
        switch (columns_[i]) {
        case Column::Year:
            row = c.year - firstYear_;
            break;
        case Column::Month:
            row = c.month - 1;
            break;
        case Column::Day:
            row = c.day - 1;
            break;
        case Column::Hour:
            row = hour;
            break;
        case Column::Minute:
            // Rounds down: minute 37 with an interval of 15 lands on row 2, shown as 30, while
            // date_ keeps 37.
            row = minute / minuteInterval_;
            break;
        }
        // A wheel that is already on its row is left alone.
        if (picker_->selectedRowInComponent(int(i)) != row) {
            picker_->selectRow(row, int(i), animated);
        }
    }
}

void DatePicker::wheelsDidSettle() {
    sequence_.check();
    // A change action may drop the last owner of the picker; this keeps it alive until the method
    // returns.
    auto keepAlive = weak_from_this().lock();
    // Starting from the current date lets the fields that have no column in this mode keep their
    // values.
    const base::Date::Components c = date_.components(zone());
    int year = c.year;
    int month = c.month;
    int day = c.day;
    int hour = c.hour;
    int minute = c.minute;
    for (size_t i = 0; i < columns_.size(); ++i) {
        // A negative row, meaning no selection, counts as the first row.
        const int row = std::max(0, picker_->selectedRowInComponent(int(i)));
        switch (columns_[i]) {
        case Column::Year:
            year = firstYear_ + row;
            break;
        case Column::Month:
            month = row + 1;
            break;
        case Column::Day:
            day = row + 1;
            break;
        case Column::Hour:
            hour = row;
            break;
        case Column::Minute:
            minute = row * minuteInterval_;
            break;
        }
    }
    if (mode_ == DatePickerMode::CountDownTimer) {
        const double before = countDown_;
        countDown_ = hour * 3600.0 + minute * 60.0;
        if (countDown_ != before) {
            sendActionsForControlEvents(ControlEventValueChanged);
        }
        return;
    }
    // A day the month does not have goes to its last day.
    day = std::min(day, daysInMonth(year, month));
    const auto composed = compose(year, month, day, hour, minute, c.second, zone());
    if (!composed) {
        // No date came out of the fields, so date_ stays and the wheels return to it.
        showDate(true);
        return;
    }
    // compose knows whole seconds only. Adding the fraction back keeps date_ exact; without it,
    // settling on the same rows would lose the fraction and count as a change. floor also suits
    // times before 1970: -0.25 gives 0.75.
    const double fraction = date_.timeIntervalSince1970() - std::floor(date_.timeIntervalSince1970());
    const base::Date next = clamped(composed->addingTimeInterval(fraction));
    const bool changed = next != date_;
    // The new date is stored and shown before the actions go out, so a handler reads the final
    // value.
    date_ = next;
    showDate(true); // springs back from what was not allowed
    if (changed) {
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void DatePicker::layoutSubviews() {
    sequence_.check();
    picker_->setFrame(bounds());
}

} // namespace ui
