#include "editor/render/control_props.h"

#include "editor/render/control_draw.h"

namespace travon {

bool ApplyProps(TGLMCompBaseItem& control, const TGLMSTPropList* rows) {
  if (!control.ApplyBaseProps(rows)) return false;
  control.ApplyOwnProps(*rows);
  // The old picture is not erased; the window redraws when it needs a clean one.
  Draw(control, nullptr);
  return true;
}

}  // namespace travon
