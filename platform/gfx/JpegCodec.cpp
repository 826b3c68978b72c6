/*
 * Reads and writes JPEG pictures through libjpeg, and edits their marker segments without it.
 * readHeader() and replaceExif() share walkSegments(), which stops at the scan data. decode()
 * calls decodeOnce(), which checks the size limits and then runs readHeaderStep() and
 * decodeRowsStep() on one DecodeJob, allocating the bitmap between them; encode() runs
 * encodeStep() on an EncodeJob. Errors inside libjpeg longjmp back to the setjmp of the running
 * step, so buffers with destructors belong to the calling functions, not to the steps or
 * callbacks.
 */
#include "platform/gfx/JpegCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace gfx {

namespace {

// --- Marker walk ------------------------------------------------------------------------------------------------

uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// C4, C8 and CC lie inside the range but are no frame headers: Huffman tables, a reserved code and
// arithmetic coding conditioning.
bool isSof(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

struct Segment {
    uint8_t marker = 0;
    size_t start = 0; // offset of the 0xFF
    size_t end = 0;   // one past the segment
    size_t payload = 0;
};

// Calls f for each segment before the scan; returns the offset of SOS (or of where the walk stopped).
template <class F> size_t walkSegments(std::span<const uint8_t> d, F&& f) {
    size_t i = 2;
    while (i + 1 < d.size()) {
        if (d[i] != 0xFF)
            return i;
        size_t j = i + 1;
        while (j < d.size() && d[j] == 0xFF) // fill bytes
            ++j;
        if (j >= d.size())
            return i;
        const uint8_t m = d[j];
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i = j + 1;
            continue;
        }
        if (m == 0xDA || m == 0xD9)
            return i;
        if (j + 2 >= d.size())
            return i;
        // The length counts its own two bytes. With the marker code at 3 and a length of 16 the
        // payload runs from 6 to 20, which is 14 bytes. A segment that would pass the end of the
        // data stops the walk and is not reported.
        const size_t len = be16(&d[j + 1]);
        if (len < 2 || j + 1 + len > d.size())
            return i;
        Segment s{m, i, j + 1 + len, j + 3};
        if (!f(s))
            return s.end;
        i = s.end;
    }
    return i;
}

bool isExifSegment(std::span<const uint8_t> d, const Segment& s) {
    return s.marker == 0xE1 && s.end - s.payload >= 6 && std::memcmp(&d[s.payload], "Exif\0\0", 6) == 0;
}

// --- libjpeg plumbing (plain C data only) -----------------------------------------------------------------------

struct ErrorManager {
    // Must stay the first member: the callbacks get a pointer to it and cast that back to the
    // whole ErrorManager. Source and Destination follow the same rule.
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool hitEof;
};

// libjpeg expects error_exit not to return, and its default ends the process; this one jumps back
// into the running step, which then returns false.
void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    // Warnings (corrupt data the library works around) are not errors; the console stays quiet.
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        err->hitEof = true;
}

struct Source {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t size;
    int rowsAtEof; // output row when the data ran out; -1 before
    j_decompress_ptr owner;
    JOCTET eoi[2];
};

void initSource(j_decompress_ptr) {}

