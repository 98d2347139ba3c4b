// 24-bit uncompressed Windows bitmap files.
#include <new>

#include "core/file_lookup.h"
#include "editor/render/diagram_draw.h"

namespace travon {

namespace {

void PutU16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

void PutU32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodeBmp24(const QImage& source) {
  const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  const std::uint32_t width = static_cast<std::uint32_t>(image.width());
  const std::uint32_t height = static_cast<std::uint32_t>(image.height());
  const std::size_t row_size = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::size_t pixel_bytes = row_size * height;
  constexpr std::size_t kHeader = 54;
  std::string out(kHeader + pixel_bytes, '\0');
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, static_cast<std::uint32_t>(out.size()));
  PutU32(out, 10, kHeader);
  PutU32(out, 14, 40);
  PutU32(out, 18, width);
  PutU32(out, 22, height);  // positive: rows bottom-up
  PutU16(out, 26, 1);
  PutU16(out, 28, 24);
  PutU32(out, 30, 0);  // no compression
  PutU32(out, 34, static_cast<std::uint32_t>(pixel_bytes));
  PutU32(out, 38, 3780);  // 96 dots per inch
  PutU32(out, 42, 3780);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
    char* dst = out.data() + kHeader + static_cast<std::size_t>(height - 1 - y) * row_size;
    for (std::uint32_t x = 0; x < width; ++x) {
      const QRgb px = line[x];
      *dst++ = static_cast<char>(qBlue(px));
      *dst++ = static_cast<char>(qGreen(px));
      *dst++ = static_cast<char>(qRed(px));
    }
  }
  return out;
}

bool SaveBmp24(const std::string& file_name, const QImage& image, std::string* error) {
  if (image.isNull()) {
    if (error) *error = "leeres Bild";
    return false;
  }
  try {
    return WriteFileAtomically(file_name, EncodeBmp24(image), error);
  } catch (const std::bad_alloc&) {
    // The file bytes of a large image may not fit in memory; the old file stays.
    if (error) *error = "zu wenig Speicher";
    return false;
  }
}

}  // namespace travon
