/*
 * Decides whether a row's terminal can be reached, and why not, checking in this order: the
 * desktop cannot raise windows, the row has no place, then a remembered failure. raise() makes the
 * same refusals, calls the injected raise function and records success or failure per train id. It
 * signals notesChanged only when the row's note actually changed. keepOnly prunes the failures of
 * trains that have left the board.
 */
#include "terminal/TerminalAccess.h"

#include <QCoreApplication>

#include <algorithm>

namespace ferrovel {

namespace {

// A program name comes from the user's environment: only its printable characters, and not too many.
std::string shownProgram(const std::string& program)
{
    // Longer names are cut to 39 characters plus an ellipsis: a 50-character name shows as its
    // first 39 and "…", 40 in all. simplified() first trims the ends and folds runs of whitespace
    // into one space.
    constexpr std::size_t maxShown = 40;
    const QString text = QString::fromStdString(program);
    QString out;
    for (const QChar c : text) {
        if (c.isPrint())
            out += c;
    }
    out = out.simplified();
    if (out.size() > qsizetype(maxShown))
        out = out.left(qsizetype(maxShown) - 1) + QChar(0x2026);
    return out.toStdString();
}

} // namespace

TerminalAccess::TerminalAccess(std::optional<std::string> unavailable, Raise raise, QObject* parent)
    : QObject(parent)
    , unavailable_(std::move(unavailable))
    , raise_(std::move(raise))
{
}

bool TerminalAccess::hasPlace(const BoardRow& row)
{
    return row.term && (row.term->pid || row.term->window || row.term->pane);
}

TerminalAccess::Note TerminalAccess::note(const BoardRow& row) const
{
    if (unavailable_)
        return {false, *unavailable_};
    if (!hasPlace(row))
        return {false, noTerminal};
    const auto failure = failures_.find(row.id);
    // A train that started again in another terminal gets a fresh chance.
    if (failure != failures_.end() && failure->second.term == row.term)
        return {false, failure->second.why};
    return {true, {}};
}

QString TerminalAccess::shown(const std::string& why)
{
    return QCoreApplication::translate("ferrovel::TerminalAccess", why.c_str());
}

QString TerminalAccess::describe(const BoardRow& row) const
{
    const Note n = note(row);
    if (!n.raisable)
        return shown(n.why);
    const std::string program = row.term->program ? shownProgram(*row.term->program) : std::string();
    return program.empty() ? tr("Go to terminal")
                           : tr("Go to terminal (%1)").arg(QString::fromStdString(program));
}

RaiseOutcome TerminalAccess::raise(const BoardRow& row)
{
    if (unavailable_)
        return RaiseOutcome::failed(*unavailable_);
    if (!hasPlace(row))
        return RaiseOutcome::failed(noTerminal);
    RaiseOutcome outcome = raise_ ? raise_(row) : RaiseOutcome::failed(notRaised);
    // An activator that fails without a sentence still leaves a reason for the tooltip.
    if (!outcome.raised && outcome.why.empty())
        outcome.why = notRaised;
    // The note is taken before the failure map changes, so the comparison below sees exactly what
    // this attempt altered.
    const Note before = note(row);
    if (outcome.raised)
        failures_.erase(row.id);
    else
        failures_[row.id] = Failure {row.term, outcome.why};
    if (note(row) != before)
        emit notesChanged();
    return outcome;
}

void TerminalAccess::keepOnly(const std::vector<BoardRow>& rows)
{
    // Each failure is kept only while some row has its id, which scans the rows once per entry.
    std::erase_if(failures_, [&](const auto& entry) {
        return std::none_of(
            rows.begin(), rows.end(), [&](const BoardRow& row) { return row.id == entry.first; });
    });
}

} // namespace ferrovel
