// Pictures of the Win32 toolkit: JPEG bytes (any format the Windows Imaging
// Component knows) decoded into a bitmap a picture box draws.
#ifndef PLIMSAR_UI_PICTURE_WIN_H_
#define PLIMSAR_UI_PICTURE_WIN_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace plimsar {

namespace ui {

// Decodes the picture into a top-down 32-bit DIB section at its natural size,
// stored in *width and *height; nullptr (and the sizes untouched) when the
// bytes are missing or no decoder takes them. Needs COM on the calling thread.
// The caller deletes the bitmap with DeleteObject.
HBITMAP DecodePicture(const std::uint8_t* data, std::size_t size, int* width, int* height);

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_PICTURE_WIN_H_
