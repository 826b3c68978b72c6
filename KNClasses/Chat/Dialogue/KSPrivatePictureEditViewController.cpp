/*
 * Builds a full-screen photo editor and turns the photo, the pen strokes and one line of text into
 * a single picture for the delegate. initWithImage must run before the view loads, because
 * viewDidLoad reads the photo and the seconds to lay out the drawing view, text box, seconds
 * picker and colour bar. Button and gesture handlers then change those views, and the hidden flags
 * of the colour bar and the picker serve as the open or closed state. Pen colour and the guide's
 * seen flag are kept in user defaults under keys holding the user id. Confirming stamps the text,
 * calls the delegate and then leaves by the same path as the back button.
 */
#include "KNClasses/Chat/Dialogue/KSPrivatePictureEditViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

constexpr std::string_view kKSPrivatePictureEditPopShow = "kKNNotifyMessagePopShow";

gfx::ImagePtr KSPrivatePictureEditImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

void KSPrivatePictureEditPostPopShow(int64_t state) {
    base::NotificationCenter::defaultCenter().post(kKSPrivatePictureEditPopShow,
                                                   std::make_shared<const base::Value>(state));
}

// The frame moved inside `area`: left, then top, then right, then bottom edge.
gfx::Rect KSPrivatePictureEditInside(gfx::Rect frame, const gfx::Rect& area) {
    // The right and bottom checks run last, so they win when the frame is larger than the area: it
    // then sticks out at the left or top. A frame that fits ends up wholly inside. With an area
    // from 0 to 320, a 100 wide frame at x 250 has its right edge at 350 and moves to x 220.
    if (frame.x() < area.x()) {
        frame.origin.x = area.x();
    }
    if (frame.y() < area.y()) {
        frame.origin.y = area.y();
    }
    if (frame.maxX() > area.maxX()) {
        frame.origin.x = area.maxX() - frame.width();
    }
    if (frame.maxY() > area.maxY()) {
        frame.origin.y = area.maxY() - frame.height();
    }
    return frame;
}

} // namespace

gfx::Rect KSTextEditFeild::textRectForBounds(const gfx::Rect& bounds) const {
    // A 100 by 35 box gives a text area of 70 by 25 at (15, 8), which leaves 2 points below it.
    // The 30 points taken off the width are the same 30 that textFieldDidEndEditing adds to the
    // measured text, so change both together.
    return {{bounds.x() + 15, bounds.y() + 8}, {bounds.width() - 30, bounds.height() - 10}};
}

gfx::Rect KSTextEditFeild::editingRectForBounds(const gfx::Rect& bounds) const {
    // Same area while typing and at rest, so the text does not jump when editing starts or ends.
    return textRectForBounds(bounds);
}

const std::array<gfx::Color, 16>& KSPrivatePictureEditViewController::colorArray() {
    // The position in this list is what gets saved as the user's pen colour, so reordering the
    // entries changes the colour that a stored number brings back. The strip shows the list from
    // right to left, white at the right end.
    static const std::array<gfx::Color, 16> colors = {
        gfx::Color::rgb255(255, 255, 255), gfx::Color::rgb255(4, 2, 0),      gfx::Color::rgb255(208, 2, 0),
        gfx::Color::rgb255(245, 14, 79),   gfx::Color::rgb255(221, 58, 222), gfx::Color::rgb255(104, 34, 177),
        gfx::Color::rgb255(59, 13, 221),   gfx::Color::rgb255(25, 81, 241),  gfx::Color::rgb255(10, 170, 221),
        gfx::Color::rgb255(29, 217, 196),  gfx::Color::rgb255(12, 170, 66),  gfx::Color::rgb255(81, 202, 8),
        gfx::Color::rgb255(233, 242, 0),   gfx::Color::rgb255(231, 191, 3),  gfx::Color::rgb255(222, 95, 13),
        gfx::Color::rgb255(121, 70, 34),
    };
    return colors;
}

