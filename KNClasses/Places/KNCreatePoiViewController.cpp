/*
 * Lays out the place form, keeps its Send button in step with the name, and sends what was typed.
 * The opener's dictionary becomes query_, which Send completes with the fields' contents and posts
 * through a request kept in request_. The answer comes back to sent, which closes the form and
 * hands the new place to the delegate, or to failed, which shows an alert and closes it. An init
 * method with place information has to run before Send can do anything. The category picker
 * reaches the form through a small listener, and its choice lives only as the text of the category
 * field.
 */
#include "KNClasses/Places/KNCreatePoiViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The three rows are 51 apart (41 high and a gap of 10), so the fields start at 64, 115 and 166.
constexpr double kFieldLeft = 75;
constexpr double kFieldTop = 64;
constexpr double kFieldGap = 10;
constexpr gfx::Size kFieldSize{233, 41};
// The modal stack slides the form up to show it and down to close it.
constexpr int kSlide = 1;

// Falls back to the system font of the same size where the named one is not available.
gfx::Font heiti(double size) {
    return gfx::Font::fontWithName("STHeitiSC-Medium", size).value_or(gfx::Font::systemFont(size));
}

bool blank(std::string_view text) {
    return NSStringEx::trim(text).empty();
}

} // namespace

// Without info query_ stays unset, and Send then returns before it makes a request. The focus flag
// is used up by the first viewDidAppear that finds the name field.
void KNCreatePoiViewController::initWithPoiInfoDic(const std::optional<base::Dictionary>& info) {
    if (info) {
        query_ = *info;
    }
    focusName_ = true;
}

void KNCreatePoiViewController::initWithPoiInfoDic(const std::optional<base::Dictionary>& info,
                                                   const std::string& name) {
    initWithPoiInfoDic(info);
    // Kept until loadView, since the name field does not exist yet.
    initialName_ = name;
}

void KNCreatePoiViewController::initWithParams(const base::Value& params) {
    const PlacesRoutes::CreatePlace place = PlacesRoutes::CreatePlace::fromValue(params);
    // A route without a name gives an empty one, which loadView treats as nothing to prefill.
    initWithPoiInfoDic(place.info, place.name.value_or(""));
}

// Works in one pass over the source, so an ampersand it writes is not escaped again: a&<b gives
// a&amp;&lt;b. Text that already holds entities is escaped once more, so call it once per text.
// The bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string KNCreatePoiViewController::poiNamepreParseER(std::string_view text) {
    // As the entity escape of texts, with the apostrophe as a numeric reference.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"':
            escaped += "&quot;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Takes the id and position from the reply but the name and address from what was sent; the
// reply's poi_name and poi_address only decide whether those keys are set. With pid 7, some
// poi_name and a sent name "A", the result holds place_id 7 and place_name "A". A key whose source
// is absent is left out rather than set to null.
base::Dictionary KNCreatePoiViewController::createdPlace(const base::Value& reply, const base::Dictionary& sent) {
    base::Dictionary place;
    const base::Value& info = reply.find("base_info");
    if (info.contains("pid")) {
        place.set("place_id", info["pid"]);
    }
    if (info.contains("poi_name")) {
        place.set("place_name", sent.find("name"));
    }
    // Send erases the address from the query when the field is empty, so its presence there has to
    // be checked too.
    if (info.contains("poi_address") && sent.contains("address")) {
        place.set("address", sent.find("address"));
    }
    // The position as the server placed it, never the base record's.
    if (reply.contains("lat_gps")) {
        place.set("gps_latitude", reply.find("lat_gps"));
    }
    if (reply.contains("lon_gps")) {
        place.set("gps_longitude", reply.find("lon_gps"));
    }
    return place;
}

