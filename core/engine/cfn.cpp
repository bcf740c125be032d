#include "engine/cfn.h"

#include <optional>
#include <vector>

#include "engine/bidding.h"
#include "engine/play.h"
#include "engine/setup.h"
#include "engine/trick.h"

namespace mirtal {

namespace {

constexpr char kRankLetters[] = "789JQKTA";
constexpr char kCfnSuitLetters[] = "shdc";

int index_in(const char* letters, char c) {
  for (int i = 0; letters[i]; ++i)
    if (letters[i] == c) return i;
  return -1;
}

std::string cfn_card(int card) {
  return {kRankLetters[rank_of(card)], kCfnSuitLetters[suit_of(card)]};
}

std::string hand_text(CardSet hand) {
  if (!hand) return "-";
  std::string text;
  for (int suit = 0; suit < 4; ++suit) {
    if (suit) text += '.';
    for (int rank = 7; rank >= 0; --rank)
      if (contains(hand, make_card(suit, rank))) text += kRankLetters[rank];
  }
  return text;
}

std::string contract_text(const Contract& c) {
  std::string text = std::to_string(c.value * 10);
  text += kCfnSuitLetters[c.trump];
  text += c.team == 0 ? "NS" : "EW";
  if (c.coinche == 1) text += "x";
  if (c.coinche == 2) text += "xx";
  return text;
}

std::string tricks_text(const GameState& s) {
  std::string text;
  int leader = next_seat(s.dealer);
  for (int k = 0; k < s.completed_tricks(); ++k) {
    if (k) text += '/';
    for (int i = 0; i < 4; ++i) text += cfn_card(s.trick_history[k][(leader + i) & 3]);
    leader = trick_winner(s.trick_history[k], leader, s.contract.trump);
  }
  if (s.phase != kDone && s.trick_count > 0) {
    if (!text.empty()) text += '/';
    for (int i = 0; i < s.trick_count; ++i) text += cfn_card(s.trick[(s.trick_leader + i) & 3]);
  }
  return text.empty() ? "-" : text;
}

std::string auction_text(const GameState& s) {
  const std::string pass = "/p" + std::to_string(s.pass_count) + "/";
  const char to_act = kSeatLetters[s.current_player];
  if (s.bid_value == 0) return "bid:0" + pass + to_act;
  return "bid:" + std::to_string(s.bid_value * 10) + kCfnSuitLetters[s.bid_suit] +
         kSeatLetters[s.bid_player] + pass + "c" + std::to_string(s.bid_coinche) + "/" + to_act;
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Splits UTF-8 text into its characters.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> chars;
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
      ++len;
    chars.push_back(text.substr(i, len));
    i += len;
  }
  return chars;
}

int seat_letter(std::string_view text) {
  return text.size() == 1 ? index_in(kSeatLetters, text[0]) : -1;
}

// Decimal with an optional leading '+', as the notation allows on input.
std::optional<unsigned> parse_count(std::string_view text, unsigned max) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

// Contract value in points: 250, or 80..160 in steps of ten; returned in tens.
std::optional<uint8_t> parse_contract_value(std::string_view text) {
  const auto value = parse_count(text, 1000);
  if (!value || !(*value == 250 || (*value >= 80 && *value <= 160 && *value % 10 == 0)))
    return std::nullopt;
  return static_cast<uint8_t>(*value / 10);
}

struct Section3 {
  enum Kind { kNone, kContract, kAuction } kind;
  Contract contract{};
  GameState auction{};  // only the bidding fields and current_player
};

std::optional<Section3> parse_auction(std::string_view rest) {
  const auto fields = split(rest, '/');
  if (fields.size() < 3) return std::nullopt;
  Section3 out{Section3::kAuction};
  GameState& a = out.auction;
  if (fields[0] != "0") {
    const std::string_view f = fields[0];
    if (f.size() < 3) return std::nullopt;
    const auto value = parse_contract_value(f.substr(0, f.size() - 2));
    const int suit = index_in(kCfnSuitLetters, f[f.size() - 2]);
    const int seat = seat_letter(f.substr(f.size() - 1));
    if (!value || suit < 0 || seat < 0) return std::nullopt;
    a.bid_value = *value;
    a.bid_suit = static_cast<uint8_t>(suit);
    a.bid_player = static_cast<uint8_t>(seat);
  }
  if (fields[1].empty() || fields[1][0] != 'p') return std::nullopt;
  const auto passes = parse_count(fields[1].substr(1), 255);
  if (!passes) return std::nullopt;
  a.pass_count = static_cast<uint8_t>(*passes);
  std::string_view to_act = fields[2];
  if (fields.size() == 4) {
    if (fields[2].empty() || fields[2][0] != 'c') return std::nullopt;
    const auto coinche = parse_count(fields[2].substr(1), 255);
    // Levels above a surcoinche cannot be scored.
    if (!coinche || *coinche > 2) return std::nullopt;
    a.bid_coinche = static_cast<uint8_t>(*coinche);
    to_act = fields[3];
  }
  const int seat = seat_letter(to_act);
  if (seat < 0) return std::nullopt;
  a.current_player = static_cast<uint8_t>(seat);
  return out;
}

std::optional<Section3> parse_section3(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  if (text == "0") return Section3{Section3::kNone};
  if (text.size() >= 4 && text.substr(0, 4) == "bid:") return parse_auction(text.substr(4));
  Section3 out{Section3::kContract};
  if (text.ends_with("xx")) {
    out.contract.coinche = 2;
    text.remove_suffix(2);
  } else if (text.ends_with("x")) {
    out.contract.coinche = 1;
    text.remove_suffix(1);
  }
  if (text.size() < 4) return std::nullopt;
  const std::string_view team = text.substr(text.size() - 2);
  if (team != "NS" && team != "EW") return std::nullopt;
  const int suit = index_in(kCfnSuitLetters, text[text.size() - 3]);
  const auto value = parse_contract_value(text.substr(0, text.size() - 3));
  if (suit < 0 || !value) return std::nullopt;
  out.contract = Contract{static_cast<uint8_t>(suit), *value, static_cast<uint8_t>(team == "EW"),
                          out.contract.coinche};
  return out;
}

struct Failure {
  std::string message;
};

CardSet parse_hand(std::string_view hand) {
  if (hand == "-") return 0;
  const auto groups = split(hand, '.');
  if (groups.size() != 4)
    throw Failure{"invalid hand: expected 4 suit groups, got " + std::to_string(groups.size()) +
                  " in '" + std::string(hand) + "'"};
  CardSet set = 0;
  for (int g = 0; g < 4; ++g) {
    for (std::string_view c : characters(groups[g])) {
      const int rank = c.size() == 1 ? index_in(kRankLetters, c[0]) : -1;
      if (rank < 0)
        throw Failure{"invalid hand: unknown rank '" + std::string(c) + "' in '" +
                      std::string(hand) + "'"};
      set |= card_bit(make_card(g, rank));
    }
  }
  return set;
}

std::vector<uint8_t> parse_tricks(std::string_view text) {
  std::vector<uint8_t> cards;
  if (text == "-") return cards;
  for (std::string_view group : split(text, '/')) {
    if (group.size() % 2)
      throw Failure{"invalid trick: odd-length trick group '" + std::string(group) + "'"};
    if (group.size() > 8)
      throw Failure{"invalid trick: trick has " + std::to_string(group.size() / 2) +
                    " cards (max 4)"};
    for (size_t i = 0; i < group.size(); i += 2) {
      const char r = group[i], s = group[i + 1];
      if (static_cast<unsigned char>(r) >= 0x80) throw Failure{"invalid card: incomplete card"};
      const int rank = index_in(kRankLetters, r);
      if (rank < 0) throw Failure{"invalid card: unknown rank '" + std::string(1, r) + "'"};
      if (static_cast<unsigned char>(s) >= 0x80)
        throw Failure{"invalid card: non-ASCII text in '" + std::string(group) + "'"};
      const int suit = index_in(kCfnSuitLetters, s);
      if (suit < 0) throw Failure{"invalid card: unknown suit '" + std::string(1, s) + "'"};
      cards.push_back(static_cast<uint8_t>(make_card(suit, rank)));
    }
  }
  return cards;
}

// Cards of each completed trick from its leader, then the unfinished trick.
DealHistory history_of_play(const GameState& s) {
  DealHistory history;
  int leader = next_seat(s.dealer);
  for (int k = 0; k < s.completed_tricks(); ++k) {
    for (int i = 0; i < 4; ++i) {
      const int seat = (leader + i) & 3;
      history.record_play(seat, s.trick_history[k][seat]);
    }
    leader = trick_winner(s.trick_history[k], leader, s.contract.trump);
  }
  if (s.phase == kPlaying)
    for (int i = 0; i < s.trick_count; ++i) {
      const int seat = (s.trick_leader + i) & 3;
      history.record_play(seat, s.trick[seat]);
    }
  return history;
}

GameState read_position(std::string_view text) {
  const auto sections = split(text, ' ');
  if (sections.size() != 3)
    throw Failure{"invalid CFN format: expected 3 space-separated sections, got " +
                  std::to_string(sections.size())};
  const std::string_view head = sections[0];
  const size_t colon = head.find(':');
  if (colon == std::string_view::npos)
    throw Failure{"invalid CFN format: missing ':' in hands section"};
  const std::string_view dealer_text = head.substr(0, colon);
  const int dealer = seat_letter(dealer_text);
  if (dealer < 0) {
    const bool one_char = characters(dealer_text).size() == 1;
    throw Failure{"invalid dealer: " + (one_char
                                            ? "unknown player '" + std::string(dealer_text) + "'"
                                            : std::string(dealer_text))};
  }
  const auto hand_texts = split(head.substr(colon + 1), '/');
  if (hand_texts.size() != 4)
    throw Failure{"invalid hand: expected 4 hands, got " + std::to_string(hand_texts.size())};
  const Failure overlap{"overlapping cards between hands/tricks"};
  CardSet hands[4];
  CardSet seen = 0;
  for (int seat = 0; seat < 4; ++seat) {
    hands[seat] = parse_hand(hand_texts[seat]);
    if (hands[seat] & seen) throw overlap;
    seen |= hands[seat];
  }
  const std::vector<uint8_t> played = parse_tricks(sections[1]);
  const auto section3 = parse_section3(sections[2]);
  if (!section3) throw Failure{"invalid contract: " + std::string(sections[2])};
  if (!played.empty() && section3->kind == Section3::kAuction)
    throw Failure{"invalid trick: tricks present but contract is bidding"};
  // Without a contract there is no trump to replay the tricks with, nor a deal to play.
  if (!played.empty() && section3->kind == Section3::kNone)
    throw Failure{"invalid trick: tricks present but no contract"};
  // A played card must not be held as well, nor played twice: the replay would
  // otherwise build a record whose cards do not partition the deck.
  for (uint8_t card : played) {
    if (contains(seen, card)) throw overlap;
    seen |= card_bit(card);
  }

  // Hand each played card back to the seat that played it.
  const int trump = section3->contract.trump;
  int leader = next_seat(dealer);
  for (size_t start = 0; start < played.size(); start += 4) {
    uint8_t trick[4];
    const size_t count = std::min<size_t>(4, played.size() - start);
    for (size_t j = 0; j < count; ++j) {
      const int seat = (leader + static_cast<int>(j)) & 3;
      trick[seat] = played[start + j];
      hands[seat] |= card_bit(played[start + j]);
    }
    if (count == 4) leader = trick_winner(trick, leader, trump);
  }

  GameState s = deal_from_hands(hands, dealer);
  switch (section3->kind) {
    case Section3::kNone: s.phase = kDone; break;
    case Section3::kContract:
      s.contract = section3->contract;
      s.phase = kPlaying;
      break;
    case Section3::kAuction: {
      const GameState& a = section3->auction;
      s.bid_value = a.bid_value;
      s.bid_suit = a.bid_suit;
      s.bid_player = a.bid_player;
      s.pass_count = a.pass_count;
      s.bid_coinche = a.bid_coinche;
      s.current_player = a.current_player;
      break;
    }
  }
  if (!played.empty()) {
    start_play(s);
    for (uint8_t card : played) {
      const int seat = s.current_player;
      if (!contains(s.hands[seat], card))
        throw Failure{"invalid trick: player " + std::to_string(seat) + " doesn't have card " +
                      cfn_card(card) + " (" + hand_listing(s.hands[seat]) + ")"};
      play_card(s, card);
    }
  } else if (s.phase == kPlaying) {
    s.trick_leader = s.current_player = static_cast<uint8_t>(next_seat(dealer));
  }
  if (s.phase != kBidding && s.completed_tricks() == 8) s.phase = kDone;
  return s;
}

constexpr const char* kPhaseNames[3] = {"Bidding", "Playing", "Done"};

}  // namespace

