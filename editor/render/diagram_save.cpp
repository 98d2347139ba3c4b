// Saving the diagram: the ".GLM" file and, when wanted, the ".bmp" beside it.
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "editor/render/diagram_draw.h"

namespace travon {

bool SaveToFile(TGlMatrix& matrix, const std::string& file_name) {
  if (!matrix.WriteDiagramFile(file_name)) return false;
  if (!matrix.ExportBitmap) return true;
  const std::string bmp_name = ChangeFileExtNoCase(file_name, ".bmp");
  std::string error;
  switch (SaveDiagramBmp(matrix, -1, bmp_name, &error)) {
    case BitmapSave::Written:
      return true;
    case BitmapSave::NotMade:  // reported; the previous ".bmp" stays as it is
      return false;
    case BitmapSave::NotWritten:
      break;
  }
  ShowError("TGlMatrix.SaveToFile: " + bmp_name + ": " + error, mkError);
  return false;
}

}  // namespace travon