// Builds one row and adds it to the view, so the view must exist. The form becomes the field's
// delegate, which is how the text field methods at the end come to be called; they tell the fields
// apart by address. shared_from_this needs the form to be owned by a shared_ptr.
std::shared_ptr<ui::TextField> KNCreatePoiViewController::makeField(double y, std::string_view labelText) {
    auto field = ui::TextField::create({kFieldLeft, y, kFieldSize.width, kFieldSize.height});
    field->setTextColor(gfx::Color::white(0.2));
    field->setFont(heiti(16));
    field->setBackground(UIImageKNAdditions::middleStretchableImageWithKey("login_v_input_bg"));
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
    // An empty view 10 wide serves as the left margin of the text, shown whether or not the field
    // is being edited.
    field->setLeftView(ui::View::create({0, 0, 10, kFieldSize.height}));
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    view()->addSubview(field);

    // The label runs from 9 to 84 and so overlaps the field, which starts at 75. It is added after
    // the field and has a clear background, so the field's edge shows through.
    auto label = ui::Label::create({9, y, 75, kFieldSize.height});
    label->setText(std::string(labelText));
    label->setFont(heiti(19));
    label->setTextColor(gfx::Color::white(0.2));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(label);
    return field;
}

// Passes the picker's questions on to the form. The form owns this listener through
// pickerListener_, so the pointer back is weak; a strong one would keep both alive for good. Once
// the form is gone the picker is told of no components and no rows, and a choice is dropped.
class KNCreatePoiViewController::PickerListener final : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    explicit PickerListener(std::weak_ptr<KNCreatePoiViewController> form) : form_(std::move(form)) {}
    int numberOfComponentsInPickerView(ui::PickerView& picker) override {
        const auto form = form_.lock();
        return form ? form->numberOfComponentsInPickerView(picker) : 0;
    }
    int numberOfRowsInComponent(ui::PickerView& picker, int component) override {
        const auto form = form_.lock();
        return form ? form->numberOfRowsInComponent(picker, component) : 0;
    }
    std::optional<double> rowHeightForComponent(ui::PickerView& picker, int component) override {
        const auto form = form_.lock();
        return form ? form->rowHeightForComponent(picker, component) : std::nullopt;
    }
    std::optional<std::string> titleForRow(ui::PickerView& picker, int row, int component) override {
        const auto form = form_.lock();
        return form ? form->titleForRow(picker, row, component) : std::nullopt;
    }
    void didSelectRow(ui::PickerView& picker, int row, int component) override {
        if (const auto form = form_.lock()) {
            form->didSelectRow(picker, row, component);
        }
    }

private:
    std::weak_ptr<KNCreatePoiViewController> form_;
};

