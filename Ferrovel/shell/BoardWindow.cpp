/*
 * Builds the departure board's main window: a fixed tool bar whose pin and gear buttons are the
 * shared actions themselves, a menu button whose menu repeats settings, about and quit, and the
 * board view as the central widget. Tool bar icons come from the desktop theme when it has them,
 * else from small drawings rendered at three sizes. The board view is switched live just before
 * the window shows and off just after it hides, activation is reported only when it really
 * changes, and a close that stays accepted is passed on as closed().
 */
#include "shell/BoardWindow.h"

#include "board/BoardView.h"
#include "shell/AppActions.h"
#include "shell/DarkFrame.h"
#include "shell/Views.h"
#include "theme/Theme.h"
#include "theme/ThemePalette.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolBar>
#include <QToolButton>

namespace ferrovel {

namespace {

// The menu button: its icon already says "menu", so the style's drop-down arrow, which it would draw over
// the icon's corner, is left out.
class MenuButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Only the painting changes: the button keeps the menu and popup mode set on it below, so
        // a click still opens the menu.
        option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

// Tool bar icons are drawn on a 16-unit grid in the text colour; the theme's own icons win where it has them.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    // QIcon picks the nearest of the three sizes for the bar's icon size and for high-density
    // screens; each is drawn on the 16-unit grid and scaled, so side 32 gives scale 2 and the
    // 1.4-unit pen becomes 2.8 pixels.
    for (const int side : {16, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(side / 16.0, side / 16.0);
        // The text colour is baked into the pixmaps when the icon is built.
        painter.setPen(QPen(Theme::text(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter);
        // Painting is finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon pinIcon()
{
    // The drawing is made eagerly as the fallback argument, and is used only when the theme has no
    // "pin" icon.
    return QIcon::fromTheme(QStringLiteral("pin"), drawnIcon([](QPainter& p) {
        // A push pin leaning right: head, body, collar and needle.
        p.translate(8, 8);
        // Rotating about the grid's centre (8, 8) rather than the origin keeps the pin inside the
        // 16-unit square.
        p.rotate(40);
        p.translate(-8, -8);
        p.drawRoundedRect(QRectF(5.5, 1.5, 5, 2), 0.8, 0.8);
        p.drawLine(QPointF(6.5, 3.5), QPointF(6.5, 8));
        p.drawLine(QPointF(9.5, 3.5), QPointF(9.5, 8));
        p.drawLine(QPointF(4, 8.5), QPointF(12, 8.5));
        p.drawLine(QPointF(8, 8.5), QPointF(8, 14.5));
    }));
}

QIcon gearIcon()
{
    // Two theme names are tried in turn before the drawn gear.
    return QIcon::fromTheme(QStringLiteral("configure"),
        QIcon::fromTheme(QStringLiteral("preferences-system"), drawnIcon([](QPainter& p) {
            // Eight teeth, one every 45 degrees, each a radial stroke from 5.2 to 7 units, just
            // outside the 5-unit rim drawn below.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(8, 8);
                p.rotate(i * 45.0);
                p.drawLine(QPointF(0, -5.2), QPointF(0, -7));
                p.restore();
            }
            p.drawEllipse(QPointF(8, 8), 5, 5);
            p.drawEllipse(QPointF(8, 8), 2, 2);
        })));
}

QIcon menuIcon()
{
    return QIcon::fromTheme(QStringLiteral("open-menu"), drawnIcon([](QPainter& p) {
        for (const double y : {4.0, 8.0, 12.0})
            p.drawLine(QPointF(3, y), QPointF(13, y));
    }));
}

} // namespace

BoardWindow::BoardWindow(const AppActions& actions, const AppParts& parts)
{
    setObjectName(QStringLiteral("BoardWindow"));
    setWindowTitle(QStringLiteral("Ferrovel"));
    setPalette(Theme::palette(Theme::page()));
    setAutoFillBackground(true);
    askForDarkFrame(this);
    setMinimumSize(minimumBoardSize);
    resize(defaultSize);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("BoardToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // With its toggle action disabled, moving and floating off and the context menu blocked, the
    // bar cannot be hidden, moved or torn off.
    bar->toggleViewAction()->setEnabled(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar);

    QAction* pin = actions.floatOnTop();
    pin->setIcon(pinIcon());
    // The button shows only its icon, so the tool tip carries the action's text.
    pin->setToolTip(pin->text());
    bar->addAction(pin);
    // The button made for the action gets an object name so it can be looked up by name.
    bar->widgetForAction(pin)->setObjectName(QStringLiteral("floatOnTop"));
    connect(pin, &QAction::toggled, this, &BoardWindow::applyFloatOnTop);

    QAction* settings = actions.settings();
    // The gear belongs to the tool bar; the menus show the words alone.
    settings->setIcon(gearIcon());
    settings->setIconVisibleInMenu(false);
    bar->addAction(settings);
    bar->widgetForAction(settings)->setObjectName(QStringLiteral("settingsButton"));

    // The expanding spacer pushes the menu button to the bar's right end.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);

    auto* menu = new QMenu(this);
    menu->setPalette(Theme::palette(Theme::page()));
    menu->addAction(settings);
    menu->addAction(actions.about());
    menu->addSeparator();
    menu->addAction(actions.quit());
    // The shortcuts work with the menu closed too.
    addActions({settings, actions.quit()});

    auto* menuButton = new MenuButton(bar);
    menuButton->setObjectName(QStringLiteral("menuButton"));
    menuButton->setIcon(menuIcon());
    menuButton->setToolTip(tr("Menu"));
    menuButton->setAccessibleName(tr("Menu"));
    menuButton->setAccessibleDescription(tr("Settings, About Ferrovel and Quit Ferrovel"));
    menuButton->setMenu(menu);
    // The menu opens on a press anywhere on the button, with no separate arrow area.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(menuButton);

    board_ = makeBoardView(parts, this);
    // Off until setVisible turns it on, so a board that is never shown never follows the model.
    board_->setLive(false);
    setCentralWidget(board_);
    // toggled fires only on a change, so the action's starting state is applied by hand.
    applyFloatOnTop(pin->isChecked());
}

void BoardWindow::setVisible(bool visible)
{
    // Live before the window is shown, so the board has caught up by its first paint; off only
    // once it is hidden.
    if (visible && board_)
        board_->setLive(true);
    QMainWindow::setVisible(visible);
    if (!visible && board_)
        board_->setLive(false);
}

void BoardWindow::bringToFront()
{
    // Clearing only the minimised bit keeps any maximised or full-screen state.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void BoardWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // wasActive_ holds the last value emitted and starts false, so repeated activation events emit
    // nothing and the first activation emits true.
    const bool active = isActiveWindow();
    if (active == wasActive_)
        return;
    wasActive_ = active;
    emit activeChanged(active);
}

void BoardWindow::closeEvent(QCloseEvent* event)
{
    // closed() follows only a close that is still accepted once the base handler has run.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void BoardWindow::applyFloatOnTop(bool on)
{
    // Returns when the flag already matches, which also skips the hide and show that setWindowFlag
    // would cause; a board built with the pin off does nothing here.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window's flags hides it; a visible board comes straight back.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

} // namespace ferrovel
