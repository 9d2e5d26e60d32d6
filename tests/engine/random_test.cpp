// The random generator's state carried to another generator, as a kept round carries its board's.

#include "engine/random.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> draws(engine::Random& r, int n) {
  std::vector<int> out;
  // Each draw moves the generator on, so calling this twice on one generator gives different
  // stretches.
  for (int i = 0; i < n; ++i) out.push_back(r.uniform(0, 5));
  return out;
}

TEST(RandomState, AGeneratorCarriedOnFromAStateDrawsWhatTheFirstDrawsNext) {
  engine::Random first;
  first.seed(7);
  // Draws first, so the carried state is one from the middle of the sequence, not a fresh seed.
  draws(first, 100);
  engine::Random later;
  ASSERT_TRUE(later.setState(first.state()));
  EXPECT_EQ(draws(later, 50), draws(first, 50));
}

TEST(RandomState, TextThatIsNoStateChangesNothing) {
  engine::Random first;
  first.seed(7);
  const std::string good = first.state();
  // Nothing, too few numbers, one number too many, and a stray letter in front.
  for (const std::string& bad : {std::string(), std::string("12 34"), good + " 5", std::string("x") + good}) {
    engine::Random r;
    r.seed(3);
    engine::Random same;
    // A twin with the same seed shows that the refused text left the generator exactly where it
    // was.
    same.seed(3);
    EXPECT_FALSE(r.setState(bad)) << bad.substr(0, 20);
    EXPECT_EQ(draws(r, 20), draws(same, 20));
  }
}

// The page's twister (it links no stream) is the standard's: the same numbers from the same
// seed, and carried on from its state text as from libc++'s.
TEST(MersenneTwister, DrawsWhatTheStandardOneDrawsAndCarriesOnFromItsState) {
  for (std::uint32_t seed : {0u, 7u, 5489u, 4294967295u}) {
    SCOPED_TRACE(seed);
    engine::MersenneTwister mine(seed);
    std::mt19937 standard(seed);
    for (int n = 0; n < 3000; ++n) ASSERT_EQ(mine(), standard()) << "draw " << n;
    // Carried on from its state, it goes on with the same numbers.
    engine::MersenneTwister later;
    std::array<std::uint32_t, engine::MersenneTwister::stateSize> words{};
    std::string text = mine.state();
    std::size_t at = 0;
    for (auto& w : words) {
      std::size_t end = text.find(' ', at);
      w = static_cast<std::uint32_t>(std::stoul(text.substr(at, end - at)));
      at = end + 1;
    }
    later.setWords(words);
    EXPECT_EQ(later.state(), text);
    for (int n = 0; n < 1000; ++n) ASSERT_EQ(later(), standard()) << "draw " << n << " after the state";
  }
}

#ifdef __GLIBCXX__
TEST(MersenneTwister, ItsStateIsTheNewestWordsOldestFirst) {
  // Where libstdc++'s own twister holds exactly the newest words (after seeding, and after a
  // whole number of rounds of them) its text is the same words followed by their count.
  for (int rounds : {0, 1, 3}) {
    SCOPED_TRACE(rounds);
    engine::MersenneTwister mine(7);
    std::mt19937 standard(7);
    for (int n = 0; n < rounds * 624; ++n) mine(), standard();
    std::ostringstream text;
    text << standard;
    EXPECT_EQ(mine.state() + " 624", text.str());
  }
}
#endif

}  // namespace