std::optional<int> KSPrivatePictureEditViewController::colorIndexAtPoint(gfx::Point point, gfx::Size picker) {
    // Outside the strip there is no colour. A drag that leaves it therefore keeps the last colour
    // chosen.
    if (point.x < 0 || point.x >= picker.width || point.y < 0 || point.y > picker.height) {
        return std::nullopt;
    }
    // Distance from the right end, less the 5 point margin there. On the 250 point strip, x 238
    // gives 7 and index 0, while x 229 gives 16 and index 1.
    const int cell = static_cast<int>(picker.width - point.x - 5);
    if (cell < -14) {
        return std::nullopt;
    }
    // Division rounds toward zero, so the right margin counts as the first colour: x 248 gives -3
    // and index 0. The left margin does not count: x 3 gives 242, so index 16, which the next
    // check rejects.
    const int index = cell / 15;
    if (index >= static_cast<int>(colorArray().size())) {
        return std::nullopt;
    }
    return index;
}

void KSPrivatePictureEditViewController::initWithImage(gfx::ImagePtr image,
                                                       const std::optional<std::string>& watermarkText) {
    // The seconds go back to the default here, and viewDidLoad puts them in the button title. A
    // missing watermark text becomes an empty string, to which confirming may append the stamp's
    // text.
    originImage_ = std::move(image);
    showTime_ = kDefaultShowTime;
    watermarkText_ = watermarkText.value_or("");
}

std::string KSPrivatePictureEditViewController::userKey(std::string_view format) const {
    // Keeps the settings of several accounts on one device apart. User id 42 turns the pen colour
    // format into "kPicEditPenColor_42"; with no user id the key ends in 0.
    return base::text::replaceAll(format, "%s", std::to_string(KCMainUser::sharedInstance()->userId().value_or(0)));
}

ui::ButtonPtr KSPrivatePictureEditViewController::toolButton(std::string_view background, std::string_view selected) {
    auto button = ui::Button::create();
    button->setBackgroundImage(KSPrivatePictureEditImage(background));
    // An empty name means the button has no picture of its own for the selected state. sizeToFit
    // comes after the pictures are set, and callers keep the resulting size and set only the
    // position.
    if (!selected.empty()) {
        button->setBackgroundImage(KSPrivatePictureEditImage(selected), ui::ControlStateSelected);
    }
    button->sizeToFit();
    return button;
}

void KSPrivatePictureEditViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    ui::Application::sharedInstance().setStatusBarHidden(true);
    navBar()->setHidden(true);
    const gfx::Rect bounds{{0, 0}, gfx::Screen::size()};
    // The layout below works from the screen size and not from the view's current frame, which may
    // still leave room for the status bar; viewDidAppear sets the final frame.
    view()->setFrame(bounds);
    auto background = ui::View::create(bounds);
    background->setBackgroundColor(gfx::Color::blackColor());
    view()->addSubview(background);
    const double width = bounds.width();
    const double height = bounds.height();

    // The tool bar at the bottom edge.
    const auto barImage = KSPrivatePictureEditImage("picture_edit_tool_bar");
    // Without the skin picture the bar falls back to 60 points. The photo area above and the
    // resting place of the colour bar both follow from this height.
    const double barHeight = barImage ? barImage->size().height : 60;
    toolBar_ = ui::ImageView::create({{0, height - barHeight}, {width, barHeight}});
    toolBar_->setImage(barImage);
    toolBar_->setUserInteractionEnabled(true);
    backButton_ = toolButton("imagepicker_botbutton_back", "");
    backButton_->setFrame({{10, 10}, backButton_->frame().size});
    backButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { backButtonPressed(); });
    confirmButton_ = toolButton("imagepicker_botbutton_confirm", "");
    confirmButton_->setFrame({{width - 10 - confirmButton_->frame().width(), 10}, confirmButton_->frame().size});
    confirmButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { confirmButtonPressed(); });
    textButton_ = toolButton("picture_edit_text_button", "picture_edit_text_button_hl");
    textButton_->setFrame({{width / 4 + 28, 0}, textButton_->frame().size});
    textButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { textButtonPressed(); });
    penButton_ = toolButton("picture_edit_pen_button", "picture_edit_pen_button_hl");
    penButton_->setFrame({{width * 3 / 4 - 26 - penButton_->frame().width(), 0}, penButton_->frame().size});
    penButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { penButtonPressed(); });
    // Makes a caption as wide as its button, starting 5 points above the button's bottom edge. The
    // button needs its final frame before this is called.
    const auto captionUnder = [](const ui::ButtonPtr& button, std::string text) {
        auto label =
            ui::Label::create({{button->frame().x(), button->frame().maxY() - 5}, {button->frame().width(), 12}});
        label->setText(std::move(text));
        label->setFont(gfx::Font::systemFont(10));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setTextColor(gfx::Color::rgb255(106, 106, 106));
        return label;
    };
    textLabel_ = captionUnder(textButton_, "文字");
    penLabel_ = captionUnder(penButton_, "涂鸦");
    for (const auto& item :
         std::vector<ui::ViewPtr>{backButton_, confirmButton_, textButton_, penButton_, textLabel_, penLabel_}) {
        toolBar_->addSubview(item);
    }
    view()->addSubview(toolBar_);

    // The picture, fitted into the area above the tool bar.
    const gfx::Rect area{{0, 0}, {width, height - barHeight}};
    gfx::Size fitted = area.size;
    // Fits the photo to the width first and to the height only if it comes out too tall. In a 320
    // by 508 area, a 640 by 960 photo becomes 320 by 480, while 600 by 1200 would be 640 high and
    // so becomes 254 by 508. Without a photo, or with one of zero width, the drawing view fills
    // the area.
    if (originImage_ && originImage_->size().width > 0) {
        const gfx::Size photo = originImage_->size();
        fitted = {area.width(), area.width() * photo.height / photo.width};
        if (fitted.height > area.height()) {
            fitted = {area.height() * photo.width / photo.height, area.height()};
        }
    }
    // Centring leaves equal black margins: the 320 by 480 photo sits at y 14, the 254 wide one at
    // x 33. This frame is also the limit for moving the text box.
    drawingView_ =
        InkpadView::create({{(area.width() - fitted.width) / 2, (area.height() - fitted.height) / 2}, fitted});
    // The stored number is checked against the list before it is used as an index. A negative or
    // too large value falls back to the first colour, so a shorter colour list would not read past
    // its end.
    const int64_t stored = base::UserDefaults::standardUserDefaults().integerForKey(userKey(kPenColorKey));
    drawingView_->setLineColor(
        colorArray()[stored >= 0 && stored < static_cast<int64_t>(colorArray().size()) ? static_cast<size_t>(stored)
                                                                                       : 0]);
    drawingView_->setBgImage(originImage_);
    drawingView_->confirmBgImage();
    // Goes below the tool bar, and so above the black background added first.
    view()->insertSubviewBelow(drawingView_, toolBar_);

    // The stamp's text box.
    textField_ = std::make_shared<KSTextEditFeild>(gfx::Rect{{(width - 100) / 2, height - 260 - 35}, {100, 35}});
    textField_->setReturnKeyType(ui::ReturnKeyType::Done);
    textField_->setHidden(true);
    textField_->layer()->setCornerRadius(19);
    textField_->setTextColor(gfx::Color::whiteColor());
    textField_->setTextAlignment(gfx::TextAlignment::Center);
    textField_->setFont(gfx::Font::systemFont(14));
    textField_->setBackgroundColor(gfx::Color::white(0, 0.4));
    // sharedFromThis needs the controller to be held by a shared pointer already when its view
    // loads. The same goes for the picker's data source and delegate further down.
    textField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(sharedFromThis()));
    // The finger's position is taken in the controller's view, the box's parent, because
    // dragTextField uses it directly as the box's centre.
    textField_->addGestureRecognizer(ui::PanGestureRecognizer::create(
        [this](ui::PanGestureRecognizer& pan) { dragTextField(pan.locationInView(view().get())); }));
    view()->addSubview(textField_);
    // The callback does nothing once the text box is gone. It does not look at which field sent
    // the notice; textChanged reads only this editor's box, so typing in another field merely
    // checks the length again.
    std::weak_ptr<ui::TextField> field = textField_;
    textObserver_ = base::NotificationCenter::defaultCenter().addObserver(ui::kTextFieldTextDidChangeNotification,
                                                                          [this, field](const base::Notification&) {
                                                                              if (field.lock()) {
                                                                                  textChanged();
                                                                              }
                                                                          });

    // The seconds and their picker.
    timeButton_ = toolButton("picture_edit_time_button_bg", "");
    timeButton_->setFrame({{width - 1 - timeButton_->frame().width(), 1}, timeButton_->frame().size});
    timeButton_->setTitle(std::to_string(showTime_) + "\" ");
    timeButton_->setTitleColor(gfx::Color::rgb255(60, 60, 60));
    timeButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { timeButtonPressed(); });
    view()->addSubview(timeButton_);
    // Starts just below the screen's bottom edge, where closeTimePicker also leaves it, so that
    // opening can slide it up.
    timePicker_ = ui::PickerView::create({{0, height}, {width, 220}});
    timePicker_->setHidden(true);
    timePicker_->setShowsSelectionIndicator(true);
    timePicker_->setBackgroundColor(gfx::Color::whiteColor());
    timePicker_->setDataSource(std::dynamic_pointer_cast<ui::PickerViewDataSource>(sharedFromThis()));
    timePicker_->setDelegate(std::dynamic_pointer_cast<ui::PickerViewDelegate>(sharedFromThis()));
    view()->addSubview(timePicker_);

    // The colour bar, below the view until the pen is chosen.
    const auto barBackground = KSPrivatePictureEditImage("picture_edit_colorbar_bg");
    // At least kColorBarHeight, even if the skin picture is lower or absent, so the strip, which
    // spans y 17 to 51, fits inside.
    const double colorBarHeight = std::max(barBackground ? barBackground->size().height : 0.0, kColorBarHeight);
    colorBar_ = ui::ImageView::create({{0, height}, {width, colorBarHeight}});
    colorBar_->setImage(barBackground ? barBackground->stretchable(0, 0) : nullptr);
    colorBar_->setHidden(true);
    colorBar_->setUserInteractionEnabled(true);
    undoButton_ = toolButton("picture_edit_undo_button_bg", "");
    undoButton_->setImage(KSPrivatePictureEditImage("picture_edit_undo_button"));
    undoButton_->setFrame({{8, 17.5}, undoButton_->frame().size});
    undoButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { undoButtonPressed(); });
    // The strip: one 15-point cell per colour, the first at the right end, on the strip's picture.
    const auto stripImage = KSPrivatePictureEditImage("picture_edit_color_bg");
    // 16 cells of 15 points and a 5 point margin at each end make 250. The strip starts at x 60 in
    // the bar and so ends at 310; setPenColorIndex has its bubble offset worked out for that
    // place.
    const double stripWidth = 15.0 * static_cast<double>(colorArray().size()) + 10;
    colorPicker_ = ui::ImageView::create({{60, 17}, {stripWidth, kColorStripHeight}});
    if (stripImage) {
        colorPicker_->setImage(stripImage->stretchable(static_cast<int>(stripImage->size().width / 2),
                                                       static_cast<int>(stripImage->size().height / 2)));
    }
    for (size_t i = 0; i < colorArray().size(); ++i) {
        // Each 13 point swatch sits in its 15 point cell with a gap on both sides. Index 0 starts
        // at 250 - 5 - 15 + 1.5 = 231.5 and index 15 at 6.5. colorIndexAtPoint counts with the
        // same margin and cell width, so the two must change together.
        auto swatch = ui::View::create(
            {{stripWidth - 5 - 15.0 * static_cast<double>(i + 1) + 1.5, 5}, {13, kColorStripHeight - 10}});
        swatch->setBackgroundColor(colorArray()[i]);
        swatch->layer()->setCornerRadius(2);
        // The white cell shows on a light strip too.
        swatch->layer()->setBorderWidth(0.5);
        swatch->layer()->setBorderColor(gfx::Color::white(0.6));
        // Touches go to the strip, whose recognisers need positions in the strip's own
        // coordinates.
        swatch->setUserInteractionEnabled(false);
        colorPicker_->addSubview(swatch);
    }
    colorPicker_->setUserInteractionEnabled(true);
    // A tap is a finished choice at once. A drag chooses a colour at every move and is finished
    // only when it ends or is cancelled, so the bubble stays up under the moving finger.
    colorPicker_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        [this](ui::TapGestureRecognizer& tap) { chooseColorAt(tap.locationInView(colorPicker_.get()), true); }));
    colorPicker_->addGestureRecognizer(ui::PanGestureRecognizer::create([this](ui::PanGestureRecognizer& pan) {
        const auto state = pan.state();
        chooseColorAt(pan.locationInView(colorPicker_.get()),
                      state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled);
    }));
    // The bubble reaches 25 points above the colour bar and ends at y 19, just over the top of the
    // strip. It is added after the strip so that it is drawn over it.
    colorBubble_ = ui::ImageView::create({{0, -25}, {36, 44}});
    if (const auto bubble = KSPrivatePictureEditImage("picture_edit_color_bubble")) {
        colorBubble_->setImage(bubble->stretchable(static_cast<int>(bubble->size().width / 2),
                                                   static_cast<int>(bubble->size().height / 2)));
    }
    colorBubble_->setHidden(true);
    colorLabel_ = ui::Label::create({{5, 5}, {26, 26}});
    colorLabel_->layer()->setCornerRadius(2);
    colorBubble_->addSubview(colorLabel_);
    colorBar_->addSubview(undoButton_);
    colorBar_->addSubview(colorPicker_);
    colorBar_->addSubview(colorBubble_);
    view()->addSubview(colorBar_);

    background->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { tapedOnImageView(); }));
    // The drawing view covers part of the background as a sibling, so both need a recogniser for a
    // tap anywhere outside the controls to close the keyboard or picker.
    drawingView_->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { tapedOnImageView(); }));

    if (!base::UserDefaults::standardUserDefaults().boolForKey(userKey(kGuideKey))) {
        // The guide over everything: its picture on a dimmed screen, gone at the first tap.
        guideImageView_ = ui::ImageView::create(bounds);
        guideImageView_->setBackgroundColor(gfx::Color::white(0, 0.6));
        auto guide = KCResManager::sharedInstance()->imageForKey("picture_edit_guide");
        if (guide && height == 568) {
            guide = guide->stretchable(0, 240);
        }
        guideImageView_->setImage(guide);
        guideImageView_->setContentMode(ui::ContentMode::Center);
        guideImageView_->setUserInteractionEnabled(true);
        guideImageView_->addGestureRecognizer(
            ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { dismissGuide(); }));
        // Added last so that it lies over all the controls and takes the first tap.
        view()->addSubview(guideImageView_);
    }
}

void KSPrivatePictureEditViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    ui::Application::sharedInstance().setStatusBarHidden(true);
    // Hidden only while the editor is up; viewWillDisappear reverses this, the status bar and the
    // posted state. There may be no such window at the moment, hence the check in both places.
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(true);
    }
    KSPrivatePictureEditPostPopShow(13);
}

void KSPrivatePictureEditViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    // Presented below the status bar that was showing; the editor takes the whole screen.
    if (const auto window = view()->window()) {
        view()->setFrame(window->bounds());
    }
}

void KSPrivatePictureEditViewController::viewWillDisappear(bool animated) {
    ui::Application::sharedInstance().setStatusBarHidden(false);
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(false);
    }
    KSPrivatePictureEditPostPopShow(12);
    KNNavigationViewController::viewWillDisappear(animated);
}

void KSPrivatePictureEditViewController::dismissGuide() {
    // The flag is saved when the guide is dismissed, not when it is shown. A user who leaves
    // without tapping it sees it again next time.
    base::UserDefaults::standardUserDefaults().setBool(true, userKey(kGuideKey));
    if (guideImageView_) {
        guideImageView_->removeFromSuperview();
        guideImageView_.reset();
    }
}

void KSPrivatePictureEditViewController::penButtonPressed() {
    // Off until the slide ends. The hidden flag that tells open from closed changes only at the
    // end of the closing slide, so a second press in between would take the wrong branch.
    penButton_->setEnabled(false);
    const double height = view()->bounds().height();
    // The animation blocks hold the views themselves and not the controller, so they can still
    // finish after the editor has been dismissed.
    const auto bar = colorBar_;
    const auto pen = penButton_;
    if (colorBar_->isHidden()) {
        colorBar_->setHidden(false);
        penButton_->setSelected(true);
        penLabel_->setTextColor(gfx::Color::whiteColor());
        drawingView_->startDrawing();
        // The open bar rests directly on the tool bar: with the tool bar at y 508 and a 70 point
        // bar, the top is 438.
        const double top = toolBar_->frame().y() - bar->frame().height();
        ui::View::animate(
            0.2, 0, ui::AnimationOptionNone,
            [bar, top] {
                bar->setFrame({{0, top}, bar->frame().size});
            },
            [pen](bool) { pen->setEnabled(true); });
        return;
    }
    // Drawing stops at once, before the bar has slid away; strokes are possible only while the pen
    // is selected.
    drawingView_->stopDrawing();
    penButton_->setSelected(false);
    penLabel_->setTextColor(gfx::Color::rgb255(106, 106, 106));
    ui::View::animate(
        0.2, 0, ui::AnimationOptionNone,
        [bar, height] {
            bar->setFrame({{0, height}, bar->frame().size});
        },
        [pen, bar](bool) {
            // The bar is hidden only after sliding out, otherwise it would vanish at the start of
            // the animation.
            pen->setEnabled(true);
            bar->setHidden(true);
        });
}

