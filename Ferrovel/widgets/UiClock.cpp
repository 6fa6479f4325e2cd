#include "widgets/UiClock.h"

#include "platform/QtClock.h"

namespace ferrovel {

Clock& uiClock()
{
    static QtClock clock;
    return clock;
}

} // namespace ferrovel
