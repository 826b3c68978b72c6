/*
 * Runs a wheel of years, with a month column for two of the three types, and reports its state as
 * text. The constructor fixes the column layout, and the wheel then pulls row counts and labels
 * from months_ and years_. A turn arrives in didSelectRow and "完成" in btnDoneClick; both read the
 * wheel through dateStr. The lists must therefore be changed before the matching column is
 * reloaded, or wheel and text disagree.
 */
#include "KNClasses/Home/UserHome/KNMonthYearPickerView.h"

#include "KNClasses/Home/UserHome/KNBottomPanel.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Screen.h"

#include <algorithm>

namespace {

// Shared by every panel of the process.
struct YearRange {
    int minimum = 2000;
    int maximum = 2030;
};

// Made on first use. The registered callback puts the bounds back to 2000 and 2030 when the
// registry resets.
YearRange& yearRange() {
    static base::NoDestructor<YearRange> range;
    static const base::ResetRegistry::Registration reset("KNMonthYearPickerView years", [] { *range = YearRange(); });
    return *range;
}

int yearOf(base::Date date) {
    return date.components().year;
}

} // namespace

KNMonthYearPickerView::KNMonthYearPickerView(int32_t type, std::optional<std::string> title,
                                             std::weak_ptr<KNMonthYearPickerViewDelegate> delegate)
    : KNView(gfx::Rect(0, 0, kPanelWidth, gfx::Screen::size().height)), datePickerType_(type),
      delegate_(std::move(delegate)) {
    setBackgroundColor(gfx::Color::clearColor());
    const double height = bounds().height();
    toolBar_ = knpanel::makeToolbar(height, self_.bind([](KNMonthYearPickerView& panel) { panel.btnCancelClick(); }),
                                    self_.bind([](KNMonthYearPickerView& panel) { panel.btnDoneClick(); }));
    addSubview(toolBar_);
    if (title) {
        // Centred by the screen's width: at 320 the label starts at (320 - 160) / 2 = 80.
        titleLabel_ = ui::Label::create({(gfx::Screen::size().width - 160) / 2, 0, 160, kToolbarHeight});
        titleLabel_->setBackgroundColor(gfx::Color::clearColor());
        titleLabel_->setTextColor(gfx::Color::whiteColor());
        titleLabel_->setFont(gfx::Font::systemFont(16));
        titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
        titleLabel_->setText(*title);
        toolBar_->addSubview(titleLabel_);
    }
    datePickView_ = ui::PickerView::create({0, height - kWheelHeight, kPanelWidth, kWheelHeight});
    datePickView_->setShowsSelectionIndicator(true);
    addSubview(datePickView_);

    // With months the month column is 0 and the year column 1. Otherwise the members keep their
    // defaults, year 0 and month 1, so in a one-column wheel no column matches month_. An unknown
    // type is treated as years only.
    if (type == kMonthsAndYears || type == kMonthsAndYearsSoFar) {
        months_ = nameOfMonths();
        month_ = 0;
        year_ = 1;
        components_ = 2;
    } else {
        datePickerType_ = kYears;
    }
    rebuildYears();
}

KNMonthYearPickerView::~KNMonthYearPickerView() = default;

std::shared_ptr<KNMonthYearPickerView>
KNMonthYearPickerView::create(int32_t type, std::optional<std::string> title,
                              std::weak_ptr<KNMonthYearPickerViewDelegate> delegate) {
    auto panel = KNView::make<KNMonthYearPickerView>(type, std::move(title), std::move(delegate));
    // As the wheel takes a shared pointer to the panel, this can only follow construction.
    panel->datePickView_->setDataSource(panel);
    panel->datePickView_->setDelegate(panel);
    return panel;
}

std::vector<std::string> KNMonthYearPickerView::nameOfMonths() {
    std::vector<std::string> names;
    for (int month = 1; month <= 12; ++month) {
        // Parsing and formatting both use UTC and a day in mid-month, so no time zone can shift
        // the name to a neighbouring month. A date that fails to parse gives the month's number
        // instead.
        const auto date = base::Date::parse("2001-" + std::to_string(month) + "-15", "yyyy-M-dd", "UTC");
        names.push_back(date ? date->format("LLLL", "UTC") : std::to_string(month));
    }
    return names;
}

std::pair<int, int> KNMonthYearPickerView::yearBounds() {
    return {yearRange().minimum, yearRange().maximum};
}

// A year's row is its distance from the minimum: 2000 to 2030 fill rows 0 to 30, and "至今" follows
// as row 31.
void KNMonthYearPickerView::rebuildYears() {
    years_.clear();
    for (int year = yearRange().minimum; year <= yearRange().maximum; ++year) {
        years_.push_back(std::to_string(year));
    }
    if (datePickerType_ == kMonthsAndYearsSoFar) {
        years_.emplace_back(kSoFar);
    }
}

void KNMonthYearPickerView::setMinimumDate(base::Date date) {
    yearRange().minimum = yearOf(date);
    // Keeps minimum <= maximum: a minimum of 2035 against a maximum of 2030 moves both to 2035,
    // leaving one year.
    yearRange().maximum = std::max(yearRange().maximum, yearRange().minimum);
    rebuildYears();
    datePickView_->reloadComponent(year_);
}