void KSPrivatePictureEditViewController::setPenColorIndex(int index) {
    // The index must lie within the colour list, as there is no check here; colorIndexAtPoint
    // returns only such values.
    const auto& color = colorArray()[static_cast<size_t>(index)];
    // Right edge of the bubble in the colour bar. For index 0 it is 315, so the 36 point bubble is
    // centred at 297, above the swatch centred at 298. Each further index moves it one cell to the
    // left.
    const double right = 315 - 15.0 * index;
    colorBubble_->setFrame(
        {{right - colorBubble_->frame().width(), colorBubble_->frame().y()}, colorBubble_->frame().size});
    colorBubble_->setHidden(false);
    colorLabel_->setBackgroundColor(color);
    drawingView_->setLineColor(color);
    // Saved at every change, also in the middle of a drag, so the next editor starts with the last
    // colour touched.
    base::UserDefaults::standardUserDefaults().setInteger(index, userKey(kPenColorKey));
}

void KSPrivatePictureEditViewController::chooseColorAt(gfx::Point point, bool settled) {
    // A point without a colour changes nothing, but a settled choice still goes on to hide the
    // bubble.
    if (const auto index = colorIndexAtPoint(point, colorPicker_->bounds().size)) {
        setPenColorIndex(*index);
    }
    if (!settled) {
        return;
    }
    // Restarting the timer gives the newest choice its full display time. The callback holds the
    // bubble weakly, so a pending timer does not keep it alive.
    colorBubbleTimer_.stop();
    std::weak_ptr<ui::ImageView> bubble = colorBubble_;
    colorBubbleTimer_.start(0.5, false, [bubble] {
        if (const auto shown = bubble.lock()) {
            shown->setHidden(true);
        }
    });
}

