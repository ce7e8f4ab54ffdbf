// SPDX-License-Identifier: MIT
// The score server's pieces that need no network: the games a replay
// reports, the rate limit, the JSON text of names, the daily challenge.
#include <gtest/gtest.h>

#include "pc/results.h"

#ifdef ZELKAROO_HAVE_BOARD
#include "board/json.h"
#include "board/rate_limit.h"
#include "board/server.h"
#endif

TEST(GameResults, WrittenAndReadBackWithTheNamesBytesAsTheyWere) {
    std::vector<GameResult> games = {
        {2, 65, true, "MFT"}, {9, 0, false, ""}, {0, 65535, true, std::string("\x01\xe9<b>\"", 6)}};
    std::vector<GameResult> back;
    ASSERT_TRUE(ParseResults(FormatResults(games), back));
    ASSERT_EQ(back.size(), games.size());
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].speed, games[i].speed);
        EXPECT_EQ(back[i].score, games[i].score);
        EXPECT_EQ(back[i].named, games[i].named);
        EXPECT_EQ(back[i].name, games[i].name);
    }
}

TEST(GameResults, AnythingButTheirLinesIsRefused) {
    std::vector<GameResult> back;
    for (const char* text :
         {"speed=10 score=1 named=0 name=\n", "speed=1 score=70000 named=0 name=\n",
          "speed=1 score=1 named=2 name=\n", "speed=1 score=1 named=1 name=4\n",
          "speed=1 score=1 named=1 name=zz\n", "hello\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseResults(text, back));
    }
}

#ifdef ZELKAROO_HAVE_BOARD
TEST(BoardRateLimit, ABurstThenOneAPeriodForEachAddressAlone) {
    RateLimit limit(1.0 / 6, 3);  // ten a minute after a burst of three
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.Allow("a", 100.0)) << i;
    EXPECT_FALSE(limit.Allow("a", 100.0));
    EXPECT_TRUE(limit.Allow("b", 100.0));  // another address has its own bucket
    EXPECT_FALSE(limit.Allow("a", 105.0));
    EXPECT_TRUE(limit.Allow("a", 106.1));
    EXPECT_FALSE(limit.Allow("a", 106.2));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.Allow("a", 1000.0)) << i;  // never above the burst
    EXPECT_FALSE(limit.Allow("a", 1000.0));
}

TEST(BoardJson, NamesAreTextNeverMarkup) {
    EXPECT_EQ(JsonString(Cp437Name("<img src=x onerror=alert(1)>")),
              "\"\\u003cimg src=x onerror=alert(1)\\u003e\"");
    EXPECT_EQ(JsonString("a\"b\\c\nd&"), "\"a\\\"b\\\\c\\u000ad\\u0026\"");
    EXPECT_EQ(Cp437Name("\x81\x01"), "\xc3\xbc\xe2\x98\xba");  // ü and ☺, as the game shows them
}

TEST(BoardChallenge, EachDayHasItsOwnSeedTheSameOnEveryServer) {
    EXPECT_EQ(ChallengeOf("2027-01-02").seed, ChallengeOf("2027-01-02").seed);
    EXPECT_NE(ChallengeOf("2027-01-02").seed, ChallengeOf("2027-01-03").seed);
    EXPECT_EQ(Today().size(), 10u);
}
#endif
