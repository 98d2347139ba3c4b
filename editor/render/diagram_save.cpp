// Saving the diagram: the ".GLM" file and, when wanted, the ".bmp" beside it.
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "editor/render/diagram_draw.h"

namespace travon {

bool SaveToFile(TGlMatrix& matrix, const std::string& file_name, QImage* bitmap) {
  if (!matrix.WriteDiagramFile(file_name)) return false;
  if (!matrix.ExportBitmap) return true;
  QImage fresh;
  QImage& image = bitmap ? *bitmap : fresh;
  Export_Bitmap(matrix, &image, -1);
  // An image that could not be made was reported; the previous ".bmp" stays as it is.
  if (image.isNull()) return false;
  const std::string bmp_name = ChangeFileExtNoCase(file_name, ".bmp");
  std::string error;
  if (SaveBmp24(bmp_name, image, &error)) return true;
  ShowError("TGlMatrix.SaveToFile: " + bmp_name + ": " + error, mkError);
  return false;
}

}  // namespace travon
