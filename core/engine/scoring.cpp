/*
 * Turns a deal's contract, card points, tricks and belotes into one score per team. The two float
 * functions check for the finished phase themselves and then work from deal_score, which does not
 * look at the phase.
 */
#include "engine/scoring.h"

#include "engine/bidding.h"

namespace mirtal {

namespace {
// Nearest multiple of ten, halves rounded up.
constexpr int16_t round_ten(int x) { return static_cast<int16_t>((x + 5) / 10 * 10); }
}  // namespace

std::array<int16_t, 2> deal_score(const GameState& s) {
  const Contract& c = s.contract;
  if (c.value == 0) return {0, 0};
  const int a = c.team, d = 1 - a;
  const int target = 10 * c.value;
  const int b[2] = {s.belote[0] == 2 ? kBelotePoints : 0, s.belote[1] == 2 ? kBelotePoints : 0};
  const bool all_tricks = s.tricks_won[a] == 8;
  // Capot is judged by tricks alone; other contracts count the declarers' belote towards the
  // target.
  const bool made = c.value == kCapotValue ? all_tricks : s.points[a] + b[a] >= target;
  const int multiplier = c.coinche + 1;

  std::array<int16_t, 2> score{};
  if (!made) {
    // A lost 90 without belotes gives the defenders 90 + 160 = 250, and 180 + 160 = 340 when
    // coinched.
    score[d] = round_ten(multiplier * target + 160 + b[0] + b[1]);
  } else if (c.coinche == 0) {
    score[a] = round_ten(target + s.points[a] + b[a]);
    score[d] = round_ten(s.points[d] + b[d]);
  } else {
    score[a] = round_ten(multiplier * target + (all_tricks ? 250 : 160) + b[0] + b[1]);
  }
  return score;
}

std::array<float, 2> final_rewards(const GameState& s) {
  if (s.phase != kDone) return {0.0f, 0.0f};
  const auto score = deal_score(s);
  return {static_cast<float>(score[0]), static_cast<float>(score[1])};
}

std::array<float, 2> deal_outcome(const GameState& s) {
  if (s.phase != kDone) return {0.0f, 0.0f};
  const auto score = deal_score(s);
  if (score[0] > score[1]) return {1.0f, 0.0f};
  if (score[1] > score[0]) return {0.0f, 1.0f};
  // A finished deal without a contract ends here: 0 to 0 counts as half each.
  return {0.5f, 0.5f};
}

}  // namespace mirtal