void KNMonthYearPickerView::setMaximumDate(base::Date date) {
    yearRange().maximum = yearOf(date);
    yearRange().minimum = std::min(yearRange().minimum, yearRange().maximum);
    rebuildYears();
    datePickView_->reloadComponent(year_);
}

void KNMonthYearPickerView::setDate(base::Date date, bool animated) {
    const base::Date::Components parts = date.components();
    // From a minimum of 2000, 2008 selects row 8, while 1998 would give -2 and is held at row 0.
    datePickView_->selectRow(std::max(0, parts.year - yearRange().minimum), year_, animated);
    // The end month of a job opens on its month too, not on January.
    if (datePickerType_ == kMonthsAndYears || datePickerType_ == kMonthsAndYearsSoFar) {
        // Months count from 1 and rows from 0, so March is row 2. Only the year column follows the
        // animated flag.
        datePickView_->selectRow(parts.month - 1, month_, false);
    }
}

// Does directly what didSelectRow does after a turn to "至今": the last year row is selected and the
// month column emptied.
void KNMonthYearPickerView::selectSoFar() {
    if (datePickerType_ != kMonthsAndYearsSoFar) {
        return;
    }
    datePickView_->selectRow(static_cast<int>(years_.size()) - 1, year_, false);
    months_.clear();
    datePickView_->reloadComponent(month_);
}

// "至今" is recognised by its place as the last row, not by its text, so rebuildYears must keep it
// at the end.
bool KNMonthYearPickerView::soFarSelected() const {
    return datePickerType_ == kMonthsAndYearsSoFar &&
           datePickView_->selectedRowInComponent(year_) + 1 == static_cast<int>(years_.size());
}

std::string KNMonthYearPickerView::dateStr() const {
    // Tested first because this choice has no month to append.
    if (soFarSelected()) {
        return std::string(kSoFar);
    }
    // A negative row, meaning no selection, counts as the first one.
    const int yearRow = std::max(0, datePickView_->selectedRowInComponent(year_));
    std::string text = yearRow < static_cast<int>(years_.size()) ? years_[static_cast<size_t>(yearRow)] : "";
    if (datePickerType_ != kYears) {
        // Month row 2 gives "-3": the row is raised by one and the month is not padded with a
        // zero.
        text += "-" + std::to_string(std::max(0, datePickView_->selectedRowInComponent(month_)) + 1);
    }
    return text;
}

void KNMonthYearPickerView::showInView(const ui::ViewPtr& view) {
    knpanel::slideIn(std::static_pointer_cast<ui::View>(shared_from_this()), view, kSlideDuration);
}

void KNMonthYearPickerView::cancelPicker() {
    knpanel::slideOut(std::static_pointer_cast<ui::View>(shared_from_this()), kSlideDuration);
}

void KNMonthYearPickerView::btnDoneClick() {
    if (const auto delegate = delegate_.lock()) {
        // The text is read from the wheel while the panel is still up, and the slide-out starts
        // only after the delegate returns.
        delegate->pickerViewDateDidFinish(*datePickView_, dateStr());
    }
    cancelPicker();
}

void KNMonthYearPickerView::btnCancelClick() {
    if (const auto delegate = delegate_.lock()) {
        delegate->pickerViewDidCancel(*this);
    }
    cancelPicker();
}

int KNMonthYearPickerView::numberOfComponentsInPickerView(ui::PickerView&) {
    return components_;
}

int KNMonthYearPickerView::numberOfRowsInComponent(ui::PickerView&, int component) {
    // The month count is 0 while "至今" is selected, which empties that column.
    return static_cast<int>(component == month_ ? months_.size() : years_.size());
}

std::optional<double> KNMonthYearPickerView::rowHeightForComponent(ui::PickerView&, int) {
    return kRowHeight;
}

std::shared_ptr<ui::View> KNMonthYearPickerView::viewForRow(ui::PickerView&, int row, int component,
                                                            std::shared_ptr<ui::View> reusingView) {
    auto label = std::dynamic_pointer_cast<ui::Label>(reusingView);
    // The tag marks labels styled here. Any other view offered for reuse is replaced, so a reused
    // label needs only its text changed.
    if (!label || label->tag() != kRowLabelTag) {
        // The columns share the panel's width evenly: 320 gives 160 each with two columns.
        label = ui::Label::create({0, 0, bounds().width() / components_, kRowHeight});
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setFont(gfx::Font::boldSystemFont(18));
        label->setUserInteractionEnabled(false);
        label->setTag(kRowLabelTag);
    }
    const auto& texts = component == month_ ? months_ : years_;
    // The row wraps round the list, so month row 12 would show January again. The empty test comes
    // first because a remainder by zero is undefined.
    label->setText(texts.empty() ? std::string() : texts[static_cast<size_t>(row) % texts.size()]);
    return label;
}

void KNMonthYearPickerView::didSelectRow(ui::PickerView& pickerView, int, int) {
    if (datePickerType_ == kMonthsAndYearsSoFar) {
        // "至今" has no month.
        months_ = soFarSelected() ? std::vector<std::string>() : nameOfMonths();
        // Column 0 is the month column for this type. Turning back from "至今" to a year fills it
        // again, and the reload comes before dateStr reads the month row.
        pickerView.reloadComponent(0);
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->pickerViewDidChangeDate(pickerView, dateStr());
    }
}
