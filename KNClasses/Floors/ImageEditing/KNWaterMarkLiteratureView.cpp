/*
 * Lays out the literature watermark templates of a photo page: each one pairs a style() row with a
 * layoutSubviews() that places its pictures and labels by fixed offsets. A pass runs the base
 * layout, gives the panel its frame, then sets each text, fits it and positions it, with later
 * parts measured from the edges of earlier ones. That order matters, because right and bottom
 * alignment needs a label's final size. Pictures and extra labels are made at the first pass and
 * kept, so a pass can be repeated at any time without adding views twice. Dates come from the
 * weather item, and captions left empty take the style's default words.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLiteratureView.h"

#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Date.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Context.h"

namespace {

using Frame = UIViewKNAdditions;

constexpr std::string_view kFromPhone = "来自凯沃iPhone";
constexpr std::string_view kFromKelvor = "From Kelvor";

// Falls back to the system font at the same size when no font of that name is found, so callers
// always get a usable font.
gfx::Font helvetica(double pointSize) {
    return gfx::Font::fontWithName("Helvetica", pointSize).value_or(gfx::Font::systemFont(pointSize));
}

// Greys on a scale of 0 to 1: 40/255 is about 0.16 and 80/255 about 0.31, so a caption comes out
// darker than the other labels of its template.
const gfx::Color kCaptionGrey = gfx::Color::white(40.0 / 255);
const gfx::Color kTemplateGrey = gfx::Color::white(80.0 / 255);
const gfx::Color kLetterGrey = gfx::Color(0.2, 0.2, 0.2);

} // namespace

// --- The page-wide colour with a hole

FillColorBeyondFrameView::FillColorBeyondFrameView(const gfx::Rect& frame, gfx::Color fillColor,
                                                   gfx::Rect protectFillFrame)
    : ui::View(frame), fillColor_(fillColor), protectFillFrame_(protectFillFrame) {
    setUserInteractionEnabled(true);
    // The clear background is what lets the hole cut in drawRect() show the views behind instead
    // of a solid colour.
    setBackgroundColor(gfx::Color::clearColor());
}

// The hole exists only in what drawRect() painted, so a new frame has to ask for a redraw to
// become visible.
void FillColorBeyondFrameView::setProtectFillFrame(gfx::Rect frame) {
    protectFillFrame_ = frame;
    setNeedsDisplay();
}

// Paints the whole view whatever part was asked for, then cuts the hole, so the fill must come
// first. The hole is one point smaller on each side than the protected frame: {112, 32, 256, 256}
// clears {113, 33, 254, 254}, which leaves a rim of colour under the picture's edge and no gap
// beside it.
void FillColorBeyondFrameView::drawRect(gfx::Context& context, const gfx::Rect&) {
    context.setFillColor(fillColor_);
    context.fillRect(bounds());
    context.clearRect(protectFillFrame_.insetBy(1, 1));
}

// --- Common steps

ui::View& KNWaterMarkLiteratureView::footBand(double height) {
    // The band keeps to the foot of the page: 125.5 high on a page of 480 it starts at y = 354.5.
    // Children are then placed in the band's own coordinates. Clipping is switched off so that art
    // with a negative y can stand out above the band; a template that wants clipping must switch
    // it on after this call.
    auto& band = *bgImageView();
    band.setFrame({0, bounds().height() - height, bounds().width(), height});
    band.setClipsToBounds(false);
    return band;
}

// The text must be set before this call, and the font is set before fitting because the measured
// size depends on both. Without characterWrap the label keeps the line break mode it already had;
// it is not reset.
void KNWaterMarkLiteratureView::fitBox(ui::Label& label, const gfx::Font& font, gfx::Size box, bool characterWrap) {
    label.setFont(font);
    if (characterWrap) {
        label.setLineBreakMode(gfx::LineBreakMode::CharWrap);
    }
    fitStringMaxSize(label, box);
}

// Loads and sizes the picture only while the view has none, so later passes leave the size alone.
// If the picture cannot be loaded the view shrinks to zero, parts measured from its edges close up
// to its origin, and the next pass tries again.
void KNWaterMarkLiteratureView::showHalfScale(ui::ImageView& view, std::string_view key) {
    if (!view.image()) {
        view.setImage(oneScaleImageForKey(key));
        Frame::setSize(view, view.image() ? view.image()->size() : gfx::Size());
    }
}

// Unlike showHalfScale(), the view's size is the one the caller gives and not the picture's own. A
// missing picture gives an empty view of zero size, and loading is tried again at the next pass.
void KNWaterMarkLiteratureView::showRedrawn(ui::ImageView& view, std::string_view key, gfx::Size size) {
    if (!view.image()) {
        const auto image = KCResManager::sharedInstance()->imageForKey(key);
        view.setImage(image ? UIImageKNAdditions::scaleImage(image, size) : nullptr);
        Frame::setSize(view, image ? size : gfx::Size());
    }
}

// Formats the date of the weather item, not the current time. Without an item, or with an item
// that has no date, the result is an empty string, so date labels are blank until weather arrives.
std::string KNWaterMarkLiteratureView::dateText(std::string_view pattern) const {
    return weatherItem() && weatherItem()->date ? base::Date(*weatherItem()->date).format(pattern) : std::string();
}

// Call this before placing the pin, as its edges and centre are computed from its size. A pin
// without a picture gets zero size.
void KNWaterMarkLiteratureView::resetPinSize() {
    auto& pin = *locationIconImageView();
    Frame::setSize(pin, pin.image() ? pin.image()->size() : gfx::Size());
}

// Only an empty caption is filled, so words the user typed survive every pass, while a caption
// that was cleared gets the default back. It reads style() and not defaultEditLabelText(), because
// on a page with two captions the latter answers for the second one while that is being edited.
void KNWaterMarkLiteratureView::fillEmptyCaption() {
    if (editLabel()->text().empty()) {
        editLabel()->setText(style().defaultWords.value_or(""));
    }
}

// The caller's member is passed by reference and filled at the first call, which also adds the
// label to the panel. Later calls return the same label and ignore the font, so a changed size has
// to be applied when fitting.
std::shared_ptr<ui::Label> KNWaterMarkLiteratureView::madeLabel(std::shared_ptr<ui::Label>& label,
                                                                const gfx::Font& font) {
    if (!label) {
        label = labelWithFont(font, labelColor());
        bgImageView()->addSubview(label);
    }
    return label;
}

// The key and scale count only at the first call. A picture that failed to load is not tried
// again, since the view itself exists from then on. No size is set here, so callers rely on the
// one that create() gives the view.
std::shared_ptr<ui::ImageView> KNWaterMarkLiteratureView::madeImageView(std::shared_ptr<ui::ImageView>& view,
                                                                        std::string_view key, bool halfScale) {
    if (!view) {
        const auto image = halfScale ? oneScaleImageForKey(key) : KCResManager::sharedInstance()->imageForKey(key);
        view = ui::ImageView::create(image);
        bgImageView()->addSubview(view);
    }
    return view;
}

// Builds one row from left to right: clock, date, pin, place. Each part takes its left edge and
// vertical centre from the part before it, so the order of the steps cannot change. The caller
// fixes only the clock's left and bottom; a longer date pushes pin and place to the right.
void KNWaterMarkLiteratureView::layoutClockRow(ui::ImageView& clock, double left, double bottom) {
    Frame::setLeft(clock, left);
    Frame::setBottom(clock, bottom);
    auto& date = *dateLabel();
    date.setText(dateText("yy/MM/dd"));
    fitLine(date, 11);
    Frame::setLeft(date, Frame::right(clock) + 3);
    Frame::setCenterY(date, Frame::centerY(clock));
    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setLeft(pin, Frame::right(date) + 7);
    Frame::setCenterY(pin, Frame::centerY(date));
    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(11), {110, 14});
    Frame::setLeft(place, Frame::right(pin) + 4.5);
    Frame::setCenterY(place, Frame::centerY(pin));
    // Runs after the place is fitted and decides whether the place and its pin are shown at all.
    checkHiddenLocationInfoOrNot();
}

std::optional<std::string> KNWaterMarkTwoCaptionView::defaultEditLabelText() const {
    // The first test is needed because the second caption is made only at layout: with no label
    // active and none made yet, two null pointers would compare equal and the second caption's
    // words would be returned.
    if (activeEditLabel() && activeEditLabel() == secondEditLabel_) {
        return defaultEditLabelTextAddition();
    }
    return style().defaultWords;
}

// The point size is used only when the label is made; callers then fit with the label's own font,
// which keeps it. Empty text is refilled at every call, as fillEmptyCaption() does for the first
// caption.
ui::Label& KNWaterMarkTwoCaptionView::secondCaption(double pointSize) {
    if (!secondEditLabel_) {
        madeLabel(secondEditLabel_, gfx::Font::systemFont(pointSize));
        setLabelEditable(secondEditLabel_);
    }
    if (secondEditLabel_->text().empty()) {
        secondEditLabel_->setText(defaultEditLabelTextAddition());
    }
    return *secondEditLabel_;
}

// --- The pages the pager shows

KNWaterMarkTemplateStyle KNWaterMarkLiteratureJView::style() const {
    // Style rows are positional and follow the field order of KNWaterMarkTemplateStyle. The last
    // field is left out here and keeps its default of true, so the page shows the place.
    return {std::nullopt, "watermark_location", gfx::Color::whiteColor(), 0.5, {0, 1}, gfx::Color::blackColor(),
            std::nullopt};
}

void KNWaterMarkLiteratureJView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    auto& pin = *literatureImageView();
    // The picture has to be loaded before the band is framed, because the band's height is taken
    // from it: a picture 100 high gives a band of 124, a missing one a band of 24.
    showHalfScale(pin, "watermark_02_location");
    const double bandHeight = Frame::height(pin) + 24;
    auto& band = footBand(bandHeight);
    Frame::setOrigin(pin, {4, 0});

    auto& here = *madeLabel(additionLabel_, gfx::Font::systemFont(24));
    here.setText("我在");
    fitLine(here, 24);
    // This right edge anchors the column below. On a band 320 wide it lies at 306.5; date and
    // source line share it, and the place reaches 5 further, to 311.5.
    Frame::setRight(here, Frame::width(band) - 13.5);
    Frame::setTop(here, 16);

    auto& place = *locationLabel();
    if (place.text().empty()) {
        place.setText(defaultLocationTextString());
    }
    // This page always shows a place: empty text has just been replaced by the default, and any
    // earlier hiding is undone. For that reason checkHiddenLocationInfoOrNot() is not called here.
    place.setHidden(false);
    fitBox(place, gfx::Font::systemFont(30), {180, 40}, true);
    Frame::setTop(place, Frame::bottom(here) + 6);
    Frame::setRight(place, Frame::right(here) + 5);

    auto& date = *dateLabel();
    date.setText(dateText("yy/MM/dd"));
    fitLine(date, 11, true);
    Frame::setRight(date, Frame::right(here));
    Frame::setTop(date, Frame::bottom(place) + 7.5);

    auto& from = *fromLabel();
    from.setText(std::string(kFromPhone));
    fitLine(from, 11);
    Frame::setRight(from, Frame::right(here));
    Frame::setTop(from, Frame::bottom(date) + 5);
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureLView::style() const {
    return {"watermark_05_bg",
            "watermark_05_location_icon",
            gfx::Color::whiteColor(),
            0.45,
            {0, 1},
            gfx::Color::blackColor(),
            "我"};
}

void KNWaterMarkLiteratureLView::layoutSubviews() {
    KNWaterMarkTwoCaptionView::layoutSubviews();
    auto& band = footBand(125.5);
    const double bandHeight = 125.5;
    auto& cup = *literatureImageView();
    showHalfScale(cup, "watermark_05_cup");
    // The cup stands 21 points above the band's top and is visible there only because footBand()
    // switched clipping off.
    Frame::setOrigin(cup, {0, -21});

    auto& line = *madeImageView(lineImageView_, "watermark_05_line");
    // The line is the anchor of the whole template. Its bottom lies at 125.5 - 38 = 87.5; the
    // heart stands on it, the two captions sit left and right of the heart, and the clock row
    // starts at its left end.
    Frame::setLeft(line, 158);
    Frame::setBottom(line, bandHeight - 38);
    auto& heart = *madeImageView(loveIconImageView_, "watermark_05_love");
    // Half the heart's height above the line's top puts the heart's lower edge exactly on the
    // line: with the top at 86 and a heart 20 high, the centre is at 76.
    heart.setCenter({Frame::centerX(line), Frame::top(line) - Frame::height(heart) / 2});

    fillEmptyCaption();
    auto& caption = *editLabel();
    fitBox(caption, gfx::Font::systemFont(18), {60, 24}, true);
    Frame::setRight(caption, Frame::left(heart) - 5);
    Frame::setBottom(caption, Frame::top(line) - 3.5);
    // The line and heart join the panel at the first layout and would cover a caption that was
    // added before them.
    band.bringSubviewToFront(editLabel());

    auto& second = secondCaption(18);
    fitBox(second, second.font(), {60, 24}, true);
    Frame::setLeft(second, Frame::right(heart) + 5);
    Frame::setBottom(second, Frame::top(line) - 3.5);

    auto& clock = *madeImageView(timeIconImageView_, "watermark_05_time_icon");
    Frame::setLeft(clock, Frame::left(line) - 4);
    // This row is laid out here and not by layoutClockRow(), because the clock is centred on the
    // line, the parts follow each other without gaps and the place may take 80 by 22.
    Frame::setCenterY(clock, Frame::centerY(line));
    auto& date = *dateLabel();
    date.setText(dateText("yy/MM/dd"));
    fitLine(date, 11);
    Frame::setLeft(date, Frame::right(clock));
    Frame::setCenterY(date, Frame::centerY(clock));
    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setLeft(pin, Frame::right(date));
    Frame::setCenterY(pin, Frame::centerY(clock));
    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(11), {80, 22});
    Frame::setLeft(place, Frame::right(pin));
    Frame::setCenterY(place, Frame::centerY(clock));
    checkHiddenLocationInfoOrNot();
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureFView::style() const {
    return {"watermark_09_mail_bg",
            "watermark_19_location_icon",
            kLetterGrey,
            0,
            {0, 0},
            gfx::Color::blackColor(),
            "窗外放晴了，屋内仍继续下雨。我微笑，并不等于我快乐。我撑伞，并非是为了避雨。"};
}

void KNWaterMarkLiteratureFView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    const double bandHeight = 105;
    auto& band = footBand(bandHeight);
    // The date is split over two labels: 9 March 2024 gives a large "09" with a small "03/2024"
    // beside it. The small label is placed from the day's right and bottom edges, so the day must
    // be fitted first.
    auto& day = *madeLabel(dayLabel_, gfx::Font::systemFont(30));
    day.setText(dateText("dd"));
    fitLine(day, 30);
    Frame::setOrigin(day, {36, 9});

    auto& date = *dateLabel();
    date.setText(dateText("MM/yyyy"));
    fitLine(date, 12);
    Frame::setLeft(date, Frame::right(day) + 5);
    Frame::setBottom(date, Frame::bottom(day) - 5);

    auto& line = *madeImageView(lineImageView_, "watermark_19_line");
    Frame::setOrigin(line, {Frame::left(day), Frame::bottom(day) + 1});

    auto& face = *literatureImageView();
    showHalfScale(face, "watermark_19_face_icon");
    // A centre at 0 leaves the upper half of the face above the band, which again needs clipping
    // to be off.
    Frame::setCenterY(face, 0);
    Frame::setRight(face, Frame::width(band) - 16);

    fillEmptyCaption();
    auto& caption = *editLabel();
    caption.setTextColor(gfx::Color::blackColor());
    fitBox(caption, gfx::Font::systemFont(12), {273, 32});
    Frame::setOrigin(caption, {36, 48});

    auto& place = *locationLabel();
    fitLine(place, 9);
    // The place is aligned to the right and grows to the left, so it is fitted and placed before
    // the pin, which goes at its left edge.
    Frame::setRight(place, Frame::width(band) - 14);
    Frame::setBottom(place, bandHeight - 7);
    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setRight(pin, Frame::left(place));
    Frame::setCenterY(pin, Frame::centerY(place));
    checkHiddenLocationInfoOrNot();
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureKView::style() const {
    return {"watermark_04_bg",
            "watermark_04_location_icon",
            gfx::Color::whiteColor(),
            0.5,
            {0, 0},
            gfx::Color::blackColor(),
            std::nullopt};
}

void KNWaterMarkLiteratureKView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    const double bandHeight = 123.5;
    footBand(bandHeight);
    // Must follow footBand(), which switches clipping off; here art that reaches past the band is
    // cut.
    bgImageView()->setClipsToBounds(true);
    auto& arrow = *literatureImageView();
    showHalfScale(arrow, "watermark_04_go_icon");
    Frame::setOrigin(arrow, {0, 0});
    // Replaces the y that setOrigin() gave and keeps its x of 0, so the arrow ends at 123.5 - 15 =
    // 108.5.
    Frame::setBottom(arrow, bandHeight - 15);

    layoutClockRow(*madeImageView(timeIconImageView_, "watermark_04_time_icon"), 94, bandHeight - 36.5);
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureIView::style() const {
    return {"watermark_12_bg",        "watermark_location", gfx::Color::whiteColor(), 0.5, {0, 2},
            gfx::Color::blackColor(), std::nullopt};
}

void KNWaterMarkLiteratureIView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    auto& band = *bgImageView();
    // This band hangs from the top of the page, so it is framed directly and not through
    // footBand().
    band.setFrame({0, 0, bounds().width(), 168});
    auto& moon = *madeImageView(moonImageView_, "watermark_12_moon");
    Frame::setOrigin(moon, {30, 10});
    auto& night = *literatureImageView();
    showHalfScale(night, "watermark_12_night");
    Frame::setTop(night, 48);
    Frame::setRight(night, Frame::width(band) - 52);

    auto& date = *dateLabel();
    date.setText(dateText("yy/MM/dd"));
    fitLine(date, 11, true);
    Frame::setRight(date, Frame::width(band) - 12);
    Frame::setTop(date, Frame::bottom(night) + 5);

    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(18), {150, 22});
    Frame::setTop(place, 25);
    Frame::setRight(place, Frame::width(band) - 12);

    auto& from = *fromLabel();
    from.setText(std::string(kFromKelvor));
    fitLine(from, 10);
    Frame::setLeft(from, Frame::left(night) + 10);
    Frame::setTop(from, Frame::bottom(night) + 20);
    checkHiddenLocationInfoOrNot();
    // Has to come after checkHiddenLocationInfoOrNot(), which shows the pin again whenever there
    // is a place text; this page shows the place without a pin.
    locationIconImageView()->setHidden(true);
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureHView::style() const {
    return {"watermark_05_bg",        "watermark_location", gfx::Color::whiteColor(), 0, {0, 0},
            gfx::Color::blackColor(), std::nullopt};
}

// Layout writes the date only into an empty label, so clearing it here is what lets a new item's
// date appear. A date the user typed is dropped along with the old one.
void KNWaterMarkLiteratureHView::setWeatherItem(std::shared_ptr<KNWeatherItem> item) {
    KNWaterMarkLiteratureView::setWeatherItem(std::move(item));
    // The layout writes the date in the cake's own form.
    dateLabel()->setText("");
}

namespace {

// The counter's frame as made, shared by every cake page and given back to it at each layout.
gfx::Rect& cakeCounterFrame() {
    static base::NoDestructor<gfx::Rect> frame;
    // When the registry resets, the shared frame becomes empty and stays so until the next cake
    // page is built and writes it again.
    static const base::ResetRegistry::Registration reset("KNWaterMarkLiteratureView cake counter",
                                                         [] { *frame = gfx::Rect(); });
    return *frame;
}

} // namespace

void KNWaterMarkLiteratureHView::buildParts() {
    KNWaterMarkLiteratureView::buildParts();
    auto counter = KNFlipNumberView::create({0, 0, 60, 44});
    counter->digits()->setFont(gfx::Font::boldSystemFont(30));
    counter->setValue(kFirstNumber);
    // Read after the font and value are set, so that a size they may have changed is the one kept.
    // Each new cake page overwrites the shared frame, with the same inputs every time.
    cakeCounterFrame() = counter->frame();
    setNumberView(counter);
    bgImageView()->addSubview(counter);
}

void KNWaterMarkLiteratureHView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    auto& panel = *bgImageView();
    // The panel covers the whole page, so the offsets below are page coordinates. On a page 480
    // high, a cake of 150 starts at 480 - 150 - 27 = 303.
    panel.setFrame(bounds());
    panel.setClipsToBounds(false);
    auto& cake = *literatureImageView();
    showHalfScale(cake, "watermark_13_cake");
    Frame::setOrigin(cake, {0, bounds().height() - Frame::height(cake) - 27});

    // Gives the counter back its original width and height; the next two lines then change only
    // its position.
    numberView()->setFrame(cakeCounterFrame());
    Frame::setTop(*numberView(), Frame::top(cake) + 14);
    Frame::setLeft(*numberView(), 93);

    auto& date = *dateLabel();
    setLabelEditable(dateLabel());
    // The date can be edited on this page, so it is filled only when empty. Writing it at every
    // pass would wipe out what the user typed.
    if (date.text().empty()) {
        date.setText(dateText("MM/dd/yyyy"));
    }
    fitBox(date, gfx::Font::boldSystemFont(24), {160, 30});
    Frame::setLeft(date, Frame::right(cake));
    Frame::setBottom(date, Frame::height(panel) - 68);

    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setOrigin(pin, {Frame::left(date), Frame::bottom(date)});
    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(9), {160, 12});
    Frame::setLeft(place, Frame::right(pin) + 5);
    Frame::setCenterY(place, Frame::centerY(pin));
    // The style row turns label shadows off with an opacity of 0, so the place is given a shadow
    // of its own here, after the base layout has run.
    const auto& layer = place.layer();
    layer->setShadowOpacity(0.8);
    layer->setShadowRadius(1);
    layer->setShadowColor(gfx::Color::blackColor());
    layer->setShadowOffset({0, 1.5});
    checkHiddenLocationInfoOrNot();
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureNView::style() const {
    return {std::nullopt, "watermark_location",     kTemplateGrey,     0.5,
            {0, 1},       gfx::Color::whiteColor(), "来，说茄子！！！"};
}

void KNWaterMarkLiteratureNView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    const double bandHeight = 86;
    auto& band = footBand(bandHeight);
    // This template has no panel picture; a white fill at 0.6 opacity stands in for it and keeps
    // the dark caption readable over the photo.
    band.setBackgroundColor(gfx::Color::white(1, 0.6));
    fillEmptyCaption();
    auto& caption = *editLabel();
    caption.setTextColor(kCaptionGrey);
    fitBox(caption, gfx::Font::systemFont(18), {160, 24}, true);
    Frame::setRight(caption, Frame::width(band) - 15);
    Frame::setTop(caption, 8);

    auto& camera = *literatureImageView();
    showHalfScale(camera, "watermark_22_camera");
    Frame::setOrigin(camera, {14, -40});

    auto& info = *madeLabel(cameraInfoLabel_, gfx::Font::systemFont(10));
    info.setText("Camera: " + UIDeviceIdentifierAddition::prettyMachineModelName());
    fitBox(info, gfx::Font::systemFont(10), {100, 12});
    Frame::setLeft(info, 14);
    Frame::setBottom(info, bandHeight - 10);

    auto& date = *dateLabel();
    date.setText(dateText("yy/MM/dd"));
    fitLine(date, 11, true);
    Frame::setRight(date, Frame::width(band) - 15);
    // Caption, date, place and source line form a chain from top to bottom, each placed from the
    // bottom of the one before. The source line follows the place's fitted height even when the
    // place is hidden.
    Frame::setTop(date, Frame::bottom(caption) + 3);

    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(11), {180, 15}, true);
    Frame::setTop(place, Frame::bottom(date) + 3);
    Frame::setRight(place, Frame::width(band) - 15);

    auto& from = *fromLabel();
    from.setText(std::string(kFromPhone));
    fitLine(from, 11);
    Frame::setTop(from, Frame::bottom(place) + 8);
    Frame::setRight(from, Frame::width(band) - 15);
    checkHiddenLocationInfoOrNot();
    // Comes last for the same reason as on the other page without a pin: the check before it would
    // show the pin again.
    locationIconImageView()->setHidden(true);
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureGView::style() const {
    return {"watermark_09_mail_bg",   "watermark_location", gfx::Color::whiteColor(), 0.8, {0, 1.5},
            gfx::Color::blackColor(), "爱你一万年！"};
}

void KNWaterMarkLiteratureGView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    const double bandHeight = 105;
    auto& band = footBand(bandHeight);
    auto& date = *dateLabel();
    date.setText(dateText("MM.dd.yyyy"));
    fitLine(date, 10);
    Frame::setLeft(date, 100);
    Frame::setBottom(date, bandHeight - 20);

    auto& box = *literatureImageView();
    showHalfScale(box, "watermark_11_box");
    Frame::setOrigin(box, {13, -20});

    fillEmptyCaption();
    auto& caption = *editLabel();
    fitBox(caption, gfx::Font::systemFont(15), {168, 38});
    Frame::setRight(caption, Frame::width(band) - 10);
    Frame::setTop(caption, 23);

    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(10), {120, 14});
    // Place first, pin second: the pin's position depends on how wide the fitted place turned out.
    Frame::setRight(place, Frame::width(band) - 14);
    Frame::setBottom(place, bandHeight - 7);
    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setRight(pin, Frame::left(place));
    Frame::setCenterY(pin, Frame::centerY(place));
    checkHiddenLocationInfoOrNot();
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureOView::style() const {
    return {"watermark_09_mail_bg",
            "watermark_09_mail_location",
            kLetterGrey,
            0,
            {0, 1},
            gfx::Color::blackColor(),
            "“外星人"};
}

void KNWaterMarkLiteratureOView::layoutSubviews() {
    KNWaterMarkTwoCaptionView::layoutSubviews();
    const double bandHeight = 105;
    auto& band = footBand(bandHeight);
    auto& date = *dateLabel();
    date.setText(dateText("MM.dd.yyyy"));
    // fitLine() takes a point size but no font, so the named font is set first and the width
    // fitted separately.
    date.setFont(helvetica(10));
    fitStringMaxWidth(date);
    Frame::setLeft(date, 69);
    Frame::setBottom(date, bandHeight - 30);

    auto& stamp = *literatureImageView();
    showHalfScale(stamp, "watermark_09_mail_icon");
    Frame::setOrigin(stamp, {0, -22});

    fillEmptyCaption();
    auto& caption = *editLabel();
    fitBox(caption, gfx::Font::systemFont(24), {180, 38});
    Frame::setOrigin(caption, {138, 30});
    auto& second = secondCaption(12);
    fitBox(second, second.font(), {145, 30});
    // Hangs from the first caption and moves with its height. At the full 38 the caption ends at
    // 30 + 38 = 68, and a second caption of 30 ends at 98, still inside the band of 105.
    Frame::setOrigin(second, {Frame::left(caption) + 34, Frame::bottom(caption)});

    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(10), {120, 14});
    Frame::setRight(place, Frame::width(band) - 15);
    Frame::setBottom(place, bandHeight - 6);
    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setRight(pin, Frame::left(place) - 3);
    Frame::setCenterY(pin, Frame::centerY(place));
    checkHiddenLocationInfoOrNot();
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureMView::style() const {
    return {"watermark_08_bg", "watermark_08_location_icon", kTemplateGrey, 0, {0, 0}, gfx::Color::blackColor(),
            "云南之旅!"};
}

void KNWaterMarkLiteratureMView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    const double bandHeight = 118;
    footBand(bandHeight);
    // Switches clipping on again after footBand() switched it off.
    bgImageView()->setClipsToBounds(true);
    fillEmptyCaption();
    auto& caption = *editLabel();
    caption.setTextColor(kCaptionGrey);
    fitBox(caption, gfx::Font::systemFont(24), {170, 35}, true);
    Frame::setLeft(caption, 145);
    Frame::setBottom(caption, bandHeight - 50);

    // The row shares the caption's left edge of 145. The caption ends at 118 - 50 = 68 and the
    // clock at 118 - 29 = 89, which keeps the row below it.
    layoutClockRow(*madeImageView(timeIconImageView_, "watermark_08_time_icon"), 145, bandHeight - 29);
}

// --- Complete templates the pager does not place

KNWaterMarkTemplateStyle KNWaterMarkLiteratureAView::style() const {
    // The closing false makes needShowLocationInfo() answer no. Templates A to E all carry it, and
    // their layouts do not call checkHiddenLocationInfoOrNot().
    return {
        std::nullopt, "watermark_location", gfx::Color::whiteColor(), 0.75, {0, 1.5}, gfx::Color::blackColor(), "你",
        false};
}

// The tint is scaled to the page's size at the first pass, so the bounds should be final by then;
// later passes change only the view's frame and not the picture. It goes below the panel so that
// it never covers the words.
void KNWaterMarkLiteratureAView::layoutOverlay() {
    if (!overlayImageView_) {
        const auto tint = UIImageKNAdditions::middleStretchableImageWithKey("watermark_literature_bg");
        overlayImageView_ = ui::ImageView::create(tint ? UIImageKNAdditions::scaleImage(tint, bounds().size) : nullptr);
        insertSubviewBelow(overlayImageView_, bgImageView());
    }
    overlayImageView_->setFrame(bounds());
}

void KNWaterMarkLiteratureAView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    layoutOverlay();
    const double bandHeight = 125;
    footBand(bandHeight);
    auto& heart = *literatureImageView();
    showRedrawn(heart, "watermark_love", {81.5, 75});
    Frame::setOrigin(heart, {24, 3});

    fillEmptyCaption();
    auto& caption = *editLabel();
    fitBox(caption, gfx::Font::systemFont(52), {210, 50});
    Frame::setLeft(caption, Frame::right(heart));
    // The heart's size is fixed at 81.5 by 75 from {24, 3}, so its right edge is at 105.5 and its
    // bottom at 78. The caption starts at 105.5 and ends at 83.
    Frame::setBottom(caption, Frame::bottom(heart) + 5);

    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setLeft(pin, 110);
    Frame::setBottom(pin, bandHeight - 20);
    auto& place = *locationLabel();
    fitBox(place, gfx::Font::systemFont(12), {190, 13});
    Frame::setLeft(place, Frame::right(pin) + 5);
    Frame::setBottom(place, Frame::bottom(pin));
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureBView::style() const {
    return {std::nullopt,
            "watermark_location",
            gfx::Color::whiteColor(),
            0.75,
            {0, 1.5},
            gfx::Color::blackColor(),
            std::nullopt,
            false};
}

void KNWaterMarkLiteratureBView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    layoutOverlay();
    // The sky has no member of its own; its tag is how later passes find it and avoid adding
    // another. It is added to the page and not to the band, so {27, 9} counts from the page's
    // corner. The view is tagged even when its picture is missing, so loading is not repeated.
    if (!viewWithTag(kNightTag)) {
        const auto image = KCResManager::sharedInstance()->imageForKey("watermark_night1");
        auto sky = ui::ImageView::create(image ? UIImageKNAdditions::scaleImage(image, gfx::Size(80, 50)) : nullptr);
        sky->setFrame({27, 9, image ? 80.0 : 0.0, image ? 50.0 : 0.0});
        sky->setTag(kNightTag);
        addSubview(sky);
    }
    const double bandHeight = 115;
    auto& band = footBand(bandHeight);
    auto& night = *literatureImageView();
    showRedrawn(night, "watermark_night2", {78, 58});
    // Keeps 28 points free at the right: on a band 320 wide, a picture of 78 starts at 320 - 28 -
    // 78 = 214. The pin below takes its left edge from here.
    Frame::setOrigin(night, {Frame::width(band) - 28 - Frame::width(night), 7});

    resetPinSize();
    auto& pin = *locationIconImageView();
    Frame::setLeft(pin, Frame::left(night));
    Frame::setBottom(pin, bandHeight - 20);
    auto& place = *locationLabel();
    fitLine(place, 12);
    Frame::setLeft(place, Frame::right(pin) + 5);
    Frame::setBottom(place, Frame::bottom(pin));
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureCView::style() const {
    return {"watermark_layout_graduate_bg",
            "watermark_location",
            gfx::Color::whiteColor(),
            0.15,
            {0, 1},
            gfx::Color::blackColor(),
            "毕业，是一场盛大的旅行",
            false};
}

void KNWaterMarkLiteratureCView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    const double bandHeight = 124;
    footBand(bandHeight);
    auto& hat = *literatureImageView();
    if (!hat.image()) {
        hat.setImage(KCResManager::sharedInstance()->imageForKey("watermark_doctor_hat"));
        Frame::setSize(hat, hat.image() ? hat.image()->size() : gfx::Size());
    }
    Frame::setOrigin(hat, {15, 7});

    fillEmptyCaption();
    auto& caption = *editLabel();
    fitBox(caption, gfx::Font::systemFont(20), {224, 21});
    Frame::setLeft(caption, 95);
    Frame::setBottom(caption, bandHeight - 26);

    auto& date = *dateLabel();
    date.setText(dateText("yy/MM/dd"));
    fitLine(date, 15);
    Frame::setLeft(date, Frame::right(hat) + 25);
    // The date stands on the caption, so the caption is placed first. It ends at 124 - 26 = 98; if
    // it is 21 high its top is at 77 and the date ends at 64.
    Frame::setBottom(date, Frame::top(caption) - 13);
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureDView::style() const {
    return {
        std::nullopt, "watermark_location", gfx::Color::whiteColor(), 0, {0, 0}, gfx::Color::blackColor(), std::nullopt,
        false};
}

void KNWaterMarkLiteratureDView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    auto& panel = *bgImageView();
    panel.setFrame(bounds());
    auto& frameArt = *literatureImageView();
    showRedrawn(frameArt, "watermark_I_love", {320, 320});
    // On a landscape page the last pass left a scale of 0.8 on the art. It is removed first,
    // because a frame set on a scaled view would not give the intended size and position.
    frameArt.setTransform(gfx::AffineTransform::identity());
    Frame::setOrigin(frameArt, {0, 12});
    // The hole passed here is only a first value; the real one is set below, once the art has its
    // final scale and place.
    if (!fillColorView_) {
        fillColorView_ = std::make_shared<FillColorBeyondFrameView>(bounds(), gfx::Color(1, 87.0 / 255, 95.0 / 255),
                                                                    frameArt.frame());
        addSubview(fillColorView_);
    }
    // The colour goes behind the panel, so the art shows over it and the photo appears only
    // through the hole.
    sendSubviewToBack(fillColorView_);
    fillColorView_->setFrame(bounds());
    if (isLandscapeLayout()) {
        frameArt.setTransform(gfx::AffineTransform::makeScale(0.8, 0.8));
    }
    // Centring replaces the origin set above. On a page of 480 by 320 the art shrinks from 320 to
    // 256 and its frame becomes {112, 32, 256, 256}.
    frameArt.setCenter({bounds().width() / 2, bounds().height() / 2});
    // Must follow the scaling and centring, since it copies the frame they produce. It also
    // triggers the redraw that changed bounds need.
    fillColorView_->setProtectFillFrame(frameArt.frame());

    auto& date = *dateLabel();
    date.setText(dateText("yyyy-MM-dd"));
    fitLine(date, 12);
    Frame::setBottom(date, Frame::height(panel) - 23);
    Frame::setRight(date, Frame::width(panel) - 15);
    auto& place = *locationLabel();
    place.setFont(helvetica(10));
    fitStringMaxWidth(place);
    Frame::setRight(place, Frame::right(date));
    Frame::setBottom(place, Frame::top(date) - 4);
    // Date and place can overlap the large art, which lies in the same panel, so they are raised
    // above it at each pass.
    panel.bringSubviewToFront(dateLabel());
    panel.bringSubviewToFront(locationLabel());
}

KNWaterMarkTemplateStyle KNWaterMarkLiteratureEView::style() const {
    return {std::nullopt, "watermark_location",     gfx::Color::whiteColor(), 0.75,
            {0, 2},       gfx::Color::blackColor(), "终于考完了！！！",       false};
}

void KNWaterMarkLiteratureEView::layoutSubviews() {
    KNWaterMarkLiteratureView::layoutSubviews();
    auto& panel = *bgImageView();
    panel.setFrame(bounds());
    fillEmptyCaption();
    auto& caption = *editLabel();
    fitBox(caption, gfx::Font::systemFont(18), {290, 19});
    Frame::setLeft(caption, 24);
    // The caption is placed before the notice, which stands on it. On a page 480 high the caption
    // ends at 450; if it is 19 high its top is at 431 and the notice ends at 423.
    Frame::setBottom(caption, Frame::height(panel) - 30);
    auto& notice = *literatureImageView();
    showRedrawn(notice, "watermark_notice", {100, 84});
    Frame::setOrigin(notice, {35, 0});
    // Replaces the y of 0 from setOrigin(), which served only to set the left edge.
    Frame::setBottom(notice, Frame::top(caption) - 8);
}
