#pragma once

#include "core/BoardRow.h"
#include "terminal/TerminalRaiser.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel {

// What the board, the card and the notification use to take the user to a train's terminal. It decides
// which rows can go there at all, remembers why the last attempt on a train failed (until that train names
// another terminal) and hands the rest to the raiser. Views get it by pointer, so their tests hand in a
// recording stand-in instead of the desktop. Main thread.
class TerminalAccess final : public QObject
{
    Q_OBJECT

public:
    using Raise = std::function<RaiseOutcome(const BoardRow&)>;

    // Whether a row can be raised and, when it cannot, why in a sentence.
    struct Note
    {
        bool raisable = false;
        std::string why;
        bool operator==(const Note&) const = default;
    };

    // The sentences are English here and in the log; views show them through shown(). Every sentence an
    // activator gives is marked for the translators in this context where it is written.
    static constexpr const char* noTerminal
        = QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "No terminal is known for this train.");
    static constexpr const char* notRaised
        = QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Its terminal could not be brought to the front.");

    // A note's sentence in the user's language.
    static QString shown(const std::string& why);

    // unavailable: why this desktop cannot raise windows at all (absent where it can).
    TerminalAccess(std::optional<std::string> unavailable, Raise raise, QObject* parent = nullptr);

    Note note(const BoardRow& row) const;
    // The row's tooltip text, in the user's language: where a click takes the user, or why it cannot.
    QString describe(const BoardRow& row) const;

    // Tries to bring the row's terminal to the front. A row with nowhere to go, or a desktop that cannot
    // raise windows, is refused without trying; a failure is remembered for the row's note.
    RaiseOutcome raise(const BoardRow& row);
    // Forgets failures of trains that are no longer among rows.
    void keepOnly(const std::vector<BoardRow>& rows);

signals:
    // A train's note changed after an attempt to raise it.
    void notesChanged();

private:
    struct Failure
    {
        std::optional<TerminalInfo> term;
        std::string why;
    };
    // Whether the row names a process, window or pane to go to (a program name alone is no place).
    static bool hasPlace(const BoardRow& row);

    std::optional<std::string> unavailable_;
    Raise raise_;
    std::map<std::string, Failure> failures_;
};

} // namespace ferrovel
