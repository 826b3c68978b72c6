/*
 * Each maker checks its arguments, has a drawing function fill a Canvas of RGBA pixels and passes
 * that to the encoder of the wanted kind, which returns the file's bytes in memory. Portraits and
 * scenes are computed pixel by pixel, icons and verification pictures go through cairo and
 * canvasOf(), and the animated kinds redraw the pattern for each frame. The drawing has no state
 * between calls and takes its variation from the arguments alone. Failures of size, library or
 * encoder come back as an empty optional, with the C libraries' error jumps caught inside the
 * function that set them up.
 */
#include "server/PictureMaker.h"

#include "platform/gfx/GifLibrary.h"
#include "platform/gfx/QRCode.h"

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace server {

namespace {

using Bytes = std::vector<uint8_t>;

// Straight RGBA rows.
struct Canvas {
    // The rows follow one another without padding, so rgba must hold exactly width * height * 4
    // bytes; at() and the encoders compute offsets from that.
    int width = 0;
    int height = 0;
    Bytes rgba;

    // No bounds check: the caller keeps x and y inside the picture. With width 10, pixel (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92. The product is taken in size_t so that a large picture
    // does not overflow int.
    uint8_t* at(int x, int y) { return rgba.data() + (size_t(y) * width + x) * 4; }
    Bytes rgb() const {
        // Written in place: an insert per pixel was a fifth of drawing a photo in a test program.
        Bytes out(rgba.size() / 4 * 3);
        const uint8_t* from = rgba.data();
        uint8_t* to = out.data();
        // The source moves four bytes a pixel and the target three. Alpha is dropped, not blended,
        // so a translucent pixel keeps its stored colour.
        for (size_t i = 0; i < rgba.size(); i += 4, to += 3) {
            to[0] = from[i];
            to[1] = from[i + 1];
            to[2] = from[i + 2];
        }
        return out;
    }
};

// Two colours from the seed, a diagonal blend between them, and a block grid in a third: enough structure
// that a wrong row or channel shows, and photo-like enough that the lossy encoders behave as usual.
Canvas draw(int width, int height, uint32_t seed, bool withAlpha, int frame = 0) {
    Canvas canvas{width, height, Bytes(size_t(width) * height * 4)};
    // The seed's three low bytes are the start colour and its top byte tints the marked blocks:
    // 0x11223344 starts at red 0x44, green 0x33, blue 0x22.
    const uint8_t r0 = seed & 0xff, g0 = (seed >> 8) & 0xff, b0 = (seed >> 16) & 0xff;
    // The far end of the blend is the complement, so red 68 runs to 187.
    const uint8_t r1 = 255 - r0, g1 = 255 - g0, b1 = 255 - b0;
    // At least 4, which also keeps the divisions by block below from dividing by zero in tiny
    // pictures. A 120 x 60 picture gets blocks of 10.
    const int block = std::max(4, std::min(width, height) / 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Runs from 0 in the top left corner to 255 in the bottom right; the max covers a 1 x
            // 1 picture, where the divisor would be 0.
            const int t = (x + y) * 255 / std::max(1, width + height - 2);
            uint8_t* p = canvas.at(x, y);
            // Every fifth diagonal of blocks is marked. The frame number shifts the diagonals by
            // one block, which is all that differs between the frames of an animation.
            const bool marked = ((x / block + y / block + frame) % 5) == 0;
            p[0] = marked ? uint8_t(seed >> 24) : uint8_t((r0 * (255 - t) + r1 * t) / 255);
            p[1] = marked ? uint8_t(255 - (seed >> 24)) : uint8_t((g0 * (255 - t) + g1 * t) / 255);
            p[2] = uint8_t((b0 * (255 - t) + b1 * t) / 255);
            // Alpha climbs from 64 at the left edge to 255 at the right, so a picture drawn with
            // alpha has translucent pixels for the encoder to keep.
            p[3] = withAlpha ? uint8_t(64 + 191 * x / std::max(1, width - 1)) : 255;
        }
    }
    return canvas;
}

// Coverage of a pixel by the silhouette (head disc over a shoulder ellipse), sampled 4x4 for smooth edges.
double portraitCoverage(int x, int y, int width, int height) {
    const double side = std::min(width, height);
    const double cx = width / 2.0;
    // In a 100 x 100 picture the head is a disc of radius 20 around (50, 40). The shoulder ellipse
    // has its centre just below the bottom edge, at y = 102, and reaches up to y = 68, so only its
    // upper part shows.
    const double headY = height * 0.40, headR = side * 0.20;
    const double shoulderY = height * 1.02, shoulderRx = width * 0.38, shoulderRy = height * 0.34;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in each direction.
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            const double hx = px - cx, hy = py - headY;
            const double ex = (px - cx) / shoulderRx, ey = (py - shoulderY) / shoulderRy;
            // The ellipse test works on offsets already divided by the radii, hence the comparison
            // with 1. A sample inside both shapes still counts once.
            if (hx * hx + hy * hy <= headR * headR || ex * ex + ey * ey <= 1)
                ++inside;
        }
    }
    return inside / 16.0;
}

