/*
 * Fills the table of SDL2 function pointers that the audio device and its streams call through.
 * open() gives the loader a library name and a function that ties each member of the table to one
 * exported symbol, so calls depend on pointers found at run time rather than on symbols resolved
 * by the linker.
 */
#include "platform/media/SdlLibrary.h"

namespace media {

base::Result<SdlLibrary> SdlLibrary::open() {
    // The ABI name of the SDL2 whose headers we build with.
    return base::SharedLibrary::load<SdlLibrary>(
        "libSDL2-2.0.so.0", "libsdl2-dev", [](base::SharedLibrary& lib, SdlLibrary& sdl) {
            // The symbol names are plain strings, so the compiler cannot notice one that is
            // misspelled or paired with the wrong member. A function added to the header needs its
            // line here too, or its pointer stays null.
            lib.bind(sdl.Init, "SDL_Init");
            // SDL counts these calls per subsystem: each successful one needs its own
            // QuitSubSystem before audio really goes down.
            lib.bind(sdl.InitSubSystem, "SDL_InitSubSystem");
            lib.bind(sdl.QuitSubSystem, "SDL_QuitSubSystem");
            lib.bind(sdl.WasInit, "SDL_WasInit");
            lib.bind(sdl.Quit, "SDL_Quit");
            lib.bind(sdl.GetError, "SDL_GetError");
            lib.bind(sdl.SetHint, "SDL_SetHint");
            // Text from GetClipboardText is released with this, not with the C library's free.
            lib.bind(sdl.free, "SDL_free");
            lib.bind(sdl.GetCurrentAudioDriver, "SDL_GetCurrentAudioDriver");
            lib.bind(sdl.OpenAudioDevice, "SDL_OpenAudioDevice");
            lib.bind(sdl.CloseAudioDevice, "SDL_CloseAudioDevice");
            lib.bind(sdl.PauseAudioDevice, "SDL_PauseAudioDevice");
            lib.bind(sdl.CreateWindow, "SDL_CreateWindow");
            lib.bind(sdl.DestroyWindow, "SDL_DestroyWindow");
            lib.bind(sdl.RestoreWindow, "SDL_RestoreWindow");
            lib.bind(sdl.RaiseWindow, "SDL_RaiseWindow");
            lib.bind(sdl.GetWindowSurface, "SDL_GetWindowSurface");
            lib.bind(sdl.UpdateWindowSurface, "SDL_UpdateWindowSurface");
            lib.bind(sdl.RegisterEvents, "SDL_RegisterEvents");
            lib.bind(sdl.PushEvent, "SDL_PushEvent");
            lib.bind(sdl.WaitEvent, "SDL_WaitEvent");
            lib.bind(sdl.WaitEventTimeout, "SDL_WaitEventTimeout");
            lib.bind(sdl.GetTicks, "SDL_GetTicks");
            lib.bind(sdl.StartTextInput, "SDL_StartTextInput");
            lib.bind(sdl.HasClipboardText, "SDL_HasClipboardText");
            lib.bind(sdl.GetClipboardText, "SDL_GetClipboardText");
            lib.bind(sdl.SetClipboardText, "SDL_SetClipboardText");
            lib.bind(sdl.GetWindowID, "SDL_GetWindowID");
            // The header spells out this pointer's type by hand, so it must be kept equal to SDL's
            // declaration.
            lib.bind(sdl.GetWindowWMInfo, "SDL_GetWindowWMInfo");
            lib.bind(sdl.AddEventWatch, "SDL_AddEventWatch");
            lib.bind(sdl.DelEventWatch, "SDL_DelEventWatch");
            lib.bind(sdl.EventState, "SDL_EventState");
            lib.bind(sdl.CreateRGBSurfaceWithFormatFrom, "SDL_CreateRGBSurfaceWithFormatFrom");
            lib.bind(sdl.ConvertSurfaceFormat, "SDL_ConvertSurfaceFormat");
            lib.bind(sdl.SetSurfaceBlendMode, "SDL_SetSurfaceBlendMode");
            // Blits are looked up under their Upper names, because a macro name exports no symbol
            // to find.
            lib.bind(sdl.BlitSurface, "SDL_UpperBlit");
            lib.bind(sdl.BlitScaled, "SDL_UpperBlitScaled");
            lib.bind(sdl.LockSurface, "SDL_LockSurface");
            lib.bind(sdl.UnlockSurface, "SDL_UnlockSurface");
            lib.bind(sdl.FreeSurface, "SDL_FreeSurface");
        });
}

} // namespace media
