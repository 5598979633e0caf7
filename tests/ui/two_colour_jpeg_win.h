// A JPEG made on the spot with the system's encoder, for tests that decode and
// draw pictures: `width` x `height`, its left half red and its right half blue.
#ifndef PLIMSAR_TESTS_UI_TWO_COLOUR_JPEG_WIN_H_
#define PLIMSAR_TESTS_UI_TWO_COLOUR_JPEG_WIN_H_

#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include <cstdint>
#include <vector>

namespace plimsar {

namespace ui {

// Empty when the encoder is not there. Needs COM on the calling thread.
inline std::vector<std::uint8_t> TwoColourJpeg(UINT width, UINT height) {
  std::vector<std::uint8_t> pixels(width * height * 3);
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(y * width + x) * 3];  // B, G, R
      bool left = x < width / 2;
      p[0] = left ? 0 : 255;
      p[1] = 0;
      p[2] = left ? 255 : 0;
    }
  }
  std::vector<std::uint8_t> jpeg;
  IWICImagingFactory* factory = nullptr;
  IStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
      format == GUID_WICPixelFormat24bppBGR &&
      SUCCEEDED(frame->WritePixels(height, width * 3, static_cast<UINT>(pixels.size()), pixels.data())) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit())) {
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(memory));
    jpeg.assign(bytes, bytes + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
  }
  if (frame) frame->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  if (factory) factory->Release();
  return jpeg;
}

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_UI_TWO_COLOUR_JPEG_WIN_H_