Canvas drawPortrait(int width, int height, uint32_t seed) {
    // A soft hue from the seed: a pastel background, the figure in near-white.
    static constexpr uint8_t kHues[][3] = {{0x8e, 0xb8, 0xe5}, {0xf2, 0xa6, 0x8c}, {0x9c, 0xd3, 0xb0},
                                           {0xc3, 0xa6, 0xe0}, {0xf0, 0xc6, 0x7a}, {0x86, 0xcf, 0xd6},
                                           {0xe8, 0x9c, 0xb4}, {0xa9, 0xb8, 0xc9}};
    // The hue is the seed's only effect on a portrait: two seeds with the same remainder modulo 8
    // give the same picture at the same size.
    const uint8_t* hue = kHues[seed % std::size(kHues)];
    Canvas canvas{width, height, Bytes(size_t(width) * height * 4)};
    // The shade factor falls from 1.0 in the first row to 0.88 in the last, and touches the
    // background only.
    for (int y = 0; y < height; ++y) {
        // A slight fall of light from the top.
        const double shade = 1.0 - 0.12 * y / std::max(1, height - 1);
        for (int x = 0; x < width; ++x) {
            const double a = portraitCoverage(x, y, width, height);
            uint8_t* p = canvas.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const double back = hue[c] * shade;
                // The 0.5 rounds, as the cast cuts off. A background of 142 in the last row is
                // 124.96 after shading; at half coverage the result is 187. The sum stays below
                // 251, so it fits the byte.
                p[c] = uint8_t(back * (1 - a) + 250 * a + 0.5);
            }
            p[3] = 255;
        }
    }
    return canvas;
}

// The pixels of a drawn cairo surface, which it frees: premultiplied native-endian ARGB to straight RGBA.
Canvas canvasOf(cairo_surface_t* surface) {
    // Cairo may still hold drawing back; the flush brings it into the memory read below.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    Canvas canvas{width, height, Bytes(size_t(width) * height * 4)};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo decides the distance between its rows, so it is asked for and not derived from the
    // width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < height; ++row) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + size_t(row) * stride);
        for (int col = 0; col < width; ++col) {
            // Read as a whole 32-bit word, the pixel has alpha in its top byte on either byte
            // order; the shifts below rely on that.
            const uint32_t px = in[col];
            const uint32_t a = px >> 24;
            uint8_t* p = canvas.at(col, row);
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (px >> (16 - 8 * c)) & 0xff;
                // Undoes the premultiplication, rounded: value 64 at alpha 128 gives (64 * 255 +
                // 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by zero, so
                // it becomes black.
                p[c] = a ? uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)) : 0;
            }
            p[3] = uint8_t(a);
        }
    }
    // Only after the loop, since data points into the surface. The caller must not use or destroy
    // the surface afterwards.
    cairo_surface_destroy(surface);
    return canvas;
}

// The icon font the set-up installs (Debian's fonts-materialdesignicons-webfont).
constexpr const char kIconFont[] = "Material Design Icons";

