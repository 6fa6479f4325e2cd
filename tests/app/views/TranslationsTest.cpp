// The windows in the user's language: German where Ferrovel has a translation, English (the texts as they
// are written) everywhere else.
#include "shell/Translations.h"

#include "ManualClock.h"
#include "SetupHarness.h"
#include "SharedActions.h"
#include "card/MenuCard.h"
#include "card/SwitchLine.h"
#include "core/AgentNames.h"
#include "core/BoardRow.h"
#include "core/MenuIconState.h"
#include "model/CoreText.h"
#include "model/Settings.h"
#include "model/UIModel.h"
#include "platform/QtText.h"
#include "settings/SettingsView.h"
#include "setup/WelcomeView.h"
#include "shell/AboutText.h"
#include "shell/TrayIcon.h"
#include "shell/WaitingNotice.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;
using ferrovel::testing::SetupHarness;
using ferrovel::testing::SharedActions;

namespace {

// Every text a person reads in the widget: labels, buttons and the card's switch lines.
QStringList shownTexts(const QWidget& root)
{
    // Duplicates are kept; the callers only check whether a wanted text occurs somewhere in the
    // list.
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>())
        out << label->text();
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>())
        out << button->text();
    for (const SwitchLine* line : root.findChildren<SwitchLine*>())
        out << line->title();
    return out;
}

// The welcome, the card and the settings window, built while the translation for `locale` is installed,
// as the application builds them after main installed it.
QStringList windowTexts(const QLocale& locale, QString* language = nullptr)
{
    // The translators stay installed for as long as this object lives. It is declared first, so it
    // is destroyed last, after the widgets, and only once their texts have been read.
    const Translations translations(locale);
    if (language)
        *language = translations.language();
    ManualClock clock;
    SetupHarness setup(clock, {});
    UIModel ui;
    SharedActions shared(setup.preferences, ui);
    Settings settings(setup.preferences);

    // The welcome, the card and the settings window get empty services and no callbacks; only the
    // texts they build matter here.
    WelcomeView welcome(*setup.model, {}, {}, clock);
    MenuCard card(ui, *setup.model, shared.card(), "/opt/ferrovel/share/ferrovel", clock);
    // A build that is not from a store and has no update base, so the update note is only the
    // sentence about never connecting.
    SettingsView view(*setup.model, settings, {}, {"1.4.2", std::nullopt, {}, false}, QLocale::c(), clock);
    // The card's summary and the about box's HTML are not widget texts, so they are added to the
    // list by hand.
    return shownTexts(welcome) + shownTexts(card) + QStringList {card.summaryText()} + shownTexts(view)
        + QStringList {AboutText::html(QStringLiteral("1.4.2"), std::nullopt)};
}

// Matches substrings, so a wanted text may sit inside a longer label or the about HTML. It stops
// at the first wanted text that is not found and writes it to `missing`; an empty wanted list
// gives true.
bool containsAll(const QStringList& texts, const QStringList& wanted, QString* missing)
{
    for (const QString& w : wanted) {
        const bool found
            = std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(w); });
        if (!found) {
            *missing = w;
            return false;
        }
    }
    return true;
}

} // namespace

TEST(Translations, GermanWhereATranslationExistsAndEnglishEverywhereElse)
{
    const QStringList english {QStringLiteral("Set up Ferrovel"), QStringLiteral("Copy setup command"),
        QStringLiteral("Start Ferrovel when you log in"), QStringLiteral("Open board"),
        QStringLiteral("Float board on top"), QStringLiteral("Quit Ferrovel"), QStringLiteral("0 RUNNING"),
        QStringLiteral("QUIET HOURS"), QStringLiteral("Ferrovel itself never connects to the internet."),
        QStringLiteral("Your data stays on this computer.")};
    const QStringList german {QStringLiteral("Ferrovel einrichten"), QStringLiteral("Befehl kopieren"),
        QStringLiteral("Ferrovel bei der Anmeldung starten"), QStringLiteral("Tafel öffnen"),
        QStringLiteral("Tafel immer im Vordergrund"), QStringLiteral("Ferrovel beenden"),
        QStringLiteral("0 UNTERWEGS"), QStringLiteral("RUHEZEITEN"),
        QStringLiteral("Ferrovel selbst verbindet sich nie mit dem Internet."),
        QStringLiteral("Ihre Daten bleiben auf diesem Rechner.")};
    struct Case
    {
        const char* what;
        QLocale locale;
        QString language;
        // A reference to one of the two lists above, which outlive the cases.
        const QStringList& shown;
    };
    // Every German country gets the "de" translation. Any other language, English, and the C
    // locale report no language and show the texts as written.
    const Case cases[] = {
        {"German", QLocale(QLocale::German, QLocale::Germany), QStringLiteral("de"), german},
        {"German of another country", QLocale(QLocale::German, QLocale::Austria), QStringLiteral("de"),
            german},
        {"a language without a translation", QLocale(QLocale::French, QLocale::France), QString(), english},
        {"English", QLocale(QLocale::English, QLocale::UnitedKingdom), QString(), english},
        {"the C locale", QLocale::c(), QString(), english},
    };
    for (const Case& c : cases) {
        QString language;
        const QStringList texts = windowTexts(c.locale, &language);
        EXPECT_EQ(language, c.language) << c.what;
        QString missing;
        EXPECT_TRUE(containsAll(texts, c.shown, &missing))
            << c.what << ": no text shows " << missing.toStdString();
    }
    // The translators go with their owner: what is built afterwards is English again.
    QString missing;
    // The Translations object of each earlier call is gone by now, so anything built with the C
    // locale is English.
    EXPECT_TRUE(containsAll(windowTexts(QLocale::c()), english, &missing)) << missing.toStdString();
}

