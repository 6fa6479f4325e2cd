/*
 * Extends Qt's accessibility tree through one factory. The application's interface gains, after
 * Qt's own children, every visible top-level popup marked by a property and every notice that is
 * showing. Notices add themselves to a process-wide list when made and leave it when destroyed.
 * The extra children are rebuilt from that list and the top-level widgets on each query, so
 * indexes shift as popups open and notices show or hide. A notice sends name, description and show
 * events in that order when shown, and a hide event only when it was showing.
 */
#include "shell/AccessibleWindows.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ferrovel {

namespace {

// The dynamic property that markAccessiblePopupWindow sets; a widget without it reads false and is
// treated as an ordinary window.
constexpr const char* popupWindow = "ferrovelAccessiblePopupWindow";

bool isMarkedPopup(const QObject* object)
{
    return object && object->isWidgetType() && object->property(popupWindow).toBool();
}

// Every notice that exists; the application lists those showing.
std::vector<AccessibleNotice*>& notices()
{
    // A function-local static, so the list exists before the first notice registers; it holds raw
    // pointers, which is why each notice removes itself in its destructor.
    static std::vector<AccessibleNotice*> all;
    return all;
}

QList<QObject*> shownNotices()
{
    QList<QObject*> shown;
    for (AccessibleNotice* notice : notices()) {
        if (notice->isShowing())
            shown.append(notice);
    }
    return shown;
}

QList<QWidget*> openPopups()
{
    QList<QWidget*> popups;
    // Only top-level widgets are scanned, so a marked widget that has a parent is never listed
    // here.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isMarkedPopup(w) && w->isVisible())
            popups.append(w);
    }
    return popups;
}

// The application's children: Qt's own windows, then the open popups, then the notices showing.
class Application final : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + static_cast<int>(extras().size());
    }
    QAccessibleInterface* child(int index) const override
    {
        // Indexes below Qt's count go to Qt, the rest into the extras: with 2 own windows and 1
        // open popup, index 2 is the popup, 3 the first showing notice, and anything past the end
        // is null.
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        const QList<QObject*> more = extras();
        const int at = index - own;
        return at >= 0 && at < more.size() ? QAccessible::queryAccessibleInterface(more.at(at)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleApplication::indexOfChild(child);
        // A child Qt already knows, or a null child, keeps Qt's answer; otherwise its object is
        // looked up among the extras and offset by Qt's count.
        if (own >= 0 || !child)
            return own;
        const int at = static_cast<int>(extras().indexOf(child->object()));
        return at < 0 ? -1 : QAccessibleApplication::childCount() + at;
    }

private:
    static QList<QObject*> extras()
    {
        QList<QObject*> more;
        for (QWidget* popup : openPopups())
            more.append(popup);
        more.append(shownNotices());
        return more;
    }
};

// A notice reads as a notification: its text is its name, its detail its description. It has no place on
// screen, and it is invisible while it does not show.
class NoticeAccessible final : public QAccessibleObject
{
public:
    explicit NoticeAccessible(AccessibleNotice* notice)
        : QAccessibleObject(notice)
    {
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // A hidden notice is dropped from the application's children, but a reader still holding
        // its interface sees it flagged invisible.
        s.invisible = !notice()->isShowing();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return notice()->text();
        if (t == QAccessible::Description)
            return notice()->detail();
        return {};
    }
    // Always the application, which is where Application lists a showing notice.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    AccessibleNotice* notice() const { return static_cast<AccessibleNotice*>(object()); }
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
    // Any object that is neither the application, a marked popup nor a notice gets null, leaving
    // it to Qt's other interfaces.
    if (isMarkedPopup(object))
        return new PopupWindow(static_cast<QWidget*>(object));
    if (auto* notice = qobject_cast<AccessibleNotice*>(object))
        return new NoticeAccessible(notice);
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

AccessibleNotice::AccessibleNotice(QObject* parent)
    : QObject(parent)
{
    notices().push_back(this);
}

AccessibleNotice::~AccessibleNotice()
{
    // Hiding first sends the hide event while the object is still whole, so a reader that heard
    // the notice show also hears it go.
    hide();
    auto& all = notices();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void AccessibleNotice::show(const QString& text, const QString& detail)
{
    text_ = text;
    detail_ = detail;
    showing_ = true;
    // The new words first, so that a reader that cached the last notice's reads these when it shows.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void AccessibleNotice::hide()
{
    // Hiding a notice that is not showing sends nothing, so the destructor stays silent for a
    // notice that was never shown.
    if (!showing_)
        return;
    showing_ = false;
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
}

} // namespace ferrovel