// Since the whole file is handed over at the start, a call here means that it ran out. An
// end-of-image marker is supplied each time, and TRUE tells the library to go on rather than
// suspend.
boolean fillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    // Out of data: note where, and end the stream so that the library finishes with what it has.
    if (src->rowsAtEof < 0)
        src->rowsAtEof = int(cinfo->output_scanline);
    // Reaches onMessage() with a negative level, which sets hitEof.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->eoi[0] = 0xFF;
    src->eoi[1] = JPEG_EOI;
    src->pub.next_input_byte = src->eoi;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    // A skip past the end still finishes, since each refill brings two bytes. With 4 bytes left
    // and 10 to skip, 6 remain after the first refill, then 4, then 2, which fit.
    while (size_t(count) > src->pub.bytes_in_buffer) {
        count -= long(src->pub.bytes_in_buffer);
        fillInput(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

void onProgress(j_common_ptr cinfo) {
    // Hostile progressive files can hold thousands of tiny scans; a real one has a dozen.
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->is_decompressor && d->input_scan_number > 500)
        ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

// decodeOnce() clears this with memset, so members must stay plain data. It lives on the heap and
// is reached by pointer, so counters such as rowsDone keep their values after a longjmp.
struct DecodeJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Source src;
    jpeg_progress_mgr progress;
    bool created;
    int scaleDenom;
    long maxMemory;
    // Filled by the caller between the two steps.
    uint8_t* out;
    size_t outStride;
    uint8_t* cmykRow; // width * 4 bytes when the file is CMYK
    int rowsDone;
    bool adobeInverted;
};

bool readHeaderStep(DecodeJob* j) {
    if (setjmp(j->err.jump))
        return false;
    jpeg_create_decompress(&j->cinfo);
    j->created = true;
    j->cinfo.mem->max_memory_to_use = j->maxMemory;
    // Set after jpeg_create_decompress(), which clears the struct except for the error manager and
    // client data.
    j->cinfo.progress = &j->progress;
    j->src.pub.init_source = initSource;
    j->src.pub.fill_input_buffer = fillInput;
    j->src.pub.skip_input_data = skipInput;
    j->src.pub.resync_to_restart = jpeg_resync_to_restart;
    j->src.pub.term_source = termSource;
    j->src.pub.next_input_byte = j->src.data;
    j->src.pub.bytes_in_buffer = j->src.size;
    // The memset left 0 here, which would read as data ending at row 0.
    j->src.rowsAtEof = -1;
    j->cinfo.src = &j->src.pub;
    if (jpeg_read_header(&j->cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    // libjpeg turns YCCK into CMYK but not into RGB, so both four-ink kinds come out as CMYK and
    // decodeRowsStep() converts them.
    const bool cmyk = j->cinfo.jpeg_color_space == JCS_CMYK || j->cinfo.jpeg_color_space == JCS_YCCK;
    j->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    j->adobeInverted = j->cinfo.saw_Adobe_marker;
    j->cinfo.scale_num = 1;
    j->cinfo.scale_denom = unsigned(j->scaleDenom);
    j->cinfo.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&j->cinfo);
    return true;
}

// Sets its own jump target, because the one from readHeaderStep() died when that function
// returned. On an error the rows done so far stay in the bitmap and are counted in rowsDone.
bool decodeRowsStep(DecodeJob* j) {
    if (setjmp(j->err.jump))
        return false;
    jpeg_start_decompress(&j->cinfo);
    while (j->cinfo.output_scanline < j->cinfo.output_height) {
        uint8_t* row = j->out + j->outStride * j->cinfo.output_scanline;
        JSAMPROW target = j->cmykRow ? j->cmykRow : row;
        if (jpeg_read_scanlines(&j->cinfo, &target, 1) != 1)
            break;
        if (j->cmykRow) {
            const uint8_t* s = j->cmykRow;
            for (JDIMENSION x = 0; x < j->cinfo.output_width; ++x, s += 4) {
                // Adobe writes CMYK inverted; plain CMYK is stored as ink amounts.
                unsigned c = s[0], m = s[1], y = s[2], k = s[3];
                if (!j->adobeInverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                // From here each value is light left over, 255 meaning no ink, and black scales
                // the other three. Plain ink 0, 255, 255, 0 becomes 255, 0, 0, 255 and gives blue
                // 0, green 0, red 255; adding 127 rounds the division.
                uint8_t* d = row + size_t(x) * 4;
                d[0] = uint8_t((y * k + 127) / 255);
                d[1] = uint8_t((m * k + 127) / 255);
                d[2] = uint8_t((c * k + 127) / 255);
                d[3] = 255;
            }
        }
        ++j->rowsDone;
    }
    jpeg_finish_decompress(&j->cinfo);
    return true;
}

struct Destination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out; // owned by the caller's frame
    size_t used;
    bool failed;
};

void initDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
    d->used = 0;
}

// Catches the failure here because a C++ exception must not pass through libjpeg's C frames.
// emptyDestination() raises the library's own error after the handler has ended.
bool growDestination(Destination* d, size_t newSize) noexcept {
    try {
        d->out->resize(newSize);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Called when the buffer is full, so the whole old size counts as written. A 4096-byte buffer
// becomes 8192 with writing resumed at 4096; the pointer is taken anew because resize can move the
// data.
boolean emptyDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    const size_t old = d->out->size();
    if (!growDestination(d, old * 2)) {
        d->failed = true;
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    d->pub.next_output_byte = d->out->data() + old;
    d->pub.free_in_buffer = d->out->size() - old;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->used = d->out->size() - d->pub.free_in_buffer;
}

struct EncodeJob {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    Destination dest;
    bool created;
    const uint8_t* pixels;
    size_t stride;
    int width;
    int height;
    int quality;
};

bool encodeStep(EncodeJob* j) {
    if (setjmp(j->err.jump))
        return false;
    jpeg_create_compress(&j->cinfo);
    j->created = true;
    j->dest.pub.init_destination = initDestination;
    j->dest.pub.empty_output_buffer = emptyDestination;
    j->dest.pub.term_destination = termDestination;
    j->cinfo.dest = &j->dest.pub;
    j->cinfo.image_width = JDIMENSION(j->width);
    j->cinfo.image_height = JDIMENSION(j->height);
    j->cinfo.input_components = 4;
    j->cinfo.in_color_space = JCS_EXT_BGRX;
    // Order matters: the defaults depend on in_color_space, and they reset the quantisation tables
    // and sampling factors that the next steps change.
    jpeg_set_defaults(&j->cinfo);
    jpeg_set_quality(&j->cinfo, j->quality, TRUE);
    if (j->quality >= 90) {
        // Full-resolution colour at high qualities: halved chroma would cap the fidelity.
        j->cinfo.comp_info[0].h_samp_factor = 1;
        j->cinfo.comp_info[0].v_samp_factor = 1;
    }
    j->cinfo.optimize_coding = TRUE;
    j->cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&j->cinfo, TRUE);
    while (j->cinfo.next_scanline < j->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(j->pixels + j->stride * j->cinfo.next_scanline);
        jpeg_write_scanlines(&j->cinfo, &row, 1);
    }
    jpeg_finish_compress(&j->cinfo);
    return true;
}

void installErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.hitEof = false;
}

} // namespace

