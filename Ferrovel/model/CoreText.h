#pragma once

#include <QString>

#include <string_view>

namespace ferrovel {

// A text that the library without Qt made for a window (an agent's hooks label, a notification's title, why
// the folder or start at login failed), in the user's language. Those texts are marked for the translators in
// CoreText.cpp and looked up by their English words; one without a translation, or made from data (an
// unknown agent's name), is shown as it is.
QString coreText(std::string_view english);

} // namespace ferrovel
