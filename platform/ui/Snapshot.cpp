/*
 * Renders windows or a single view into an image and can write an image out as PNG. Each picture
 * follows the same path: lay out, create an image context, draw the layers through LayerRenderer,
 * take the image. The screen picture also composes what lies outside the windows' layers, namely a
 * black ground, the status bar and a push banner, so its drawing order decides what covers what.
 */
#include "platform/ui/Snapshot.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Draws with the context's current state and leaves its fill colour changed, so a caller that goes
// on drawing has to save the state around it. An empty frame draws nothing.
void drawStatusBar(gfx::Context& context, const Application& app) {
    const gfx::Rect bar = app.statusBarFrame();
    if (bar.isEmpty()) {
        return;
    }
    switch (app.statusBarStyle()) {
    case StatusBarStyle::Default:
        context.drawLinearGradient({{gfx::Color::white(0.36), gfx::Color::white(0.18)}, {}}, bar.origin,
                                   {bar.x(), bar.maxY()});
        break;
    case StatusBarStyle::BlackTranslucent:
        context.setFillColor(gfx::Color::white(0, 0.5));
        context.fillRect(bar);
        break;
    case StatusBarStyle::BlackOpaque:
        context.setFillColor(gfx::Color::blackColor());
        context.fillRect(bar);
        break;
    }
}

// The newest push over everything, as the phone shows one while the application is not in front.
void drawPushBanner(gfx::Context& context, const Application::PushBanner& banner) {
    gfx::Context::StateGuard guard(context);
    context.setFillColor(gfx::Color::white(0.12, 0.92));
    context.addRoundedRect(banner.frame, 10);
    context.fillPath();
    // The text is inset by 12 on both sides, hence 24 off the width: a banner at x 8 and 304 wide
    // has text from x 20, 280 wide. Longer text is cut at the tail.
    const double left = banner.frame.x() + 12;
    const double width = banner.frame.width() - 24;
    context.setFillColor(gfx::Color::whiteColor());
    gfx::TextDrawing::drawAtPoint(context, banner.title, {left, banner.frame.y() + 9}, width,
                                  gfx::Font::boldSystemFont(14), gfx::LineBreakMode::TruncateTail);
    context.setFillColor(gfx::Color::white(0.9));
    gfx::TextDrawing::drawAtPoint(context, banner.text, {left, banner.frame.y() + 30}, width, gfx::Font::systemFont(14),
                                  gfx::LineBreakMode::TruncateTail);
}

} // namespace

gfx::ImagePtr Snapshot::screen(double scale) {
    Application& app = Application::sharedInstance();
    const auto windows = app.windows();
    // All windows are laid out before any is drawn.
    for (const auto& window : windows) {
        window->layoutIfNeeded();
    }
    auto context = gfx::Context::createImage(gfx::Screen::size(), true, scale);
    if (!context) {
        return nullptr;
    }
    context->setFillColor(gfx::Color::blackColor());
    context->fillRect(gfx::Screen::bounds());
    LayerRenderer renderer(LayerRenderer::Values::Presentation);
    bool statusBarDrawn = false;
    for (const auto& window : windows) {
        // The bar goes in just before the first window at or above its level, so that window and
        // the later ones cover it while lower windows lie beneath it. The flag keeps it from being
        // drawn again for the next such window. This relies on the windows coming in ascending
        // level.
        if (!statusBarDrawn && window->windowLevel() >= kWindowLevelStatusBar) {
            gfx::Context::StateGuard guard(*context);
            drawStatusBar(*context, app);
            statusBarDrawn = true;
        }
        renderer.render(*window->layer(), *context);
    }
    // No window reached the status bar's level, so the bar goes on top of them all.
    if (!statusBarDrawn) {
        drawStatusBar(*context, app);
    }
    if (const auto banner = app.pushBanner()) {
        drawPushBanner(*context, *banner);
    }
    return context->takeImage();
}

// Pictures the window's own content alone, without the status bar or banner that screen adds.
gfx::ImagePtr Snapshot::window(const Window& window, double scale) {
    return view(window, scale);
}

gfx::ImagePtr Snapshot::view(const View& view, double scale) {
    // Layout brings the tree up to date; it does not change what the caller sees as the view's state.
    auto& live = const_cast<View&>(view);
    live.layoutIfNeeded();
    const gfx::Rect bounds = view.bounds();
    auto context = gfx::Context::createImage(bounds.size, false, scale);
    if (!context) {
        return nullptr;
    }
    // Moves the origin of the bounds to the image's corner. With bounds starting at y 100, as in a
    // scrolled view, content at y 100 lands at 0; without this the picture would be shifted by
    // that offset.
    context->translate(-bounds.x(), -bounds.y());
    LayerRenderer(LayerRenderer::Values::Presentation).renderContent(*live.layer(), *context);
    return context->takeImage();
}

// A null image or a failed encoding returns false without a log line; a failed write is logged as
// a warning too.
bool Snapshot::writePng(const gfx::ImagePtr& image, const std::filesystem::path& file) {
    if (!image) {
        return false;
    }
    // Snapshots are looked at, not kept: written quickly rather than small.
    const auto bytes = gfx::ImageEncoder::png(*image, gfx::PngCodec::Effort::Quick);
    if (!bytes) {
        return false;
    }
    const auto status = base::AtomicFile::write(file, *bytes);
    if (!status) {
        base::log(base::LogLevel::Warning, "snapshot: " + status.error().message());
    }
    return status.has_value();
}

} // namespace ui