base::Result<JpegHeader> JpegCodec::readHeader(std::span<const uint8_t> d) {
    if (sniffImageFormat(d) != ImageFormat::Jpeg)
        return base::fail(DecodeError::Unrecognized, "not a JPEG");
    JpegHeader h;
    bool found = false;
    walkSegments(d, [&](const Segment& s) {
        if (isExifSegment(d, s) && h.exif.empty())
            h.exif = d.subspan(s.payload, s.end - s.payload);
        if (isSof(s.marker) && s.end - s.payload >= 6) {
            const uint8_t* p = &d[s.payload];
            h.height = be16(p + 1);
            h.width = be16(p + 3);
            h.components = p[5];
            h.progressive = s.marker == 0xC2 || s.marker == 0xC6 || s.marker == 0xCA || s.marker == 0xCE;
            found = true;
            return false;
        }
        return true;
    });
    if (!found)
        return base::fail(DecodeError::Truncated, "JPEG: no frame header");
    if (h.width == 0 || h.height == 0)
        return base::fail(DecodeError::Corrupt, "JPEG: no pixels");
    return h;
}

namespace {
// Where the last marker starts (0 when none past the header): a file cut inside a marker segment (a table
// between progressive scans) reads cleanly up to there.
size_t lastMarker(std::span<const uint8_t> d) {
    // Searches backwards, passing over stuffed FF 00, fill bytes and restart markers, which occur
    // inside scan data.
    for (size_t i = d.size(); i-- > 2;) {
        if (d[i - 1] == 0xFF && d[i] != 0x00 && d[i] != 0xFF && !(d[i] >= 0xD0 && d[i] <= 0xD7))
            return i - 1;
    }
    return 0;
}
} // namespace

