#include "model/CoreText.h"

#include <QCoreApplication>

#include <string>

namespace ferrovel {

namespace {

// lupdate collects these; each is a text the library makes, word for word.
[[maybe_unused]] constexpr const char* marked[] = {
    // The agents' hooks as the welcome and the card name them.
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Claude hooks"),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Copilot hooks"),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Qwen hooks"),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Gemini hooks"),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Codex hooks"),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "OpenCode plugin"),
    // The folder the user chose is not the one Ferrovel reads, or cannot be read.
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Choose the folder .ferrovel in your home folder."),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "No access to the folder."),
    // Start at login could not be switched on (other failures are the system's own words and a path).
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "The location of the running Ferrovel is unknown."),
    QT_TRANSLATE_NOOP(
        "ferrovel::CoreText", "The location of the running Ferrovel cannot be written into a desktop entry."),
    // A setup that runs from a place it cannot stay in.
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Move Ferrovel to Applications, then open it again."),
    // The titles of the silent notification that stands in for held calls (several agents: Notifier).
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "An agent needs you"),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Cancelled"),
    QT_TRANSLATE_NOOP("ferrovel::CoreText", "Departed"),
};

} // namespace

QString coreText(std::string_view english)
{
    const std::string key(english);
    return QCoreApplication::translate("ferrovel::CoreText", key.c_str());
}

} // namespace ferrovel
