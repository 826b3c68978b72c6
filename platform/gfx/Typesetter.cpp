/*
 * Turns attributed text into runs of glyphs plus one flat list of clusters in text order, then
 * answers all line questions from that list. The constructor cuts the text by attributes, makes
 * clusters from a delegate, the fixed face or pango, and passes each run through finishRun, which
 * fills both runs_ and clusters_. Breaking and measuring walk clusters_ through clusterAt, while
 * lineOf goes back to runs_ to cut out a line. Nothing changes after construction except the
 * word-break table, which is found on first use under a lock, and runs_ when takeLine moves them
 * out.
 */
#include "platform/gfx/Typesetter.h"

#include "platform/base/ThreadExit.h"
#include "platform/gfx/FixedFace.h"
#include "platform/gfx/PangoShaper.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace gfx {

namespace {

// Slack for rounding in summed advances: 0.1 + 0.1 + 0.1 gives slightly more than 0.3 in doubles,
// and without it text measured at exactly the line's width could wrap.
constexpr double kBreakEpsilon = 1e-6;
constexpr size_t kNone = size_t(-1);

// Either pointer is null when ICU could not create the iterator; boundaries() then falls back to
// code points.
struct BreakIterators {
    std::unique_ptr<icu::BreakIterator> line;
    std::unique_ptr<icu::BreakIterator> character;
};

// ICU iterators are not thread-safe; each thread keeps its own pair.
BreakIterators& breakIterators() {
    constinit thread_local base::ThreadOwned<BreakIterators> iterators;
    return iterators.get([] {
        BreakIterators its;
        UErrorCode status = U_ZERO_ERROR;
        its.line.reset(icu::BreakIterator::createLineInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status))
            its.line.reset();
        // ICU calls return at once when status already holds a failure, so without this reset a
        // failed line iterator would cost the character iterator too.
        status = U_ZERO_ERROR;
        its.character.reset(icu::BreakIterator::createCharacterInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status))
            its.character.reset();
        return its;
    });
}

} // namespace

void Typesetter::settleDefaultLocale() {
    icu::Locale::getDefault();
}

namespace {

// Boundaries of the iterator over the text (size + 1 entries); without an iterator, every code point boundary.
std::vector<bool> boundaries(icu::BreakIterator* iterator, const std::u16string& text) {
    // The extra entry is the end of the text, itself a boundary, so callers can look up any index
    // from 0 to size.
    std::vector<bool> out(text.size() + 1, false);
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = iterator ? utext_openUChars(nullptr, text.data(), int64_t(text.size()), &status) : nullptr;
    if (iterator && ut && U_SUCCESS(status)) {
        // The iterator outlives this call but the text need not, so every walk begins by setting
        // the text anew.
        iterator->setText(ut, status);
        if (U_SUCCESS(status)) {
            for (int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next())
                out[size_t(p)] = true;
        }
    }
    if (ut)
        utext_close(ut);
    if (!U_SUCCESS(status) || !iterator) {
        // Marks every index except one between a lead and its trail surrogate. For "a" followed by
        // a surrogate pair the entries 0 to 3 come out true, true, false, true.
        for (size_t i = 0; i <= text.size(); ++i)
            out[i] = i == text.size() || !U16_IS_TRAIL(text[i]) || i == 0 || !U16_IS_LEAD(text[i - 1]);
    }
    return out;
}

// Characters that always stand alone as a composed character: nothing before or after them joins them
// (printable ASCII, CJK ideographs, CJK and full-width punctuation, the usual quotes and dots).
bool standsAlone(char16_t c) {
    // The first CJK punctuation range stops at U+3029 because combining tone marks follow it. Line
    // ends are left out as well, so text with "\r\n" goes to ICU, which keeps the two together.
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3001 && c <= 0x3029) ||
           (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0x2018 && c <= 0x201F) || c == 0x2026 || c == 0xB7;
}

