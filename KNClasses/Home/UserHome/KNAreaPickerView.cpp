/*
 * Shows provinces and their cities on two linked wheel columns and keeps the current choice in
 * locate_. The province table is read once at construction; choosing a province swaps cities_ and
 * picks its first city, so the choice follows the wheel. The toolbar's buttons report to the
 * weakly held delegate, which reads the result from the picker passed to it. Build it through
 * create(), which also connects the wheel.
 */
#include "KNClasses/Home/UserHome/KNAreaPickerView.h"

#include "KNClasses/Home/UserHome/KNBottomPanel.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/gfx/Screen.h"

namespace {

// A missing resource is turned into a file error so that it takes the same path as an unreadable
// file: both give an empty array, and the panel then opens with empty columns and an empty pick.
base::Array areaTable(int32_t style) {
    const auto path = KLBundle::pathForResource(style == 0 ? "hometown" : "workOrStudyArea", "plist");
    const auto table =
        path ? KLPropertyList::readFile(*path) : base::fail(base::kFileDomain, ENOENT, "not in the bundle");
    return table ? table->asArray().toArray() : base::Array();
}

// Table values may be text or numbers: the text "12" and the number 12 both become "12". Other
// kinds become empty text.
std::string areaText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return value.isNumber() ? std::to_string(*value.asInt64()) : std::string();
}

} // namespace

KNAreaPickerView::KNAreaPickerView(int32_t style, std::weak_ptr<KNAreaPickerDelegate> delegate)
    : KNView(gfx::Rect(0, 0, kPanelWidth, gfx::Screen::size().height)), pickerStyle_(style),
      delegate_(std::move(delegate)) {
    setBackgroundColor(gfx::Color::clearColor());
    // Wheel and toolbar are placed from the bottom: in a panel 480 high the wheel starts at 264
    // and the toolbar at 220.
    const double height = bounds().height();
    toolBar_ = knpanel::makeToolbar(height, self_.bind([](KNAreaPickerView& panel) { panel.cancel(); }),
                                    self_.bind([](KNAreaPickerView& panel) { panel.done(); }));
    addSubview(toolBar_);

    locatePicker_ = ui::PickerView::create({0, height - kWheelHeight, kPanelWidth, kWheelHeight});
    locatePicker_->setShowsSelectionIndicator(true);
    addSubview(locatePicker_);

    provinces_ = areaTable(style);
    // Picks the first province at once, so that confirming without turning the wheel still yields
    // the entry it shows.
    if (!provinces_.empty()) {
        pickProvince(0);
    }
}

KNAreaPickerView::~KNAreaPickerView() = default;

std::shared_ptr<KNAreaPickerView> KNAreaPickerView::create(int32_t style,
                                                           std::weak_ptr<KNAreaPickerDelegate> delegate) {
    auto panel = KNView::make<KNAreaPickerView>(style, std::move(delegate));
    // Done after construction because the wheel's data source and delegate need the shared
    // pointer, which does not exist inside the constructor.
    panel->locatePicker_->setDataSource(panel);
    panel->locatePicker_->setDelegate(panel);
    return panel;
}

void KNAreaPickerView::showInView(const ui::ViewPtr& view) {
    knpanel::slideIn(std::static_pointer_cast<ui::View>(shared_from_this()), view, kSlideDuration);
}

void KNAreaPickerView::cancelPicker() {
    knpanel::slideOut(std::static_pointer_cast<ui::View>(shared_from_this()), kSlideDuration);
}

void KNAreaPickerView::done() {
    if (const auto delegate = delegate_.lock()) {
        delegate->pickerAreaDidFinish(*this);
    }
}

// The delegate hears of the cancel before the slide starts, while the panel is still on its host.
void KNAreaPickerView::cancel() {
    if (const auto delegate = delegate_.lock()) {
        delegate->pickerAreaDidCancel(*this);
    }
    cancelPicker();
}

// The index must lie within provinces_; callers check it. The whole pick is rebuilt, so a province
// without cities leaves city name and id empty instead of keeping those of the previous province.
void KNAreaPickerView::pickProvince(size_t index) {
    const base::Value& province = provinces_[index];
    cities_ = province["cities"].asArray().toArray();
    locate_ = {areaText(province["province"]), {}, {}};
    if (!cities_.empty()) {
        pickCity(0);
    }
}

void KNAreaPickerView::pickCity(size_t index) {
    locate_.cityName = areaText(cities_[index]["cityName"]);
    locate_.cityID = areaText(cities_[index]["cityID"]);
}

int KNAreaPickerView::numberOfComponentsInPickerView(ui::PickerView&) {
    return 2;
}

int KNAreaPickerView::numberOfRowsInComponent(ui::PickerView&, int component) {
    if (component == 0) {
        return static_cast<int>(provinces_.size());
    }
    return component == 1 ? static_cast<int>(cities_.size()) : 0;
}

std::optional<std::string> KNAreaPickerView::titleForRow(ui::PickerView&, int row, int component) {
    const base::Array* rows = component == 0 ? &provinces_ : component == 1 ? &cities_ : nullptr;
    if (!rows || row < 0 || static_cast<size_t>(row) >= rows->size()) {
        return std::string();
    }
    return areaText((*rows)[static_cast<size_t>(row)][component == 0 ? "province" : "cityName"]);
}

void KNAreaPickerView::didSelectRow(ui::PickerView& pickerView, int row, int component) {
    if (row < 0) {
        return;
    }
    if (component == 0 && static_cast<size_t>(row) < provinces_.size()) {
        pickProvince(static_cast<size_t>(row));
        // pickProvince has already replaced cities_ and chosen its first city. The second column
        // must go back to row 0 and reload to match; left on row 5, it would show another city
        // than locate_ holds.
        pickerView.selectRow(0, 1, true);
        pickerView.reloadComponent(1);
    } else if (component == 1 && static_cast<size_t>(row) < cities_.size()) {
        pickCity(static_cast<size_t>(row));
    }
}