void KSPrivatePictureEditViewController::undoButtonPressed() {
    drawingView_->undoLatestStep();
}

void KSPrivatePictureEditViewController::textButtonPressed() {
    // Pressing again returns to the same box with its text and place kept. If editing ends with no
    // text, textFieldDidEndEditing hides it.
    textField_->setHidden(false);
    textField_->becomeFirstResponder();
    showKeyBoard_ = true;
}

void KSPrivatePictureEditViewController::textChanged() {
    // Whole characters: the cut never splits a pair of UTF-16 units.
    if (base::text::utf16Length(textField_->text()) > kMaxStampLength) {
        textField_->setText(base::text::prefixUtf16(textField_->text(), kMaxStampLength));
    }
}

bool KSPrivatePictureEditViewController::textFieldShouldReturn(ui::TextField& textField) {
    // Giving up the keyboard ends editing, and textFieldDidEndEditing then resizes or hides the
    // box.
    textField.resignFirstResponder();
    return true;
}

void KSPrivatePictureEditViewController::textFieldDidEndEditing(ui::TextField& textField) {
    if (textField.text().empty()) {
        textField.setHidden(true);
        return;
    }
    // Measured with the same 14 point font as the box uses. A change of font must be made in both
    // places, or the box will no longer fit its text.
    const gfx::Size text =
        gfx::TextMeasure::sizeForWidth(textField.text(), gfx::Font::systemFont(14), 1000, gfx::LineBreakMode::WordWrap);
    // The text plus its 15 point insets, but never wider than the picture, so the box can always
    // be kept inside it. Text 60 points wide around a centre of 160 gives a 90 point box at x 115.
    const double width = std::min(text.width + 30, drawingView_->frame().width());
    const gfx::Point center = textField.center();
    textField.setFrame({{center.x - width / 2, textField.frame().y()}, {width, textField.frame().height()}});
    // Growing around the centre can push an edge past the picture when the box was near a side, so
    // it is moved back in.
    keepTextFieldOnPicture();
}

void KSPrivatePictureEditViewController::keepTextFieldOnPicture() {
    textField_->setFrame(KSPrivatePictureEditInside(textField_->frame(), drawingView_->frame()));
}

