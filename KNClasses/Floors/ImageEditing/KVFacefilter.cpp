#include "KNClasses/Floors/ImageEditing/KVFacefilter.h"

#include "KNClasses/Floors/ImageEditing/KVFilter.h"

#include "KLBaseLibs/KLBundle.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/ImageDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// How one texture meets the photo. A tone map (256 x 1) turns each channel value x into the map's value of
// that channel at x; the other textures are stretched over the whole photo and blended per channel.
enum class Blend { ToneMap, Multiply, Overlay, SoftLight, Screen };

struct Step {
    const char* texture;
    Blend blend;
    double opacity = 1.0;
};

struct Look {
    std::vector<Step> steps;
    bool monochrome = false; // the photo is turned grey before the first step
};

// The ready-made looks by type. Type 2 is the skin smoothing and has no entry.
const std::array<Look, 12>& looks() {
    static const std::array<Look, 12> table{{
        {{{"nashvilleMap", Blend::ToneMap}}},
        {{{"blackboard1024", Blend::Multiply}, {"overlayMap", Blend::Overlay}, {"riseMap", Blend::ToneMap}}},
        {},
        {{{"waldenMap", Blend::ToneMap}, {"vignetteMap", Blend::Multiply, 0.6}}},
        {{{"edgeBurn", Blend::Multiply},
          {"hefeMap", Blend::ToneMap},
          {"hefeGradientMap", Blend::ToneMap},
          {"hefeSoftLight", Blend::SoftLight, 0.6},
          {"hefeMetal", Blend::SoftLight, 0.3}}},
        {{{"hudsonBackground", Blend::Multiply}, {"overlayMap", Blend::Overlay}, {"hudsonMap", Blend::ToneMap}}},
        {{{"blackboard1024", Blend::Multiply}, {"overlayMap", Blend::Overlay}, {"amaroMap", Blend::ToneMap}}},
        {{{"xproMap", Blend::ToneMap}, {"vignetteMap", Blend::Multiply, 0.7}}},
        {{{"toasterMetal", Blend::SoftLight, 0.3},
          {"toasterSoftLight", Blend::SoftLight, 0.5},
          {"toasterCurves", Blend::ToneMap},
          {"toasterOverlayMapWarm", Blend::Overlay, 0.8},
          {"toasterColorShift", Blend::ToneMap}}},
        {{{"1977map", Blend::ToneMap}, {"1977blowout", Blend::Screen}}},
        {{{"earlyBirdCurves", Blend::ToneMap},
          {"earlybirdOverlayMap", Blend::Overlay},
          {"vignetteMap", Blend::Multiply, 0.5},
          {"earlybirdBlowout", Blend::Screen},
          {"earlybirdMap", Blend::ToneMap}}},
        {{{"inkwellMap", Blend::ToneMap}}, true},
    }};
    return table;
}

constexpr int kSmoothingType = 2;

gfx::ImagePtr bundleTexture(std::string_view name) {
    const auto path = KLBundle::pathForResource(name, "png");
    const auto bytes = path ? base::AtomicFile::read(*path) : base::fail(base::kFileDomain, ENOENT, "no path");
    return bytes && !bytes->empty() ? gfx::ImageDecoder::decode(*bytes, 1.0) : nullptr;
}

std::mutex& loaderLock() {
    static std::mutex lock;
    return lock;
}

KVFacefilter::TextureLoader& loader() {
    static base::NoDestructor<KVFacefilter::TextureLoader> current;
    static const base::ResetRegistry::Registration reset("KVFacefilter texture loader", [] {
        std::lock_guard lock(loaderLock());
        *current = nullptr;
    });
    return *current;
}

gfx::ImagePtr loadTexture(std::string_view name) {
    KVFacefilter::TextureLoader custom;
    {
        std::lock_guard lock(loaderLock());
        custom = loader();
    }
    return custom ? custom(name) : bundleTexture(name);
}

double blendChannel(Blend blend, double a, double b) {
    switch (blend) {
    case Blend::Multiply:
        return a * b / 255;
    case Blend::Overlay:
        return a < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    case Blend::SoftLight:
        return (255 - 2 * b) * a * a / (255.0 * 255.0) + 2 * b * a / 255;
    case Blend::Screen:
        return 255 - (255 - a) * (255 - b) / 255;
    case Blend::ToneMap:
        break;
    }
    return a;
}

// A channel's result depends on the photo's and the texture's values alone: worked out once per pair, and once
// per blend and opacity for the process (the filter strip draws every look again for each photo, and a table
// took longer than blending a preview with it). The looks' table fixes the pairs: about ten tables of 64 KB.
const std::vector<uint8_t>& blendTable(Blend blend, double opacity) {
    static base::NoDestructor<std::mutex> lock;
    static base::NoDestructor<std::map<std::pair<Blend, double>, std::vector<uint8_t>>> tables;
    std::lock_guard guard(*lock);
    auto [entry, made] = tables->try_emplace({blend, opacity});
    if (made) {
        std::vector<uint8_t>& table = entry->second;
        table.resize(256 * 256);
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                const double blended = blendChannel(blend, a, b);
                const double mixed = a + (blended - a) * opacity;
                table[static_cast<size_t>(a) * 256 + static_cast<size_t>(b)] =
                    static_cast<uint8_t>(std::clamp(std::lround(mixed), 0L, 255L));
            }
        }
    }
    // Entries stay for the process, so the reference outlives the lock.
    return entry->second;
}

