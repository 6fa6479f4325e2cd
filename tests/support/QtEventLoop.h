#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Event-loop helpers for tests of Qt-based parts. Link FerrovelQtTestSupport to use them.
namespace ferrovel::testing {

// The one application object of a test program, made on first use. Tests that need a Qt event loop call
// it before anything else.
inline QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "ferrovel-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Turns the Qt loop until the condition holds, and says whether it does. The limit only keeps a broken
// build from hanging the suite.
inline bool runUntil(const std::function<bool()>& condition, int limitMs = 10000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace ferrovel::testing