// Takes the colour as 0xRRGGBBAA and scales each byte to cairo's 0 to 1: 0xff000080 is red at
// about half opacity.
void setSource(cairo_t* cr, uint32_t rgba) {
    cairo_set_source_rgba(cr, ((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0,
                          ((rgba >> 8) & 0xff) / 255.0, (rgba & 0xff) / 255.0);
}

Canvas drawIcon(int width, int height, uint32_t glyph, uint32_t backgroundRgba, uint32_t glyphRgba) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const double side = std::min(width, height);
    // The square is centred in the picture: at 200 x 100 it has side 100, starts at x = 50 and has
    // corners of radius 22. What lies beside it stays transparent.
    const double x = (width - side) / 2, y = (height - side) / 2, r = side * 0.22;
    cairo_new_sub_path(cr);
    // Four quarter circles, clockwise from the top right. cairo_arc joins each one to the end of
    // the previous by a straight line, which draws the sides.
    cairo_arc(cr, x + side - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + side - r, y + side - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + side - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    setSource(cr, backgroundRgba);
    // Filling also clears the path, so nothing of the square is left when the text is placed.
    cairo_fill(cr);

    // Zeroed, and one byte longer than the longest sequence, so the text is terminated after three
    // bytes as well as after four.
    char text[5] = {};
    // UTF-8 of a code point of the private-use planes the font uses.
    if (glyph < 0x10000) {
        // Three-byte form: 0xE000 becomes EE 80 80.
        text[0] = char(0xe0 | (glyph >> 12));
        text[1] = char(0x80 | ((glyph >> 6) & 0x3f));
        text[2] = char(0x80 | (glyph & 0x3f));
    } else {
        // Four-byte form: 0xF0001 becomes F3 B0 80 81.
        text[0] = char(0xf0 | (glyph >> 18));
        text[1] = char(0x80 | ((glyph >> 12) & 0x3f));
        text[2] = char(0x80 | ((glyph >> 6) & 0x3f));
        text[3] = char(0x80 | (glyph & 0x3f));
    }
    cairo_select_font_face(cr, kIconFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // The glyph's own box fills a share of the square, whatever part of the em square it covers.
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t extents;
    // Measured at font size 100 just to learn the proportions of this glyph.
    cairo_text_extents(cr, text, &extents);
    // The floor of 1 keeps the division below defined for a glyph with an empty box.
    const double largest = std::max({extents.width, extents.height, 1.0});
    // The glyph takes 55 percent of the square when there is a ground and 92 percent when the
    // ground's alpha is 0. With side 100 and a box 80 wide at size 100, the font size becomes
    // 68.75 and the box 55 wide.
    cairo_set_font_size(cr, 100 * side * ((backgroundRgba & 0xff) ? 0.55 : 0.92) / largest);
    // Measured again because the centring needs the extents at the final size.
    cairo_text_extents(cr, text, &extents);
    // Cairo places text by its origin on the baseline, so the bearing and half the box are taken
    // off to bring the middle of the ink to the middle of the picture.
    cairo_move_to(cr, width / 2.0 - extents.x_bearing - extents.width / 2,
                  height / 2.0 - extents.y_bearing - extents.height / 2);
    setSource(cr, glyphRgba);
    cairo_show_text(cr, text);
    // The context goes first; canvasOf() then reads the surface and destroys it.
    cairo_destroy(cr);
    return canvasOf(surface);
}

// A verification picture: the code's characters, each in its own dark colour, size and tilt, over a pale
// ground crossed by a few lines, so that a person reads it and a picture of stripes is never taken for it.
Canvas drawCaptcha(int width, int height, std::string_view code) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.93, 0.95, 0.90);
    cairo_paint(cr);
    // The code is its own seed, so asking again for the same code repeats the same lines, colours
    // and tilts.
    const uint32_t seed = PictureMaker::seedOf(code);
    cairo_set_line_width(cr, std::max(1.0, height / 32.0));
    for (int line = 0; line < 4; ++line) {
        // Each line starts seven bits further up the seed, so the four differ in height, slope and
        // colour.
        const uint32_t bits = seed >> (line * 7);
        cairo_set_source_rgb(cr, 0.55 + (bits % 5) * 0.05, 0.6, 0.7 - (bits % 3) * 0.05);
        // From the left edge to the right, at one of eleven heights that avoid the very top and
        // bottom: with height 120 and a remainder of 4 the line starts at y = 50.
        cairo_move_to(cr, 0, height * ((bits % 11) + 1) / 12.0);
        cairo_line_to(cr, width, height * (((bits >> 3) % 11) + 1) / 12.0);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    const size_t count = std::max<size_t>(1, code.size());
    const double cell = double(width) / count;
    static constexpr double kInks[][3] = {{0.15, 0.25, 0.55}, {0.55, 0.15, 0.15}, {0.1, 0.4, 0.2}, {0.35, 0.2, 0.45}};
    for (size_t i = 0; i < code.size(); ++i) {
        const uint32_t bits = seed >> (i * 5);
        // Cairo takes UTF-8 and each byte is drawn as a text of its own, so the code has to be
        // ASCII.
        const char glyph[2] = {code[i], '\0'};
        // Bounded by the cell's width as well as the height. Four characters on 160 x 60 have
        // cells of 40, which allow 36, while the height allows 30, 33 or 36.
        cairo_set_font_size(cr, std::min(cell * 0.9, height * (0.5 + (bits % 3) * 0.05)));
        cairo_text_extents_t extents;
        cairo_text_extents(cr, glyph, &extents);
        // Saved and restored around each character, or the shifts and tilts would add up along the
        // row.
        cairo_save(cr);
        // The origin moves to the middle of the cell before the rotation, so the character turns
        // about its own centre, by at most 0.24 radians either way.
        cairo_translate(cr, cell * (i + 0.5), height / 2.0);
        cairo_rotate(cr, (double(bits % 7) - 3) * 0.08);
        const double* ink = kInks[(i + bits) % std::size(kInks)];
        cairo_set_source_rgb(cr, ink[0], ink[1], ink[2]);
        cairo_move_to(cr, -extents.x_bearing - extents.width / 2, -extents.y_bearing - extents.height / 2);
        cairo_show_text(cr, glyph);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return canvasOf(surface);
}

// Channels run from 0 to 255 as doubles, so the layers of a scene can be mixed one over another
// without rounding at each step.
struct Rgb {
    double r, g, b;
};

// t = 0 gives a and t = 1 gives b; t is not clamped here, so callers keep it in that range.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Canvas drawScene(int width, int height, uint32_t seed) {
    // Times of day: sky top, horizon, far hills, near hills.
    static constexpr Rgb kLights[][4] = {
        {{70, 130, 210}, {190, 220, 245}, {110, 140, 170}, {60, 110, 80}},  // noon
        {{60, 70, 140}, {250, 170, 120}, {120, 90, 120}, {50, 50, 80}},     // dusk
        {{90, 170, 220}, {230, 240, 250}, {130, 170, 180}, {70, 130, 100}}, // morning
        {{40, 50, 100}, {240, 130, 110}, {90, 70, 110}, {40, 40, 70}},      // sunset
    };
    const Rgb* light = kLights[seed % std::size(kLights)];
    const double w = width, h = height;
    // The sun stands between 20 and just under 80 percent of the width, always at the same height.
    const double sunX = w * (0.2 + 0.6 * ((seed >> 4) % 100) / 100.0), sunY = h * 0.32;
    const double sunR = std::min(w, h) * 0.08;
    // Phases from 0 to 6.27, nearly a full turn of the sine, taken from different bits so that the
    // two ridges vary separately.
    const double p1 = (seed >> 8) % 628 / 100.0, p2 = (seed >> 16) % 628 / 100.0;
    // Returns the y of a ridge in pixels, where larger is lower. The two waves add up to at most
    // 1.5 times amp, so the far ridge stays between 0.49 and 0.67 of the height and the near one
    // between 0.665 and 0.815.
    const auto ridge = [&](double x, double base, double amp, double phase, double freq) {
        return h *
               (base + amp * std::sin(x / w * freq + phase) + amp * 0.5 * std::sin(x / w * freq * 2.7 + phase * 1.3));
    };
    Canvas canvas{width, height, Bytes(size_t(width) * height * 4)};
    // Column by column, because a ridge's height depends on x alone and is then computed once per
    // column.
    for (int x = 0; x < width; ++x) {
        const double far = ridge(x + 0.5, 0.58, 0.06, p1, 5.0);
        const double near = ridge(x + 0.5, 0.74, 0.05, p2, 3.5);
        for (int y = 0; y < height; ++y) {
            const double cy = y + 0.5;
            // From here the layers go back to front, each mixed over the last: sky, sun, glow, far
            // hills, near hills. Another order would put the sun in front of the hills. The sky
            // reaches its horizon colour at 60 percent of the height.
            Rgb c = mix(light[0], light[1], std::min(1.0, cy / (h * 0.6)));
            const double dx = x + 0.5 - sunX, dy = cy - sunY;
            const double d = std::sqrt(dx * dx + dy * dy);
            c = mix(c, {255, 245, 220}, std::clamp(1.5 - d / sunR, 0.0, 1.0)); // the disc, soft-edged
            c = mix(c, {255, 240, 210}, 0.35 * std::exp(-d / (sunR * 2.5)));   // its glow
            c = mix(c, light[2], std::clamp(cy - far + 0.5, 0.0, 1.0));        // far hills
            c = mix(c, light[3], std::clamp(cy - near + 0.5, 0.0, 1.0) * (1 - 0.25 * (cy - near) / h)); // near
            uint8_t* p = canvas.at(x, y);
            // Clamped before the cast, since converting a double outside the byte's range is
            // undefined.
            p[0] = uint8_t(std::clamp(c.r, 0.0, 255.0));
            p[1] = uint8_t(std::clamp(c.g, 0.0, 255.0));
            p[2] = uint8_t(std::clamp(c.b, 0.0, 255.0));
            p[3] = 255;
        }
    }
    return canvas;
}

// --- JPEG ----------------------------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: jpegFail() gets a pointer to the manager and casts it to the
    // whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's own handler, which ends the process. libjpeg expects this function not to
// return, so it jumps back to the setjmp of the function that made the call.
[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The setjmp frame holds plain C data only; the caller owns the C++ objects.
bool encodeJpeg(const uint8_t* rgb, int width, int height, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info;
    JpegError error;
    // The error manager has to be in place before the compressor is created, as creating it can
    // already report an error.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    // An error in a libjpeg call below comes back here with a nonzero result, and the compressor
    // is released before failing.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from in_color_space, so that must be set first, and the quality
    // after them, or they would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg advances next_scanline itself with each row written.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes the last data and stores the final buffer and length through out and size, so these
    // count only after this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::optional<Bytes> jpeg(const Canvas& canvas) {
    const Bytes rgb = canvas.rgb();
    // A null buffer tells jpeg_mem_dest to allocate one with malloc, which is why free releases it
    // below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = encodeJpeg(rgb.data(), canvas.width, canvas.height, &out, &size);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, &std::free);
    if (!ok || !out)
        return std::nullopt;
    return Bytes(out, out + size);
}

// --- PNG -----------------------------------------------------------------------------------------------------

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    // libpng hands over the file in pieces; each is appended to the vector given to
    // png_set_write_fn.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool encodePng(const uint8_t* rgba, int width, int height, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports errors by jumping here. info is assigned before
    // the setjmp, so it still holds its value after a jump and both structures can be released.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngWrite, nullptr);
    // Four channels even for opaque pictures, so the canvas rows can be passed on as they are.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + size_t(y) * width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<Bytes> png(const Canvas& canvas) {
    Bytes out;
    // After a failure out may hold part of a file, which is dropped.
    if (!encodePng(canvas.rgba.data(), canvas.width, canvas.height, &out))
        return std::nullopt;
    return out;
}

// --- GIF -----------------------------------------------------------------------------------------------------

int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    // giflib takes a count other than length as a failed write.
    return length;
}

// The 216 colours of a 6 x 6 x 6 cube.
GifPixelType paletteIndex(const uint8_t* p) {
    // Rounds a channel to one of six levels: 0 gives 0, 128 gives 3, 255 gives 5. The colour (255,
    // 128, 0) is then index 5 * 36 + 3 * 6 + 0 = 198.
    auto level = [](uint8_t c) { return (c * 5 + 127) / 255; };
    return GifPixelType(level(p[0]) * 36 + level(p[1]) * 6 + level(p[2]));
}

std::optional<Bytes> gif(int width, int height, uint32_t seed, int frames) {
    const gfx::GifLibrary* lib = gfx::GifLibrary::get();
    if (!lib)
        return std::nullopt;
    Bytes out;
    int error = 0;
    GifFileType* file = lib->EGifOpen(&out, gifWrite, &error);
    if (!file)
        return std::nullopt;
    // Closes the file on the early returns below; the normal end disarms it and closes by hand.
    struct Closer {
        const gfx::GifLibrary* lib;
        GifFileType* file;
        ~Closer() {
            if (file)
                lib->EGifCloseFile(file, nullptr);
        }
    } closer{lib, file};
    // A GIF colour map must have a power of two entries, so the 216 colours sit in a map of 256.
    ColorMapObject* map = lib->GifMakeMapObject(256, nullptr);
    if (!map)
        return std::nullopt;
    for (int i = 0; i < 256; ++i) {
        // The inverse of paletteIndex(): entry 198 is (255, 153, 0). The entries from 216 on are
        // black filler that no pixel refers to.
        const int v = i < 216 ? i : 0;
        map->Colors[i] = GifColorType{GifByteType(v / 36 * 51), GifByteType(v / 6 % 6 * 51), GifByteType(v % 6 * 51)};
    }
    // Extensions belong to GIF89a, and the version goes out with the screen descriptor, so it is
    // set before that.
    lib->EGifSetGifVersion(file, true);
    const bool described = lib->EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_OK;
    // Freed before the result is looked at, so that it is released on both paths.
    lib->GifFreeMapObject(map);
    if (!described)
        return std::nullopt;
    if (frames > 1) {
        const GifByteType loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // Sub-block 1 with a 16-bit loop count of 0, which means repeat without end.
        const GifByteType forever[] = {1, 0, 0};
        if (lib->EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            lib->EGifPutExtensionBlock(file, sizeof loop, loop) != GIF_OK ||
            lib->EGifPutExtensionBlock(file, sizeof forever, forever) != GIF_OK || lib->EGifPutExtensionTrailer(file) != GIF_OK)
            return std::nullopt;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int frame = 0; frame < frames; ++frame) {
        if (frames > 1) {
            // The delay is in hundredths of a second, so a frame stands for 100 ms. The block
            // applies to the image after it and has to be written before each one.
            GraphicsControlBlock control{DISPOSE_DO_NOT, false, 10, NO_TRANSPARENT_COLOR};
            GifByteType extension[4];
            const size_t length = lib->EGifGCBToExtension(&control, extension);
            if (lib->EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
                return std::nullopt;
        }
        Canvas canvas = draw(width, height, seed, false, frame);
        if (lib->EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) != GIF_OK)
            return std::nullopt;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[size_t(x)] = paletteIndex(canvas.at(x, y));
            if (lib->EGifPutLine(file, line.data(), width) != GIF_OK)
                return std::nullopt;
        }
    }
    // Disarmed before the explicit close, or the file would be closed twice. That close writes the
    // end of the file, so its result decides whether out is complete.
    closer.file = nullptr;
    if (lib->EGifCloseFile(file, &error) != GIF_OK)
        return std::nullopt;
    return out;
}

