#pragma once

class QWidget;

namespace ferrovel {

// False when the desktop asks for no animations (its style reports an animation duration of 0); the
// animated widgets then jump straight to their end state.
bool animationsEnabled(const QWidget* widget);

} // namespace ferrovel
