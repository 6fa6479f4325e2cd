/*
 * Chooses the messages locale from the environment, then installs at most one pair of translators.
 * The pair is ours from the resources plus Qt's from the system, for the first preferred language
 * that has our file.
 */
#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ferrovel {

QLocale Translations::messagesLocale()
{
    // Only the first non-empty variable decides. LC_ALL=de_DE with LANG=C gives the system locale,
    // and C results only when that first variable is C or POSIX.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (name.isEmpty())
            continue;
        if (name == QLatin1String("C") || name == QLatin1String("POSIX")
            || name.startsWith(QLatin1String("C.")))
            return QLocale::c();
        break;
    }
    return QLocale::system();
}

Translations::Translations(const QLocale& locale)
    : own_(std::make_unique<QTranslator>())
    , qt_(std::make_unique<QTranslator>())
{
    if (locale.language() == QLocale::C)
        return;
    // Each name is a copy, so the replacement leaves the list alone; "de-AT" becomes "de_AT".
    for (QString name : locale.uiLanguages()) {
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        // English reached before any loaded translation stops the search, so preferring en over de
        // keeps the original texts.
        if (QLocale(name).language() == QLocale::English)
            return;
        // load() drops the territory by itself: "de_AT" finds ferrovel_de.qm.
        if (!own_->load(QStringLiteral("ferrovel_") + name, QStringLiteral(":/i18n")))
            continue;
        QCoreApplication::installTranslator(own_.get());
        language_ = own_->language();
        // Missing when the system has no Qt translations installed; Qt's texts then stay English.
        if (qt_->load(QStringLiteral("qtbase_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt_.get());
        return;
    }
}

Translations::~Translations()
{
    // Both are removed even if never installed; Qt then just reports false.
    QCoreApplication::removeTranslator(qt_.get());
    QCoreApplication::removeTranslator(own_.get());
}

} // namespace ferrovel