void KSPrivatePictureEditViewController::dragTextField(gfx::Point inView) {
    // The centre jumps to the finger and is then corrected. With the picture's left edge at 0, a
    // 100 point box and a finger at x 20 would start at -30 and is put at 0.
    textField_->setCenter(inView);
    keepTextFieldOnPicture();
}

void KSPrivatePictureEditViewController::tapedOnImageView() {
    if (showKeyBoard_) {
        textField_->resignFirstResponder();
    }
    if (!timePicker_->isHidden()) {
        closeTimePicker();
    }
}

void KSPrivatePictureEditViewController::timeButtonPressed() {
    if (!timePicker_->isHidden()) {
        closeTimePicker();
        return;
    }
    timePicker_->setHidden(false);
    // Rows count from 0 and seconds from 1, so 10 seconds selects row 9. The row is set before the
    // slide, so the picker comes up showing the current value.
    timePicker_->selectRow(showTime_ - 1, 0, false);
    // The colour bar was added later and would otherwise cover the picker when both are open.
    view()->bringSubviewToFront(timePicker_);
    const auto picker = timePicker_;
    const double top = view()->bounds().height() - picker->frame().height();
    ui::View::animate(0.2, [picker, top] { picker->setFrame({{0, top}, picker->frame().size}); });
}

void KSPrivatePictureEditViewController::closeTimePicker() {
    const auto picker = timePicker_;
    const double height = view()->bounds().height();
    ui::View::animate(
        0.2, 0, ui::AnimationOptionNone,
        [picker, height] {
            picker->setFrame({{0, height}, picker->frame().size});
        },
        [picker](bool) { picker->setHidden(true); });
}

int KSPrivatePictureEditViewController::numberOfComponentsInPickerView(ui::PickerView& /*pickerView*/) {
    return 1;
}

int KSPrivatePictureEditViewController::numberOfRowsInComponent(ui::PickerView& /*pickerView*/, int /*component*/) {
    // Rows 0 to 9 stand for 1 to 10 seconds; viewForRow and didSelectRow both add the 1.
    return 10;
}

std::optional<double> KSPrivatePictureEditViewController::widthForComponent(ui::PickerView& /*pickerView*/,
                                                                            int /*component*/) {
    return 120;
}

std::shared_ptr<ui::View> KSPrivatePictureEditViewController::viewForRow(ui::PickerView& /*pickerView*/, int row,
                                                                         int /*component*/,
                                                                         std::shared_ptr<ui::View> /*reusingView*/) {
    auto label = ui::Label::create({{0, 0}, {100, 30}});
    label->setText(std::to_string(row + 1));
    label->setTextColor(gfx::Color::blackColor());
    label->setFont(gfx::Font::boldSystemFont(20));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

void KSPrivatePictureEditViewController::didSelectRow(ui::PickerView& /*pickerView*/, int row, int /*component*/) {
    // Takes effect as soon as a row is selected, with no separate confirmation. The delegate is
    // not handed this value but can read it from the editor through showTime.
    showTime_ = row + 1;
    timeButton_->setTitle(std::to_string(showTime_) + "\" ");
}

void KSPrivatePictureEditViewController::confirmButtonPressed() {
    // The editor stays on screen while it is being dismissed, so a second press could arrive. The
    // flag is never cleared, which limits an editor to one delivery.
    if (delivered_) {
        return;
    }
    delivered_ = true;
    if (!textField_->isHidden() && !textField_->text().empty()) {
        // The box and the drawing view have the same parent but different origins. With the
        // picture at (0, 14), a box at (110, 273) is stamped at (110, 259).
        const gfx::Rect box = drawingView_->convertRectFrom(textField_->bounds(), textField_.get());
        drawingView_->addText(*textField_, box);
        watermarkText_ += textField_->text();
    }
    // The text must be stamped before the picture is read, or it would be missing from the result.
    // If the delegate is already gone, the editor just closes.
    if (const auto delegate = delegate_.lock()) {
        delegate->privatePictureEditViewControllerDidFinished(*this, drawingView_->image(), watermarkText_);
    }
    backButtonPressed();
}

void KSPrivatePictureEditViewController::backButtonPressed() {
    // Nothing is delivered from here, so leaving by the back button drops strokes and text.
    // Without a presenter the call does nothing.
    if (const auto presenter = presentingViewController()) {
        presenter->dismissModalViewControllerAnimated(true);
    }
}
