#pragma once
// The functions of the QR code module. The system's barcode library is C++ and has some 750 symbols bound as it
// loads, so it lives in a module of its own (kelvor-qr) that the first QR code made or read opens: a start that
// shows none never loads it. Plain C, to be looked up by name.

#include <cstddef>
#include <cstdint>

extern "C" {

// The most modules a side of a code has (version 40).
inline constexpr int kKelvorQRMaxSide = 177;

// The modules of `text` (error correction L, the smallest version that holds it, no margin), one byte each (1 for
// dark), row by row, into `modules`, which holds kKelvorQRMaxSide squared: their count a side, 0 when the text
// cannot be encoded.
int kelvor_qr_encode(const char* text, size_t length, uint8_t* modules);

// Reads the first QR code of the 32-bit pixels (blue first in memory, the fourth byte unused) and hands its text,
// as UTF-8, to `found`, or why none read to `failed`: whether one was found.
bool kelvor_qr_read(const uint8_t* pixels, int width, int height, int bytesPerRow,
                    void (*found)(void* context, const char* text, size_t length),
                    void (*failed)(void* context, const char* why, size_t length), void* context);
}
