/*
 * Looks the sentence up by a linear scan of the table and returns its Linux wording, or the
 * sentence itself, read as UTF-8.
 */
#include "widgets/PlatformWords.h"

namespace ferrovel::PlatformWords {

QString text(std::string_view original)
{
    for (const Wording& w : table) {
        if (w.original == original)
            return QString::fromUtf8(w.onLinux.data(), qsizetype(w.onLinux.size()));
    }
    return QString::fromUtf8(original.data(), qsizetype(original.size()));
}

} // namespace ferrovel::PlatformWords
