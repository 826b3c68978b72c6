#pragma once
// Drives the client's own photo picker in the tests of its callers as a person does: finds it on screen, waits
// for its grid to list a photo of the library, taps the photo, confirms, and confirms the editor when one
// opens. The library is the test's folder (device::PhotoLibrary::setRoot); photos go into its saved photos.

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "platform/base/AtomicFile.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pickertest {

// A photo of one colour, width x height, written into the library's saved photos under the name; false when it
// cannot be.
inline bool addPhoto(const std::filesystem::path& library, const std::string& name, const gfx::Color& colour,
                     int width = 800, int height = 600) {
    std::error_code error;
    std::filesystem::create_directories(library / device::PhotoLibrary::kSavedPhotosAlbum, error);
    auto context = gfx::Context::createBitmap(width, height, true, gfx::Context::Origin::TopLeft);
    context->setFillColor(colour);
    context->fillRect({0, 0, double(width), double(height)});
    const auto jpeg = gfx::ImageEncoder::jpeg(*context->image(), 0.9);
    return jpeg && base::AtomicFile::write(library / device::PhotoLibrary::kSavedPhotosAlbum / name, *jpeg);
}

namespace detail {
inline std::shared_ptr<KNImagePickerController> pickerUnder(const std::shared_ptr<ui::ViewController>& screen,
                                                            int depth = 0) {
    if (!screen || depth > 12) {
        return nullptr;
    }
    if (auto picker = std::dynamic_pointer_cast<KNImagePickerController>(screen)) {
        return picker;
    }
    if (auto found = pickerUnder(screen->presentedViewController(), depth + 1)) {
        return found;
    }
    if (const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
        for (const auto& child : navigation->viewControllers()) {
            if (auto found = pickerUnder(child, depth + 1)) {
                return found;
            }
        }
    }
    for (const auto& child : screen->childViewControllers()) {
        if (auto found = pickerUnder(child, depth + 1)) {
            return found;
        }
    }
    return nullptr;
}
} // namespace detail

// The picker on screen: the application's modal stack's top, or one presented over any window's screens.
inline std::shared_ptr<KNImagePickerController> shownPicker() {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        if (auto picker = std::dynamic_pointer_cast<KNImagePickerController>(app->currentModelViewContrller())) {
            return picker;
        }
    }
    for (const auto& window : ui::Application::sharedInstance().windows()) {
        if (auto picker = detail::pickerUnder(window->rootViewController())) {
            return picker;
        }
    }
    return nullptr;
}

// The grid's photo of that file name, once its page is listed.
inline std::shared_ptr<KNAssetsGridView> gridViewOf(const KNImagePickerController& picker, std::string_view name) {
    for (const auto& view : picker.assetsController()->gridViewArray()) {
        if (view->asset().name == name) {
            return view;
        }
    }
    return nullptr;
}

// The picture file as the newest photo of a library in the folder, which becomes the device's photo library; the
// name the grid lists it under, or nothing when it cannot be copied.
inline std::optional<std::string> putInLibrary(const std::filesystem::path& folder, const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path album = folder / device::PhotoLibrary::kSavedPhotosAlbum;
    std::filesystem::create_directories(album, error);
    // Named after the photos already there, so that it sorts as the newest.
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(album, error)) {
        copies += entry.is_regular_file() ? 1 : 0;
    }
    const std::string name = "PICK_" + std::to_string(10000 + copies + 1) + file.extension().string();
    if (!std::filesystem::copy_file(file, folder / device::PhotoLibrary::kSavedPhotosAlbum / name, error)) {
        return std::nullopt;
    }
    device::PhotoLibrary::setRoot(folder);
    return name;
}

// The index of the editor's question's 确定 (a head photo is asked about), when it is up.
inline std::optional<int> editorQuestionDone(const KNImageEditViewController& editor) {
    const auto& alert = editor.alertView();
    if (!alert || !alert->isShown()) {
        return std::nullopt;
    }
    for (size_t index = 0; index < alert->blocks().size(); ++index) {
        if (alert->blocks()[index].title == "确定") {
            return static_cast<int>(index);
        }
    }
    return std::nullopt;
}

