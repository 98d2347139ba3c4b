#pragma once
// The five preview pictures of the picture controls, drawn like the live controls that the
// control program shows, at the sizes the controls take.

#include <QImage>

#include "editor/model/gl_components.h"

namespace travon {

struct ControlPictures {
  QImage Speedi;     // 184 x 24: "<", "H", ">", speed 14, track bar
  QImage ComboBox;   // 69 x 21: drop-down list showing "AUS"
  QImage BtnWeiche;  // 17 x 16: raised button "o"
  QImage BtnEKU;     // 53 x 22: raised button "--^--"
  QImage ButtonON;   // 75 x 21: blank raised button
};

ControlPictures MakeControlPictures();
// Hands the pictures to the list (not owned: they must outlive it or be handed again) and lets
// the list draw its selection frames (AttachControlDrawing).
void AssignControlPictures(TGLMCompList& list, const ControlPictures& pictures);
ControlPicture PictureRef(const QImage& image);

}  // namespace travon