// One step over the whole photo; false when the texture does not fit its use.
bool applyStep(KVPixelBuffer& photo, const KVPixelBuffer& texture, const Step& step) {
    if (step.blend == Blend::ToneMap) {
        if (texture.width < 256) {
            return false;
        }
        // The map's first row, by channel (a plain array: the lookups are the whole loop).
        uint8_t tones[3][256];
        for (size_t x = 0; x < 256; ++x) {
            for (size_t c = 0; c < 3; ++c) {
                tones[c][x] = texture.at(static_cast<int>(x), 0)[c];
            }
        }
        uint8_t* p = photo.rgba.data();
        for (const uint8_t* end = p + photo.rgba.size(); p < end; p += 4) {
            p[0] = tones[0][p[0]];
            p[1] = tones[1][p[1]];
            p[2] = tones[2][p[2]];
        }
        return true;
    }
    if (texture.width < 1 || texture.height < 1) {
        return false;
    }
    const std::vector<uint8_t>& table = blendTable(step.blend, step.opacity);
    // The texture's column under each photo column, the same on every row.
    std::vector<int> columns(static_cast<size_t>(photo.width));
    for (int x = 0; x < photo.width; ++x) {
        columns[static_cast<size_t>(x)] = std::min(texture.width - 1, x * texture.width / photo.width);
    }
    for (int y = 0; y < photo.height; ++y) {
        const int ty = std::min(texture.height - 1, y * texture.height / photo.height);
        uint8_t* p = photo.at(0, y);
        const uint8_t* row = texture.at(0, ty);
        for (int x = 0; x < photo.width; ++x, p += 4) {
            const uint8_t* t = row + static_cast<size_t>(columns[static_cast<size_t>(x)]) * 4;
            for (size_t c = 0; c < 3; ++c) {
                p[c] = table[static_cast<size_t>(p[c]) * 256 + t[c]];
            }
        }
    }
    return true;
}

gfx::ImagePtr applyLook(const gfx::ImagePtr& photo, const Look& look) {
    auto buffer = KVPixelBuffer::fromImage(*photo);
    if (!buffer) {
        return nullptr;
    }
    // Every texture is read before the photo is touched: a missing one leaves no half-made picture.
    std::vector<KVPixelBuffer> textures;
    for (const Step& step : look.steps) {
        const gfx::ImagePtr image = loadTexture(step.texture);
        if (!image) {
            return nullptr;
        }
        auto texture = KVPixelBuffer::fromImage(*image);
        if (!texture) {
            return nullptr;
        }
        textures.push_back(std::move(*texture));
    }
    if (look.monochrome) {
        for (size_t i = 0; i < buffer->rgba.size(); i += 4) {
            uint8_t* p = &buffer->rgba[i];
            const auto grey = static_cast<uint8_t>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
            p[0] = p[1] = p[2] = grey;
        }
    }
    for (size_t i = 0; i < look.steps.size(); ++i) {
        if (!applyStep(*buffer, textures[i], look.steps[i])) {
            return nullptr;
        }
    }
    return buffer->toImage();
}

} // namespace

gfx::ImagePtr KVFacefilter::photoFilterWithType(const gfx::ImagePtr& photo, int degree, int type) {
    if (!photo || type < 0 || type >= static_cast<int>(looks().size())) {
        return nullptr;
    }
    if (type == kSmoothingType) {
        return KVFilter::photoSmoothAndWhitenFilter(photo, degree);
    }
    return applyLook(photo, looks()[static_cast<size_t>(type)]);
}

gfx::ImagePtr KVFacefilter::photoFilterWithTypeAndMax(const gfx::ImagePtr& photo, int max, int type) {
    return photoFilterWithType(photo, max, type);
}

gfx::ImagePtr KVFacefilter::scaleAndRotateImage(const gfx::ImagePtr& photo, int max) {
    return KVFilter::scaleAndRotateImage(photo, max);
}

std::vector<std::string> KVFacefilter::texturesForType(int type) {
    std::vector<std::string> names;
    if (type >= 0 && type < static_cast<int>(looks().size())) {
        for (const Step& step : looks()[static_cast<size_t>(type)].steps) {
            names.emplace_back(step.texture);
        }
    }
    return names;
}

void KVFacefilter::setTextureLoader(TextureLoader custom) {
    std::lock_guard lock(loaderLock());
    loader() = std::move(custom);
}
