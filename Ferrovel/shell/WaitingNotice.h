#pragma once

#include "core/BoardRow.h"
#include "core/Time.h"

#include <QObject>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ferrovel {

class AccessibleNotice;
class UIModel;

// Tells a screen reader that an agent has started to wait for the user. A board row says so by its new
// name, but a screen reader speaks a name change only on the element with the focus, and the board is
// often hidden, muted voice or not; the notice is heard from any window, or none. It shows while an agent
// it told of still waits. Main thread.
class WaitingNotice final : public QObject
{
    Q_OBJECT

public:
    // The words of the notice: its text, then its detail.
    struct Words
    {
        QString text;
        QString detail;
        bool operator==(const Words&) const = default;
    };

    // Follows ui's rows from now on; the agents waiting already are told of at once.
    WaitingNotice(UIModel& ui, AccessibleNotice& notice, QObject* parent = nullptr);

    // What the notice says of the rows that started to wait; nothing for none.
    static std::optional<Words> wordsFor(const std::vector<BoardRow>& started);

private:
    // A wait is one train's, from one moment: the same agent asking again is a new wait.
    using Wait = std::pair<std::string, Ms>;
    void follow();

    UIModel& ui_;
    AccessibleNotice& notice_;
    std::set<Wait> waiting_;
    std::set<Wait> told_;
};

} // namespace ferrovel
