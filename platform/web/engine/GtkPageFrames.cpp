// A page's picture: the window's surface in memory, its damage gathered and copied out in strips.

#include "platform/web/engine/GtkPage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace web::engine::gtk {

namespace {

// Strips of the page's picture, in points: small enough that a blinking caret copies little, large enough that a
// whole page is a few dozen.
constexpr int kStripHeight = 256;

} // namespace

// The window's picture as an image in memory, at the display's scale, in place of an X pixmap.
cairo_surface_t* GtkPage::onCreateSurface(GdkWindow* window, int width, int height, gpointer) {
    const int scale = std::max(1, gdk_window_get_scale_factor(window));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width) * scale, std::max(1, height) * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    return surface;
}

gboolean GtkPage::onDamage(GtkWidget*, GdkEventExpose* event, gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    const cairo_rectangle_int_t area{event->area.x, event->area.y, event->area.width, event->area.height};
    if (!self->damage_) {
        self->damage_ = cairo_region_create_rectangle(&area);
    } else {
        cairo_region_union_rectangle(self->damage_, &area);
    }
    if (!self->flushSource_) {
        self->flushSource_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, onFlush, self, nullptr);
    }
    return FALSE;
}

gboolean GtkPage::onPictureCheck(gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    self->pictureCheck_ = 0;
    if (!self->pictured_) {
        gtk_widget_queue_draw(GTK_WIDGET(self->view_));
    }
    return G_SOURCE_REMOVE;
}

void GtkPage::endPictureCheck() {
    if (pictureCheck_) {
        g_source_remove(std::exchange(pictureCheck_, 0));
    }
}

// Copies the damaged strips out of the window's picture.
gboolean GtkPage::onFlush(gpointer data) {
    auto* self = static_cast<GtkPage*>(data);
    self->flushSource_ = 0;
    cairo_region_t* damage = std::exchange(self->damage_, nullptr);
    if (!damage) {
        return G_SOURCE_REMOVE;
    }
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(damage, &extents);
    cairo_region_destroy(damage);
    cairo_surface_t* surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(self->window_));
    if (!surface) {
        return G_SOURCE_REMOVE;
    }
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    const int width = gtk_widget_get_allocated_width(self->window_);
    const int height = gtk_widget_get_allocated_height(self->window_);
    const int first = std::max(0, extents.y / kStripHeight);
    const int last = std::min((height - 1) / kStripHeight, (extents.y + extents.height - 1) / kStripHeight);
    ++self->frame_;
    // A spare page has nobody to draw for: its picture is not copied.
    for (int strip = first; self->sink_ && strip <= last; ++strip) {
        const int top = strip * kStripHeight;
        const int points = std::min(kStripHeight, height - top);
        PageEvent event;
        event.kind = PageEvent::Kind::Strip;
        event.id = self->frame_;
        event.top = top;
        event.height = points;
        event.pixelWidth = int(std::ceil(width * scaleX));
        event.pixelHeight = int(std::ceil(points * scaleY));
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, event.pixelWidth);
        if (stride != event.pixelWidth * 4) {
            continue;
        }
        auto buffer = self->buffers_->take(size_t(stride) * size_t(event.pixelHeight),
                                           size_t(stride) * size_t(std::ceil(kStripHeight * scaleY)));
        event.pixels = std::span<const uint8_t>(buffer->data(), size_t(stride) * size_t(event.pixelHeight));
        event.pixelsHeld = buffer;
        cairo_surface_t* target = cairo_image_surface_create_for_data(buffer->data(), CAIRO_FORMAT_ARGB32,
                                                                      event.pixelWidth, event.pixelHeight, stride);
        cairo_surface_set_device_scale(target, scaleX, scaleY);
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surface, 0, -top);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        cairo_surface_destroy(target);
        self->emit(std::move(event));
    }
    if (!self->pictured_) {
        self->pictured_ = true;
        self->placeWindow();
    }
    return G_SOURCE_REMOVE;
}

} // namespace web::engine::gtk
