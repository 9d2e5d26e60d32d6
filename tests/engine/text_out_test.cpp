// Text written to a TextOut reaches its sink as a stream would have written it.

#include "engine/text_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Sends the same pieces to a TextOut and to a standard stream and compares the results, then
// checks that a TextOut built on a stream passes each piece on at once.
TEST(TextOut, WritesTextAndWholeNumbersAsAStreamDoes) {
  std::string got;
  engine::TextOut out([&got](std::string_view s) { got += s; });
  std::ostringstream want;
  const std::string name = "records.json";
  // The extremes matter: the smallest signed number has no positive counterpart, so negating it to
  // get its digits would overflow.
  out << "dolve: " << name << ' ' << 3 << " of " << std::size_t{42} << ", " << -7 << " "
      << std::numeric_limits<std::int64_t>::min() << " " << std::numeric_limits<std::uint64_t>::max() << "\n";
  want << "dolve: " << name << ' ' << 3 << " of " << std::size_t{42} << ", " << -7 << " "
       << std::numeric_limits<std::int64_t>::min() << " " << std::numeric_limits<std::uint64_t>::max() << "\n";
  EXPECT_EQ(got, want.str());
}

TEST(TextOut, ADesktopStreamHearsEveryPieceAsItIsWritten) {
  std::ostringstream stream;
  engine::TextOut out(stream);
  out << "a line";
  EXPECT_EQ(stream.str(), "a line");
  out << " and its end\n";
  EXPECT_EQ(stream.str(), "a line and its end\n");
}

}  // namespace
