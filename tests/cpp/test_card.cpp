#include "engine/card.h"

#include <gtest/gtest.h>

namespace mirtal {
namespace {

TEST(Card, NamesAndListings) {
  EXPECT_EQ(card_name(6), "10S");
  EXPECT_EQ(card_name(3), "JS");
  EXPECT_EQ(card_name(31), "AC");
  EXPECT_EQ(hand_listing(card_bit(0) | card_bit(3) | card_bit(6) | card_bit(15)), "7S JS 10S AH");
  EXPECT_EQ(hand_listing(0), "");
}

TEST(Card, ActionNames) {
  const std::pair<int, const char*> bidding[] = {
      {0, "Pass"},    {1, "80S"},      {6, "90H"},         {36, "160C"}, {37, "CapotS"},
      {40, "CapotC"}, {41, "Coinche"}, {42, "Surcoinche"}, {43, "?43"},  {255, "?255"}};
  for (auto [code, name] : bidding) EXPECT_EQ(action_name(code, 0), name) << code;
  EXPECT_EQ(action_name(12, 1), "QH");
  EXPECT_EQ(action_name(0, 7), "7S");
}

TEST(Card, TablesAddUp) {
  int plain = 0, trump = 0;
  for (int r = 0; r < 8; ++r) plain += kPlainPoints[r], trump += kTrumpPoints[r];
  EXPECT_EQ(plain, 30);
  EXPECT_EQ(trump, 62);
  // The higher-trumps bytes agree with the trump-strength order.
  for (int r = 0; r < 8; ++r)
    for (int q = 0; q < 8; ++q)
      EXPECT_EQ((kHigherTrumps[r] >> q) & 1, kTrumpStrength[q] > kTrumpStrength[r] ? 1 : 0);
}

}  // namespace
}  // namespace mirtal