// Composed-character boundaries: every index for text of characters that stand alone, else ICU's.
std::vector<bool> graphemeBoundaries(const std::u16string& text) {
    if (std::all_of(text.begin(), text.end(), standsAlone))
        return std::vector<bool>(text.size() + 1, true);
    return boundaries(breakIterators().character.get(), text);
}

// Reads the character at i and moves i past it, by two units for a surrogate pair and by one
// otherwise. An unpaired surrogate becomes U+FFFD and still moves i, so loops over broken text
// end. i must be below the size.
char32_t decodeAt(const std::u16string& s, size_t& i) {
    const char16_t unit = s[i++];
    if (U16_IS_LEAD(unit) && i < s.size() && U16_IS_TRAIL(s[i]))
        return char32_t(U16_GET_SUPPLEMENTARY(unit, s[i++]));
    if (U16_IS_SURROGATE(unit))
        return 0xFFFD;
    return unit;
}

bool isLineEnd(char32_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The separator category includes the no-break space U+00A0 and the ideographic space U+3000, so
// these hang past the width at a line's end too.
bool isSpace(char32_t c) {
    return c == u'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

// What pango gets for a character: line ends and controls shape as nothing, a tab as a space.
char32_t forShaping(char32_t c) {
    // The tab is tested first because it is a control character as well and would otherwise become
    // a zero width space. Replacing characters instead of dropping them keeps bytes in the shaped
    // text that map back to their index.
    if (c == u'\t')
        return u' ';
    if (isLineEnd(c) || u_charType(UChar32(c)) == U_CONTROL_CHAR)
        return 0x200B;
    return c;
}

// U+4E2D, for example, becomes E4 B8 AD. Surrogates do not arrive here, since decodeAt has
// replaced unpaired ones.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Delegates supply these numbers; a NaN, infinite or negative one would spoil every later sum and
// comparison, so it counts as 0.
double sane(double v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

thread_local uint64_t typesettersMade = 0;

} // namespace

uint64_t Typesetter::madeOnThisThread() {
    return typesettersMade;
}

Typesetter::Typesetter(AttributedString text) : text_(std::move(text)) {
    ++typesettersMade;
    const auto& s = text_.string();
    // Empty text leaves runs_ and clusters_ empty, which is why the methods below test clusters_
    // before calling clusterAt.
    if (s.empty())
        return;
    const auto graphemes = graphemeBoundaries(s);
    clusters_.reserve(s.size()); // at most a cluster a unit
    text_.forEachRun({0, s.size()}, [&](TextRange range, const TextAttributes& attributes) {
        TextRun run;
        run.attributes_ = attributes;
        run.font_ = attributes.font.value_or(defaultTextFont());
        // A delegate wins over the font. Its width applies to each character of the range, so a
        // range of three characters is three objects wide.
        if (attributes.runDelegate) {
            run.kind_ = TextRun::Kind::Object;
            run.metrics_.ascent = sane(attributes.runDelegate->ascent());
            run.metrics_.descent = sane(attributes.runDelegate->descent());
            const double width = sane(attributes.runDelegate->width());
            for (size_t i = range.location; i < range.end();) {
                const size_t start = i;
                decodeAt(s, i);
                run.glyphs_.push_back({TextRun::kNoGlyph, width, 0, 0});
                run.clusters_.push_back({uint32_t(start), uint32_t(i - start), uint32_t(run.glyphs_.size() - 1),
                                         uint32_t(run.glyphs_.size()), width, 0});
            }
            finishRun(std::move(run), graphemes);
        } else if (!run.font_.isValid() || run.font_.usesFixedFace()) {
            run.kind_ = TextRun::Kind::Fixed;
            const double size = run.font_.pointSize();
            run.metrics_ = FixedFace::metrics(size);
            for (size_t i = range.location; i < range.end();) {
                const size_t start = i;
                const char32_t c = decodeAt(s, i);
                // Advances are in units of the font size. Line ends get one here as well;
                // finishRun sets it back to 0.
                const double advance = (c == u'\t' ? FixedFace::kNarrowAdvance : FixedFace::advance(c)) * size;
                run.glyphs_.push_back({uint32_t(c), advance, 0, 0});
                run.clusters_.push_back({uint32_t(start), uint32_t(i - start), uint32_t(run.glyphs_.size() - 1),
                                         uint32_t(run.glyphs_.size()), advance, 0});
            }
            finishRun(std::move(run), graphemes);
        } else {
            shapeWithPango(range, std::move(run), graphemes);
        }
    });
}

// One range can give several runs, as each item from the shaper has its own face. The prototype
// only lends its font and attributes to them.
void Typesetter::shapeWithPango(TextRange range, TextRun prototype, const std::vector<bool>& graphemes) {
    const auto& s = text_.string();
    std::string utf8;
    std::vector<uint32_t> indexOfByte; // the UTF-16 index of the character each byte belongs to
    // Three bytes a unit is the most UTF-8 needs: a surrogate pair takes four bytes for two units.
    utf8.reserve(range.length * 3);
    indexOfByte.reserve(range.length * 3);
    for (size_t i = range.location; i < range.end();) {
        const size_t start = i;
        appendUtf8(utf8, forShaping(decodeAt(s, i)));
        // Fills in the entries for the bytes just added. With "a" at index 5 and U+4E2D at 6, byte
        // 0 maps to 5 and bytes 1 to 3 map to 6.
        indexOfByte.resize(utf8.size(), uint32_t(start));
    }
    const auto indexAt = [&](uint32_t byte) {
        return byte < indexOfByte.size() ? indexOfByte[byte] : uint32_t(range.end());
    };

    for (auto& item : PangoShaper::current().shape(utf8, prototype.font_)) {
        TextRun run;
        run.kind_ = TextRun::Kind::Shaped;
        run.faceId_ = item.faceId;
        run.font_ = prototype.font_;
        run.attributes_ = prototype.attributes_;
        run.metrics_ = PangoShaper::faceMetrics(item.faceId);
        run.clusters_.reserve(item.glyphs.size());
        run.glyphs_.reserve(item.glyphs.size());
        uint32_t clusterByte = 0;
        for (const auto& g : item.glyphs) {
            // Glyphs with the same byte index share a cluster. A lower index also stays in the
            // current one, so starts never go down within a run, which the binary search in
            // clusterAt relies on.
            if (run.clusters_.empty() || g.byteIndex > clusterByte) {
                clusterByte = g.byteIndex;
                run.clusters_.push_back(
                    {indexAt(g.byteIndex), 0, uint32_t(run.glyphs_.size()), uint32_t(run.glyphs_.size()), 0, 0});
            }
            auto& cluster = run.clusters_.back();
            cluster.glyphEnd += 1;
            cluster.advance += g.advance;
            run.glyphs_.push_back({g.glyph, g.advance, g.xOffset, g.yOffset});
        }
        // A cluster runs to the next one; the last one to the end of the item.
        for (size_t k = 0; k < run.clusters_.size(); ++k) {
            // Starts of 4 and 7 give the first cluster a length of 3, so a ligature covers all its
            // characters. The comparison keeps the unsigned subtraction from wrapping.
            const uint32_t end = k + 1 < run.clusters_.size() ? run.clusters_[k + 1].start : indexAt(item.byteEnd);
            run.clusters_[k].length = end > run.clusters_[k].start ? end - run.clusters_[k].start : 0;
        }
        finishRun(std::move(run), graphemes);
    }
}

// Merging comes before flagging, so "\r\n" is already one cluster when line ends are marked.
void Typesetter::finishRun(TextRun run, const std::vector<bool>& graphemes) {
    const auto& s = text_.string();
    // Whole composed characters only: a cluster that ends inside one takes the next (merged in place).
    auto& merged = run.clusters_;
    size_t kept = 0;
    for (size_t k = 0; k < merged.size(); ++k) {
        const TextRun::Cluster c = merged[k];
        // For "e" with a combining accent in two clusters, the entry at the accent is false, so
        // the accent's glyphs and advance go to the "e". A run's first cluster has none before it
        // to join and is kept wherever it starts.
        if (kept > 0 && !graphemes[c.start]) {
            auto& last = merged[kept - 1];
            last.length = c.start + c.length - last.start;
            last.glyphEnd = c.glyphEnd;
            last.advance += c.advance;
            continue;
        }
        merged[kept++] = c;
    }
    merged.resize(kept);
    for (auto& c : merged) {
        size_t i = c.start;
        // The first character decides the flags for the whole cluster. A cluster of no length
        // reads as 0 and gets none.
        const char32_t first = c.length > 0 ? decodeAt(s, i) : 0;
        c.flags = 0;
        if (isSpace(first))
            c.flags |= TextRun::kWhitespace;
        if (isLineEnd(first)) {
            c.flags |= TextRun::kHardBreak;
            c.advance = 0;
            // The glyphs are blanked, not removed, so the glyph ranges of the other clusters stay
            // right.
            for (uint32_t g = c.glyphBegin; g < c.glyphEnd; ++g)
                run.glyphs_[g] = {TextRun::kNoGlyph, 0, 0, 0};
        }
    }
    // Taken before the run is added, so it is the index the run will have. The copies in clusters_
    // let line breaking cross run borders without looking into the runs.
    const auto runIndex = uint32_t(runs_.size());
    for (size_t k = 0; k < run.clusters_.size(); ++k) {
        const auto& c = run.clusters_[k];
        clusters_.push_back({c.start, c.start + c.length, runIndex, uint32_t(k), c.advance, c.flags});
    }
    runs_.push_back(std::move(run));
}

const std::vector<bool>& Typesetter::breakBefore() const {
    Breaks& breaks = *breaks_;
    // Pairs with the release store below: a thread that sees true here also sees the finished
    // table and needs no lock.
    if (!breaks.found.load(std::memory_order_acquire)) {
        const std::lock_guard lock(breaks.finding);
        // Another thread may have filled the table while this one waited; the lock already orders
        // the two, so a relaxed load is enough.
        if (!breaks.found.load(std::memory_order_relaxed)) {
            const auto& s = text_.string();
            breaks.before = s.empty() ? std::vector<bool>(1, false) : boundaries(breakIterators().line.get(), s);
            breaks.found.store(true, std::memory_order_release);
        }
    }
    return breaks.before;
}

// Gives the last cluster that starts at or before index. With starts 0, 2 and 5, index 3 gives
// cluster 1 and index 9 gives cluster 2. The result is only usable when clusters_ is not empty.
size_t Typesetter::clusterAt(size_t index) const {
    auto it = std::upper_bound(clusters_.begin(), clusters_.end(), index,
                               [](size_t i, const ClusterRef& c) { return i < c.start; });
    return it == clusters_.begin() ? 0 : size_t(it - clusters_.begin()) - 1;
}

// With advances of 10 and width 20, "ab cd" breaks at 3: the space is not tested against the
// width, "c" overflows, and the last opportunity is before "c". "abcd" at width 25 has no
// opportunity and breaks at 2, before the character that overflows.
size_t Typesetter::suggestLineBreak(size_t start, double width, LineBreakMode mode) const {
    const size_t n = length();
    if (start >= n || clusters_.empty())
        return n;
    const size_t first = clusterAt(start);
    const std::vector<bool>* words = mode == LineBreakMode::CharWrap ? nullptr : &breakBefore();
    double x = 0;
    size_t lastBreak = kNone;
    for (size_t i = first; i < clusters_.size(); ++i) {
        const auto& c = clusters_[i];
        // Recorded before the width test, so an opportunity right before the overflowing cluster
        // counts.
        if (i > first && (!words || (*words)[c.start]))
            lastBreak = i;
        // Tested before the width, so a line end stays on the line it closes even when that line
        // is full.
        if (c.flags & TextRun::kHardBreak)
            return c.end;
        // Written as a negated comparison so that a NaN width breaks the line instead of letting
        // it run on. The test on first guarantees progress when even one character is too wide.
        if (!(c.flags & TextRun::kWhitespace) && i > first && !(x + c.advance <= width + kBreakEpsilon))
            return lastBreak != kNone ? clusters_[lastBreak].start : c.start;
        x += c.advance;
    }
    return n;
}

// A start that is itself at a line end gives the index just after it. For "ab\ncd", 0 gives 3 and
// 3 gives 5.
size_t Typesetter::paragraphEnd(size_t start) const {
    if (start >= length() || clusters_.empty())
        return length();
    for (size_t i = clusterAt(start); i < clusters_.size(); ++i) {
        if (clusters_[i].flags & TextRun::kHardBreak)
            return clusters_[i].end;
    }
    return length();
}

bool Typesetter::endsWithLineEnd(size_t index) const {
    if (index == 0 || index > length() || clusters_.empty())
        return false;
    // Looks up the cluster holding the unit before index. When "\r\n" is one cluster, the index
    // between its halves gives true as well.
    return (clusters_[clusterAt(index - 1)].flags & TextRun::kHardBreak) != 0;
}

TextLine Typesetter::createLine(TextRange range) const {
    return lineOf(*this, range, nullptr);
}

// Passes its own runs as the source to move from, so they are no longer usable afterwards.
TextLine Typesetter::takeLine(TextRange range) && {
    return lineOf(*this, range, &runs_);
}

TextLine Typesetter::lineOf(const Typesetter& typesetter, TextRange range, std::vector<TextRun>* takeFrom) {
    const auto& clusters = typesetter.clusters_;
    const auto& all = typesetter.runs_;
    range = intersectRanges(range, {0, typesetter.length()});
    std::vector<TextRun> runs;
    if (range.length > 0 && !clusters.empty()) {
        // Runs lie in text order, so the walk begins at the run of the first cluster and stops at
        // the first run past the range.
        for (size_t r = clusters[typesetter.clusterAt(range.location)].run; r < all.size(); ++r) {
            const TextRange runRange = all[r].range();
            if (runRange.location >= range.end())
                break;
            const TextRange common = intersectRanges(runRange, range);
            if (common.length == 0)
                continue;
            // A whole run sliced is the run itself, clusters and glyphs as they are.
            if (takeFrom && common == runRange)
                runs.push_back(std::move((*takeFrom)[r]));
            else
                runs.push_back(all[r].slice(range));
        }
    }
    // The metrics come from text_, not from the runs, so they are right even after runs were moved
    // out, and for an empty range without any run.
    return TextLine::assemble(std::move(runs), range, typesetter.fontMetricsAt(range.location));
}

double Typesetter::width(TextRange range) const {
    double w = 0;
    if (clusters_.empty())
        return w;
    for (size_t i = clusterAt(range.location); i < clusters_.size() && clusters_[i].start < range.end(); ++i) {
        // A cluster counts whole in the range where it starts, so adjoining ranges add up without
        // counting one twice.
        if (clusters_[i].start >= range.location)
            w += clusters_[i].advance;
    }
    return w;
}

FontMetrics Typesetter::fontMetricsAt(size_t index) const {
    if (text_.empty())
        return defaultTextFont().metrics();
    // The clamp needs the empty test above, since length() - 1 would wrap at 0.
    const auto& attributes = text_.attributesAt(std::min(index, length() - 1));
    if (attributes.runDelegate) {
        FontMetrics m;
        m.ascent = sane(attributes.runDelegate->ascent());
        m.descent = sane(attributes.runDelegate->descent());
        return m;
    }
    return attributes.font.value_or(defaultTextFont()).metrics();
}

} // namespace gfx