// --- WebP ----------------------------------------------------------------------------------------------------

std::optional<Bytes> webpStill(const Canvas& canvas, PictureMaker::Kind kind) {
    uint8_t* out = nullptr;
    size_t size = 0;
    const int stride = canvas.width * 4;
    if (kind == PictureMaker::Kind::WebpLossless) {
        size = WebPEncodeLosslessRGBA(canvas.rgba.data(), canvas.width, canvas.height, stride, &out);
    } else if (kind == PictureMaker::Kind::WebpExtended) {
        // libwebp writes the extended layout only if some pixel is translucent, which is why
        // make() draws this kind with alpha.
        size = WebPEncodeRGBA(canvas.rgba.data(), canvas.width, canvas.height, stride, 80, &out);
    } else {
        // Passed without alpha, so the file keeps the simple layout whatever the canvas holds.
        const Bytes rgb = canvas.rgb();
        size = WebPEncodeRGB(rgb.data(), canvas.width, canvas.height, canvas.width * 3, 80, &out);
    }
    std::unique_ptr<uint8_t, decltype(&WebPFree)> owned(out, &WebPFree);
    // The encoders report failure by a size of 0.
    if (size == 0 || !out)
        return std::nullopt;
    return Bytes(out, out + size);
}

std::optional<Bytes> webpAnimated(int width, int height, uint32_t seed) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        return std::nullopt;
    std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
        WebPAnimEncoderNew(width, height, &options), &WebPAnimEncoderDelete);
    if (!encoder)
        return std::nullopt;
    int timestamp = 0;
    // Frames start at 0 and 100 ms, and the loop leaves timestamp at 200 for the closing call.
    for (int frame = 0; frame < 2; ++frame, timestamp += 100) {
        Canvas canvas = draw(width, height, seed, false, frame);
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
            return std::nullopt;
        picture.width = width;
        picture.height = height;
        picture.use_argb = 1;
        const bool added = WebPPictureImportRGBA(&picture, canvas.rgba.data(), width * 4) &&
                           WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config);
        // Released whether or not the frame was added, hence the result kept in a flag.
        WebPPictureFree(&picture);
        if (!added)
            return std::nullopt;
    }
    WebPData data;
    WebPDataInit(&data);
    // The null frame ends the input, and its timestamp of 200 gives the second frame its 100 ms.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr) ||
        !WebPAnimEncoderAssemble(encoder.get(), &data)) {
        WebPDataClear(&data);
        return std::nullopt;
    }
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
}