void KNCreatePoiViewController::loadView() {
    KNPublishBaseViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setUserInteractionEnabled(true);

    accessoryBar()->setTitle(std::string(kTitle));
    const auto skin = KCResManager::sharedInstance();
    const auto& send = accessoryBar()->rightButton();
    send->setImage(skin->imageForKey("navigationbar_btn_complete"), ui::ControlStateNormal);
    send->setImage(skin->imageForKey("navigationbar_btn_complete_disable"), ui::ControlStateDisabled);
    // Send starts disabled and is enabled by a name that is not blank, either prefilled at the end
    // of this method or typed later.
    setSendEnabled(false);

    // Picker and toolbar start in the positions hiddenPickTypeView gives them: on a screen 480
    // high the picker is at 500 and the toolbar, placed from the picker's frame, at 460. Change
    // both places together.
    pickTypeView_ = ui::PickerView::create({0, screen.height - 20 + kToolbarHeight, screen.width, kPickerHeight});
    pickerListener_ =
        std::make_shared<PickerListener>(std::dynamic_pointer_cast<KNCreatePoiViewController>(shared_from_this()));
    pickTypeView_->setDataSource(pickerListener_);
    pickTypeView_->setDelegate(pickerListener_);
    pickTypeView_->setShowsSelectionIndicator(true);

    toolBar_ = ui::Toolbar::create({0, pickTypeView_->frame().y() - kToolbarHeight, screen.width, kToolbarHeight});
    toolBar_->setBarStyle(ui::BarStyle::Black);
    // The flexible space pushes the Done button to the right end. Its handler holds the form
    // weakly, because the form owns the toolbar and the toolbar its items.
    toolBar_->setItems(
        {ui::Toolbar::flexibleSpaceItem(),
         std::make_shared<ui::BarButtonItem>(
             ui::BarButtonItem::SystemItem::Done,
             base::bindWeak(this, [](KNCreatePoiViewController& form, ui::BarButtonItem&) { form.toolbarAction(); }))});

    poiNameField_ = makeField(kFieldTop, "名称");
    poiNameField_->setPlaceholder("如:北京大学图书馆");
    poiNameField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    ui::TextInputTraits nameTraits = poiNameField_->textInputTraits();
    nameTraits.returnKeyType = ui::ReturnKeyType::Next;
    poiNameField_->setTextInputTraits(nameTraits);

    poiAddressField_ = makeField(kFieldTop + kFieldSize.height + kFieldGap, "地址");
    poiAddressField_->setPlaceholder("如:北京市海淀区北京大学院内");
    poiAddressField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    ui::TextInputTraits addressTraits = poiAddressField_->textInputTraits();
    addressTraits.returnKeyType = ui::ReturnKeyType::Done;
    poiAddressField_->setTextInputTraits(addressTraits);

    poiTypeField_ = makeField(kFieldTop + 2 * (kFieldSize.height + kFieldGap), "分类");
    // The prompt is real text and not a placeholder, so Send has to compare with kTypePrompt to
    // know that no category was chosen.
    poiTypeField_->setText(kTypePrompt);
    // This field refuses editing in textFieldShouldBeginEditing; the touch opens the picker
    // instead of a keyboard.
    poiTypeField_->addTarget(
        this, ui::ControlEventTouchDown,
        base::bindWeak(this, [](KNCreatePoiViewController& form, ui::Control&) { form.showPickTypeView(); }));
    auto arrow = ui::ImageView::create(skin->imageForKey("textfield_arrow"));
    arrow->setFrame({200, 6, arrow->frame().width(), arrow->frame().height()});
    poiTypeField_->addSubview(arrow);

    // Added after the rows, so that the raised picker and toolbar lie over the fields.
    view()->addSubview(pickTypeView_);
    view()->addSubview(toolBar_);

    // Send was disabled above, so a prefilled name has to enable it here. A name of spaces alone
    // is shown but leaves it disabled.
    if (!initialName_.empty()) {
        poiNameField_->setText(initialName_);
        setSendEnabled(!blank(initialName_));
    }
}

void KNCreatePoiViewController::viewDidAppear(bool animated) {
    KNPublishBaseViewController::viewDidAppear(animated);
    if (focusName_ && poiNameField_) {
        // Cleared at once, so that coming back to the form later does not raise the keyboard
        // again.
        focusName_ = false;
        poiNameField_->becomeFirstResponder();
    }
}

// The fields become null here, which is why the methods that may run later test them first. The
// query goes too, so an init method must supply it again before another send.
void KNCreatePoiViewController::kelvorViewDidUnload() {
    poiNameField_ = nullptr;
    poiAddressField_ = nullptr;
    poiTypeField_ = nullptr;
    poiType_.reset();
    query_.reset();
    KNPublishBaseViewController::kelvorViewDidUnload();
}

void KNCreatePoiViewController::setSendEnabled(bool enabled) {
    accessoryBar()->rightButton()->setEnabled(enabled);
}

void KNCreatePoiViewController::resignFields() {
    for (const auto& field : {poiNameField_, poiAddressField_, poiTypeField_}) {
        if (field) {
            field->resignFirstResponder();
        }
    }
}

// Closes at once when the name is empty, even if an address or a category was entered; otherwise
// it asks first. The test is for empty, not blank, so a name of spaces also brings up the
// question. Only the alert's first block leaves the form; the second does nothing.
void KNCreatePoiViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    if (!poiNameField_ || poiNameField_->text().empty()) {
        if (const auto app = KSAppDelegate::sharedInstance()) {
            app->dismissModelViewController(kSlide);
        }
        return;
    }
    const std::string title = KCError::errorWithCode(kGiveUpCode, kGiveUpMessage).titleForError();
    alertView_ = KVAlertView::alertViewWith(
        title, std::nullopt, base::bindWeak(this, [](KNCreatePoiViewController& form) { form.dismissSelf(); }), [] {});
    alertView_->show();
}

