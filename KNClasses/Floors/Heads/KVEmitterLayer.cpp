/*
 * Runs a particle system on the main thread's display link: cells describe what is born, and
 * particles carry the values drawn for them at birth. Each tick in sight calls step, which moves
 * the living particles, removes the dead, releases new ones through emit and asks for a redraw by
 * drawInContext. Particles refer to their cell by index, so cells_, owed_ and particles_ have to
 * change together. updateLink pauses the link when nothing lives and nothing can be born, and must
 * run after a change that could alter that.
 */
#include "KNClasses/Floors/Heads/KVEmitterLayer.h"

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A stalled loop must not release seconds of particles in one burst.
constexpr double kLongestStep = 0.25;
// Refreshes between two looks of a layer out of sight: once a second.
constexpr int kOutOfSightFrameInterval = 60;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

bool isWhite(const gfx::Color& c) {
    return c.r() >= 0.999 && c.g() >= 0.999 && c.b() >= 0.999;
}

} // namespace

std::shared_ptr<KVEmitterLayer> KVEmitterLayer::create() {
    auto layer = std::make_shared<KVEmitterLayer>();
    // The link's callback holds the layer weakly, so the link does not keep it alive. This needs
    // an existing shared owner, which is why the link is made here and not in the constructor; a
    // layer constructed directly has no link and moves only when step is called.
    std::weak_ptr<KVEmitterLayer> weak = layer;
    layer->link_ = ui::DisplayLink::create(
        base::bindWeak(weak, [](KVEmitterLayer& self, ui::DisplayLink& link) { self.tick(link); }));
    layer->link_->addToRunLoop(base::RunLoop::main(), base::RunLoopMode::Common);
    layer->updateLink();
    return layer;
}

KVEmitterLayer::KVEmitterLayer() = default;

KVEmitterLayer::~KVEmitterLayer() {
    if (link_) {
        link_->invalidate();
    }
}

void KVEmitterLayer::setEmitterCells(std::vector<KVEmitterCell> cells) {
    cells_ = std::move(cells);
    owed_.assign(cells_.size(), 0.0);
    // A particle whose cell index lies past the new list would read outside cells_. The others
    // live on and take their picture, accelerations and fade from whichever cell now has their
    // index.
    std::erase_if(particles_, [&](const Particle& p) { return p.cell >= cells_.size(); });
    updateLink();
}

bool KVEmitterLayer::setValueForKeyPath(std::string_view keyPath, double value) {
    constexpr std::string_view prefix = "emitterCells.";
    if (!keyPath.starts_with(prefix)) {
        return false;
    }
    keyPath.remove_prefix(prefix.size());
    // The last dot splits the path, so a cell's name may itself contain dots:
    // "emitterCells.a.b.scale" sets the scale of the cell named "a.b". If names repeat, the first
    // such cell is changed.
    const size_t dot = keyPath.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view name = keyPath.substr(0, dot);
    const std::string_view field = keyPath.substr(dot + 1);
    auto cell = std::find_if(cells_.begin(), cells_.end(), [&](const KVEmitterCell& c) { return c.name == name; });
    if (cell == cells_.end()) {
        return false;
    }
    const std::pair<std::string_view, double KVEmitterCell::*> fields[] = {
        {"birthRate", &KVEmitterCell::birthRate},   {"lifetime", &KVEmitterCell::lifetime},
        {"velocity", &KVEmitterCell::velocity},     {"scale", &KVEmitterCell::scale},
        {"alphaSpeed", &KVEmitterCell::alphaSpeed},
    };
    for (const auto& [fieldName, member] : fields) {
        if (fieldName == field) {
            (*cell).*member = value;
            // Raising birthRate from 0 must wake a paused link. Lifetime, velocity and scale are
            // copied at birth, so new values affect later particles; birthRate and alphaSpeed are
            // read from the cell on each step.
            updateLink();
            return true;
        }
    }
    return false;
}

