#include "model/LocaleDate.h"

#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace ferrovel {

namespace {

// Building the pattern generator loads the locale's data, far too slow to repeat on every state push, so
// the formatter of the last locale asked for is kept. Main thread only, like the model that asks.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"EEEEdMMMM"), status);
    if (U_FAILURE(status))
        return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    return U_FAILURE(status) ? nullptr : std::move(format);
}

} // namespace

std::string localeDateText(Ms instantMs, std::int64_t utcOffsetSeconds, const std::string& localeName)
{
    static std::string cachedName;
    static std::unique_ptr<icu::SimpleDateFormat> cached;

    const icu::Locale locale
        = localeName.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(localeName.c_str());
    if (!cached || cachedName != locale.getName()) {
        cached = makeFormat(locale);
        cachedName = locale.getName();
    }
    if (!cached)
        return {};
    // A fixed zone of the offset at this instant: the caller has already asked its calendar for it.
    cached->setTimeZone(
        icu::SimpleTimeZone(static_cast<int32_t>(utcOffsetSeconds * 1000), icu::UnicodeString(u"local")));
    icu::UnicodeString text;
    cached->format(static_cast<UDate>(instantMs), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace ferrovel
