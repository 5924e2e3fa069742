#pragma once

class QAbstractButton;

namespace platform {

// Return and Enter press the button while it has the focus, as Space does.
// Outside a dialog Qt's push buttons and tool buttons leave those keys alone.
void ClickOnReturn(QAbstractButton* button);

}  // namespace platform
