#include "shell/AccessibleWindows.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

namespace ferrovel {

namespace {

constexpr const char* popupWindow = "ferrovelAccessiblePopupWindow";

bool isMarkedPopup(const QObject* object)
{
    return object && object->isWidgetType() && object->property(popupWindow).toBool();
}

QList<QWidget*> openPopups()
{
    QList<QWidget*> popups;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isMarkedPopup(w) && w->isVisible())
            popups.append(w);
    }
    return popups;
}

class Application final : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + static_cast<int>(openPopups().size());
    }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> popups = openPopups();
        const int at = index - own;
        return at >= 0 && at < popups.size() ? QAccessible::queryAccessibleInterface(popups.at(at)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleApplication::indexOfChild(child);
        if (own >= 0 || !child)
            return own;
        const int at = static_cast<int>(openPopups().indexOf(child->object()));
        return at < 0 ? -1 : QAccessibleApplication::childCount() + at;
    }
};

class PopupWindow final : public QAccessibleWidget
{
public:
    explicit PopupWindow(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Window)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (object && object == qApp)
        return new Application();
    if (isMarkedPopup(object))
        return new PopupWindow(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installAccessibleWindows()
{
    QAccessible::installFactory(factory);
}

void markAccessiblePopupWindow(QWidget* popup)
{
    popup->setProperty(popupWindow, true);
}

} // namespace ferrovel
