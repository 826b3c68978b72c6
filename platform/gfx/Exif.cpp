/*
 * Converts EXIF blocks to nested property dictionaries and back through libexif, which is opened
 * at run time. One table, kTags, drives both directions: each row ties a tag number in a folder to
 * a dictionary key, a binary format and a shape. Reading goes from load() through findTag() and
 * convert(), which already rounds numbers to what a rewrite would store. Writing walks the table
 * in order, turns values into big-endian bytes with encodeValue() and lets libexif assemble the
 * block. The library has to be opened successfully before exif() is used, so load() and build()
 * check that first.
 */
#include "platform/gfx/Exif.h"

#include "platform/base/SharedLibrary.h"
#include "platform/base/Text.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/JpegCodec.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace gfx {

namespace {

// libexif, opened by the first picture whose properties are read or written rather than by the loader at every
// start.
struct ExifLibrary : base::OpenedLibrary<ExifLibrary> {
    // The types come from libexif's own header through decltype, so a call with wrong arguments
    // still fails to compile although nothing is linked. A further libexif function needs a field
    // here and a bind line in open(); without that line its pointer stays nullptr.
    decltype(&::exif_content_add_entry) content_add_entry = nullptr;
    decltype(&::exif_data_get_byte_order) data_get_byte_order = nullptr;
    decltype(&::exif_data_load_data) data_load_data = nullptr;
    decltype(&::exif_data_new) data_new = nullptr;
    decltype(&::exif_data_save_data) data_save_data = nullptr;
    decltype(&::exif_data_set_byte_order) data_set_byte_order = nullptr;
    decltype(&::exif_data_set_data_type) data_set_data_type = nullptr;
    decltype(&::exif_data_set_option) data_set_option = nullptr;
    decltype(&::exif_data_unref) data_unref = nullptr;
    decltype(&::exif_data_unset_option) data_unset_option = nullptr;
    decltype(&::exif_entry_new_mem) entry_new_mem = nullptr;
    decltype(&::exif_entry_unref) entry_unref = nullptr;
    decltype(&::exif_format_get_size) format_get_size = nullptr;
    decltype(&::exif_get_long) get_long = nullptr;
    decltype(&::exif_get_rational) get_rational = nullptr;
    decltype(&::exif_get_short) get_short = nullptr;
    decltype(&::exif_get_slong) get_slong = nullptr;
    decltype(&::exif_get_srational) get_srational = nullptr;
    decltype(&::exif_get_sshort) get_sshort = nullptr;
    decltype(&::exif_mem_alloc) mem_alloc = nullptr;
    decltype(&::exif_mem_new_default) mem_new_default = nullptr;
    decltype(&::exif_mem_unref) mem_unref = nullptr;
    decltype(&::exif_set_long) set_long = nullptr;
    decltype(&::exif_set_rational) set_rational = nullptr;
    decltype(&::exif_set_short) set_short = nullptr;
    decltype(&::exif_set_srational) set_srational = nullptr;

