// Saving the diagram: the ".GLM" file and, when wanted, the ".bmp" beside it.
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "editor/render/diagram_draw.h"

namespace travon {

bool SaveToFile(TGlMatrix& matrix, const std::string& file_name) {
  if (!matrix.WriteDiagramFile(file_name)) return false;
  if (!matrix.ExportBitmap) return true;
  QImage bitmap;
  Export_Bitmap(matrix, &bitmap, -1);
  // An image that could not be made was reported; the previous ".bmp" stays as it is.
  if (bitmap.isNull()) return false;
  const std::string bmp_name = ChangeFileExtNoCase(file_name, ".bmp");
  std::string error;
  if (SaveBmp24(bmp_name, bitmap, &error)) return true;
  ShowError("TGlMatrix.SaveToFile: " + bmp_name + ": " + error, mkError);
  return false;
}

}  // namespace travon
