#pragma once

#include "QtEventLoop.h"
#include "TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace ferrovel::testing {

// The real Ferrovel binary on the test desktop, on a home of its own (settings, support folder and shared
// folder all inside a temporary folder), with its tray item found through the tray host.
//
// Ferrovel takes its home from the user database, as the hooks do, so the process gets a database of its
// own through nss_wrapper: one entry, this user with the temporary home.
class AppProcess
{
public:
    AppProcess()
    {
        for (const char* folder : {"home/.ferrovel", "config", "data", "users"})
            std::filesystem::create_directories(dir_.path() / folder);
        std::ofstream(dir_.path() / "users" / "passwd") << "tester:x:" << ::getuid() << ":" << ::getgid()
                                                        << ":Tester:" << home().string() << ":/bin/sh\n";
        std::ofstream(dir_.path() / "users" / "group") << "tester:x:" << ::getgid() << ":\n";
    }
    ~AppProcess() { stop(); }

    std::filesystem::path home() const { return dir_.path() / "home"; }
    std::filesystem::path sharedDir() const { return home() / ".ferrovel"; }
    std::filesystem::path supportDir() const { return dir_.path() / "data" / "Ferrovel"; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home().string()));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libnss_wrapper.so"));
        env.insert(QStringLiteral("NSS_WRAPPER_PASSWD"),
            QString::fromStdString((dir_.path() / "users" / "passwd").string()));
        env.insert(QStringLiteral("NSS_WRAPPER_GROUP"),
            QString::fromStdString((dir_.path() / "users" / "group").string()));
        // Sanitized builds want their runtime first, and cannot let the wrapper open the C library with
        // RTLD_DEEPBIND.
        env.insert(QStringLiteral("NSS_WRAPPER_DISABLE_DEEPBIND"), QStringLiteral("1"));
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                + QStringLiteral("verify_asan_link_order=0"));
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir_.path() / "config").string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir_.path() / "data").string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        for (const QString& name : extra_.keys())
            env.insert(name, extra_.value(name));
        return env;
    }
    // One more variable for the process, or one changed; takes effect at the next start.
    void setVariable(const QString& name, const QString& value) { extra_.insert(name, value); }

    // Starts the binary; arguments follow the program name. A wrapper (a program with its arguments) runs
    // it instead, with the binary and its arguments after the wrapper's.
    void start(const QStringList& arguments = {}, const QStringList& wrapper = {})
    {
        process_.setProcessEnvironment(environment());
        if (wrapper.isEmpty()) {
            process_.setProgram(QStringLiteral(FERROVEL_BINARY));
            process_.setArguments(arguments);
        } else {
            process_.setProgram(wrapper.first());
            process_.setArguments(wrapper.mid(1) + QStringList {QStringLiteral(FERROVEL_BINARY)} + arguments);
        }
        process_.start();
        process_.waitForStarted(5000);
    }

    // Runs the binary to its end; its exit status (-1 when it did not end in time).
    int run(const QStringList& arguments, int limitMs = 20000)
    {
        start(arguments);
        if (!process_.waitForFinished(limitMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    QProcess& process() { return process_; }
    qint64 pid() const { return process_.processId(); }

    // Sends SIGTERM and waits for the end; the exit status, -1 when it crashed or hung.
    int terminate(int limitMs = 10000)
    {
        if (process_.state() == QProcess::NotRunning)
            return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        process_.terminate();
        if (!process_.waitForFinished(limitMs))
            return -1;
        if (process_.exitStatus() != QProcess::NormalExit) {
            // A crash (or a sanitizer's report) says why on stderr.
            std::cerr << "ferrovel ended abnormally; its stderr:\n"
                      << process_.readAllStandardError().right(8000).toStdString() << "\n";
            return -1;
        }
        return process_.exitCode();
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(2000);
    }

    std::string log() const { return readFile(supportDir() / "ferrovel.log"); }

    void writeSetup(std::int64_t version, std::int64_t at)
    {
        std::ofstream(sharedDir() / "setup.json")
            << "{\"setupVersion\":" << version << ",\"claude\":true,\"zsh\":true,\"at\":" << at << "}";
    }
    void appendEvent(const std::string& line)
    {
        std::ofstream(sharedDir() / "events.ndjson", std::ios::app) << line << "\n";
    }

    // The bus name of this process's tray item, once the tray host lists it.
    std::optional<QString> trayItem() const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher")
            << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
        if (!reply.isValid())
            return std::nullopt;
        for (const QString& item : reply.value().variant().toStringList()) {
            const QString name = item.section(QLatin1Char('/'), 0, 0);
            const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(name);
            if (owner.isValid() && static_cast<qint64>(owner.value()) == pid())
                return name;
        }
        return std::nullopt;
    }

    bool waitForTrayItem(int limitMs = 10000)
    {
        return runUntil([this] { return trayItem().has_value(); }, limitMs);
    }

    QVariant itemProperty(const QString& property) const
    {
        const auto item = trayItem();
        if (!item)
            return {};
        QDBusMessage get = QDBusMessage::createMethodCall(*item, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << property;
        const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    // The tool tip's title, which carries the icon's accessible text.
    QString toolTip() const
    {
        const auto item = trayItem();
        if (!item)
            return {};
        QDBusMessage get = QDBusMessage::createMethodCall(*item, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // (s icon name, a(iiay) pixmaps, s title, s text)
        const QDBusArgument tip
            = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QString iconName, title, text;
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        while (!tip.atEnd()) {
            tip.beginStructure();
            int w = 0, h = 0;
            QByteArray bytes;
            tip >> w >> h >> bytes;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        return title;
    }

    bool callItem(const QString& method)
    {
        const auto item = trayItem();
        if (!item)
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(*item, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), method);
        call << 10 << 10;
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

    static std::string readFile(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempDir dir_;
    QProcess process_;
    QProcessEnvironment extra_;
};

} // namespace ferrovel::testing