// Gives a random offset between -range and +range. The range must not be negative, because the
// distribution needs its lower bound to be no greater than its upper one.
double KVEmitterLayer::spread(double range) {
    if (range == 0) {
        return 0;
    }
    return std::uniform_real_distribution<double>(-range, range)(random_);
}

gfx::Point KVEmitterLayer::birthPoint() {
    const gfx::Point c = emitterPosition_;
    const double w = emitterSize_.width;
    const double h = emitterSize_.height;
    auto unit = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); };
    switch (shape_) {
    case KVEmitterShape::Point:
        return c;
    case KVEmitterShape::Line:
        return {c.x + (unit() - 0.5) * w, c.y};
    case KVEmitterShape::Rectangle:
        if (mode_ == KVEmitterMode::Points) {
            // Bit 0 picks the side in x and bit 1 the side in y: corner 2 is (-w/2, +h/2) from the
            // centre.
            const int corner = std::uniform_int_distribution<int>(0, 3)(random_);
            return {c.x + (corner & 1 ? 0.5 : -0.5) * w, c.y + (corner & 2 ? 0.5 : -0.5) * h};
        }
        if (mode_ == KVEmitterMode::Outline) {
            // A point on the perimeter, each side as likely as its length.
            double along = unit() * 2 * (w + h);
            if (along < w) {
                return {c.x - w / 2 + along, c.y - h / 2};
            }
            along -= w;
            if (along < w) {
                return {c.x - w / 2 + along, c.y + h / 2};
            }
            along -= w;
            if (along < h) {
                return {c.x - w / 2, c.y - h / 2 + along};
            }
            return {c.x + w / 2, c.y - h / 2 + (along - h)};
        }
        return {c.x + (unit() - 0.5) * w, c.y + (unit() - 0.5) * h};
    case KVEmitterShape::Circle: {
        const double angle = unit() * 2 * std::numbers::pi;
        // The square root spreads points evenly over the disc's area: a quarter of the draws fall
        // within half the radius, which holds a quarter of the area. Width alone sets the circle;
        // height is not used.
        const double radius = w / 2 * (mode_ == KVEmitterMode::Outline ? 1.0 : std::sqrt(unit()));
        return {c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
    }
    }
    return c;
}

void KVEmitterLayer::emit(size_t cellIndex) {
    const KVEmitterCell& cell = cells_[cellIndex];
    Particle p;
    p.cell = cellIndex;
    p.lifetime = cell.lifetime + spread(cell.lifetimeRange);
    // A random lifetime can come out at zero or below; such a particle is never added.
    if (p.lifetime <= 0) {
        return;
    }
    p.position = birthPoint();
    // emissionRange is the full width of the cone, hence the half to each side, while the other
    // ranges are offsets each way. Angle 0 points towards negative y and a quarter turn towards
    // positive x.
    const double angle = cell.emissionLongitude + spread(cell.emissionRange / 2);
    const double speed = cell.velocity + spread(cell.velocityRange);
    p.velocity = {speed * std::sin(angle), -speed * std::cos(angle)};
    p.scale = std::max(0.0, cell.scale + spread(cell.scaleRange));
    p.spin = cell.spin + spread(cell.spinRange);
    p.color = gfx::Color::rgba(
        clamp01(cell.color.r() + spread(cell.redRange)), clamp01(cell.color.g() + spread(cell.greenRange)),
        clamp01(cell.color.b() + spread(cell.blueRange)), clamp01(cell.color.a() + spread(cell.alphaRange)));
    particles_.push_back(p);
}