    static base::Result<ExifLibrary> open() {
        return base::SharedLibrary::load<ExifLibrary>(
            "libexif.so.12", "libexif-dev", [](base::SharedLibrary& lib, ExifLibrary& table) {
                // The name is passed as text, so the compiler cannot notice a field bound to the
                // wrong function. Field and string have to be kept in step by hand.
                lib.bind(table.content_add_entry, "exif_content_add_entry");
                lib.bind(table.data_get_byte_order, "exif_data_get_byte_order");
                lib.bind(table.data_load_data, "exif_data_load_data");
                lib.bind(table.data_new, "exif_data_new");
                lib.bind(table.data_save_data, "exif_data_save_data");
                lib.bind(table.data_set_byte_order, "exif_data_set_byte_order");
                lib.bind(table.data_set_data_type, "exif_data_set_data_type");
                lib.bind(table.data_set_option, "exif_data_set_option");
                lib.bind(table.data_unref, "exif_data_unref");
                lib.bind(table.data_unset_option, "exif_data_unset_option");
                lib.bind(table.entry_new_mem, "exif_entry_new_mem");
                lib.bind(table.entry_unref, "exif_entry_unref");
                lib.bind(table.format_get_size, "exif_format_get_size");
                lib.bind(table.get_long, "exif_get_long");
                lib.bind(table.get_rational, "exif_get_rational");
                lib.bind(table.get_short, "exif_get_short");
                lib.bind(table.get_slong, "exif_get_slong");
                lib.bind(table.get_srational, "exif_get_srational");
                lib.bind(table.get_sshort, "exif_get_sshort");
                lib.bind(table.mem_alloc, "exif_mem_alloc");
                lib.bind(table.mem_new_default, "exif_mem_new_default");
                lib.bind(table.mem_unref, "exif_mem_unref");
                lib.bind(table.set_long, "exif_set_long");
                lib.bind(table.set_rational, "exif_set_rational");
                lib.bind(table.set_short, "exif_set_short");
                lib.bind(table.set_srational, "exif_set_srational");
            });
    }
    static constexpr const char* kWithout = "pictures: their EXIF properties are neither read nor written";
};

// The table, once load() or Exif::build() found it.
const ExifLibrary& exif() {
    // Dereferences without a check: callers must already have seen ExifLibrary::get() return
    // something.
    return *ExifLibrary::get();
}

// How a tag's value looks in a dictionary.
enum class Shape {
    Text,       // ASCII
    Number,     // one number
    List,       // numbers, always an array
    Version,    // UNDEFINED "0221" <-> [2, 2, 1]
    // ByteList and ByteNumber go through the same branches as List and Number in both directions.
    // What makes them bytes is the UNDEFINED format in their table rows.
    ByteList,   // UNDEFINED bytes <-> array of numbers
    ByteNumber, // UNDEFINED one byte <-> number
    Comment,    // UNDEFINED with an 8-byte character code <-> text
    Coordinate, // 3 rationals <-> degrees
    Time,       // 3 rationals <-> "HH:mm:ss"
};

// One row of the mapping, used by convert() for reading and by encodeValue() for writing. A
// property without a row is dropped in both directions: read() skips the entry and build() does
// not look for the key.
struct Tag {
    ExifIfd ifd;
    uint16_t tag;
    // The key within the folder's dictionary. Reading and writing share this spelling, so changing
    // it also changes which properties callers find and which ones they can set.
    const char* key;
    // Reading accepts other numeric formats too, but rounds the number to what this one can hold.
    ExifFormat format; // written with this format
    Shape shape;
    // Checked only for List and ByteList; the other shapes settle their own number of components.
    int count = 1; // for fixed-size lists; 0 = as many as given
};

// The three folders that are handled. The thumbnail and interoperability directories have no rows,
// so their entries are neither read nor built.
constexpr ExifIfd kTiff = EXIF_IFD_0, kExif = EXIF_IFD_EXIF, kGps = EXIF_IFD_GPS;
constexpr ExifFormat A = EXIF_FORMAT_ASCII, S = EXIF_FORMAT_SHORT, L = EXIF_FORMAT_LONG, R = EXIF_FORMAT_RATIONAL,
                     SR = EXIF_FORMAT_SRATIONAL, B = EXIF_FORMAT_BYTE, U = EXIF_FORMAT_UNDEFINED;

// Ascending tag order within each folder, as TIFF wants them written.
const Tag kTags[] = {
    {kTiff, 0x010D, "DocumentName", A, Shape::Text},
    {kTiff, 0x010E, "ImageDescription", A, Shape::Text},
    {kTiff, 0x010F, "Make", A, Shape::Text},
    {kTiff, 0x0110, "Model", A, Shape::Text},
    {kTiff, 0x0112, "Orientation", S, Shape::Number},
    {kTiff, 0x011A, "XResolution", R, Shape::Number},
    {kTiff, 0x011B, "YResolution", R, Shape::Number},
    {kTiff, 0x0128, "ResolutionUnit", S, Shape::Number},
    {kTiff, 0x0131, "Software", A, Shape::Text},
    {kTiff, 0x0132, "DateTime", A, Shape::Text},
    {kTiff, 0x013B, "Artist", A, Shape::Text},
    {kTiff, 0x013C, "HostComputer", A, Shape::Text},
    {kTiff, 0x013E, "WhitePoint", R, Shape::List, 2},
    {kTiff, 0x013F, "PrimaryChromaticities", R, Shape::List, 6},
    {kTiff, 0x8298, "Copyright", A, Shape::Text},

    {kExif, 0x829A, "ExposureTime", R, Shape::Number},
    {kExif, 0x829D, "FNumber", R, Shape::Number},
    {kExif, 0x8822, "ExposureProgram", S, Shape::Number},
    {kExif, 0x8824, "SpectralSensitivity", A, Shape::Text},
    {kExif, 0x8827, "ISOSpeedRatings", S, Shape::List, 0},
    {kExif, 0x9000, "ExifVersion", U, Shape::Version},
    {kExif, 0x9003, "DateTimeOriginal", A, Shape::Text},
    {kExif, 0x9004, "DateTimeDigitized", A, Shape::Text},
    {kExif, 0x9101, "ComponentsConfiguration", U, Shape::ByteList, 4},
    {kExif, 0x9102, "CompressedBitsPerPixel", R, Shape::Number},
    {kExif, 0x9201, "ShutterSpeedValue", SR, Shape::Number},
    {kExif, 0x9202, "ApertureValue", R, Shape::Number},
    {kExif, 0x9203, "BrightnessValue", SR, Shape::Number},
    {kExif, 0x9204, "ExposureBiasValue", SR, Shape::Number},
    {kExif, 0x9205, "MaxApertureValue", R, Shape::Number},
    {kExif, 0x9206, "SubjectDistance", R, Shape::Number},
    {kExif, 0x9207, "MeteringMode", S, Shape::Number},
    {kExif, 0x9208, "LightSource", S, Shape::Number},
    {kExif, 0x9209, "Flash", S, Shape::Number},
    {kExif, 0x920A, "FocalLength", R, Shape::Number},
    {kExif, 0x9214, "SubjectArea", S, Shape::List, 0},
    {kExif, 0x9286, "UserComment", U, Shape::Comment},
    {kExif, 0x9290, "SubsecTime", A, Shape::Text},
    {kExif, 0x9291, "SubsecTimeOriginal", A, Shape::Text},
    {kExif, 0x9292, "SubsecTimeDigitized", A, Shape::Text},
    {kExif, 0xA000, "FlashPixVersion", U, Shape::Version},
    {kExif, 0xA001, "ColorSpace", S, Shape::Number},
    {kExif, 0xA002, "PixelXDimension", L, Shape::Number},
    {kExif, 0xA003, "PixelYDimension", L, Shape::Number},
    {kExif, 0xA20E, "FocalPlaneXResolution", R, Shape::Number},
    {kExif, 0xA20F, "FocalPlaneYResolution", R, Shape::Number},
    {kExif, 0xA210, "FocalPlaneResolutionUnit", S, Shape::Number},
    {kExif, 0xA215, "ExposureIndex", R, Shape::Number},
    {kExif, 0xA217, "SensingMethod", S, Shape::Number},
    {kExif, 0xA300, "FileSource", U, Shape::ByteNumber},
    {kExif, 0xA301, "SceneType", U, Shape::ByteNumber},
    {kExif, 0xA401, "CustomRendered", S, Shape::Number},
    {kExif, 0xA402, "ExposureMode", S, Shape::Number},
    {kExif, 0xA403, "WhiteBalance", S, Shape::Number},
    {kExif, 0xA404, "DigitalZoomRatio", R, Shape::Number},
    {kExif, 0xA405, "FocalLenIn35mmFilm", S, Shape::Number},
    {kExif, 0xA406, "SceneCaptureType", S, Shape::Number},
    {kExif, 0xA407, "GainControl", S, Shape::Number},
    {kExif, 0xA408, "Contrast", S, Shape::Number},
    {kExif, 0xA409, "Saturation", S, Shape::Number},
    {kExif, 0xA40A, "Sharpness", S, Shape::Number},
    {kExif, 0xA40C, "SubjectDistRange", S, Shape::Number},
    {kExif, 0xA420, "ImageUniqueID", A, Shape::Text},
    {kExif, 0xA430, "CameraOwnerName", A, Shape::Text},
    {kExif, 0xA431, "BodySerialNumber", A, Shape::Text},
    {kExif, 0xA432, "LensSpecification", R, Shape::List, 4},
    {kExif, 0xA433, "LensMake", A, Shape::Text},
    {kExif, 0xA434, "LensModel", A, Shape::Text},
    {kExif, 0xA435, "LensSerialNumber", A, Shape::Text},

    {kGps, 0x0000, "GPSVersion", B, Shape::List, 4},
    {kGps, 0x0001, "LatitudeRef", A, Shape::Text},
    {kGps, 0x0002, "Latitude", R, Shape::Coordinate},
    {kGps, 0x0003, "LongitudeRef", A, Shape::Text},
    {kGps, 0x0004, "Longitude", R, Shape::Coordinate},
    {kGps, 0x0005, "AltitudeRef", B, Shape::Number},
    {kGps, 0x0006, "Altitude", R, Shape::Number},
    {kGps, 0x0007, "TimeStamp", R, Shape::Time},
    {kGps, 0x0008, "Satellites", A, Shape::Text},
    {kGps, 0x0009, "Status", A, Shape::Text},
    {kGps, 0x000A, "MeasureMode", A, Shape::Text},
    {kGps, 0x000B, "DOP", R, Shape::Number},
    {kGps, 0x000C, "SpeedRef", A, Shape::Text},
    {kGps, 0x000D, "Speed", R, Shape::Number},
    {kGps, 0x000E, "TrackRef", A, Shape::Text},
    {kGps, 0x000F, "Track", R, Shape::Number},
    {kGps, 0x0010, "ImgDirectionRef", A, Shape::Text},
    {kGps, 0x0011, "ImgDirection", R, Shape::Number},
    {kGps, 0x0012, "MapDatum", A, Shape::Text},
    {kGps, 0x0013, "DestLatitudeRef", A, Shape::Text},
    {kGps, 0x0014, "DestLatitude", R, Shape::Coordinate},
    {kGps, 0x0015, "DestLongitudeRef", A, Shape::Text},
    {kGps, 0x0016, "DestLongitude", R, Shape::Coordinate},
    {kGps, 0x0017, "DestBearingRef", A, Shape::Text},
    {kGps, 0x0018, "DestBearing", R, Shape::Number},
    {kGps, 0x0019, "DestDistanceRef", A, Shape::Text},
    {kGps, 0x001A, "DestDistance", R, Shape::Number},
    {kGps, 0x001B, "ProcessingMethod", U, Shape::Comment},
    {kGps, 0x001C, "AreaInformation", U, Shape::Comment},
    {kGps, 0x001D, "DateStamp", A, Shape::Text},
    {kGps, 0x001E, "Differental", S, Shape::Number},
    {kGps, 0x001F, "HPositioningError", R, Shape::Number},
};

// Anything that is not one of the first two folders is named as GPS, so only the three folders
// above may be passed in.
const char* folderKey(ExifIfd ifd) {
    return ifd == kTiff ? "{TIFF}" : ifd == kExif ? "{Exif}" : "{GPS}";
}

// Needs the folder as well as the number, because a tag number has its meaning only within its own
// directory. The result points into the static table and is nullptr for a tag that is not listed.
const Tag* findTag(ExifIfd ifd, uint16_t tag) {
    for (const Tag& t : kTags)
        if (t.ifd == ifd && t.tag == tag)
            return &t;
    return nullptr;
}

struct ExifDataDeleter {
    // Dropping the reference also releases the folders and entries held by the data. unique_ptr
    // does not call this for a null pointer, so an early return before the library was opened does
    // not reach exif().
    void operator()(ExifData* d) const { exif().data_unref(d); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;

// --- Numbers ---------------------------------------------------------------------------------------------------

// The fraction nearest to |v| with numerator and denominator in maxValue (continued fractions), so that
// values written as fractions (1/60 s, 2.4) read back as the same double.
std::pair<int64_t, int64_t> nearestFraction(double v, int64_t maxValue) {
    // The sign is dropped here; srational() puts it back on the numerator.
    v = std::fabs(v);
    if (!std::isfinite(v) || v == 0)
        return {0, 1};
    // Too large for any fraction within the limit, so it saturates: 5e9 with a limit of 4294967295
    // becomes 4294967295/1.
    if (v >= double(maxValue))
        return {maxValue, 1};
    // Each round takes the whole part of x as the next term and derives a closer convergent from
    // the last two. For 0.75 the terms 0, 1 and 3 give 0/1, 1/1 and 3/4, and the last one equals
    // v, so the loop ends.
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0; // convergents h/k
    double x = v;
    for (int i = 0; i < 64; ++i) {
        const double a = std::floor(x);
        // Tested before the cast, because the reciprocal of a tiny remainder can exceed what
        // int64_t holds. A very small v stops here in the second round and comes out as 0/1.
        if (a > double(maxValue))
            break;
        const int64_t ai = int64_t(a);
        const int64_t h2 = ai * h1 + h0, k2 = ai * k1 + k0;
        // Leaves h1/k1 at the last convergent that fits. With a limit of 100, pi goes 3/1, 22/7
        // and then 333/106, which is too large, so 22/7 is returned.
        if (h2 > maxValue || k2 > maxValue)
            break;
        h0 = h1;
        h1 = h2;
        k0 = k1;
        k1 = k2;
        // The first test ends the search as soon as the division gives back the same double. The
        // second stops when the remainder is practically zero, which also keeps the reciprocal
        // below from dividing by zero.
        if (double(h1) / double(k1) == v || x - a < 1e-15)
            break;
        x = 1.0 / (x - a);
    }
    if (k1 == 0)
        return {0, 1};
    return {h1, k1};
}

// For the unsigned format: negative, infinite and NaN values become 0/1, and the denominator is
// never zero.
std::pair<uint32_t, uint32_t> rational(double v) {
    if (!std::isfinite(v) || v <= 0)
        return {0, 1};
    const auto [n, d] = nearestFraction(v, 0xFFFFFFFFll);
    return {uint32_t(n), uint32_t(d)};
}

// The limit is the largest int32_t, so the numerator can be negated without overflow. The sign
// sits on the numerator and the denominator stays positive.
std::pair<int32_t, int32_t> srational(double v) {
    if (!std::isfinite(v) || v == 0)
        return {0, 1};
    const auto [n, d] = nearestFraction(v, 0x7FFFFFFFll);
    return {int32_t(v < 0 ? -n : n), int32_t(d)};
}

// The value a number becomes once written in a format, so that what is read is what a rewrite keeps.
double quantize(ExifFormat format, double v) {
    // Agrees with rational() and srational(), which also turn a value that is not finite into
    // zero.
    if (!std::isfinite(v))
        return 0;
    switch (format) {
    case EXIF_FORMAT_BYTE:
    case EXIF_FORMAT_UNDEFINED:
        // Clamp, then cut off the fraction, as the integer casts in encodeValue() do: 300 becomes
        // 255 and 2.7 becomes 2. Rounding differently here would make a value change between
        // reading and rewriting.
        return std::trunc(std::clamp(v, 0.0, 255.0));
    case EXIF_FORMAT_SHORT:
        return std::trunc(std::clamp(v, 0.0, 65535.0));
    case EXIF_FORMAT_LONG:
        return std::trunc(std::clamp(v, 0.0, 4294967295.0));
    case EXIF_FORMAT_RATIONAL: {
        // Goes through the very fraction that would be stored, so the double returned is the one a
        // later read of the rewritten block gives.
        const auto [n, d] = rational(v);
        return double(n) / double(d);
    }
    case EXIF_FORMAT_SRATIONAL: {
        const auto [n, d] = srational(v);
        return double(n) / double(d);
    }
    default:
        return v;
    }
}

// --- Reading ----------------------------------------------------------------------------------------------------

// The i-th number of an entry, whatever numeric format the writer chose; nothing for other formats.
std::optional<double> numberAt(const ExifEntry* e, ExifByteOrder order, unsigned i) {
    // The size is zero for a format libexif does not know, which ends in the same empty result as
    // a missing value.
    const unsigned size = exif().format_get_size(e->format);
    // Both limits are needed, since the component count and the byte size are separate fields of
    // the entry. The arithmetic is done in size_t so that a large index cannot wrap around and
    // pass the test.
    if (!e->data || size == 0 || i >= e->components || (size_t(i) + 1) * size > e->size)
        return std::nullopt;
    const unsigned char* p = e->data + size_t(i) * size;
    switch (e->format) {
    case EXIF_FORMAT_BYTE:
    case EXIF_FORMAT_UNDEFINED:
        return double(p[0]);
    case EXIF_FORMAT_SBYTE:
        return double(int8_t(p[0]));
    case EXIF_FORMAT_SHORT:
        return double(exif().get_short(p, order));
    case EXIF_FORMAT_SSHORT:
        return double(exif().get_sshort(p, order));
    case EXIF_FORMAT_LONG:
        return double(exif().get_long(p, order));
    case EXIF_FORMAT_SLONG:
        return double(exif().get_slong(p, order));
    case EXIF_FORMAT_RATIONAL: {
        const ExifRational r = exif().get_rational(p, order);
        // A zero denominator has no value, and some writers store 0/0 for an unknown quantity.
        // Giving nothing keeps infinity and NaN out of the dictionary.
        if (r.denominator == 0)
            return std::nullopt;
        return double(r.numerator) / double(r.denominator);
    }
    case EXIF_FORMAT_SRATIONAL: {
        const ExifSRational r = exif().get_srational(p, order);
        if (r.denominator == 0)
            return std::nullopt;
        return double(r.numerator) / double(r.denominator);
    }
    case EXIF_FORMAT_FLOAT: {
        float f;
        // Fetched as an integer so that the block's byte order is applied first; the bits are then
        // copied into the float unchanged.
        uint32_t bits = exif().get_long(p, order);
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    default:
        return std::nullopt;
    }
}

// Whole numbers become integers, so an orientation reads as 6 and not 6.0. The bound lies just
// under 2^53, up to which a double holds every integer exactly; beyond it, and for fractions, the
// value stays a double.
base::Value number(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15)
        return base::Value(int64_t(v));
    return base::Value(v);
}

std::string entryText(const ExifEntry* e) {
    std::string s(reinterpret_cast<const char*>(e->data), e->size);
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    if (const size_t nul = s.find('\0'); nul != std::string::npos)
        s.resize(nul);
    return base::text::toValidUtf8(s);
}

std::string commentText(const ExifEntry* e, ExifByteOrder order) {
    if (!e->data)
        return {};
    // An 8-byte character code comes first; a shorter value has none.
    const std::string_view all(reinterpret_cast<const char*>(e->data), e->size);
    // The code is removed whatever it says, and only UNICODE changes how the rest is decoded. A
    // value of fewer than 8 bytes is taken as text from its first byte.
    const std::string_view code = all.substr(0, all.size() >= 8 ? 8 : 0);
    const std::string_view body = all.substr(code.size());
    std::string out;
    if (code == std::string_view("UNICODE\0", 8)) {
        std::u16string units;
        // Two bytes per unit in the block's own byte order; the bound leaves out an odd byte at
        // the end.
        for (size_t i = 0; i + 1 < body.size(); i += 2) {
            const uint8_t a = uint8_t(body[i]), b = uint8_t(body[i + 1]);
            units.push_back(order == EXIF_BYTE_ORDER_MOTOROLA ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
        }
        out = base::text::fromUtf16(units);
    } else {
        out = base::text::toValidUtf8(body);
    }
    // Writers pad with NULs or blanks.
    if (const size_t nul = out.find('\0'); nul != std::string::npos)
        out.resize(nul);
    // Done after decoding, so that a padding blank stored as UTF-16 is also seen as one character.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Turns one entry into its dictionary value according to the row's shape. An empty result makes
// read() leave the key out, so one unusable entry does not affect the others.
std::optional<base::Value> convert(const Tag& t, const ExifEntry* e, ExifByteOrder order) {
    if (!e->data || e->size == 0)
        return std::nullopt;
    switch (t.shape) {
    case Shape::Text:
        // Writers sometimes store text as plain bytes, so those formats are accepted too. A
        // numeric entry under a text tag is refused, since its bytes are not characters.
        if (e->format != EXIF_FORMAT_ASCII && e->format != EXIF_FORMAT_UNDEFINED && e->format != EXIF_FORMAT_BYTE)
            return std::nullopt;
        return base::Value(entryText(e));
    case Shape::Comment:
        return base::Value(commentText(e, order));
    case Shape::Number:
    case Shape::ByteNumber: {
        const auto v = numberAt(e, order, 0);
        if (!v)
            return std::nullopt;
        // Rounded to the table's format, not the entry's: a SHORT tag that a writer stored as LONG
        // with 70000 reads as 65535, the most a rewrite could keep. Components after the first are
        // ignored.
        return number(quantize(t.format, *v));
    }
    case Shape::List:
    case Shape::ByteList: {
        // A list of a fixed length (a version, a lens range) is not read when the writer gave another length.
        if (t.count && e->components != unsigned(t.count))
            return std::nullopt;
        base::Array list;
        // The cap of 64 only matters for rows with a count of 0, as the fixed counts are far
        // smaller. It keeps a huge component count from producing a huge array.
        for (unsigned i = 0; i < e->components && i < 64; ++i)
            if (const auto v = numberAt(e, order, i))
                list.push_back(number(quantize(t.format, *v)));
        // Unreadable numbers were skipped above. In a fixed-length list that would shift the later
        // ones into the wrong positions, so the whole list is refused; a list of free length keeps
        // what could be read.
        if (list.empty() || (t.count && list.size() != size_t(t.count)))
            return std::nullopt;
        return base::Value(std::move(list));
    }
    case Shape::Version: {
        // "0221" -> [2, 2, 1]; a trailing zero digit is dropped ("0230" -> [2, 3]).
        std::string s(reinterpret_cast<const char*>(e->data), std::min<size_t>(e->size, 4));
        // All four characters have to be digits before the subtractions below make sense.
        if (s.size() < 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // The first two digits form one number and the third is kept even when it is zero, so
        // "0100" gives [1, 0]. encodeValue() needs at least these two numbers.
        base::Array v{base::Value((s[0] - '0') * 10 + (s[1] - '0')), base::Value(s[2] - '0')};
        if (s[3] != '0')
            v.emplace_back(s[3] - '0');
        return base::Value(std::move(v));
    }
    case Shape::Coordinate: {
        double deg = 0;
        const double scale[3] = {1, 60, 3600};
        // Fewer than three components are accepted, for writers that put decimal minutes or
        // degrees into the earlier ones. Degrees 48, minutes 51 and seconds 29.52 add up to 48 +
        // 0.85 + 0.0082 = 48.8582.
        for (unsigned i = 0; i < 3 && i < e->components; ++i) {
            const auto v = numberAt(e, order, i);
            if (!v)
                return std::nullopt;
            deg += *v / scale[i];
        }
        // As a rewrite stores it: whole degrees and minutes, seconds as a fraction.
        deg = std::fabs(std::clamp(std::isfinite(deg) ? deg : 0.0, -1e6, 1e6));
        // Splits the sum again the way encodeValue() does: 48.8582 gives 48 degrees and 51
        // minutes, and the remaining 0.492 of a minute is 29.52 seconds. The result carries no
        // sign; the hemisphere is in the separate Ref entry.
        const double d = std::floor(deg), m = std::floor((deg - d) * 60);
        return base::Value(d + m / 60 + quantize(EXIF_FORMAT_RATIONAL, ((deg - d) * 60 - m) * 60) / 3600);
    }
    case Shape::Time: {
        double part[3] = {0, 0, 0};
        for (unsigned i = 0; i < 3 && i < e->components; ++i) {
            const auto v = numberAt(e, order, i);
            if (!v)
                return std::nullopt;
            part[i] = *v;
        }
        char buf[96];
        // Hundredths of a second, shown only when there are any.
        const double hundredths = std::round(std::clamp(part[2], 0.0, 1e6) * 100);
        // Clamped before the casts, because converting a double outside the range of int is
        // undefined. It also bounds the length of the text, which therefore fits the buffer.
        const int h = int(std::clamp(part[0], 0.0, 1e6)), m = int(std::clamp(part[1], 0.0, 1e6));
        // The choice is made on the rounded hundredths: 9.3 seconds are 930 and print as "09.30",
        // while 9.999 rounds to 1000 and prints as "10" without decimals.
        if (std::fmod(hundredths, 100) != 0)
            std::snprintf(buf, sizeof buf, "%02d:%02d:%05.2f", h, m, hundredths / 100);
        else
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, int(hundredths / 100));
        return base::Value(std::string(buf));
    }
    }
    return std::nullopt;
}

// Parses a block with or without the APP1 prefix. Null means the size was out of bounds, the
// library could not be opened or no memory was left; a block that libexif cannot parse still gives
// an object, just without the entries.
ExifDataPtr load(std::span<const uint8_t> block) {
    // The lower bound also makes the six-byte comparison below valid. The upper one limits the
    // copy and keeps the length within the unsigned int that libexif takes.
    if (block.size() < 8 || block.size() > (64u << 20))
        return nullptr;
    std::vector<uint8_t> prefixed;
    std::span<const uint8_t> payload = block;
    if (std::memcmp(block.data(), "Exif\0\0", 6) != 0) {
        // Raw TIFF (PNG eXIf, WebP EXIF): libexif wants the APP1 prefix.
        prefixed.reserve(block.size() + 6);
        // payload points into this vector, which therefore has to live until libexif has loaded
        // the data.
        prefixed.insert(prefixed.end(), {'E', 'x', 'i', 'f', 0, 0});
        prefixed.insert(prefixed.end(), block.begin(), block.end());
        payload = prefixed;
    }
    if (!ExifLibrary::get())
        return nullptr;
    ExifDataPtr data(exif().data_new());
    if (!data)
        return nullptr;
    // A new ExifData follows the specification and ignores unknown tags by default. Both are
    // switched off before loading, so that libexif neither adds nor corrects entries and tags it
    // does not know still reach findTag().
    exif().data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif().data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif().data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif().data_load_data(data.get(), payload.data(), unsigned(payload.size()));
    return data;
}

// --- Writing ----------------------------------------------------------------------------------------------------

// The numbers a value gives: one for a number, each of an array.
std::vector<double> numbersOf(const base::Value& v) {
    // Array elements that are not numbers are left out rather than counted as zero, so the result
    // can be shorter than the array. encodeValue() checks the length afterwards where it matters.
    std::vector<double> out;
    if (v.isArray()) {
        for (const base::Value& x : v.asArray())
            if (const auto d = x.asDouble())
                out.push_back(*d);
    } else if (const auto d = v.asDouble()) {
        out.push_back(*d);
    }
    return out;
}

// The bytes of one entry in its format, big-endian; nothing when the value does not fit the tag.
std::optional<std::vector<uint8_t>> encodeValue(const Tag& t, const base::Value& v, unsigned& components) {
    std::vector<uint8_t> out;
    // Writes the numbers one after another in the row's format and sets the component count.
    // Values out of range are clamped and fractions cut off, in line with quantize().
    auto putNumbers = [&](const std::vector<double>& numbers) {
        const unsigned size = exif().format_get_size(t.format);
        out.resize(numbers.size() * size);
        for (size_t i = 0; i < numbers.size(); ++i) {
            unsigned char* p = out.data() + i * size;
            const double x = numbers[i];
            switch (t.format) {
            case EXIF_FORMAT_BYTE:
                p[0] = uint8_t(std::clamp(x, 0.0, 255.0));
                break;
            case EXIF_FORMAT_UNDEFINED:
                p[0] = uint8_t(std::clamp(x, 0.0, 255.0));
                break;
            case EXIF_FORMAT_SHORT:
                exif().set_short(p, EXIF_BYTE_ORDER_MOTOROLA, ExifShort(std::clamp(x, 0.0, 65535.0)));
                break;
            case EXIF_FORMAT_LONG:
                exif().set_long(p, EXIF_BYTE_ORDER_MOTOROLA, ExifLong(std::clamp(x, 0.0, 4294967295.0)));
                break;
            case EXIF_FORMAT_RATIONAL: {
                const auto [n, d] = rational(x);
                exif().set_rational(p, EXIF_BYTE_ORDER_MOTOROLA, ExifRational{n, d});
                break;
            }
            case EXIF_FORMAT_SRATIONAL: {
                const auto [n, d] = srational(x);
                exif().set_srational(p, EXIF_BYTE_ORDER_MOTOROLA, ExifSRational{n, d});
                break;
            }
            default:
                break;
            }
        }
        components = unsigned(numbers.size());
    };
    switch (t.shape) {
    case Shape::Text: {
        const auto s = v.asString();
        if (!s)
            return std::nullopt;
        // The terminating NUL is part of an ASCII value and is counted in components, so even an
        // empty string takes one byte.
        out.assign(s->begin(), s->end());
        out.push_back(0);
        components = unsigned(out.size());
        return out;
    }
    case Shape::Comment: {
        const auto s = v.asString();
        if (!s)
            return std::nullopt;
        // Plain ASCII keeps one byte per character; a single other character switches the whole
        // text to UTF-16.
        const bool ascii = std::all_of(s->begin(), s->end(), [](char c) { return uint8_t(c) < 0x80; });
        if (ascii) {
            out.assign({'A', 'S', 'C', 'I', 'I', 0, 0, 0});
            out.insert(out.end(), s->begin(), s->end());
        } else {
            out.assign({'U', 'N', 'I', 'C', 'O', 'D', 'E', 0});
            // High byte first, to match the byte order that build() gives the block, because
            // commentText() decodes by that order. A lone "é" becomes the 8-byte code followed by
            // 00 E9, 10 components in all.
            for (char16_t u : base::text::toUtf16(*s)) {
                out.push_back(uint8_t(u >> 8));
                out.push_back(uint8_t(u & 0xFF));
            }
        }
        components = unsigned(out.size());
        return out;
    }
    case Shape::Number:
    case Shape::ByteNumber: {
        const auto numbers = numbersOf(v);
        if (numbers.empty())
            return std::nullopt;
        // An array is accepted as well and gives its first number.
        putNumbers({numbers.front()});
        return out;
    }
    case Shape::List:
    case Shape::ByteList: {
        auto numbers = numbersOf(v);
        if (numbers.empty() || (t.count && numbers.size() != size_t(t.count)))
            return std::nullopt;
        putNumbers(numbers);
        return out;
    }
    case Shape::Version: {
        const auto numbers = numbersOf(v);
        if (numbers.size() < 2)
            return std::nullopt;
        // The clamps keep each part to its number of digits, so the result is exactly four
        // characters: [2, 3] becomes "0230", the missing third number counting as 0.
        const int major = std::clamp(int(numbers[0]), 0, 99), minor = std::clamp(int(numbers[1]), 0, 9);
        const int patch = numbers.size() > 2 ? std::clamp(int(numbers[2]), 0, 9) : 0;
        out = {uint8_t('0' + major / 10), uint8_t('0' + major % 10), uint8_t('0' + minor), uint8_t('0' + patch)};
        components = 4;
        return out;
    }
    case Shape::Coordinate: {
        const auto deg = v.asDouble();
        if (!deg || !std::isfinite(*deg))
            return std::nullopt;
        // The sign is not stored, and no Ref entry is derived from it: the hemisphere has to be
        // given under its own key. As an example, -0.1275 is written as 0 degrees, 7 minutes and
        // 39 seconds.
        const double a = std::fabs(*deg);
        const double d = std::floor(a);
        const double m = std::floor((a - d) * 60);
        const double s = ((a - d) * 60 - m) * 60;
        putNumbers({d, m, std::max(0.0, s)});
        return out;
    }
    case Shape::Time: {
        double h = 0, m = 0, s = 0;
        if (const auto text = v.asString()) {
            // The copy gives sscanf a NUL-terminated string. All three fields are required, so
            // "12:05" is refused instead of being read with zero seconds.
            const std::string t2(*text);
            if (std::sscanf(t2.c_str(), "%lf:%lf:%lf", &h, &m, &s) != 3)
                return std::nullopt;
        } else if (const auto seconds = v.asDouble()) {
            // Seconds since 1970: the UTC time of day.
            double day = std::fmod(*seconds, 86400.0);
            // fmod keeps the sign of its argument, so times before 1970 come out negative: -1
            // turns into 86399, which is 23:59:59.
            if (day < 0)
                day += 86400.0;
            h = std::floor(day / 3600);
            m = std::floor((day - h * 3600) / 60);
            s = day - h * 3600 - m * 60;
        } else {
            return std::nullopt;
        }
        putNumbers({h, m, s});
        return out;
    }
    }
    return std::nullopt;
}

} // namespace

// Builds one dictionary for each folder that has usable entries. A block that cannot be loaded
// gives an empty dictionary, not an error, so callers cannot tell it from a picture without
// properties.
base::Dictionary Exif::read(std::span<const uint8_t> block) {
    base::Dictionary result;
    ExifDataPtr data = load(block);
    if (!data)
        return result;
    // libexif leaves the values in the byte order of the block, so it has to be passed along to
    // everything that decodes numbers or UTF-16.
    const ExifByteOrder order = exif().data_get_byte_order(data.get());
    for (ExifIfd ifd : {kTiff, kExif, kGps}) {
        const ExifContent* content = data->ifd[ifd];
        if (!content)
            continue;
        base::Dictionary folder;
        for (unsigned i = 0; i < content->count; ++i) {
            const ExifEntry* e = content->entries[i];
            const Tag* t = e ? findTag(ifd, uint16_t(e->tag)) : nullptr;
            if (!t)
                continue;
            if (auto v = convert(*t, e, order))
                folder.set(t->key, std::move(*v));
        }
        if (!folder.empty()) {
            // The orientation is repeated at the top level, where orientation() looks for it, but
            // only if it is one of the eight defined values. The folder keeps what was read even
            // when it is out of range. This has to happen before the folder is moved away below.
            if (ifd == kTiff)
                if (const auto o = folder.find("Orientation").asInt64(); o && *o >= 1 && *o <= 8)
                    result.set(std::string(prop::kOrientation), base::Value(*o));
            result.set(folderKey(ifd), base::Value(std::move(folder)));
        }
    }
    return result;
}

// Parses the whole block for this one number. A missing or unreadable orientation counts as 1, the
// upright one.
int Exif::orientation(std::span<const uint8_t> block) {
    const base::Dictionary d = read(block);
    const auto o = d.find(prop::kOrientation).asInt64();
    return o && *o >= 1 && *o <= 8 ? int(*o) : 1;
}

// Produces a block that starts with the "Exif" prefix, ready for a JPEG APP1 segment. Nothing is
// returned when no property could be encoded, when memory ran out or when the block would be too
// large; single values that do not fit their tag are just left out.
std::optional<std::vector<uint8_t>> Exif::build(const base::Value& properties) {
    if (!ExifLibrary::get())
        return std::nullopt;
    ExifDataPtr data(exif().data_new());
    if (!data)
        return std::nullopt;
    // With this option on, libexif could add or alter entries beyond those given in the
    // properties.
    exif().data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // Has to agree with encodeValue(), which produces big-endian bytes regardless of the machine.
    exif().data_set_byte_order(data.get(), EXIF_BYTE_ORDER_MOTOROLA);
    exif().data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
    struct MemDeleter {
        void operator()(ExifMem* m) const { exif().mem_unref(m); }
    };
    // Entries and their values are allocated through this object because libexif frees an entry's
    // data with the entry's own allocator; memory from new or malloc must not be put there.
    std::unique_ptr<ExifMem, MemDeleter> mem(exif().mem_new_default());
    if (!mem)
        return std::nullopt;
    bool any = false;
    for (const Tag& t : kTags) {
        // Relies on find() giving a null value for a missing folder or key, so both cases end at
        // the check below.
        const base::Value& folder = properties.find(folderKey(t.ifd));
        const base::Value& v = folder.find(t.key);
        if (v.isNull())
            continue;
        unsigned components = 0;
        const auto bytes = encodeValue(t, v, components);
        // One oversized value is dropped here so that it does not cost all the others. The limit
        // is for each value alone: two texts of 40000 bytes both pass, and the finished block then
        // fails the size check at the end.
        if (!bytes || bytes->empty() || bytes->size() > 60000)
            continue;
        ExifEntry* e = exif().entry_new_mem(mem.get());
        if (!e)
            return std::nullopt;
        e->data = static_cast<unsigned char*>(exif().mem_alloc(mem.get(), ExifLong(bytes->size())));
        if (!e->data) {
            // The entry does not belong to a folder yet, so it has to be released by hand.
            exif().entry_unref(e);
            return std::nullopt;
        }
        std::memcpy(e->data, bytes->data(), bytes->size());
        e->size = unsigned(bytes->size());
        // Set before the entry is added, because libexif uses the tag to refuse a second entry
        // with the same number in a folder.
        e->tag = ExifTag(t.tag);
        e->format = t.format;
        e->components = components;
        exif().content_add_entry(data->ifd[t.ifd], e);
        // The folder took its own reference when the entry was added. Giving up this one leaves
        // the folder as the sole owner, and the entry goes away together with data.
        exif().entry_unref(e);
        any = true;
    }
    // Without any entry there is no block at all, which writeIntoJpeg() passes on as a failure.
    if (!any)
        return std::nullopt;
    unsigned char* raw = nullptr;
    unsigned int size = 0;
    exif().data_save_data(data.get(), &raw, &size);
    // libexif allocates the block with its default allocator (calloc); it is freed the same way.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(raw, &std::free);
    // A JPEG segment stores its length in 16 bits and counts those two bytes as well, so the block
    // may have at most 65533 bytes.
    if (!raw || size < 6 || size + 2 > 0xFFFF)
        return std::nullopt;
    return std::vector<uint8_t>(raw, raw + size);
}

// Nothing is written when build() has no block to offer, so properties without any usable value do
// not yield a copy of the picture or remove the EXIF data it has.
std::optional<std::vector<uint8_t>> Exif::writeIntoJpeg(std::span<const uint8_t> jpeg, const base::Value& properties) {
    const auto block = build(properties);
    if (!block)
        return std::nullopt;
    return JpegCodec::replaceExif(jpeg, *block);
}

} // namespace gfx
