// Renders the menu card and the settings window to PNG at fixed states, for a person to look at:
//   ferrovel-render-views OUTDIR
// scripts/render-views runs it at 1x and 2x. Offscreen, on a real setup model in a throw-away home.
#include "ManualClock.h"
#include "SetupHarness.h"
#include "SharedActions.h"
#include "card/Item.h"
#include "card/MenuCard.h"
#include "core/MenuIconState.h"
#include "core/VoiceSettings.h"
#include "drawing/MenuBarIcon.h"
#include "model/Settings.h"
#include "model/UIModel.h"
#include "settings/SettingsView.h"
#include "shell/Translations.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace ferrovel;
using ferrovel::testing::ManualClock;
using ferrovel::testing::SetupHarness;
using ferrovel::testing::SharedActions;

namespace {

// Sets every field from its arguments and gives every row the time "14:05", so a picture stays the
// same from run to run.
BoardRow row(const char* id, const char* destination, TrainStatus status, const char* platform,
    std::optional<std::string> title = std::nullopt, std::optional<std::string> disambiguator = std::nullopt)
{
    BoardRow r;
    r.id = id;
    r.destination = destination;
    r.status = status;
    r.platform = platform;
    r.title = std::move(title);
    r.disambiguator = std::move(disambiguator);
    r.time = "14:05";
    return r;
}

std::vector<BoardRow> busyBoard()
{
    // Nine rows with six different statuses, long destinations and titles, text in several
    // non-Latin scripts, a disambiguator and one empty platform. The one picture shows wrapping,
    // cutting and badge colours together.
    return {
        row("a1", "ferrovel", TrainStatus::ferrovel, "1",
            "Fix the flaky departure test in the tile scheduler"),
        row("c1", "cargo build --release --workspace --all-features", TrainStatus::cancelled, "2"),
        row("z1", "сборка проекта и длинное название", TrainStatus::onTime, "3", std::nullopt,
            "~/src/проект"),
        row("g1", "Ελληνικά έργα", TrainStatus::boarding, "4"),
        row("r1", "مشروع البناء", TrainStatus::onTime, "5", "إصلاح الاختبار"),
        row("d1", "make test", TrainStatus::departed, "6"),
        row("s1", "npm run dev", TrainStatus::stopped, "7"),
        row("x1", "pytest -k slow", TrainStatus::onTime, "8"),
        row("y1", "rsync backup", TrainStatus::onTime, ""),
    };
}

bool save(QWidget& widget, const QString& folder, const QString& name)
{
    // The widget is shown and events are processed so that its layout settles before the grab.
    widget.show();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    // A failed write is reported on stderr and returns false. The caller keeps rendering and only
    // the exit status records it.
    if (!image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    // On success, prints the path and the image's pixel size.
    std::printf("%s  %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

// Seven finished commands of one folder, then an agent that waits: the board's order puts the agent last.
std::vector<BoardRow> nineWithAWaitingAgent()
{
    std::vector<BoardRow> rows;
    const char* commands[] = {"git status", "make -j8 test", "ls -la build/default/Ferrovel",
        "grep -rn TODO --include=*.cpp StationCore Ferrovel tests", "cmake --build --preset default",
        "./scripts/render-views /tmp/renders", "сборка --все-модули"};
    for (int i = 0; i < 7; ++i) {
        // i == 3 makes the fourth command a cancelled row among the departed ones. The platforms
        // run from 1 to 7.
        BoardRow r = row(("d" + std::to_string(i)).c_str(), "uxtester",
            i == 3 ? TrainStatus::cancelled : TrainStatus::departed, std::to_string(i + 1).c_str());
        r.command = commands[i];
        rows.push_back(r);
    }
    rows.push_back(row("a1", "uxtester", TrainStatus::ferrovel, "8", "Tidy the settings window"));
    BoardRow running = row("r1", "uxtester", TrainStatus::onTime, "9");
    running.command = "npm run dev";
    rows.push_back(running);
    return rows;
}

// The tray icon of every state as a host asks for it (a 22 × 22 square, at the screen's pixel ratio),
// on a dark and a light panel, enlarged so that every pixel shows.
QImage trayPanels(qreal dpr)
{
    // The five states are the sheet's columns, and the five panel colours, from black to white,
    // are its rows.
    const MenuIconState states[] = {MenuIconState::idle(), MenuIconState::running(std::nullopt),
        MenuIconState::running(3), MenuIconState::needsYou(2), MenuIconState::cancelled(4)};
    const QColor panels[] = {QColor(0, 0, 0), QColor(0x2b, 0x2d, 0x31), QColor(0x3c, 0x6e, 0xb4),
        QColor(0xe8, 0xe6, 0xe1), QColor(0xff, 0xff, 0xff)};
    constexpr int zoom = 6;
    // Each cell holds the zoomed icon plus a 6-pixel margin on each side. At dpr 2 that is int(44)
    // × 6 + 12 = 276 pixels.
    const int cell = int(22 * dpr) * zoom + 12;
    // The sheet is not cleared, because the 5 × 5 cells filled below cover all of it.
    QImage sheet(cell * 5, cell * 5, QImage::Format_ARGB32);
    QPainter p(&sheet);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const QRect box(column * cell, row * cell, cell, cell);
            p.fillRect(box, panels[row]);
            // The icon is asked for at 22 × 22 at the given ratio. drawImage into a target
            // rectangle zoom times its pixel size enlarges it.
            const QPixmap pixels = MenuBarIcon::trayImage(states[column]).pixmap(QSize(22, 22), dpr);
            p.drawImage(QRect(box.topLeft() + QPoint(6, 6), pixels.size() * zoom), pixels.toImage());
        }
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    // Runs offscreen unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // XDG_CONFIG_HOME points at a temporary folder before QApplication starts, so no user
    // configuration is read or written. The folder goes away when main returns.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    // In the language the environment asks for, as the application shows it (LC_ALL=de_DE.UTF-8: German).
    const Translations translations(Translations::messagesLocale());
    // Pictures at a larger desktop font: FERROVEL_RENDER_POINTS sets the application font's point size.
    if (const qreal points = qEnvironmentVariable("FERROVEL_RENDER_POINTS").toDouble(); points > 0) {
        // The point size changes the font the application already has, so only its size differs.
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    // The usage check comes after the application is built and returns exit code 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // The file name suffix is the rounded pixel ratio, for example "2x". A ratio of 1.5 also
    // rounds to "2x".
    const QString scale = QString::number(qRound(app.devicePixelRatio())) + QStringLiteral("x");
    bool ok = true;

    ManualClock clock;
    // The copy commands in the pictures are built from this resource path.
    const std::filesystem::path resources = "/usr/share/ferrovel";
    {
        // Each block has its own harness, model and card, all destroyed when the block ends, so no
        // state passes to the next picture.
        SetupHarness setup(clock, {});
        UIModel ui;
        SharedActions shared(setup.preferences, ui);
        MenuCard card(ui, *setup.model, shared.card(), resources, clock);
        // save comes first in the expression, so every picture is still written after an earlier
        // failure.
        ok = save(card, out, QStringLiteral("card-quiet-") + scale) && ok;
    }
    {
        // setupVersion 1 gives the out-of-date warning, next to login on, float on and a mute
        // time, so the busy card shows its switches and voice line set.
        SetupHarness setup(clock, {.setupVersion = 1, .loginEnabled = true});
        setup.preferences.writeBool(MenuCard::floatOnTopKey, true);
        UIModel ui;
        ui.setRows(busyBoard());
        ui.setMutedUntil(1'700'003'600.0);
        SharedActions shared(setup.preferences, ui);
        MenuCard card(ui, *setup.model, shared.card(), resources, clock);
        ok = save(card, out, QStringLiteral("card-busy-") + scale) && ok;
    }
    {
        SetupHarness setup(clock, {.connected = false});
        UIModel ui;
        ui.setRows({busyBoard()[0], busyBoard()[2]});
        SharedActions shared(setup.preferences, ui);
        MenuCard card(ui, *setup.model, shared.card(), resources, clock);
        // The panel is unfolded before the save, so the picture shows the uninstall command.
        card.uninstallItem().click();
        ok = save(card, out, QStringLiteral("card-uninstall-") + scale) && ok;
    }
    {
        // No setup record, as after the setup's --uninstall.
        SetupHarness setup(clock, {.setupVersion = 0});
        UIModel ui;
        SharedActions shared(setup.preferences, ui);
        MenuCard card(ui, *setup.model, shared.card(), resources, clock);
        ok = save(card, out, QStringLiteral("card-hooks-off-") + scale) && ok;
    }
    {
        SetupHarness setup(clock, {});
        UIModel ui;
        ui.setRows(nineWithAWaitingAgent());
        SharedActions shared(setup.preferences, ui);
        MenuCard card(ui, *setup.model, shared.card(), resources, clock);
        ok = save(card, out, QStringLiteral("card-nine-waiting-") + scale) && ok;
    }
    {
        const QString path
            = QDir(out).filePath(QStringLiteral("tray-panels-") + scale + QStringLiteral(".png"));
        // The path is printed whether or not the save succeeded. Only ok records a failure.
        ok = trayPanels(app.devicePixelRatio()).save(path) && ok;
        std::printf("%s\n", qPrintable(path));
    }
    // The locale sets the clock format the file name names. store also decides the two voice
    // switches written below.
    const struct
    {
        const char* name;
        QLocale locale;
        bool store;
        std::string base;
    } settings[] = {
        {"settings-24h-", QLocale(QLocale::German, QLocale::Germany), false, ""},
        {"settings-12h-", QLocale(QLocale::English, QLocale::UnitedStates), false,
            "https://example.org/update"},
        {"settings-store-", QLocale(QLocale::English, QLocale::UnitedKingdom), true, ""},
    };
    for (const auto& s : settings) {
        SetupHarness setup(clock, {});
        // The failure is set before setLogin(true), so that call is refused with this message.
        setup.login.failure = "Could not write ~/.config/autostart/ferrovel.desktop: Permission denied";
        setup.model->setLogin(true);
        setup.preferences.writeBool(VoiceSettings::Key::speakDeparted, s.store);
        setup.preferences.writeBool(VoiceSettings::Key::quietHours, s.store);
        setup.preferences.writeDouble(VoiceSettings::Key::volume, 0.65);
        Settings values(setup.preferences);
        // The callbacks do nothing, since no picture plays a sound or opens a link.
        SettingsView view(*setup.model, values, {[](ScriptPlayer::Done) {}, [] {}, [](const QUrl&) {}},
            {"0.9.0", "3ad78b1 + changes", s.base, s.store}, s.locale, clock);
        ok = save(view, out, QString::fromLatin1(s.name) + scale) && ok;
    }
    // Exits with 1 if any picture could not be written.
    return ok ? 0 : 1;
}
