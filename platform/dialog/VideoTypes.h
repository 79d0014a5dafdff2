#pragma once
// The capture service's frame header and format block, laid out byte for byte as the
// platform defines them, so a format block is exchanged as one 44-byte piece.
#include "platform/dialog/WinTypes.h"

#include <cstddef>
#include <cstdint>

constexpr DWORD BI_RGB = 0;

#pragma pack(push, 4)
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct VIDEOHDR {
    BYTE* lpData;           // the frame's pixels
    DWORD dwBufferLength;   // size of the buffer at lpData
    DWORD dwBytesUsed;      // bytes of frame data in it
    DWORD dwTimeCaptured;   // milliseconds since the preview started
    std::uintptr_t dwUser;
    DWORD dwFlags;
    std::uintptr_t dwReserved[4];
};
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);

// The frame callback registered with a capture window.
using CAPVIDEOCALLBACK = LRESULT (*)(HWND hWnd, VIDEOHDR* frame);
// Told when the capture device vanishes (present FALSE) and when it comes back.
using CAPPRESENCECALLBACK = void (*)(HWND hWnd, BOOL present);
// Told once when a replayed file has given no frame to show.
using CAPNOFRAMESCALLBACK = void (*)(HWND hWnd);
