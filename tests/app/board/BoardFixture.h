#pragma once

#include "ManualClock.h"
#include "board/BoardView.h"
#include "core/BoardRow.h"
#include "model/UIModel.h"
#include "tiles/TileScheduler.h"

#include <QProxyStyle>

#include <gtest/gtest.h>
#include <memory>

namespace ferrovel::testing {

inline BoardRow row(const std::string& id, TrainStatus status, const std::string& destination = "build",
    const std::string& platform = "3")
{
    BoardRow r;
    r.id = id;
    r.time = "09:41";
    r.destination = destination;
    r.sub = "npm run build · ~/src/app";
    r.platform = platform;
    r.status = status;
    return r;
}

// A style that reports the desktop's "no animations".
class StillStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* data) const override
    {
        if (hint == SH_Widget_Animation_Duration)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// A board on a manual clock, with a record of the actions it was handed.
class BoardTest : public ::testing::Test
{
protected:
    BoardView& make()
    {
        board = std::make_unique<BoardView>(BoardView::Timing {clock, scheduler}, ui,
            VoiceControls {[this] { ++replays; }, [this] { ++unmutes; }}, nullptr, [this] { ++connects; });
        board->resize(1180, 780);
        return *board;
    }
    BoardView& shown()
    {
        make().show();
        return *board;
    }
    // Lets every flip and motion run out.
    void settle() { clock.advance(3000); }

    ManualClock clock;
    TileScheduler scheduler {clock};
    UIModel ui;
    std::unique_ptr<BoardView> board;
    int replays = 0;
    int unmutes = 0;
    int connects = 0;
};

} // namespace ferrovel::testing
