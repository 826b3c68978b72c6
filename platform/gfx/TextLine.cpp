/*
 * Builds lines out of glyph runs and answers questions of width, caret position, cutting and
 * stretching by walking the runs' clusters in order. The results of truncated and justified go
 * through assemble, which places the runs and sums up the bounds, so changed advances or runs must
 * pass through it again. These operations work on copies and leave the line they are called on as
 * it was.
 */
#include "platform/gfx/TextLine.h"

#include "platform/gfx/Typesetter.h"

#include <algorithm>

namespace gfx {

namespace {

// Widths are sums of advances, so a line that exceeds the width by rounding noise alone still
// counts as fitting.
constexpr double kFitEpsilon = 1e-6;

} // namespace

TextLine TextLine::withAttributedString(const AttributedString& text) {
    return Typesetter(text).createLine({0, text.length()});
}

TextLine TextLine::ellipsisToken(const TextAttributes& attributes) {
    return withAttributedString(AttributedString(u"\u2026", attributes));
}

TextLine TextLine::assemble(std::vector<TextRun> runs, TextRange range, const FontMetrics& fallback) {
    TextLine line;
    line.range_ = range;
    // Slicing can leave runs without clusters; they go first, so that their metrics don't raise
    // the line and a line of nothing else takes the fallback.
    std::erase_if(runs, [](const TextRun& r) { return r.clusters_.empty(); });
    double x = 0;
    for (auto& run : runs) {
        run.x_ = x;
        x += run.width();
        line.bounds_.ascent = std::max(line.bounds_.ascent, run.metrics_.ascent);
        line.bounds_.descent = std::max(line.bounds_.descent, run.metrics_.descent);
        line.bounds_.leading = std::max(line.bounds_.leading, run.metrics_.leading);
    }
    if (runs.empty()) {
        line.bounds_.ascent = fallback.ascent;
        line.bounds_.descent = fallback.descent;
        line.bounds_.leading = fallback.leading;
    }
    line.bounds_.width = x;
    line.runs_ = std::move(runs);
    return line;
}

// Walks back from the line's end, across runs, to the first cluster that is neither white space
// nor a line end. A line of white space alone gives its whole width, so its visible width is 0.
double TextLine::trailingWhitespaceWidth() const {
    double w = 0;
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        for (auto c = run->clusters_.rbegin(); c != run->clusters_.rend(); ++c) {
            if (!(c->flags & (TextRun::kWhitespace | TextRun::kHardBreak)))
                return w;
            w += c->advance;
        }
    }
    return w;
}

size_t TextLine::glyphCount() const {
    size_t n = 0;
    for (const auto& run : runs_)
        n += run.glyphCount();
    return n;
}

double TextLine::offsetForStringIndex(size_t index) const {
    double x = 0;
    for (const auto& run : runs_) {
        for (const auto& c : run.clusters_) {
            // Clusters lie in string order, so the first one that ends after the index holds it,
            // or follows it when the index is before the line.
            if (index < size_t(c.start) + c.length)
                return x;
            x += c.advance;
        }
    }
    return x;
}

size_t TextLine::stringIndexForPosition(Point position) const {
    double x = 0;
    for (const auto& run : runs_) {
        for (const auto& c : run.clusters_) {
            // A line end gives its own start wherever the position is, so the caret stays before
            // the break. Otherwise the middle decides: in a cluster from 10 to 20, x = 14 gives
            // its start, and 16 goes on to the next cluster's start.
            if ((c.flags & TextRun::kHardBreak) || position.x < x + c.advance / 2)
                return c.start;
            x += c.advance;
        }
    }
    return runs_.empty() ? range_.location : range_.end();
}

