/*
 * Works out the photo grid's measures from one process-wide orientation, the screen size and the
 * fixed item sizes. The setter just stores the orientation and the measures are computed at each
 * call, so a rectangle obtained before a change is not updated and must be asked for again.
 */
#include "KNClasses/Floors/ImageEditing/KNImagePickerConstants.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ViewController.h"

namespace {

int& interfaceOrientation() {
    static base::NoDestructor<int> orientation{0};
    static const base::ResetRegistry::Registration reset("KNImagePickerConstants orientation",
                                                         [] { *orientation = 0; });
    return *orientation;
}

} // namespace

// --- The grid's measures

int KNImagePickerConstants::currentInterfaceOrientation() {
    return interfaceOrientation();
}

void KNImagePickerConstants::setCurrentInterfaceOrientation(int orientation) {
    interfaceOrientation() = orientation;
}

int KNImagePickerConstants::numberOfItemsPerRow() {
    const int orientation = interfaceOrientation();
    return orientation == static_cast<int>(ui::InterfaceOrientation::Portrait) ||
                   orientation == static_cast<int>(ui::InterfaceOrientation::PortraitUpsideDown)
               ? 4
               : 6;
}

gfx::Point KNImagePickerConstants::itemTopLeftPoint() {
    const int orientation = interfaceOrientation();
    const bool landscape = orientation == static_cast<int>(ui::InterfaceOrientation::LandscapeRight) ||
                           orientation == static_cast<int>(ui::InterfaceOrientation::LandscapeLeft);
    const gfx::Size screen = gfx::Screen::size();
    const int perRow = numberOfItemsPerRow();
    // A row of n items has n + 1 gaps, counting both edges. In portrait on a screen 320 wide: (320
    // - 4 * 75) / 5 = 4. In landscape with a height of 480: (480 - 6 * 75) / 7 = 4.29.
    const double gap = ((landscape ? screen.height : screen.width) - perRow * itemSize().width) / (perRow + 1);
    return {gap, gap};
}

gfx::Rect KNImagePickerConstants::itemRect() {
    return {itemTopLeftPoint(), itemSize()};
}

// Uses the corner point as an inset from the item's bottom right: a 75x75 item gives 75 - 28 -
// 42.5 = 4.5 for both x and y. The item's own position does not enter.
gfx::Rect KNImagePickerConstants::checkmarkFrameUsingItemFrame(const gfx::Rect& itemFrame) {
    const gfx::Point corner = checkmarkBottomRightPoint();
    const gfx::Size size = checkmarkSize();
    return {itemFrame.width() - size.width - corner.x, itemFrame.height() - size.height - corner.y, size.width,
            size.height};
}
