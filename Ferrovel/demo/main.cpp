// A hand-run look at the drawing pieces: rows of flap tiles flipping, the tray icon in every state and
// the switch. With --png DIR it instead writes pictures to DIR and quits:
//   menu-icon-sheet.png   the icon sheet
//   tiles-mid-flip.png    rows of tiles 150 ms into their flips, and tiles-settled.png after them
//   switch-off.png, switch-on.png
#include "core/FrameClock.h"
#include "core/StillClock.h"
#include "drawing/MenuBarIcon.h"
#include "platform/QtClock.h"
#include "theme/EmberSwitch.h"
#include "theme/Theme.h"
#include "tiles/LayerBlink.h"
#include "tiles/TileRow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace ferrovel;

namespace {

// One demo tile row: the text it first shows, how many tiles it has, and their size and style. The
// style is held as a reference.
struct RowSpec
{
    const char* text;
    int count;
    TileSize size;
    const TileStyle& style;
};

// Builds a parentless page of tile rows on the page colours, one row per spec in order, all driven
// by the given scheduler. Each row is also appended to rows so that callers can change its text
// later by index; the caller owns the returned page.
QWidget* board(TileScheduler& scheduler, QList<TileRow*>& rows, const QList<RowSpec>& specs)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Theme::page());
    palette.setColor(QPalette::WindowText, Theme::text());
    page->setPalette(palette);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    for (const RowSpec& spec : specs) {
        auto* row = new TileRow(scheduler);
        row->setSize(spec.size);
        row->setTileStyle(spec.style);
        row->setCount(spec.count);
        row->setText(QString::fromUtf8(spec.text));
        rows.append(row);
        layout->addWidget(row, 0, Qt::AlignLeft);
    }
    return page;
}

// The order matters: runWindow's timer changes rows 0 to 3 by index, as the clock, platform,
// command and orange row.
const QList<RowSpec> demoRows {
    {"09:41", 5, TileSize::clock, TileStyle::clock()},
    {"3", 1, TileSize::platform, TileStyle::dark()},
    {"npm run build", 16, TileSize::medium, TileStyle::dark()},
    {"FERROVEL", 10, TileSize::small, TileStyle::orange()},
    {"CANCELLED", 10, TileSize::small, TileStyle::red()},
    {"ALL QUIET", 10, TileSize::small, TileStyle::quiet()},
};

