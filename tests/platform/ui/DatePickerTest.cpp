// The date picker: the columns of a Chinese and another locale, the year column between the limits, dates
// kept within the limits in code and when the wheels land outside them, days a month does not have, value
// events only for the user's turns, and time columns.
#include "platform/ui/DatePicker.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using base::Date;
using ui::DatePicker;

Date at(const char* text) {
    return *Date::parse(text, "yyyy-MM-dd HH:mm", "Asia/Shanghai");
}

std::string shown(const DatePicker& picker) {
    return picker.date().format("yyyy-MM-dd HH:mm", "Asia/Shanghai");
}

class DatePickerTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<DatePicker> picker = make();
    int changes = 0;

    std::shared_ptr<DatePicker> make() {
        auto p = DatePicker::create({0, 300, 320, 0});
        p->setTimeZone("Asia/Shanghai");
        p->setLocale("zh_CN");
        p->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) { ++changes; });
        window->addSubview(p);
        window->layoutIfNeeded();
        return p;
    }
    // Taps the row `rows` away from the band in a column, and lets the wheels settle.
    void turn(int component, int rows) {
        const gfx::Rect column = picker->pickerView()->rectForComponent(component);
        input().tap({column.midX(), 300 + 108 + rows * 44.0});
        input().wait(2);
    }
    std::string selectedTitle(int component) const {
        return picker->titleForRow(picker->pickerView()->selectedRowInComponent(component), component);
    }
};

TEST_F(DatePickerTest, ChineseColumnsBetweenTheLimits) {
    // The birthday panel: from 1900-01-01 up to the moment it was made.
    picker->setMinimumDate(at("1900-01-01 00:00"));
    picker->setMaximumDate(at("2013-05-12 09:30"));
    picker->setDate(at("1990-07-04 09:30"));
    ASSERT_EQ(picker->pickerView()->numberOfComponents(), 3);
    EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(0), 2013 - 1900 + 1);
    EXPECT_EQ(picker->titleForRow(0, 0), "1900年");
    EXPECT_EQ(selectedTitle(0), "1990年");
    EXPECT_EQ(selectedTitle(1), "7月");
    EXPECT_EQ(selectedTitle(2), "4日");
    EXPECT_EQ(changes, 0);

    // Past either limit in code: held at it.
    picker->setDate(at("2020-01-01 00:00"));
    EXPECT_EQ(shown(*picker), "2013-05-12 09:30");
    picker->setDate(at("1850-01-01 00:00"));
    EXPECT_EQ(shown(*picker), "1900-01-01 00:00");
    EXPECT_EQ(changes, 0);
}

TEST_F(DatePickerTest, TurnsReportNewDatesAndSpringBackFromTheLimits) {
    picker->setMaximumDate(at("2013-05-12 09:30"));
    picker->setDate(at("2013-05-10 08:00"));
    turn(2, 1); // day 11
    EXPECT_EQ(shown(*picker), "2013-05-11 08:00");
    EXPECT_EQ(changes, 1);
    // Two days on lands past the maximum: the wheels spring back and the date is the maximum.
    turn(2, 2);
    EXPECT_EQ(shown(*picker), "2013-05-12 09:30");
    EXPECT_EQ(selectedTitle(2), "12日");
    EXPECT_EQ(changes, 2);
    // Another turn beyond it changes nothing and says nothing.
    turn(2, 2);
    EXPECT_EQ(shown(*picker), "2013-05-12 09:30");
    EXPECT_EQ(changes, 2);
}

TEST_F(DatePickerTest, DaysAMonthDoesNotHaveGoToItsLastDay) {
    picker->setDate(at("2012-01-30 12:00"));
    turn(1, 1); // February
    EXPECT_EQ(shown(*picker), "2012-02-29 12:00");
    EXPECT_EQ(selectedTitle(2), "29日");
    turn(0, 1); // 2013 has no 29 February
    EXPECT_EQ(shown(*picker), "2013-02-28 12:00");
    EXPECT_EQ(changes, 2);
}

TEST_F(DatePickerTest, OtherLocalesAndTimeColumns) {
    picker->setLocale("en_US");
    picker->setDate(at("2013-03-05 14:35"));
    EXPECT_EQ(picker->titleForRow(0, 0), "January");
    EXPECT_EQ(selectedTitle(0), "March");
    EXPECT_EQ(selectedTitle(1), "5");
    EXPECT_EQ(selectedTitle(2), "2013");

    picker->setDatePickerMode(ui::DatePickerMode::Time);
    picker->setMinuteInterval(5);
    picker->setMinuteInterval(7); // not a divisor of 60: ignored
    ASSERT_EQ(picker->pickerView()->numberOfComponents(), 2);
    EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(1), 12);
    EXPECT_EQ(selectedTitle(0), "14");
    EXPECT_EQ(selectedTitle(1), "35");
    turn(0, -2);
    EXPECT_EQ(shown(*picker), "2013-03-05 12:35"); // the day stays
    EXPECT_EQ(changes, 1);
}

} // namespace