// The grid's 确定, then the editor's when one opened on the choice (and its question's).
inline void confirm(KNImagePickerController& picker) {
    const auto& grid = picker.assetsController();
    grid->knImageToolBarClickRightButton(*grid->toolBar());
    if (const auto editor = grid->imageEditViewController()) {
        editor->knImageToolBarClickRightButton(*editor->toolBar());
        if (const auto done = editorQuestionDone(*editor)) {
            editor->alertView()->dismissWithClickedButtonIndex(*done, false);
        }
    }
}

} // namespace pickertest

namespace pickertest {

// Once the caller opened the picker: waits with `until` (the test's wait on its clock) for the photo of that
// name in its grid, taps it and, unless the picker returns a tapped photo at once, confirms. False when the
// picker or the photo never showed.
template <typename Until> bool choose(Until&& until, std::string_view name) {
    std::shared_ptr<KNImagePickerController> picker;
    std::shared_ptr<KNAssetsGridView> view;
    if (!until([&] {
            picker = shownPicker();
            view = picker ? gridViewOf(*picker, name) : nullptr;
            return view != nullptr;
        })) {
        return false;
    }
    view->setSelected(true);
    if (!picker->assetsController()->needimmediateReturn()) {
        confirm(*picker);
    }
    return true;
}

// Whether a finger put on the middle of the view now lands on it (a screen still sliding in takes no touch); a
// scroll view around it takes the finger first and hands it on.
inline bool takesATap(const ui::View& view) {
    if (!view.window()) {
        return false;
    }
    // As before a frame is drawn.
    for (const auto& window : ui::Application::sharedInstance().windows()) {
        window->layoutIfNeeded();
    }
    const auto hit = ui::Application::sharedInstance().hitTest(view.convertPointTo(view.bounds().center(), nullptr));
    if (!hit) {
        return false;
    }
    // Or a neighbour drawn over it, as the 确定's count badge is.
    if (hit.get() == &view || hit->isDescendantOfView(&view) ||
        (view.superview() && hit->superview() == view.superview())) {
        return true;
    }
    // A finger on content still gliding stops it instead of tapping.
    const auto* scroll = dynamic_cast<const ui::ScrollView*>(hit.get());
    return scroll && !scroll->isDecelerating() && view.isDescendantOfView(scroll);
}

// The same with a finger: `tap` touches a view where it shows, once it takes the touch; the editor's 确定 once it
// has slid in (its first visit's introduction put away).
template <typename Until, typename Tap> bool chooseByTaps(Until&& until, std::string_view name, Tap&& tap) {
    std::shared_ptr<KNImagePickerController> picker;
    std::shared_ptr<KNAssetsGridView> view;
    if (!until([&] {
            picker = shownPicker();
            view = picker ? gridViewOf(*picker, name) : nullptr;
            return view != nullptr && takesATap(*view);
        })) {
        return false;
    }
    const auto& grid = picker->assetsController();
    tap(*view);
    if (grid->needimmediateReturn()) {
        return true;
    }
    if (!until([&] {
            return grid->toolBar()->rightButton()->isEnabled() && takesATap(*grid->toolBar()->rightButton());
        })) {
        return false;
    }
    const bool toEditor =
        grid->pickerType() != KNAssetsController::kPickerTypePhotos || grid->selectedAssets().size() == 1;
    tap(*grid->toolBar()->rightButton());
    if (!toEditor) {
        return true;
    }
    std::shared_ptr<KNImageEditViewController> editor;
    if (!until([&] {
            editor = grid->imageEditViewController();
            if (!editor || picker->topViewController() != editor) {
                return false;
            }
            if (editor->featureView() && editor->featureView()->imageView()) {
                editor->featureView()->hide();
            }
            return takesATap(*editor->toolBar()->rightButton());
        })) {
        return false;
    }
    tap(*editor->toolBar()->rightButton());
    // A head photo is asked about once more; its 确定 once the question has come up whole.
    std::shared_ptr<ui::Button> done;
    if (grid->pickerType() == KNAssetsController::kPickerTypeHead && until([&] {
            const auto index = editorQuestionDone(*editor);
            done = index ? editor->alertView()->buttonAtIndex(*index) : nullptr;
            return done && takesATap(*done);
        })) {
        tap(*done);
    }
    return true;
}

// Once the caller opened the picker: its cancel. False when no picker showed.
template <typename Until> bool cancel(Until&& until) {
    std::shared_ptr<KNImagePickerController> picker;
    if (!until([&] { return (picker = shownPicker()) != nullptr; })) {
        return false;
    }
    picker->assetsController()->clickCancelItem();
    return true;
}

} // namespace pickertest
