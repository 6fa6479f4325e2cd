#include "model/LocaleDate.h"

#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace ferrovel {

std::string localeDateText(Ms instantMs, const std::string& localeName)
{
    const icu::Locale locale
        = localeName.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(localeName.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"EEEEdMMMM"), status);
    if (U_FAILURE(status))
        return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    format.format(static_cast<UDate>(instantMs), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace ferrovel
