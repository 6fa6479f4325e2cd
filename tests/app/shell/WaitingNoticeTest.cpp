// What a screen reader is told when agents start to wait, followed through the display state's rows.

#include "shell/WaitingNotice.h"

#include "core/BoardRow.h"
#include "model/UIModel.h"
#include "shell/AccessibleWindows.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

BoardRow row(const std::string& id, TrainStatus status, std::optional<Ms> since = {},
    const std::string& platform = "1")
{
    BoardRow r;
    r.id = id;
    r.destination = "harbour";
    r.title = id == "a" ? std::optional<std::string>("Tidy up") : std::nullopt;
    r.platform = platform;
    r.status = status;
    r.sub = "claude · needs your permission to use Bash";
    r.waitingSince = since;
    return r;
}

} // namespace

TEST(WaitingNotice, SaysWhoNeedsTheUserAndWhere)
{
    using Words = WaitingNotice::Words;
    EXPECT_EQ(WaitingNotice::wordsFor({}), std::nullopt);
    EXPECT_EQ(WaitingNotice::wordsFor({row("a", TrainStatus::ferrovel, 5)}),
        (Words {QString::fromUtf8("harbour, Tidy up needs you"),
            QString::fromUtf8("Platform 1. claude · needs your permission to use Bash")}));
    // No platform (more trains than platforms): the words say none.
    EXPECT_EQ(WaitingNotice::wordsFor({row("b", TrainStatus::ferrovel, 5, "")}),
        (Words {QString::fromUtf8("harbour needs you"),
            QString::fromUtf8("claude · needs your permission to use Bash")}));
    EXPECT_EQ(WaitingNotice::wordsFor(
                  {row("a", TrainStatus::ferrovel, 5), row("b", TrainStatus::ferrovel, 5, "2")}),
        (Words {QString::fromUtf8("2 agents need you"),
            QString::fromUtf8("harbour, Tidy up, platform 1; harbour, platform 2")}));
}

TEST(WaitingNotice, ShowsForEachNewWaitAndGoesWhenNoneItToldOfWaits)
{
    UIModel ui;
    ui.setRows({row("a", TrainStatus::ferrovel, 100)});
    AccessibleNotice notice;
    WaitingNotice waiting(ui, notice);
    // An agent waiting already when it starts is told of at once.
    EXPECT_TRUE(notice.isShowing());
    EXPECT_EQ(notice.text(), QStringLiteral("harbour, Tidy up needs you"));

    // A second agent starts to wait: the notice says it alone.
    ui.setRows({row("a", TrainStatus::ferrovel, 100), row("b", TrainStatus::ferrovel, 200, "2")});
    EXPECT_EQ(notice.text(), QStringLiteral("harbour needs you"));
    // The first one is answered: the second, the one told of last, still waits.
    ui.setRows({row("a", TrainStatus::onTime), row("b", TrainStatus::ferrovel, 200, "2")});
    EXPECT_TRUE(notice.isShowing());
    // The second is answered too: nothing left to say.
    ui.setRows({row("a", TrainStatus::onTime), row("b", TrainStatus::onTime, {}, "2")});
    EXPECT_FALSE(notice.isShowing());
    // The same agent asking again is a new wait, told again; a row that only changes its text is not.
    ui.setRows({row("a", TrainStatus::ferrovel, 300), row("b", TrainStatus::onTime, {}, "2")});
    EXPECT_TRUE(notice.isShowing());
    notice.hide();
    BoardRow renamed = row("a", TrainStatus::ferrovel, 300);
    renamed.sub = "claude · has a question for you";
    ui.setRows({renamed, row("b", TrainStatus::onTime, {}, "2")});
    EXPECT_FALSE(notice.isShowing());
}
