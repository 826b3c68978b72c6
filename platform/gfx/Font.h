#pragma once
// A font as the client names it: a face (by the names the client uses, resolved through the alias table of
// FontRegistry) at a point size. A Font is a small value; copying it is cheap and it may be used from any
// thread. Its metrics come from the installed face, or from the fixed-metrics face when the font was made
// with fixedFont() or the process-wide switch of FontRegistry is on.
//
// A size that is not a finite number in (0, kMaxPointSize] makes an invalid font: zero metrics, and every
// measure with it is zero. A name that the alias table does not know gives no font at all.
//
// Not for: measuring text (TextMeasure) or laying it out (Typesetter, Framesetter).

#include <optional>
#include <string_view>

namespace gfx {

struct FontAlias;

struct FontMetrics {
    double ascent = 0;            // above the baseline, positive
    double descent = 0;           // below the baseline, positive
    double leading = 0;           // gap below the descent
    double underlinePosition = 0; // distance of the underline's top below the baseline
    double underlineThickness = 0;

    double lineHeight() const { return ascent + descent + leading; }
    FontMetrics scaled(double factor) const;
};

class Font {
public:
    static constexpr double kMaxPointSize = 4096;

    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    // The font of a name of the alias table ("STHeitiSC-Light", "Helvetica-Bold", an installed family ...);
    // nothing for a name the table does not know.
    static std::optional<Font> fontWithName(std::string_view name, double pointSize);
    // The fixed-metrics face, whatever the process-wide switch says.
    static Font fixedFont(double pointSize, bool bold = false);

    // The name the font was asked for (the system fonts have the names FontRegistry gives them).
    std::string_view fontName() const;
    // The installed families tried in order (a fontconfig family list).
    std::string_view familyName() const;
    double pointSize() const { return size_; }
    bool isBold() const;
    bool isValid() const { return size_ > 0; }
    // True when this font measures with the fixed-metrics face now.
    bool usesFixedFace() const;
    bool isExplicitlyFixed() const { return fixed_; }

    Font withSize(double pointSize) const;

    FontMetrics metrics() const;
    double ascent() const { return metrics().ascent; }
    double descent() const { return metrics().descent; }
    double leading() const { return metrics().leading; }
    double lineHeight() const { return metrics().lineHeight(); }

    bool operator==(const Font& o) const { return alias_ == o.alias_ && size_ == o.size_ && fixed_ == o.fixed_; }

private:
    Font(const FontAlias* alias, double size, bool fixed);
    static double sanitizedSize(double size);

    const FontAlias* alias_;
    double size_;
    bool fixed_;
};

} // namespace gfx