std::string to_cfn(const GameState& s) {
  std::string hands;
  for (int seat = 0; seat < 4; ++seat) {
    if (seat) hands += '/';
    hands += hand_text(s.hands[seat]);
  }
  std::string contract;
  if (s.phase == kBidding)
    contract = auction_text(s);
  else if (s.phase == kDone && s.contract.value == 0)
    contract = "0";
  else
    contract = contract_text(s.contract);
  return std::string(1, kSeatLetters[s.dealer]) + ":" + hands + " " + tricks_text(s) + " " +
         contract;
}

CfnReading from_cfn(std::string_view text) {
  CfnReading reading;
  try {
    reading.state = read_position(text);
    reading.history = history_of_play(reading.state);
  } catch (const Failure& failure) {
    reading.error = failure.message;
  }
  return reading;
}

std::string debug_text(const GameState& s) {
  std::string text = std::string("GameState { phase=") + kPhaseNames[s.phase] +
                     ", player=" + std::to_string(s.current_player) +
                     ", dealer=" + std::to_string(s.dealer) + ", ";
  if (s.phase != kBidding) {
    const Contract& c = s.contract;
    text += "contract={trump=" + std::to_string(c.trump) + ", val=" + std::to_string(c.value * 10) +
            ", team=" + std::to_string(c.team) + ", coinche=" + std::to_string(c.coinche) + "}, ";
  }
  for (int seat = 0; seat < 4; ++seat)
    text.append("P")
        .append(std::to_string(seat))
        .append(": [")
        .append(hand_listing(s.hands[seat]))
        .append("] ");
  text += "pts=[" + std::to_string(s.points[0]) + "," + std::to_string(s.points[1]) + "] tricks=[" +
          std::to_string(s.tricks_won[0]) + "," + std::to_string(s.tricks_won[1]) + "] }";
  return text;
}

}  // namespace mirtal