// Renders the widget and its children into a transparent image scale times its size; at 2, a
// 200×40 widget gives a 400×80 picture.
QImage grabAt(QWidget& w, qreal scale)
{
    QImage image((QSizeF(w.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    w.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Saves image as name inside dir, prints whether it was written, and returns the same answer.
bool save(const QImage& image, const QDir& dir, const char* name)
{
    const QString file = dir.filePath(QString::fromLatin1(name));
    const bool ok = image.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

// Returns 0 only if the folder could be made and every picture saved; a failed picture still lets
// the rest be attempted, since ok is combined with &=.
int writePictures(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    bool ok = MenuBarIcon::writeSheet(dir.filePath(QStringLiteral("menu-icon-sheet.png")));
    std::printf("%s %s\n", ok ? "wrote" : "could not write",
        qPrintable(dir.filePath(QStringLiteral("menu-icon-sheet.png"))));

    // A StillClock moves only when its now is changed, so each grab catches the tiles at an exact
    // time after their flips began.
    StillClock clock;
    TileScheduler scheduler(clock);
    QList<TileRow*> rows;
    std::unique_ptr<QWidget> page(board(scheduler, rows, demoRows));
    // Shown so that the layout gives the rows their sizes before they are grabbed.
    page->show();
    clock.now += 150;
    ok &= save(grabAt(*page, 2), dir, "tiles-mid-flip.png");
    // The settled picture is taken 1150 ms after the start.
    clock.now += 1000;
    ok &= save(grabAt(*page, 2), dir, "tiles-settled.png");

    // One picture per switch state, each switch on its own chip-coloured frame, rendered at 4×
    // scale.
    for (bool on : {false, true}) {
        QWidget frame;
        frame.setAutoFillBackground(true);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, Theme::chip());
        frame.setPalette(palette);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(12, 8, 12, 8);
        auto* toggle = new EmberSwitch(QStringLiteral("Speak when an agent waits"), clock);
        toggle->setChecked(on);
        layout->addWidget(toggle);
        // The frame is never shown, so adjustSize is what sizes it to its layout before the grab.
        frame.adjustSize();
        ok &= save(grabAt(frame, 4), dir, on ? "switch-on.png" : "switch-off.png");
    }
    return ok ? 0 : 1;
}

int runWindow()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Ferrovel drawing demo"));
    // The switch's label is drawn for the application's dark windows.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Theme::chip());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window);
    // The window lives until the program ends, and so do its clocks.
    static QtClock base;
    static FrameClock frames(base);
    static TileScheduler scheduler(frames);
    QList<TileRow*> rows;
    QWidget* page = board(scheduler, rows, demoRows);
    layout->addWidget(page);

    // Blink the orange row, as the board does for an agent that waits.
    auto* blink = new LayerBlink(frames);
    auto* urgent = new TileRow(scheduler);
    urgent->setTileStyle(TileStyle::orange());
    urgent->setCount(10);
    urgent->setText(QStringLiteral("NEEDS YOU"));
    blink->setContent(urgent);
    blink->setActive(true);
    page->layout()->addWidget(blink);

    auto* icons = new QGridLayout;
    // Each ticket is drawn twice: row 0 uses dark ink on a light background and row 1 uses light
    // ink on a dark one, so column i holds ticket i.
    const QList<MenuBarIcon::Ticket> tickets {{MenuBarIcon::Look::line, std::nullopt},
        {MenuBarIcon::Look::line, 3}, {MenuBarIcon::Look::needsYou, 2}, {MenuBarIcon::Look::cancelled, 4}};
    for (int i = 0; i < tickets.size(); ++i) {
        for (int r = 0; r < 2; ++r) {
            auto* label = new QLabel;
            const QColor ink = r == 0 ? QColor(29, 29, 31) : QColor(242, 242, 242);
            label->setPixmap(MenuBarIcon::image(tickets[i], ink).pixmap(QSize(88, 64)));
            label->setStyleSheet(r == 0 ? QStringLiteral("background:#e9e6e1;padding:8px")
                                        : QStringLiteral("background:#2a2a2d;padding:8px"));
            icons->addWidget(label, r, i);
        }
    }
    layout->addLayout(icons);
    auto* toggle = new EmberSwitch(QStringLiteral("Keep the board flipping"), frames);
    toggle->setChecked(true);
    layout->addWidget(toggle);

    // Change the texts every few seconds so the tiles flip.
    const QStringList commands {QStringLiteral("npm run build"), QStringLiteral("cargo test"),
        QStringLiteral("make -j8"), QStringLiteral("pytest -x"), QStringLiteral("git push")};
    auto* timer = new QTimer(window);
    // Copied into the lambda, which is mutable, so each timeout increments the lambda's own copy.
    int tick = 0;
    QObject::connect(timer, &QTimer::timeout, window, [=]() mutable {
        if (!toggle->isChecked())
            return;
        ++tick;
        // Starts from 09:41 and adds a minute per tick: tick 1 shows 09:42, and tick 60 shows
        // 10:41.
        rows[0]->setText(QStringLiteral("%1:%2")
                             .arg(9 + tick / 60, 2, 10, QLatin1Char('0'))
                             .arg((41 + tick) % 60, 2, 10, QLatin1Char('0')));
        // Cycles through platforms 2 to 9 and then 1: tick 8 gives 9, and tick 9 gives 1.
        rows[1]->setText(QString::number(1 + tick % 9));
        rows[2]->setText(commands[tick % commands.size()]);
        rows[3]->setPulse(tick);
    });
    // Fires every 3 seconds. While the switch is off, each timeout returns early and tick stays
    // put, so the texts resume from where they stopped.
    timer->start(3000);
    window->show();
    return qApp->exec();
}

} // namespace

// The QApplication is made first, since the parser's process() and every widget need it. With
// --png the program only writes the pictures and returns their status; otherwise it opens the
// window and runs the event loop.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the flap tiles, the tray icon and the switch."));
    parser.addHelpOption();
    const QCommandLineOption png(
        QStringLiteral("png"), QStringLiteral("Write pictures to DIR and quit."), QStringLiteral("DIR"));
    parser.addOption(png);
    parser.process(app);
    if (parser.isSet(png))
        return writePictures(parser.value(png));
    return runWindow();
}
