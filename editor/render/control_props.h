#pragma once
// Taking property rows back into a control, which then draws itself.

#include "editor/model/gl_components.h"
#include "editor/model/gl_props.h"

namespace travon {

// Every used, editable row back into the control (ApplyBaseProps, ApplyOwnProps), then the
// control drawn on its list's Canvas over the old picture; false only without rows.
bool ApplyProps(TGLMCompBaseItem& control, const TGLMSTPropList* rows);

}  // namespace travon
