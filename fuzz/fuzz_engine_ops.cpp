// Random sequences of what a Python program can do to one object: deals, analysis set-ups,
// steps, restores of earlier images, notation round trips. Every record reached is accepted
// by the image check, and the history stays bounded; the rules run on the last record.
#include "engine/actions.h"
#include "engine/bidding.h"
#include "engine/cfn.h"
#include "engine/deal.h"
#include "engine/setup.h"
#include "engine/state_check.h"
#include "fuzz_support.h"

using namespace mirtal;

namespace {

// Contract values the analysis set-up accepts, in points before truncation to tens.
int contract_points(fuzz::FuzzInput& input) {
  constexpr int kLevels[] = {0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 25};
  return kLevels[input.byte() % 11] * 10 + input.byte() % 10;
}

// Whether a card is held twice, or held and played, or played twice.
bool shares_a_card(const GameState& s) {
  CardSet seen = 0;
  int count = 0;
  auto add = [&](CardSet cards) {
    seen |= cards;
    count += card_count(cards);
  };
  for (const CardSet hand : s.hands) add(hand);
  for (int k = 0; k < s.completed_tricks(); ++k)
    for (const uint8_t card : s.trick_history[k]) add(card_bit(card));
  if (s.phase == kPlaying)
    for (const uint8_t card : s.trick)
      if (card != kNoCard) add(card_bit(card));
  return card_count(seen) != count;
}

enum Operation {
  kRandomDeal,
  kDealHands,
  kSetContract,
  kStartPlay,
  kSave,
  kRestore,
  kNotation,
  kStep
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  Rng rng = input.rng();
  GameState state = random_deal(rng);
  GameState saved = state;
  DealHistory history;
  while (!input.empty()) {
    const uint8_t code = input.byte();
    switch (code < kStep ? code : kStep) {
      case kRandomDeal:
        state = random_deal(rng);
        history.clear();
        break;
      case kDealHands: {
        // Short, long and overlapping hands, as deal_with_hands takes them.
        CardSet hands[4];
        for (CardSet& hand : hands) hand = input.u32();
        state = deal_from_hands(hands, input.byte() & 3);
        history.clear();
        break;
      }
      case kSetContract: {
        // As the Python method: refused (nothing changed) where it disagrees with the phase.
        GameState contracted = state;
        set_contract(contracted, input.byte() & 3, contract_points(input), input.byte() & 1,
                     input.byte() % 3);
        if (contract_fault(contracted).empty()) state = contracted;
        break;
      }
      case kStartPlay: {
        // The Python method refuses what the check refuses, and changes nothing then.
        GameState playing = state;
        set_phase_playing(playing);
        if (state_fault(playing).empty()) state = playing;
        break;
      }
      case kSave: saved = state; break;
      case kRestore: state = saved; break;  // the history is the object's and stays
      case kNotation: {
        const std::string line = to_cfn(state);
        CfnReading reading = from_cfn(line);
        // Only hands that share a card (as analysis set-ups may hold them) make no line.
        fuzz::require(reading.error.empty() || shares_a_card(state), "a line written reads back",
                      state);
        if (reading.error.empty()) {
          fuzz::require(to_cfn(reading.state) == line, "a line read back writes itself", state);
          state = reading.state;
          history = std::move(reading.history);
        }
        break;
      }
      default:
        if (const uint64_t legal = legal_action_set(state))
          step_recorded(state, history, input.member(legal));
    }
    fuzz::require_accepted(state, "an operation");
    fuzz::require(history.plays.size() <= 32 && history.bids.size() <= kMaxBidRecords,
                  "history bounded", state);
  }
  // What the agents make of an accepted record is the image target's work; here they see the
  // record with the history the operations left.
  fuzz::exercise_rules(state, history);
  return 0;
}
