/*
 * Tests BufferedPreferences, which keeps writes in memory over a store and passes them on after
 * flushMs on a ManualClock, on flush(), or when it is destroyed. Reads through it see pending
 * values and removals at once, and keys nobody wrote fall through to the store. CountingStore
 * counts the writes that reach the store.
 */
#include "core/BufferedPreferences.h"

#include "CountingPreferences.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

using CountingStore = ferrovel::testing::CountingPreferences;

TEST(BufferedPreferences, ADragOfAHundredStepsReachesTheStoreOnceASecondAndReadsSeeEveryStep)
{
    ManualClock clock(0, 0);
    CountingStore store;
    BufferedPreferences prefs(store, clock);
    for (int step = 1; step <= 100; ++step) {
        prefs.writeDouble("voice.volume", step / 100.0);
        EXPECT_DOUBLE_EQ(prefs.readDouble("voice.volume"), step / 100.0);
        // At 100 steps of 5 ms each, the drag lasts 500 ms and nothing reaches the store during
        // it; one advance of flushMs afterward brings a single write holding the last value.
        clock.advance(5); // a step every 5 ms: the whole drag takes half a second
    }
    EXPECT_EQ(store.writes, 0);
    EXPECT_FALSE(store.contains("voice.volume"));
    clock.advance(BufferedPreferences::flushMs);
    EXPECT_EQ(store.writes, 1);
    EXPECT_DOUBLE_EQ(store.readDouble("voice.volume"), 1.0);

    // A drag of ten seconds writes about ten times, not a thousand.
    for (int step = 0; step < 1000; ++step) {
        prefs.writeDouble("voice.volume", step / 1000.0);
        clock.advance(10);
    }
    clock.advance(BufferedPreferences::flushMs);
    // At 1000 steps of 10 ms each, the drag lasts 10 s and reaches the store at most eleven more
    // times, ending at 999/1000 = 0.999.
    EXPECT_LE(store.writes, 1 + 11);
    EXPECT_DOUBLE_EQ(store.readDouble("voice.volume"), 0.999);
}

TEST(BufferedPreferences, WhatWaitsReachesTheStoreOnFlushAndAtTheEndWithItsTypeAndRemovals)
{
    ManualClock clock(0, 0);
    CountingStore store;
    store.inner.writeBool("gone", true);
    store.inner.writeInteger("kept", 7);
    {
        BufferedPreferences prefs(store, clock);
        prefs.writeInteger("voice.quietStart", 1320);
        prefs.writeBool("floatOnTop", true);
        prefs.writeData("blob", "xyz");
        // A removal hides the store's value from reads before any flush.
        prefs.remove("gone");
        EXPECT_FALSE(prefs.contains("gone"));
        EXPECT_FALSE(prefs.readBool("gone"));
        EXPECT_EQ(prefs.readInteger("kept"), 7) << "a key nobody wrote reads from the store";
        EXPECT_EQ(prefs.readStoredInteger("voice.quietStart"), 1320);
        EXPECT_EQ(store.writes, 0);
        prefs.flush();
        // The integer, bool and data writes plus the removal are four pending changes, and each
        // becomes one store write.
        EXPECT_EQ(store.writes, 4);
        EXPECT_FALSE(prefs.hasPending());
        // Written again after a removal: the value wins.
        prefs.remove("floatOnTop");
        prefs.writeBool("floatOnTop", false);
        EXPECT_TRUE(prefs.contains("floatOnTop"));
    } // the end of the process: nothing waiting is lost
    // The destructor pushed the last pending write; after a remove followed by a write, false was
    // stored, not a removal.
    EXPECT_EQ(store.inner.readStoredInteger("voice.quietStart"), 1320);
    EXPECT_EQ(store.inner.readData("blob"), "xyz");
    EXPECT_FALSE(store.inner.contains("gone"));
    EXPECT_TRUE(store.inner.contains("floatOnTop"));
    EXPECT_FALSE(store.inner.readBool("floatOnTop"));
}
