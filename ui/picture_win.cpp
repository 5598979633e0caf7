/*
 * Decodes an in-memory picture with the Windows Imaging Component into a Win32 DIB section. A
 * factory builds a stream over the caller's bytes, a decoder takes the first frame, and the frame
 * is converted to 32-bit BGR before its pixels are copied into the bitmap. Every COM object is
 * released on every path, and the sizes are written only when a bitmap comes back.
 */
#include "ui/picture_win.h"

#include <wincodec.h>

namespace plimsar {

namespace ui {
namespace {

// Null-tolerant, because the chain in DecodePicture may stop before some of its objects are
// created.
template <typename T>
void ReleaseCom(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

HBITMAP DecodePicture(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  if (!data || size == 0) return nullptr;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  HBITMAP bitmap = nullptr;
  UINT w = 0, h = 0;
  // Each step runs only when every earlier one succeeded, since && short-circuits. A zero width or
  // height also counts as failure, so no empty bitmap is made.
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame, &converted)) &&
      SUCCEEDED(converted->GetSize(&w, &h)) && w > 0 && h > 0) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    // A negative height makes the DIB top-down, so row 0 is the picture's top row.
    info.bmiHeader.biHeight = -static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The stride is w*4 with no padding, since 32-bit rows are already DWORD-aligned: for w = 60,
    // rows are 240 bytes and the buffer is 240*h. A failed copy discards the bitmap.
    if (bitmap && FAILED(converted->CopyPixels(nullptr, w * 4, w * 4 * h, static_cast<BYTE*>(bits)))) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  }
  ReleaseCom(converted);
  ReleaseCom(frame);
  ReleaseCom(decoder);
  ReleaseCom(stream);
  ReleaseCom(factory);
  if (bitmap) {
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
  }
  return bitmap;
}

}  // namespace ui

}  // namespace plimsar
