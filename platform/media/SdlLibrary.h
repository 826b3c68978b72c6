#pragma once
// SDL2, opened by its first caller (the desktop window, or a sound played through the desktop's output) instead
// of at the program's start: it brings some 35 libraries of its own, which the loader would otherwise map and
// relocate before the first frame, and a headless run never needs it. The table holds the functions the client
// calls; call them through it, never by their bare names.
//
//     const media::SdlLibrary* sdl = media::SdlLibrary::get();
//     if (!sdl) { ... media::SdlLibrary::failure() says why ... }
//     sdl->InitSubSystem(SDL_INIT_AUDIO);
//
// Not for: deciding whether a display or a sound card exists (SDL itself says so once opened).

#include "platform/base/SharedLibrary.h"

#include <SDL.h>

#include <string>

struct SDL_SysWMinfo;

namespace media {

struct SdlLibrary : base::OpenedLibrary<SdlLibrary> {
    decltype(&::SDL_Init) Init = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_WasInit) WasInit = nullptr;
    decltype(&::SDL_Quit) Quit = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_free) free = nullptr;
    // Audio
    decltype(&::SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    // Window, events, clipboard
    decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&::SDL_RestoreWindow) RestoreWindow = nullptr;
    decltype(&::SDL_RaiseWindow) RaiseWindow = nullptr;
    decltype(&::SDL_GetWindowSurface) GetWindowSurface = nullptr;
    decltype(&::SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
    decltype(&::SDL_RegisterEvents) RegisterEvents = nullptr;
    decltype(&::SDL_PushEvent) PushEvent = nullptr;
    decltype(&::SDL_WaitEvent) WaitEvent = nullptr;
    decltype(&::SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
    decltype(&::SDL_GetTicks) GetTicks = nullptr;
    decltype(&::SDL_StartTextInput) StartTextInput = nullptr;
    decltype(&::SDL_HasClipboardText) HasClipboardText = nullptr;
    decltype(&::SDL_GetClipboardText) GetClipboardText = nullptr;
    decltype(&::SDL_SetClipboardText) SetClipboardText = nullptr;
    decltype(&::SDL_GetWindowID) GetWindowID = nullptr;
    // SDL_syswm.h brings the display's own headers and their macros: only where the window's handles are read.
    SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
    decltype(&::SDL_AddEventWatch) AddEventWatch = nullptr;
    decltype(&::SDL_DelEventWatch) DelEventWatch = nullptr;
    decltype(&::SDL_EventState) EventState = nullptr;
    // Surfaces
    decltype(&::SDL_CreateRGBSurfaceWithFormatFrom) CreateRGBSurfaceWithFormatFrom = nullptr;
    decltype(&::SDL_ConvertSurfaceFormat) ConvertSurfaceFormat = nullptr;
    decltype(&::SDL_SetSurfaceBlendMode) SetSurfaceBlendMode = nullptr;
    decltype(&::SDL_UpperBlit) BlitSurface = nullptr; // SDL_BlitSurface is a macro for it
    decltype(&::SDL_UpperBlitScaled) BlitScaled = nullptr;
    decltype(&::SDL_LockSurface) LockSurface = nullptr;
    decltype(&::SDL_UnlockSurface) UnlockSurface = nullptr;
    decltype(&::SDL_FreeSurface) FreeSurface = nullptr;

    // Opened by get()'s first caller.
    static base::Result<SdlLibrary> open();
    static constexpr const char* kWithout = "desktop: no window or sound";
};

} // namespace media
