#pragma once
// A particle emitter drawn as a layer: cells of particle parameters (birth rate, lifetime, velocity, emission
// angle and range, accelerations, scale, spin, colour and their ranges and speeds) emitted from a point, a
// line, a rectangle or a circle, moved on the screen refresh and drawn with each cell's picture. The cover's
// particle effects are built from it.
//
// Values with a range vary uniformly by up to that much either way; the emission angle varies by half the
// emission range either way, so a range of 2 pi emits all round. The emission angle is in radians: 0 points up
// the screen and pi down it, a positive angle turning towards +x; so a negative velocity at angle 0 falls
// (snow, rain) and at angle pi rises (fire, bubbles). A particle is dropped at the end of its lifetime or when
// it has faded out.
//
// The simulation steps on a display link of the main run loop in every mode, from the first refresh after
// the layer is made until it goes away; step() moves it by hand. Random numbers come from a fixed seed, so a
// run with the same clock gives the same particles.
//
// Main thread only.

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Layer.h"

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

struct KVEmitterCell {
    std::string name;
    gfx::ImagePtr contents;
    double birthRate = 0; // particles per second
    double lifetime = 0, lifetimeRange = 0;
    double velocity = 0, velocityRange = 0;
    double xAcceleration = 0, yAcceleration = 0;
    double emissionLongitude = 0, emissionRange = 0;
    double spin = 0, spinRange = 0;
    double scale = 1, scaleRange = 0, scaleSpeed = 0;
    gfx::Color color = gfx::Color::whiteColor();
    double redRange = 0, greenRange = 0, blueRange = 0, alphaRange = 0;
    double alphaSpeed = 0;
};

enum class KVEmitterMode { Points, Outline, Surface, Volume };
enum class KVEmitterShape { Point, Line, Rectangle, Circle };
enum class KVEmitterRenderMode { Unordered, Additive };

class KVEmitterLayer : public ui::Layer {
public:
    struct Particle {
        size_t cell = 0;
        gfx::Point position;
        gfx::Point velocity; // points per second
        double age = 0;
        double lifetime = 0;
        double scale = 1;
        double angle = 0;
        double spin = 0;
        gfx::Color color;
    };

    // Particles beyond this many are not born: a runaway birth rate must not eat the frame.
    static constexpr size_t kMaxParticles = 4000;

    // Made with its display link running on the main run loop.
    static std::shared_ptr<KVEmitterLayer> create();
    KVEmitterLayer();
    ~KVEmitterLayer() override;

    gfx::Point emitterPosition() const { return emitterPosition_; }
    void setEmitterPosition(gfx::Point position) { emitterPosition_ = position; }
    gfx::Size emitterSize() const { return emitterSize_; }
    void setEmitterSize(gfx::Size size) { emitterSize_ = size; }
    KVEmitterMode emitterMode() const { return mode_; }
    void setEmitterMode(KVEmitterMode mode) { mode_ = mode; }
    KVEmitterShape emitterShape() const { return shape_; }
    void setEmitterShape(KVEmitterShape shape) { shape_ = shape; }
    KVEmitterRenderMode renderMode() const { return renderMode_; }
    void setRenderMode(KVEmitterRenderMode mode) { renderMode_ = mode; }
    const std::vector<KVEmitterCell>& emitterCells() const { return cells_; }
    void setEmitterCells(std::vector<KVEmitterCell> cells);

    // "emitterCells.<cell name>.<field>" for the numeric fields birthRate, lifetime, velocity, scale and
    // alphaSpeed; false when no cell or field answers.
    bool setValueForKeyPath(std::string_view keyPath, double value);

    const std::vector<Particle>& particles() const { return particles_; }
    // Whether the display link runs at the screen's rate: not while nothing lives or is born, nor while the
    // layer is out of sight (then it looks once a second, the particles stopped where they were).
    bool isTicking() const { return link_ && !link_->isPaused() && link_->frameInterval() == 1; }
    // Moves the simulation on by `seconds`: ages, moves and drops particles, then gives birth.
    void step(double seconds);

    void drawInContext(gfx::Context& context) override;

private:
    void tick(ui::DisplayLink& link);
    void updateLink();
    void emit(size_t cellIndex);
    gfx::Point birthPoint();
    double spread(double range); // uniform in [-range, range]

    gfx::Point emitterPosition_;
    gfx::Size emitterSize_;
    KVEmitterMode mode_ = KVEmitterMode::Volume;
    KVEmitterShape shape_ = KVEmitterShape::Point;
    KVEmitterRenderMode renderMode_ = KVEmitterRenderMode::Unordered;
    std::vector<KVEmitterCell> cells_;
    std::vector<double> owed_; // fractions of particles not yet born, per cell
    std::vector<Particle> particles_;
    std::mt19937 random_{20130614u};
    std::unique_ptr<ui::DisplayLink> link_;
    double lastTick_ = 0;
};

using KVEmitterLayerPtr = std::shared_ptr<KVEmitterLayer>;
