/*
 * Fills the table of giflib function pointers by looking each one up by name in the shared library
 * at run time.
 */
#include "platform/gfx/GifLibrary.h"

namespace gfx {

// The 7 in the library name has to agree with the gif_lib.h compiled against, since the pointer
// types come from that header.
base::Result<GifLibrary> GifLibrary::open() {
    return base::SharedLibrary::load<GifLibrary>(
        "libgif.so.7", "libgif-dev", [](base::SharedLibrary& lib, GifLibrary& table) {
            // A field added to the table needs its own line here, or it stays null; the compiler
            // cannot check that the string names the same function.
            lib.bind(table.DGifOpen, "DGifOpen");
            lib.bind(table.DGifGetRecordType, "DGifGetRecordType");
            lib.bind(table.DGifGetExtension, "DGifGetExtension");
            lib.bind(table.DGifGetExtensionNext, "DGifGetExtensionNext");
            lib.bind(table.DGifGetImageDesc, "DGifGetImageDesc");
            lib.bind(table.DGifGetLine, "DGifGetLine");
            lib.bind(table.DGifCloseFile, "DGifCloseFile");
            lib.bind(table.EGifOpen, "EGifOpen");
            lib.bind(table.EGifSetGifVersion, "EGifSetGifVersion");
            lib.bind(table.EGifPutScreenDesc, "EGifPutScreenDesc");
            lib.bind(table.EGifPutExtensionLeader, "EGifPutExtensionLeader");
            lib.bind(table.EGifPutExtensionBlock, "EGifPutExtensionBlock");
            lib.bind(table.EGifPutExtensionTrailer, "EGifPutExtensionTrailer");
            lib.bind(table.EGifPutExtension, "EGifPutExtension");
            lib.bind(table.EGifGCBToExtension, "EGifGCBToExtension");
            lib.bind(table.EGifPutImageDesc, "EGifPutImageDesc");
            lib.bind(table.EGifPutLine, "EGifPutLine");
            lib.bind(table.EGifCloseFile, "EGifCloseFile");
            // Colour maps made by the first call are released with the second.
            lib.bind(table.GifMakeMapObject, "GifMakeMapObject");
            lib.bind(table.GifFreeMapObject, "GifFreeMapObject");
        });
}

} // namespace gfx
