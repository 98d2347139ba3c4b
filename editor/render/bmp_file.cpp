// 24-bit uncompressed Windows bitmap files.
#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "core/file_lookup.h"
#include "editor/render/diagram_draw.h"

namespace travon {

namespace {

constexpr std::size_t kHeaderSize = 54;
constexpr off_t kWritebackStep = off_t{8} << 20;

void PutU16(char* out, std::uint16_t v) {
  out[0] = static_cast<char>(v & 0xFF);
  out[1] = static_cast<char>(v >> 8);
}

void PutU32(char* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::size_t RowSize(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

// The file header and the info header of a bottom-up 24-bit bitmap of width x height pixels.
std::string BmpHeader(int width, int height) {
  const std::size_t pixel_bytes = RowSize(width) * static_cast<std::size_t>(height);
  std::string header(kHeaderSize, '\0');
  char* h = header.data();
  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, static_cast<std::uint32_t>(kHeaderSize + pixel_bytes));
  PutU32(h + 10, kHeaderSize);
  PutU32(h + 14, 40);
  PutU32(h + 18, static_cast<std::uint32_t>(width));
  PutU32(h + 22, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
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
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four pixels 0xAARRGGBB at a time as three words of blue, green, red bytes.
    for (; x + 4 <= width; x += 4, out += 12) {
      const std::uint32_t a = line[x], b = line[x + 1], c = line[x + 2], d = line[x + 3];
      const std::uint32_t words[3] = {(a & 0xFFFFFFu) | (b << 24), ((b >> 8) & 0xFFFFu) | (c << 16),
                                      ((c >> 16) & 0xFFu) | (d << 8)};
      std::memcpy(out, words, sizeof words);
    }
  }
  for (; x < width; ++x) {
    const QRgb px = line[x];
    *out++ = static_cast<char>(qBlue(px));
    *out++ = static_cast<char>(qGreen(px));
    *out++ = static_cast<char>(qRed(px));
  }
  for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < RowSize(width); ++pad) *out++ = '\0';
}

using Sink = std::function<bool(std::string_view)>;

// Hands the header and then the rows, bottom row first, to sink in pieces of about a megabyte.
bool WriteBmp24(const QImage& source, const Sink& sink) {
  const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  if (!sink(BmpHeader(image.width(), image.height()))) return false;
  const std::size_t row_size = RowSize(image.width());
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

// Hands the header and then the bands, bottom band first, each painted into the one band image
// and encoded bottom row first, to sink.
bool WriteBmp24Bands(int width, int height, int band_rows, const BandPainter& paint, const Sink& sink) {
  if (band_rows <= 0) band_rows = DefaultBandRows(width);
  band_rows = std::min(band_rows, height);
  QImage band(width, band_rows, QImage::Format_RGB32);
  if (band.isNull()) throw std::bad_alloc();
  const std::size_t row_size = RowSize(width);
  std::string piece(row_size * static_cast<std::size_t>(band_rows), '\0');
  if (!sink(BmpHeader(width, height))) return false;
  for (int bottom = height; bottom > 0;) {
    const int top = std::max(0, bottom - band_rows);
    // The rows of this band at the start of the band image (the top band may be shorter).
    QImage rows(band.bits(), width, bottom - top, band.bytesPerLine(), QImage::Format_RGB32);
    paint(rows, top);
    for (int y = rows.height() - 1, at = 0; y >= 0; --y, ++at)
      EncodeRow(rows, y, piece.data() + static_cast<std::size_t>(at) * row_size);
    if (!sink(std::string_view(piece.data(), row_size * static_cast<std::size_t>(rows.height())))) return false;
    bottom = top;
  }
  return true;
}

}  // namespace

std::string EncodeBmp24(const QImage& image) {
  std::string out;
  out.reserve(kHeaderSize + RowSize(image.width()) * static_cast<std::size_t>(image.height()));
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

int DefaultBandRows(int width) {
  return static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 20) / (std::max(1, width) * std::size_t{4})));
}

bool SaveBmp24Bands(const std::string& file_name, int width, int height, int band_rows, const BandPainter& paint,
                    std::string* error) {
  if (width < 1 || height < 1) {
    if (error) *error = "leeres Bild";
    return false;
  }
  return WriteFileAtomicallyWith(
      file_name,
      [&](int fd) {
        // The disk starts writing each finished part while the next bands are made, so the
        // flush at the end of the file waits for the last part only.
        off_t written = 0, started = 0;
        return WriteBmp24Bands(width, height, band_rows, paint, [fd, &written, &started](std::string_view bytes) {
          if (!WriteAllToDescriptor(fd, bytes)) return false;
          written += static_cast<off_t>(bytes.size());
          if (written - started >= kWritebackStep) {
            ::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);  // a hint only
            started = written;
          }
          return true;
        });
      },
      error);
}

}  // namespace travon
