#pragma once
// What a save derives from the control layer for the control program: the track-section table
// built from the section labels, and the live-control sections of the model INI file.

namespace travon {

class TGlMatrix;
class TGleisNetz;
class TMemIniFile;

// Empties the network and gives it one track section per section number (0 or more) of the
// labels, made from the first label that carries it. False when it stopped on an error.
bool BuildTrackSections(const TGlMatrix& matrix, TGleisNetz& network);

// Replaces the live-control sections of the INI file (in memory) by those of the controls.
bool ExportMatrixToIni(const TGlMatrix& matrix, TMemIniFile& ini);

}  // namespace travon
