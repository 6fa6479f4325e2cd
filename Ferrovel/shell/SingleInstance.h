#pragma once

#include "core/ApplicationId.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ferrovel {

// Keeps one Ferrovel per session: the first process owns the application id on the session bus and exports
// org.freedesktop.Application there; later launches ask it to show itself instead of starting a second
// station. Main thread only.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* serviceName = applicationId;
    static constexpr const char* objectPath = "/io/github/ferrovel/Ferrovel";

    enum class Claim {
        // This process owns the name now.
        owner,
        // Another process owns it.
        taken,
        // No session bus, or it refused us; the reason is in error().
        failed,
    };

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Exports the interface and asks for the name, without queueing behind another owner.
    Claim claim();
    // Asks the owner of the name to activate; true when it answered.
    bool activateOwner();
    const QString& error() const { return error_; }

signals:
    // Activate, Open or ActivateAction arrived: the user launched Ferrovel again.
    void activated();

private:
    QDBusConnection bus_;
    QString error_;
    bool exported_ = false;
    bool owner_ = false;
};

} // namespace ferrovel