TEST(Translations, GermanCountsItsPluralsAndBringsQtsOwnTexts)
{
    const Translations translations(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(translations.language(), QStringLiteral("de"));
    // The translated text chooses its plural form from the count, 3 here.
    EXPECT_EQ(QCoreApplication::translate("ferrovel::Notifier", "%n agents need you", nullptr, 3),
        QStringLiteral("3 Agenten brauchen Sie"));
    // The buttons Qt itself labels (the about box's Close, the folder dialog's Cancel) speak German too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // The agents' table lives in the library without Qt; each of its labels has its German words.
    for (const AgentName& agent : agentNames)
        EXPECT_NE(coreText(agent.hooks), toQString(agent.hooks)) << agent.hooks;
    // The tray's tool tip speaks German.
    EXPECT_EQ(
        TrayIcon::toolTip(MenuIconState::cancelled(4)), QStringLiteral("Ferrovel, Gleis 4 ausgefallen"));
}

TEST(Translations, WhatAScreenReaderHearsSpeaksGermanToo)
{
    const Translations translations(QLocale(QLocale::German, QLocale::Germany));
    ManualClock clock;
    SetupHarness setup(clock, {});
    Settings settings(setup.preferences);
    SettingsView view(*setup.model, settings, {}, {"1.4.2", std::nullopt, {}, false}, QLocale::c(), clock);
    // The counted minutes of a description, as the choice sets them.
    auto* minutes = view.findChild<QComboBox*>();
    ASSERT_NE(minutes, nullptr);
    // Each choice carries its minutes as qint64 data, so findData finds the choice by value rather
    // than by its position.
    minutes->setCurrentIndex(minutes->findData(QVariant::fromValue<qint64>(1)));
    EXPECT_EQ(minutes->accessibleDescription(),
        QStringLiteral("Ein Auftrag, der 1 Minute oder länger läuft, wird angesagt, wenn er fertig ist"));
    minutes->setCurrentIndex(minutes->findData(QVariant::fromValue<qint64>(5)));
    EXPECT_EQ(minutes->accessibleDescription(),
        QStringLiteral("Ein Auftrag, der 5 Minuten oder länger läuft, wird angesagt, wenn er fertig ist"));

    // The notice of agents that start to wait.
    BoardRow row;
    row.destination = "harbour";
    row.platform = "3";
    row.sub = "claude";
    // One waiting row is named by its destination, with its platform and sub in the body.
    EXPECT_EQ(WaitingNotice::wordsFor({row}),
        (WaitingNotice::Words {QStringLiteral("harbour braucht Sie"), QStringLiteral("Gleis 3. claude")}));
    // Two rows are counted in the summary and listed in the body, separated by a semicolon.
    EXPECT_EQ(WaitingNotice::wordsFor({row, row}),
        (WaitingNotice::Words {
            QStringLiteral("2 Agenten brauchen Sie"), QStringLiteral("harbour, Gleis 3; harbour, Gleis 3")}));
}

TEST(Translations, ACOrPosixLocaleForMessagesIsEnglishWhateverLanguageSays)
{
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        bool english;
    };
    // An empty value counts as unset, so the next variable decides. A C or POSIX value in the
    // first variable that is set gives the C locale, whatever LANGUAGE says.
    const Case cases[] = {
        {"C.UTF-8", "", true},
        {"C", "", true},
        {"POSIX", "", true},
        {"", "C", true},
        // The first variable that is set decides, as the C library reads them.
        {"de_DE.UTF-8", "C", false},
        {"", "de_DE.UTF-8", false},
    };
    // The three variables are saved here and written back after the cases, so later tests see the
    // environment they started with.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANGUAGE")};
    // LANGUAGE asks for German in every case, so the English cases show it is overridden.
    qputenv("LANGUAGE", "de");
    for (const Case& c : cases) {
        qputenv("LC_ALL", c.lcAll);
        qputenv("LC_MESSAGES", c.lcMessages);
        EXPECT_EQ(Translations::messagesLocale(), c.english ? QLocale::c() : QLocale::system())
            << c.lcAll << " / " << c.lcMessages;
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_MESSAGES", saved[1]);
    qputenv("LANGUAGE", saved[2]);
}

TEST(Translations, TheTrayToolTipInEnglishIsTheStatesAccessibilityText)
{
    // For each of these states the English tool tip is the same text as the state's accessibility
    // text, with a count and without one.
    for (const MenuIconState& state : {MenuIconState::idle(), MenuIconState::running(std::nullopt),
             MenuIconState::running(3), MenuIconState::needsYou(std::nullopt), MenuIconState::needsYou(7),
             MenuIconState::cancelled(std::nullopt), MenuIconState::cancelled(12)})
        EXPECT_EQ(TrayIcon::toolTip(state).toStdString(), state.accessibilityText());
}