std::optional<TextLine> TextLine::truncated(double width, TruncationType type, const TextLine& token) const {
    if (!(visibleWidth() > width + kFitEpsilon))
        return *this;
    const double available = width - token.width();
    if (available < -kFitEpsilon)
        return std::nullopt;

    struct Ref {
        size_t start;
        double advance;
    };
    std::vector<Ref> clusters;
    for (const auto& run : runs_) {
        for (const auto& c : run.clusters_)
            clusters.push_back({c.start, c.advance});
    }
    // Clusters [0, keepHead) and [keepTail, n) stay.
    size_t keepHead = 0;
    // Both ends start with nothing kept. End fills the head alone, Start the tail alone; Middle
    // gives the head at most half, and the tail whatever is then left. With clusters 10 wide, a
    // width of 55 and a token of 10, 45 is available: Middle keeps two clusters at the head (20 of
    // 22.5) and two at the tail (40 of 45).
    size_t keepTail = clusters.size();
    double used = 0;
    const double headBudget = type == TruncationType::Middle ? available / 2 : available;
    if (type != TruncationType::Start) {
        while (keepHead < clusters.size() && used + clusters[keepHead].advance <= headBudget + kFitEpsilon)
            used += clusters[keepHead++].advance;
    }
    if (type != TruncationType::End) {
        while (keepTail > keepHead && used + clusters[keepTail - 1].advance <= available + kFitEpsilon)
            used += clusters[--keepTail].advance;
    }
    // The cut as string indices: from the first cluster dropped to the first one kept again, or to
    // the line's end when no tail is kept.
    const size_t cutStart = keepHead < clusters.size() ? clusters[keepHead].start : range_.end();
    const size_t cutEnd = keepTail < clusters.size() ? clusters[keepTail].start : range_.end();

    std::vector<TextRun> runs;
    for (const auto& run : runs_)
        runs.push_back(run.slice({range_.location, cutStart - range_.location}));
    for (TextRun tokenRun : token.runs_) {
        // The token's clusters take over the indices of the cut text, so the new line still covers
        // the whole range without a hole.
        tokenRun.coverRange({cutStart, cutEnd - cutStart});
        runs.push_back(std::move(tokenRun));
    }
    for (const auto& run : runs_)
        runs.push_back(run.slice({cutEnd, range_.end() - cutEnd}));
    // Keeps the line's height when no run is left, as with an empty token and a width too small
    // for any cluster.
    FontMetrics fallback;
    fallback.ascent = bounds_.ascent;
    fallback.descent = bounds_.descent;
    fallback.leading = bounds_.leading;
    return assemble(std::move(runs), range_, fallback);
}

TextLine TextLine::recoloured(const Color& color) const {
    TextLine line = *this;
    for (TextRun& run : line.runs_)
        run.attributes_.foregroundColor = color;
    return line;
}

TextLine TextLine::justified(double width) const {
    const double extra = width - visibleWidth();
    if (!(extra > kFitEpsilon))
        return *this;
    // The clusters before the trailing white space, and the inner spaces among them.
    struct Ref {
        size_t run;
        size_t cluster;
        bool space;
    };
    std::vector<Ref> inner;
    for (size_t r = 0; r < runs_.size(); ++r) {
        for (size_t c = 0; c < runs_[r].clusters_.size(); ++c)
            inner.push_back({r, c, (runs_[r].clusters_[c].flags & TextRun::kWhitespace) != 0});
    }
    // Trailing white space is not stretched: it isn't part of the visible width that has to reach
    // the target.
    while (!inner.empty()) {
        const auto& c = runs_[inner.back().run].clusters_[inner.back().cluster];
        if (!(c.flags & (TextRun::kWhitespace | TextRun::kHardBreak)))
            break;
        inner.pop_back();
    }
    const size_t spaces = size_t(std::count_if(inner.begin(), inner.end(), [](const Ref& r) { return r.space; }));
    // Without inner spaces each cluster but the last widens, so n clusters share n - 1 gaps.
    // Missing 12 points, a line with three inner spaces adds 4 to each. A single cluster has no
    // gap and stays as it is.
    const size_t gaps = spaces > 0 ? spaces : (inner.empty() ? 0 : inner.size() - 1);
    if (gaps == 0)
        return *this;
    TextLine out = *this;
    const double each = extra / double(gaps);
    for (size_t i = 0; i < inner.size(); ++i) {
        if (spaces > 0 ? !inner[i].space : i + 1 == inner.size())
            continue;
        auto& run = out.runs_[inner[i].run];
        auto& c = run.clusters_[inner[i].cluster];
        c.advance += each;
        // The cluster's last glyph must widen by the same amount, since drawing moves the pen by
        // glyph advances while widths and carets use cluster advances.
        if (c.glyphEnd > c.glyphBegin)
            run.glyphs_[c.glyphEnd - 1].advance += each;
    }
    // Stays unused: a gap means that some run has clusters, so assemble takes the metrics from the
    // runs.
    FontMetrics fallback;
    return assemble(std::move(out.runs_), range_, fallback);
}

void TextLine::draw(Context& context, Point origin) const {
    for (const auto& run : runs_)
        run.draw(context, origin);
}

} // namespace gfx
