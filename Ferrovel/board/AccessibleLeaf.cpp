/*
 * Lets a widget be reported to assistive technology as a single element. markAccessibleLeaf stores
 * the role in a dynamic property on the widget. A factory, installed on the first call, answers
 * Qt's interface lookup for any tagged widget with an interface that reports no children. For any
 * other object the factory returns null, so Qt goes on to its other factories.
 */
#include "board/AccessibleLeaf.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace ferrovel {

namespace {

constexpr const char* leafRole = "ferrovelAccessibleLeafRole";

class Leaf final : public QAccessibleWidget
{
public:
    Leaf(QWidget* w, QAccessible::Role role)
        : QAccessibleWidget(w, role)
    {
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(leafRole);
    if (!role.isValid())
        return nullptr;
    return new Leaf(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void markAccessibleLeaf(QWidget* widget, QAccessible::Role role)
{
    // The static initialiser installs the factory exactly once, on the first widget marked,
    // however many are marked later.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(leafRole, static_cast<int>(role));
}

} // namespace ferrovel
