// 24-bit uncompressed Windows bitmap files.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>

#include "core/file_lookup.h"
#include "editor/render/diagram_draw.h"

namespace travon {

namespace {

constexpr std::size_t kHeaderSize = 54;

void PutU16(char* out, std::uint16_t v) {
  out[0] = static_cast<char>(v & 0xFF);
  out[1] = static_cast<char>(v >> 8);
}

void PutU32(char* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::size_t RowSize(const QImage& image) { return (static_cast<std::size_t>(image.width()) * 3 + 3) & ~std::size_t{3}; }

// The file header and the info header of a bottom-up 24-bit bitmap of the image.
std::string BmpHeader(const QImage& image) {
  const std::size_t pixel_bytes = RowSize(image) * static_cast<std::size_t>(image.height());
  std::string header(kHeaderSize, '\0');
  char* h = header.data();
  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, static_cast<std::uint32_t>(kHeaderSize + pixel_bytes));
  PutU32(h + 10, kHeaderSize);
  PutU32(h + 14, 40);
  PutU32(h + 18, static_cast<std::uint32_t>(image.width()));
  PutU32(h + 22, static_cast<std::uint32_t>(image.height()));  // positive: rows bottom-up
  PutU16(h + 26, 1);
  PutU16(h + 28, 24);
  PutU32(h + 30, 0);  // no compression
  PutU32(h + 34, static_cast<std::uint32_t>(pixel_bytes));
  PutU32(h + 38, 3780);  // 96 dots per inch
  PutU32(h + 42, 3780);
  return header;
}

// One image row as blue, green, red bytes, padded with zeros to a multiple of four.
void EncodeRow(const QImage& image, int y, char* out) {
  const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  const int width = image.width();
  for (int x = 0; x < width; ++x) {
    const QRgb px = line[x];
    *out++ = static_cast<char>(qBlue(px));
    *out++ = static_cast<char>(qGreen(px));
    *out++ = static_cast<char>(qRed(px));
  }
  for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < RowSize(image); ++pad) *out++ = '\0';
}

// Hands the header and then the rows, bottom row first, to sink in pieces of about a megabyte.
bool WriteBmp24(const QImage& source, const std::function<bool(std::string_view)>& sink) {
  const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  if (!sink(BmpHeader(image))) return false;
  const std::size_t row_size = RowSize(image);
  const std::size_t rows_per_piece = std::max<std::size_t>(1, (std::size_t{1} << 20) / std::max<std::size_t>(1, row_size));
  std::string piece(row_size * rows_per_piece, '\0');
  std::size_t filled = 0;
  for (int y = image.height() - 1; y >= 0; --y) {
    EncodeRow(image, y, piece.data() + filled);
    filled += row_size;
    if (filled == piece.size() || y == 0) {
      if (!sink(std::string_view(piece.data(), filled))) return false;
      filled = 0;
    }
  }
  return true;
}

}  // namespace

std::string EncodeBmp24(const QImage& image) {
  std::string out;
  out.reserve(kHeaderSize + RowSize(image) * static_cast<std::size_t>(image.height()));
  WriteBmp24(image, [&out](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  return out;
}

bool SaveBmp24(const std::string& file_name, const QImage& image, std::string* error) {
  if (image.isNull()) {
    if (error) *error = "leeres Bild";
    return false;
  }
  try {
    // The rows go to the file as they are encoded, so no copy of the whole file is held.
    return WriteFileAtomicallyWith(
        file_name,
        [&image](int fd) {
          try {
            return WriteBmp24(image, [fd](std::string_view bytes) { return WriteAllToDescriptor(fd, bytes); });
          } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return false;
          }
        },
        error);
  } catch (const std::bad_alloc&) {
    if (error) *error = "zu wenig Speicher";
    return false;
  }
}

}  // namespace travon
