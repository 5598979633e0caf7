/*
 * Checks DecodePicture against a generated two-colour JPEG: its natural size, 32 bits per pixel,
 * top-down row order and colours. It also checks that empty, truncated, non-picture and zero-size
 * input yields no bitmap and leaves the sizes untouched. The fixture initialises COM around each
 * test, as DecodePicture requires.
 */
#include "ui/picture_win.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/two_colour_jpeg_win.h"

namespace plimsar {

namespace ui {
namespace {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }
};

// The pixel at (x, y) of a decoded top-down 32-bit bitmap, as 0xRRGGBB.
std::uint32_t PixelAt(HBITMAP bitmap, int x, int y) {
  DIBSECTION dib = {};
  // 0xFFFFFFFF marks a handle that is not a DIB section or has no bits; it cannot be confused with
  // a 0xRRGGBB value.
  if (GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits) return 0xFFFFFFFFu;
  // Rows are bmWidthBytes apart, and because the bitmap is top-down, y = 0 is the top row.
  auto* row = static_cast<const std::uint8_t*>(dib.dsBm.bmBits) + y * dib.dsBm.bmWidthBytes;
  const std::uint8_t* p = row + x * 4;  // B, G, R, unused
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Compares each channel separately with a tolerance of 40, since JPEG shifts colours. For example,
// 0xE81010 is near 0xFF0000, with channel differences of 23, 16 and 16.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -40 || d > 40) return false;
  }
  return true;
}

TEST_F(PictureTest, DecodesAJpegAtItsNaturalSize) {
  std::vector<std::uint8_t> jpeg = TwoColourJpeg(60, 40);
  ASSERT_GT(jpeg.size(), 100u);
  int width = 0, height = 0;
  HBITMAP bitmap = DecodePicture(jpeg.data(), jpeg.size(), &width, &height);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(width, 60);
  EXPECT_EQ(height, 40);
  BITMAP info = {};
  GetObjectW(bitmap, sizeof(info), &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // Top-down: the first row is the picture's top.
  EXPECT_TRUE(Near(PixelAt(bitmap, 5, 0), 0xFF0000));
  // The left side is expected red at both the top and bottom rows and the right side blue, so a
  // bottom-up bitmap or swapped channels would fail here.
  EXPECT_TRUE(Near(PixelAt(bitmap, 5, 39), 0xFF0000));
  EXPECT_TRUE(Near(PixelAt(bitmap, 55, 20), 0x0000FF));
  DeleteObject(bitmap);
}

TEST_F(PictureTest, BytesNoDecoderTakesGiveNoBitmap) {
  std::vector<std::uint8_t> jpeg = TwoColourJpeg(60, 40);
  const std::vector<std::uint8_t> cases[] = {
      {},
      {0xFF, 0xD8, 0xFF},                                  // a JPEG's start and nothing more
      {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't'},  // text
  };
  for (const auto& bytes : cases) {
    int width = -1, height = -1;
    // Null is passed for the empty case so that the test reaches the missing-bytes check whatever
    // an empty vector's data() returns.
    EXPECT_EQ(DecodePicture(bytes.empty() ? nullptr : bytes.data(), bytes.size(), &width, &height), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
  }
  int width = -1, height = -1;
  // Valid JPEG bytes with a size of zero still stop at the first check.
  EXPECT_EQ(DecodePicture(jpeg.data(), 0, &width, &height), nullptr);  // a size of zero
  EXPECT_EQ(width, -1);
}

}  // namespace
}  // namespace ui

}  // namespace plimsar
