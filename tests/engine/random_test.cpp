// The random generator's state carried to another generator, as a kept round carries its board's.

#include "engine/random.h"

#include <gtest/gtest.h>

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

}  // namespace