void KNCreatePoiViewController::dismissSelf() {
    // With the delegate dropped, a reply that still arrives after the user gave up opens nothing
    // at the opener.
    delegate_.reset();
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kSlide);
    }
}

// Checks lengths, completes query_, then replaces any running request. query_ outlives a single
// send, so each optional key is either set or erased; otherwise an address from an earlier attempt
// would go out after the user had emptied the field.
void KNCreatePoiViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    if (!poiNameField_) {
        return;
    }
    const std::string name = poiNameField_->text();
    const std::string address = poiAddressField_->text();
    // The limit is inclusive: a count of 128 passes and 129 is refused, for the name and the
    // address alike. The refusal leaves the form open and the query untouched.
    if (NSStringEx::CountWord(name) > kMaxLength || NSStringEx::CountWord(address) > kMaxLength) {
        KCError::errorWithCode(kTooLongCode, std::nullopt).showHUD(0);
        return;
    }
    if (!query_) {
        return;
    }
    if (!address.empty()) {
        query_->set("address", base::Value(poiNamepreParseER(address)));
    } else {
        query_->erase("address");
    }
    const std::string& type = poiTypeField_->text();
    // Both an empty field and the untouched prompt mean no category, and the type key is then not
    // sent.
    if (!type.empty() && type != kTypePrompt) {
        query_->set("type", base::Value(type));
    } else {
        query_->erase("type");
    }
    query_->set("name", base::Value(name));
    query_->set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));

    // Typing in the name field enables Send again while a request is still running, so a second
    // tap can get here. The older request is cancelled, and the new one takes its place.
    if (request_) {
        request_->cancelRequest();
    }
    request_ = KCBaseRequest::create();
    // failed puts up its own alert, so the request is told not to show the error as well.
    request_->setAutoShowError(false);
    request_->setOnCompletion(
        base::bindWeak(this, [](KNCreatePoiViewController& form, const base::Value& reply) { form.sent(reply); }));
    request_->setOnError(
        base::bindWeak(this, [](KNCreatePoiViewController& form, const KCError& error) { form.failed(error); }));
    // Disabled until the answer; both sent and failed enable it again.
    setSendEnabled(false);
    request_->sendQuery(*query_, kMethod);
}

void KNCreatePoiViewController::sent(const base::Value& reply) {
    // Dropping the request makes isSending false before anything else runs. A null reply ends
    // there, with the form still open and Send ready for another try.
    request_ = nullptr;
    setSendEnabled(true);
    if (reply.isNull()) {
        return;
    }
    // Built before the form is dismissed, because it needs query_ and kelvorViewDidUnload clears
    // that.
    const base::Value place(createdPlace(reply, query_.value_or(base::Dictionary())));
    // Told after the form has gone, so that the opener may close itself or present another.
    const auto delegate = delegate_.lock();
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(0);
    }
    resignFields();
    if (delegate) {
        delegate->enterPublisherView(place);
    }
}

// The entries are not kept for another try: the form closes under the alert, and the delegate is
// not told.
void KNCreatePoiViewController::failed(const KCError& error) {
    request_ = nullptr;
    setSendEnabled(true);
    alertView_ = KVAlertView::alertViewWith(error.titleForError(), std::nullopt, {}, false);
    alertView_->show();
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kSlide);
    }
}

// The text fields give up focus first, so the keyboard does not compete with the picker for the
// bottom of the screen. At a height of 480 the picker goes to 244 and the toolbar to 204. The move
// itself is not animated here, while toolbarAction animates the way back.
void KNCreatePoiViewController::showPickTypeView() {
    resignFields();
    const gfx::Size screen = gfx::Screen::size();
    pickTypeView_->setFrame({0, screen.height - 20 - kPickerHeight, screen.width, kPickerHeight});
    toolBar_->setFrame({0, pickTypeView_->frame().y() - kToolbarHeight, screen.width, kToolbarHeight});
}