// Tries the whole data first. If that is truncated and yields no bitmap, it tries again with the
// data cut before its last marker, and a picture gained that way is still reported as Truncated.
DecodedBitmap JpegCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    DecodedBitmap result = decodeOnce(data, options);
    if (!result.bitmap && result.error == DecodeError::Truncated) {
        const size_t cut = lastMarker(data);
        if (cut > 2 && cut < data.size()) {
            DecodedBitmap shorter = decodeOnce(data.first(cut), options);
            if (shorter.bitmap) {
                shorter.error = DecodeError::Truncated;
                return shorter;
            }
        }
    }
    return result;
}

DecodedBitmap JpegCodec::decodeOnce(std::span<const uint8_t> data, const DecodeOptions& options) {
    DecodedBitmap result;
    const auto header = readHeader(data);
    if (!header) {
        result.error = sniffImageFormat(data) == ImageFormat::Jpeg ? DecodeError::Truncated : DecodeError::Unrecognized;
        return result;
    }
    if (int64_t(header->width) * header->height > options.maxPixels) {
        result.error = DecodeError::TooLarge;
        return result;
    }
    int denom = 1;
    // Lets libjpeg shrink by 2, 4 or 8 while the longer side, rounded up, stays at or above the
    // limit. For 4000 pixels and a limit of 600 the steps give 2000 and 1000, and 500 is too
    // small, so denom stays 4 and the bitmap is still larger than the limit.
    if (options.maxPixelSize > 0) {
        const int longSide = std::max(header->width, header->height);
        while (denom < 8 && (longSide + denom * 2 - 1) / (denom * 2) >= options.maxPixelSize)
            denom *= 2;
    }

    auto job = std::make_unique<DecodeJob>();
    std::memset(job.get(), 0, sizeof(DecodeJob));
    installErrors(job->err);
    job->cinfo.err = &job->err.pub;
    job->progress.progress_monitor = onProgress;
    job->src.data = data.data();
    job->src.size = data.size();
    job->scaleDenom = denom;
    // Bound the library's own buffers (whole-image coefficients of progressive files): 16 bytes a pixel
    // covers three full-size components.
    job->maxMemory = long(std::min<int64_t>(options.maxPixels * 16, int64_t(1) << 32));

    std::vector<uint8_t> cmyk;
    bool ok = readHeaderStep(job.get());
    if (ok) {
        const int w = int(job->cinfo.output_width), h = int(job->cinfo.output_height);
        result.bitmap = Bitmap::create(w, h, true);
        if (!result.bitmap) {
            result.error = DecodeError::TooLarge;
        } else {
            if (job->cinfo.out_color_space == JCS_CMYK) {
                cmyk.resize(size_t(w) * 4);
                job->cmykRow = cmyk.data();
            }
            job->out = reinterpret_cast<uint8_t*>(result.bitmap->pixels());
            job->outStride = result.bitmap->bytesPerRow();
            ok = decodeRowsStep(job.get());
        }
    }
    const bool progressive = header->progressive;
    const int rowsDone = job->rowsDone;
    const int rowsAtEof = job->src.rowsAtEof;
    const bool hitEof = job->err.hitEof || rowsAtEof >= 0;
    if (job->created)
        jpeg_destroy_decompress(&job->cinfo);

    if (!result.bitmap) {
        if (result.error == DecodeError::None)
            result.error = hitEof ? DecodeError::Truncated : DecodeError::Corrupt;
        return result;
    }
    // Rows past the point where the data ended were made up by the library; a progressive file's rows all
    // carry the scans that did arrive.
    int validRows = progressive ? rowsDone : std::min(rowsDone, rowsAtEof >= 0 ? rowsAtEof : rowsDone);
    // A baseline file with 100 rows delivered and data ending at row 40 keeps 40. If it ended at
    // row 0 there is nothing to show, and the missing bitmap lets decode() try the shorter data.
    if (rowsDone == 0 || (validRows == 0 && !progressive)) {
        result.bitmap.reset();
        result.error = hitEof ? DecodeError::Truncated : DecodeError::Corrupt;
        return result;
    }
    // Clears the missing rows to transparent, so the bitmap can no longer count as opaque.
    if (validRows < result.bitmap->height()) {
        for (int y = validRows; y < result.bitmap->height(); ++y)
            std::fill_n(result.bitmap->row(y), result.bitmap->width(), 0u);
        result.bitmap->setOpaque(false);
    }
    if (hitEof)
        result.error = DecodeError::Truncated;
    else if (!ok)
        result.error = DecodeError::Corrupt;
    return result;
}