// The kinds of one frame, which the drawn pictures come in; the others fall back to the pattern.
bool isStill(PictureMaker::Kind kind) {
    using Kind = PictureMaker::Kind;
    // WebpExtended is left out though it has one frame: it needs translucent pixels, which make()
    // draws for it.
    return kind == Kind::Jpeg || kind == Kind::Png || kind == Kind::WebpLossy || kind == Kind::WebpLossless;
}

std::optional<Bytes> encodeStill(const Canvas& canvas, PictureMaker::Kind kind) {
    switch (kind) {
    case PictureMaker::Kind::Jpeg:
        return jpeg(canvas);
    case PictureMaker::Kind::Png:
        return png(canvas);
    // Reached for the two plain WebP kinds; callers check isStill() first.
    default:
        return webpStill(canvas, kind);
    }
}

} // namespace

std::optional<std::pair<int, int>> PictureMaker::jpegSize(const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        return std::nullopt;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    // Reads only up to the picture's size, without decoding pixels. TRUE makes a file that holds
    // tables but no picture an error, which lands in the setjmp branch above.
    const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    // Copied out before the decompressor that holds them is destroyed.
    const std::pair<int, int> size{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    jpeg_destroy_decompress(&info);
    return read ? std::optional(size) : std::nullopt;
}

std::optional<std::vector<uint8_t>> PictureMaker::make(Kind kind, int width, int height, uint32_t seed) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    switch (kind) {
    case Kind::Jpeg:
        return jpeg(draw(width, height, seed, false));
    case Kind::Png:
        return png(draw(width, height, seed, false));
    case Kind::Gif:
        return gif(width, height, seed, 1);
    case Kind::AnimatedGif:
        return gif(width, height, seed, 2);
    case Kind::WebpLossy:
    case Kind::WebpLossless:
        return webpStill(draw(width, height, seed, false), kind);
    case Kind::WebpExtended:
        return webpStill(draw(width, height, seed, true), kind);
    case Kind::WebpAnimated:
        return webpAnimated(width, height, seed);
    }
    // Reached only for a value outside the enumeration.
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> PictureMaker::makePortrait(Kind kind, int width, int height, uint32_t seed) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return isStill(kind) ? encodeStill(drawPortrait(width, height, seed), kind) : make(kind, width, height, seed);
}

