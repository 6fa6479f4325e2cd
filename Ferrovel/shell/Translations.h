#pragma once

#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;

namespace ferrovel {

// The windows' texts in the user's language, with Qt's own (dialog buttons, a text field's context menu)
// in the same language beside them. Built once in main for the system locale; it installs its translators
// on the application and takes them off again when it goes.
//
// The languages are tried in the locale's order of preference (for the system locale LANGUAGE, then LC_ALL,
// LC_MESSAGES and LANG, read by Qt itself, so a locale the C library has not generated still counts).
// English, the language the texts are written in, ends the search, as does the C locale.
class Translations
{
public:
    // The locale the windows speak in: the system's, except that a C or POSIX locale for messages asks for
    // untranslated texts whatever LANGUAGE says, as gettext has it (so LC_ALL=C.UTF-8 always gives English).
    static QLocale messagesLocale();

    explicit Translations(const QLocale& locale);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The language whose translation is shown ("de"), empty while the texts are English.
    QString language() const { return language_; }

private:
    std::unique_ptr<QTranslator> own_;
    std::unique_ptr<QTranslator> qt_;
    QString language_;
};

} // namespace ferrovel
