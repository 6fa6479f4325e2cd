/*
 * Maps a playback outcome to the translated line shown under the test button; a played voice falls
 * through to an empty string.
 */
#include "widgets/VoiceTest.h"

#include <QCoreApplication>

namespace ferrovel {

QString voiceTestText(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::played:
        break;
    case PlayOutcome::noSound:
        return QCoreApplication::translate(
            "ferrovel::VoiceTest", "No sound: no sound server answers. Calls still show on the board.");
    case PlayOutcome::nothing:
        return QCoreApplication::translate(
            "ferrovel::VoiceTest", "No sound: the voice clips could not be read.");
    }
    return {};
}

} // namespace ferrovel
