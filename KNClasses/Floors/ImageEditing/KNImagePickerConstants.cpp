#include "KNClasses/Floors/ImageEditing/KNImagePickerConstants.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/ViewController.h"

namespace {
int gInterfaceOrientation = 0;
} // namespace

// --- The grid's measures

int KNImagePickerConstants::currentInterfaceOrientation() {
    return gInterfaceOrientation;
}

void KNImagePickerConstants::setCurrentInterfaceOrientation(int orientation) {
    gInterfaceOrientation = orientation;
}

int KNImagePickerConstants::numberOfItemsPerRow() {
    const int orientation = gInterfaceOrientation;
    return orientation == static_cast<int>(ui::InterfaceOrientation::Portrait) ||
                   orientation == static_cast<int>(ui::InterfaceOrientation::PortraitUpsideDown)
               ? 4
               : 6;
}

gfx::Point KNImagePickerConstants::itemTopLeftPoint() {
    const int orientation = gInterfaceOrientation;
    const bool landscape = orientation == static_cast<int>(ui::InterfaceOrientation::LandscapeRight) ||
                           orientation == static_cast<int>(ui::InterfaceOrientation::LandscapeLeft);
    const gfx::Size screen = gfx::Screen::size();
    const int perRow = numberOfItemsPerRow();
    const double gap = ((landscape ? screen.height : screen.width) - perRow * itemSize().width) / (perRow + 1);
    return {gap, gap};
}

gfx::Rect KNImagePickerConstants::itemRect() {
    return {itemTopLeftPoint(), itemSize()};
}

gfx::Rect KNImagePickerConstants::checkmarkFrameUsingItemFrame(const gfx::Rect& itemFrame) {
    const gfx::Point corner = checkmarkBottomRightPoint();
    const gfx::Size size = checkmarkSize();
    return {itemFrame.width() - size.width - corner.x, itemFrame.height() - size.height - corner.y, size.width,
            size.height};
}
