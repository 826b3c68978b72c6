#pragma once
// giflib, opened by the first GIF read or written instead of by the loader at every start: no start shows or makes
// one before its first frame. Call it through this table, never by the functions' bare names.
//
//     const gfx::GifLibrary* gif = gfx::GifLibrary::get();
//     if (!gif) { ... gfx::GifLibrary::failure() says why ... }
//     GifFileType* file = gif->DGifOpen(source, read, &error);

#include "platform/base/SharedLibrary.h"

#include <gif_lib.h>

namespace gfx {

struct GifLibrary : base::OpenedLibrary<GifLibrary> {
    // Reading
    decltype(&::DGifOpen) DGifOpen = nullptr;
    decltype(&::DGifGetRecordType) DGifGetRecordType = nullptr;
    decltype(&::DGifGetExtension) DGifGetExtension = nullptr;
    decltype(&::DGifGetExtensionNext) DGifGetExtensionNext = nullptr;
    decltype(&::DGifGetImageDesc) DGifGetImageDesc = nullptr;
    decltype(&::DGifGetLine) DGifGetLine = nullptr;
    decltype(&::DGifCloseFile) DGifCloseFile = nullptr;
    // Writing
    decltype(&::EGifOpen) EGifOpen = nullptr;
    decltype(&::EGifSetGifVersion) EGifSetGifVersion = nullptr;
    decltype(&::EGifPutScreenDesc) EGifPutScreenDesc = nullptr;
    decltype(&::EGifPutExtensionLeader) EGifPutExtensionLeader = nullptr;
    decltype(&::EGifPutExtensionBlock) EGifPutExtensionBlock = nullptr;
    decltype(&::EGifPutExtensionTrailer) EGifPutExtensionTrailer = nullptr;
    decltype(&::EGifPutExtension) EGifPutExtension = nullptr;
    decltype(&::EGifGCBToExtension) EGifGCBToExtension = nullptr;
    decltype(&::EGifPutImageDesc) EGifPutImageDesc = nullptr;
    decltype(&::EGifPutLine) EGifPutLine = nullptr;
    decltype(&::EGifCloseFile) EGifCloseFile = nullptr;
    decltype(&::GifMakeMapObject) GifMakeMapObject = nullptr;
    decltype(&::GifFreeMapObject) GifFreeMapObject = nullptr;

    static base::Result<GifLibrary> open();
    static constexpr const char* kWithout = "GIF pictures: none read or written";
};

} // namespace gfx
