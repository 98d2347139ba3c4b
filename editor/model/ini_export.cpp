/*
 * Forwards the INI export of the live controls to the matrix's control list.
 */
#include "editor/model/gl_matrix.h"
#include "editor/model/model_export.h"

namespace travon {

bool ExportMatrixToIni(const TGlMatrix& matrix, TMemIniFile& ini) { return matrix.Comps.ExportToIni(ini); }

}  // namespace travon