// Puts both back where loadView placed them. The picker's frame is set first, since the toolbar's
// position is read from it.
void KNCreatePoiViewController::hiddenPickTypeView() {
    const gfx::Size screen = gfx::Screen::size();
    pickTypeView_->setFrame({0, screen.height - 20 + kToolbarHeight, screen.width, kPickerHeight});
    toolBar_->setFrame({0, pickTypeView_->frame().y() - kToolbarHeight, screen.width, kToolbarHeight});
}

void KNCreatePoiViewController::toolbarAction() {
    ui::View::animate(0.5, base::bindWeak(this, [](KNCreatePoiViewController& form) { form.hiddenPickTypeView(); }));
}

// The name is what counts for sending, as Send reads the field's text. The code is only kept for
// poiType() and is not put into the query; a choice on the inline picker leaves it as it was.
void KNCreatePoiViewController::didSelectedType(int32_t code, const std::string& name) {
    if (poiTypeField_) {
        poiTypeField_->setText(name);
    }
    poiType_ = code;
}

int KNCreatePoiViewController::numberOfComponentsInPickerView(ui::PickerView&) {
    return 1;
}

int KNCreatePoiViewController::numberOfRowsInComponent(ui::PickerView&, int) {
    return static_cast<int>(kTypeNames.size());
}

std::optional<double> KNCreatePoiViewController::rowHeightForComponent(ui::PickerView&, int) {
    return kPickerRowHeight;
}

std::optional<std::string> KNCreatePoiViewController::titleForRow(ui::PickerView&, int row, int) {
    // A row outside the names gives no title, and didSelectRow then leaves the field alone.
    if (row < 0 || static_cast<size_t>(row) >= kTypeNames.size()) {
        return std::nullopt;
    }
    return std::string(kTypeNames[static_cast<size_t>(row)]);
}

// Row 0 is the prompt itself, so choosing it takes an earlier category back: Send sees kTypePrompt
// and leaves the type out.
void KNCreatePoiViewController::didSelectRow(ui::PickerView&, int row, int) {
    if (const auto title = titleForRow(*pickTypeView_, row, 0); title && poiTypeField_) {
        poiTypeField_->setText(*title);
    }
}

bool KNCreatePoiViewController::textFieldShouldBeginEditing(ui::TextField& textField) {
    return &textField != poiTypeField_.get();
}

// Asked before the edit takes place, so the text as it will be is put together here to decide on
// Send. Deleting the only letter of "a" gives an empty string and disables it. The edit is allowed
// in any case; length is checked only on Send.
bool KNCreatePoiViewController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                              std::string_view replacement) {
    if (&textField == poiNameField_.get()) {
        const std::string& text = textField.text();
        // The range counts UTF-16 units while the string holds UTF-8 bytes, so both ends are
        // converted. In "北京大学" a range at 2 of length 1 becomes bytes 6 to 9, and deleting it
        // leaves "北京学".
        const size_t from = base::text::Utf16Cursor(text).byteOffset(range.location);
        const size_t to = base::text::Utf16Cursor(text).byteOffset(range.location + range.length);
        std::string changed = text.substr(0, from);
        changed += replacement;
        // Capped because substr throws when its start lies past the end of the string.
        changed += text.substr(std::min(to, text.size()));
        setSendEnabled(!blank(changed));
    }
    return true;
}

bool KNCreatePoiViewController::textFieldShouldClear(ui::TextField& textField) {
    if (&textField == poiNameField_.get() || &textField == poiAddressField_.get()) {
        setSendEnabled(false);
    }
    return true;
}

// Follows the return keys set in loadView: Next on the name moves to the address, Done on the
// address ends editing.
bool KNCreatePoiViewController::textFieldShouldReturn(ui::TextField& textField) {
    if (&textField == poiNameField_.get()) {
        poiAddressField_->becomeFirstResponder();
    } else if (&textField == poiAddressField_.get()) {
        textField.resignFirstResponder();
    }
    return true;
}
