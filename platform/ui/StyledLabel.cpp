/*
 * Shows styled text and turns a tap on one of its links into a call of the link handler. The label
 * keeps its own font, colour and alignment and writes them into the text through apply(),
 * whichever of them changed; the width follows the bounds at layout and again at drawing. A touch
 * that starts on a link sets highlightedLink_, which drawing and the later touch methods read.
 * Inline pictures come from a process-wide loader that setBundlePath installs, with the folder and
 * the decoded pictures behind one mutex.
 */
#include "platform/ui/StyledLabel.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Touch.h"

#include <map>
#include <mutex>

namespace ui {

namespace {

// The mutex guards both fields, because the loader may run on another thread than the one that
// sets the folder.
struct StyledLabelPictures {
    std::mutex mutex;
    std::filesystem::path bundle;
    // Emoticons repeat in every bubble: each file is decoded once.
    std::map<std::filesystem::path, gfx::ImagePtr> decoded;
};

StyledLabelPictures& styledLabelPictures() {
    static base::NoDestructor<StyledLabelPictures> pictures;
    // A static local, so the reset is registered once, on first use, and after the store it clears
    // has been built.
    static const base::ResetRegistry::Registration reset("ui::StyledLabel pictures", [] {
        std::lock_guard lock(pictures->mutex);
        pictures->bundle.clear();
        pictures->decoded.clear();
    });
    return *pictures;
}

} // namespace

std::shared_ptr<StyledLabel> StyledLabel::create(const gfx::Rect& frame) {
    return std::make_shared<StyledLabel>(frame);
}

StyledLabel::StyledLabel(const gfx::Rect& frame)
    : View(frame), font_(gfx::Font::systemFont(15)), textColor_(gfx::Color::blackColor()) {
    setBackgroundColor(gfx::Color::clearColor());
    setUserInteractionEnabled(true);
}

void StyledLabel::setStyledText(std::optional<gfx::StyledText> text) {
    text_ = std::move(text);
    // The highlight is an index into the old text's links and would point at an unrelated link of
    // the new one.
    highlightedLink_.reset();
    apply();
}

void StyledLabel::setFont(const gfx::Font& font) {
    font_ = font;
    apply();
}

void StyledLabel::setTextColor(const gfx::Color& color) {
    textColor_ = color;
    apply();
}

void StyledLabel::setTextAlignment(gfx::TextAlignment alignment) {
    alignment_ = alignment;
    apply();
}

void StyledLabel::apply() {
    if (text_) {
        text_->setFont(font_);
        text_->setTextColor(textColor_);
        text_->setAlignment(alignment_);
        text_->setWidth(bounds().size.width);
    }
    setNeedsDisplay();
}

double StyledLabel::heightForWidth(double width) const {
    if (!text_) {
        return 0;
    }
    // Measured on a copy, so asking about another width leaves the layout of the shown text alone.
    gfx::StyledText copy = *text_;
    copy.setWidth(width);
    return copy.height();
}

void StyledLabel::layoutSubviews() {
    if (text_ && text_->width() != bounds().size.width) {
        text_->setWidth(bounds().size.width);
        setNeedsDisplay();
    }
}

void StyledLabel::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    View::drawRect(context, rect);
    if (text_) {
        text_->setWidth(bounds().size.width);
        text_->draw(context, gfx::Point(0, 0), highlightedLink_);
    }
}

std::optional<size_t> StyledLabel::linkAt(const TouchSet& touches) const {
    if (!text_ || touches.empty()) {
        return std::nullopt;
    }
    return text_->linkAt(touches.front()->locationInView(this));
}

void StyledLabel::touchesBegan(const TouchSet& touches, const Event& event) {
    highlightedLink_ = linkAt(touches);
    // A touch off the links goes to View, and with no highlight set the later moves and the lift
    // go there too.
    if (!highlightedLink_) {
        View::touchesBegan(touches, event);
        return;
    }
    setNeedsDisplay();
}

void StyledLabel::touchesMoved(const TouchSet& touches, const Event& event) {
    if (!highlightedLink_) {
        View::touchesMoved(touches, event);
        return;
    }
    // The link shows pressed only while the finger stays on it.
    const auto under = linkAt(touches);
    if (under != highlightedLink_) {
        // The press is not restored: after sliding off, later moves find no highlight and go to
        // View, so sliding back and lifting calls no handler.
        highlightedLink_.reset();
        setNeedsDisplay();
    }
}

void StyledLabel::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!highlightedLink_) {
        View::touchesEnded(touches, event);
        return;
    }
    const auto link = *highlightedLink_;
    highlightedLink_.reset();
    setNeedsDisplay();
    if (linkAt(touches) == link && linkHandler_ && link < text_->links().size()) {
        const auto url = text_->links()[link].url;
        // The handler may replace the text.
        const auto handler = linkHandler_;
        handler(url);
    }
}

void StyledLabel::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (highlightedLink_) {
        highlightedLink_.reset();
        setNeedsDisplay();
    }
    View::touchesCancelled(touches, event);
}

std::optional<std::filesystem::path> StyledLabel::fileForSource(std::string_view src) {
    constexpr std::string_view bundleScheme = "bundle://";
    constexpr std::string_view documentsScheme = "documents://";
    if (src.starts_with(bundleScheme)) {
        // Takes the mutex itself, so a caller must not hold it: a std::mutex cannot be locked
        // twice by one thread.
        std::lock_guard lock(styledLabelPictures().mutex);
        return styledLabelPictures().bundle / std::string(src.substr(bundleScheme.size()));
    }
    if (src.starts_with(documentsScheme)) {
        return base::FileLocations::sharedInstance().documents() / std::string(src.substr(documentsScheme.size()));
    }
    return std::nullopt;
}

void StyledLabel::setBundlePath(std::filesystem::path path) {
    {
        auto& pictures = styledLabelPictures();
        std::lock_guard lock(pictures.mutex);
        pictures.bundle = std::move(path);
        pictures.decoded.clear();
    }
    gfx::StyledText::setImageLoader([](const std::string& src) -> gfx::ImagePtr {
        const auto file = fileForSource(src);
        if (!file) {
            return nullptr;
        }
        auto& pictures = styledLabelPictures();
        {
            std::lock_guard lock(pictures.mutex);
            if (const auto found = pictures.decoded.find(*file); found != pictures.decoded.end()) {
                return found->second;
            }
        }
        // Reading and decoding run without the lock, so a slow file does not hold up pictures
        // already decoded. Two threads may decode the same file at once; the later one replaces
        // the entry.
        const auto bytes = base::AtomicFile::read(*file);
        auto image = bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
        std::lock_guard lock(pictures.mutex);
        // A failed read stores null, which the lookup above returns as found, so the file is not
        // tried again until the map is cleared.
        pictures.decoded[*file] = image;
        return image;
    });
}

} // namespace ui