std::optional<std::vector<uint8_t>> PictureMaker::makeScene(Kind kind, int width, int height, uint32_t seed) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return isStill(kind) ? encodeStill(drawScene(width, height, seed), kind) : make(kind, width, height, seed);
}

std::optional<std::vector<uint8_t>> PictureMaker::makeIcon(Kind kind, int width, int height, uint32_t glyph,
                                                           uint32_t backgroundRgba, uint32_t glyphRgba) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    switch (kind) {
    case Kind::Jpeg:
        // JPEG has no alpha, so the ground is made opaque: 0x3366cc00 is drawn as 0x3366ccff. That
        // also gives the glyph its smaller share of the square.
        return jpeg(drawIcon(width, height, glyph, backgroundRgba | 0xff, glyphRgba));
    case Kind::Png:
        return png(drawIcon(width, height, glyph, backgroundRgba, glyphRgba));
    case Kind::WebpLossy:
    case Kind::WebpLossless:
        return webpStill(drawIcon(width, height, glyph, backgroundRgba, glyphRgba), kind);
    default:
        // A fixed seed, so the fallback depends on kind and size but not on the glyph or colours.
        return make(kind, width, height, PictureMaker::seedOf("icon"));
    }
}

std::optional<std::vector<uint8_t>> PictureMaker::makeCaptcha(Kind kind, int width, int height, std::string_view code) {
    // No fallback to the pattern here: a picture without the code would be of no use to someone
    // asked to read it.
    if (width <= 0 || height <= 0 || code.empty() || !isStill(kind))
        return std::nullopt;
    return encodeStill(drawCaptcha(width, height, code), kind);
}

