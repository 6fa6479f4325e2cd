#include "widgets/VoiceTest.h"

namespace ferrovel {

QString voiceTestText(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::played:
        break;
    case PlayOutcome::noSound:
        return QStringLiteral("No sound: no sound server answers. Calls still show on the board.");
    case PlayOutcome::nothing:
        return QStringLiteral("No sound: the voice clips could not be read.");
    }
    return {};
}

} // namespace ferrovel
