/*
 * Claims the application id on the session bus after exporting the adaptor, or, when another
 * process holds it, asks that owner to Activate. Failures leave their reason in error_. The
 * destructor gives back only the name and the object path this process actually obtained.
 */
#include "shell/SingleInstance.h"

#include "shell/ApplicationAdaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantList>

namespace ferrovel {

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    // Guarded by the flags, so a process that never got the name or the export does not unregister
    // another's.
    if (owner_)
        bus_.unregisterService(QString::fromLatin1(serviceName));
    if (exported_)
        bus_.unregisterObject(QString::fromLatin1(objectPath));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!bus_.isConnected()) {
        // lastError can be invalid even when there is no bus, hence the fixed fallback text.
        const QDBusError error = bus_.lastError();
        error_ = error.isValid() ? error.message() : QStringLiteral("no session bus");
        return Claim::failed;
    }
    // The adaptor is made once and parented to this object, so a repeated claim does not export it
    // again.
    if (!exported_) {
        new ApplicationAdaptor(this);
        exported_ = bus_.registerObject(QString::fromLatin1(objectPath), this);
    }
    // Without queueing: a second Ferrovel must learn at once that it is the second.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = bus_.interface()->registerService(QString::fromLatin1(serviceName),
            QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        error_ = reply.error().message();
        return Claim::failed;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owner_ = true;
        return Claim::owner;
    }
    // With no queueing allowed, any result other than registration means another connection owns
    // the name.
    return Claim::taken;
}

bool SingleInstance::activateOwner()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    // Activate takes a dictionary of platform data; an empty one is sent.
    call << QVariantMap {};
    // This call blocks for up to 5000 ms; a timeout comes back as an error message, which makes
    // the method return false.
    const QDBusMessage answer = bus_.call(call, QDBus::Block, 5000);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        error_ = answer.errorMessage();
        return false;
    }
    return true;
}

} // namespace ferrovel
