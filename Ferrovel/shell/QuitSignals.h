#pragma once

#include <QObject>

class QSocketNotifier;

namespace ferrovel {

// Turns SIGTERM, SIGINT and SIGHUP (how a session, a service manager or a terminal ask a program to end)
// into a Qt signal on the main thread, so quitting by signal takes the same clean path as Quit.
class QuitSignals final : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place.
    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    // name: "SIGTERM", "SIGINT" or "SIGHUP".
    void received(const QString& name);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace ferrovel