std::optional<std::vector<uint8_t>> JpegCodec::encode(const Bitmap& bitmap, double quality) {
    if (std::isnan(quality))
        quality = 1.0;
    std::vector<uint8_t> out;
    try {
        // A starting guess of one byte for four pixels; the minimum keeps the buffer non-empty,
        // which the doubling in emptyDestination() relies on.
        out.resize(std::max<size_t>(4096, size_t(bitmap.width()) * bitmap.height() / 4));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    auto job = std::make_unique<EncodeJob>();
    std::memset(job.get(), 0, sizeof(EncodeJob));
    installErrors(job->err);
    job->cinfo.err = &job->err.pub;
    job->dest.out = &out;
    job->pixels = reinterpret_cast<const uint8_t*>(bitmap.pixels());
    job->stride = bitmap.bytesPerRow();
    job->width = bitmap.width();
    job->height = bitmap.height();
    // Maps 0..1 to 1..100: 0.85 gives 85 and 0 gives 1. NaN was replaced above because clamp would
    // let it through.
    job->quality = std::clamp(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), 1, 100);
    const bool ok = encodeStep(job.get());
    const size_t used = job->dest.used;
    if (job->created)
        jpeg_destroy_compress(&job->cinfo);
    if (!ok)
        return std::nullopt;
    out.resize(used);
    return out;
}

// Rebuilds the file segment by segment without recompressing. The old Exif segments are dropped
// and an empty payload just removes them; otherwise the payload must bring its own "Exif\0\0"
// prefix. It can hold at most 65533 bytes, since the 16-bit length includes its own two.
std::optional<std::vector<uint8_t>> JpegCodec::replaceExif(std::span<const uint8_t> d,
                                                           std::span<const uint8_t> exifPayload) {
    if (sniffImageFormat(d) != ImageFormat::Jpeg || exifPayload.size() + 2 > 0xFFFF)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(d.size() + exifPayload.size() + 4);
    out.push_back(0xFF);
    out.push_back(0xD8);
    std::vector<Segment> kept;
    size_t jfifEnd = 0; // JFIF segments at the very start stay first
    bool leading = true;
    const size_t scan = walkSegments(d, [&](const Segment& s) {
        if (isExifSegment(d, s))
            return true;
        // Counts the APP0 run at the start, ignoring Exif segments. For APP0, Exif, DQT it is 1,
        // and the result is APP0, new Exif, DQT.
        if (leading && s.marker == 0xE0)
            jfifEnd = kept.size() + 1;
        else
            leading = false;
        kept.push_back(s);
        return true;
    });
    auto copy = [&](const Segment& s) { out.insert(out.end(), d.begin() + s.start, d.begin() + s.end); };
    for (size_t i = 0; i < jfifEnd; ++i)
        copy(kept[i]);
    if (!exifPayload.empty()) {
        const size_t len = exifPayload.size() + 2;
        out.insert(out.end(), {0xFF, 0xE1, uint8_t(len >> 8), uint8_t(len & 0xFF)});
        out.insert(out.end(), exifPayload.begin(), exifPayload.end());
    }
    for (size_t i = jfifEnd; i < kept.size(); ++i)
        copy(kept[i]);
    out.insert(out.end(), d.begin() + scan, d.end());
    return out;
}

} // namespace gfx