uint32_t PictureMaker::seedOf(std::string_view name) {
    uint32_t hash = 2166136261u;
    // Unsigned, so that bytes from 0x80 up are not sign-extended into the hash. The product wraps
    // modulo 2^32 as the hash intends, and an empty name yields the starting value.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace server

namespace server {

std::optional<std::vector<uint8_t>> PictureMaker::makeCode(Kind kind, int side, std::string_view text) {
    if (side <= 0 || text.empty() || (kind != Kind::Png && kind != Kind::Jpeg))
        return std::nullopt;
    const auto code = gfx::QRCode::encode(text);
    if (!code)
        return std::nullopt;
    // A quiet zone of four modules around the code.
    constexpr int kQuiet = 4;
    const int modules = code->size + 2 * kQuiet;
    // Each module needs at least one pixel; this also keeps scale below from being 0.
    if (side < modules)
        return std::nullopt;
    // White and opaque from the start, so the loop paints only the dark modules and leaves alpha
    // alone.
    Canvas canvas{side, side, Bytes(size_t(side) * side * 4, 0xff)};
    // Whole pixels per module keep the edges sharp, and the rest becomes margin. A code of 21
    // modules makes 29 with its quiet zone; at side 300 the scale is 10 and the margin 5.
    const int scale = side / modules;
    const int margin = (side - scale * modules) / 2;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Turns a pixel into a module of the code: in that example x = 45 gives 40 / 10 - 4 =
            // 0, the first column. The quiet zone falls outside 0 to size - 1 and is ruled out
            // before at() is asked.
            const int mx = (x - margin) / scale - kQuiet;
            const int my = (y - margin) / scale - kQuiet;
            if (x >= margin && y >= margin && mx >= 0 && my >= 0 && mx < code->size && my < code->size &&
                code->at(mx, my)) {
                uint8_t* pixel = canvas.at(x, y);
                pixel[0] = pixel[1] = pixel[2] = 0;
            }
        }
    }
    return kind == Kind::Png ? png(canvas) : jpeg(canvas);
}

} // namespace server