// Existing particles move and die before new ones are born, so a newborn keeps its birth values
// until the next step and the dead have already made room under kMaxParticles.
void KVEmitterLayer::step(double seconds) {
    if (seconds <= 0) {
        return;
    }
    seconds = std::min(seconds, kLongestStep);
    for (Particle& p : particles_) {
        const KVEmitterCell& cell = cells_[p.cell];
        p.age += seconds;
        p.velocity.x += cell.xAcceleration * seconds;
        p.velocity.y += cell.yAcceleration * seconds;
        p.position.x += p.velocity.x * seconds;
        p.position.y += p.velocity.y * seconds;
        p.scale = std::max(0.0, p.scale + cell.scaleSpeed * seconds);
        p.angle += p.spin * seconds;
        p.color = p.color.withAlpha(clamp01(p.color.a() + cell.alphaSpeed * seconds));
    }
    std::erase_if(particles_, [&](const Particle& p) {
        // Full transparency ends a particle only while its cell is fading it out; one born
        // transparent with a rising alpha has to survive to become visible.
        return p.age >= p.lifetime || (p.color.a() <= 0 && cells_[p.cell].alphaSpeed < 0);
    });
    for (size_t i = 0; i < cells_.size(); ++i) {
        // Fractions of a particle carry over between steps: at 30 births a second and steps of
        // 1/60 s, 0.5 is added each time and one particle appears every second step.
        owed_[i] += std::max(0.0, cells_[i].birthRate) * seconds;
        while (owed_[i] >= 1) {
            // The debt is paid even when the layer is full, so births missed at the limit do not
            // pile up and burst out once there is room.
            owed_[i] -= 1;
            if (particles_.size() < kMaxParticles) {
                emit(i);
            }
        }
    }
    setNeedsDisplay();
    updateLink();
}

void KVEmitterLayer::tick(ui::DisplayLink& link) {
    if (!ui::Application::sharedInstance().canShow(*this)) {
        link.setFrameInterval(kOutOfSightFrameInterval);
        // Particles stand still while out of sight. Clearing lastTick_ makes the first step back
        // in view use the link's frame duration instead of the whole hidden time.
        lastTick_ = 0;
        return;
    }
    link.setFrameInterval(1);
    const double now = link.timestamp();
    step(lastTick_ > 0 ? now - lastTick_ : link.duration());
    lastTick_ = now;
}

void KVEmitterLayer::updateLink() {
    if (!link_) {
        return;
    }
    const bool idle = particles_.empty() && std::none_of(cells_.begin(), cells_.end(), [](const KVEmitterCell& cell) {
                          return cell.birthRate > 0;
                      });
    // Acting only on a change keeps lastTick_ intact while the link runs. Clearing it on a switch
    // keeps the paused time out of the next step.
    if (idle != link_->isPaused()) {
        lastTick_ = 0;
        link_->setPaused(idle);
    }
}

void KVEmitterLayer::drawInContext(gfx::Context& context) {
    const gfx::BlendMode blend =
        renderMode_ == KVEmitterRenderMode::Additive ? gfx::BlendMode::PlusLighter : gfx::BlendMode::Normal;
    for (const Particle& p : particles_) {
        const gfx::ImagePtr& picture = cells_[p.cell].contents;
        if (!picture || p.scale <= 0 || p.color.a() <= 0) {
            continue;
        }
        const gfx::Size size = picture->size();
        // The rectangle is centred on the origin, so the particle turns about its middle: a 20 by
        // 10 picture at scale 0.5 gives (-5, -2.5, 10, 5).
        const gfx::Rect rect{-size.width * p.scale / 2, -size.height * p.scale / 2, size.width * p.scale,
                             size.height * p.scale};
        // Saving and restoring stops this particle's transform, clip and blend mode from carrying
        // over to the next.
        context.saveGState();
        context.translate(p.position.x, p.position.y);
        context.rotate(p.angle);
        // White leaves the picture's own colours as they are. For another colour the picture
        // serves as a mask, so just its shape shows, filled evenly with the particle's colour and
        // alpha.
        if (isWhite(p.color)) {
            context.drawImage(*picture, rect, blend, p.color.a());
        } else {
            // The cell's colour tints the picture's shape.
            context.setBlendMode(blend);
            context.clipToMask(rect, *picture);
            context.setFillColor(p.color);
            context.fillRect(rect);
        }
        context.restoreGState();
    }
}
