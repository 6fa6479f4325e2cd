#pragma once

#include "shell/SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace ferrovel {

// org.freedesktop.Application, as desktop launchers and D-Bus activation call it. Every way of asking
// comes down to "show yourself": Ferrovel opens no files and has no named actions.
class ApplicationAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance* owner)
        : QDBusAbstractAdaptor(owner)
        , owner_(owner)
    {
    }

public slots:
    void Activate(const QVariantMap& platformData)
    {
        (void)platformData;
        emit owner_->activated();
    }
    void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        (void)uris;
        (void)platformData;
        emit owner_->activated();
    }
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData)
    {
        (void)name;
        (void)parameter;
        (void)platformData;
        emit owner_->activated();
    }

private:
    SingleInstance* owner_;
};

} // namespace ferrovel
