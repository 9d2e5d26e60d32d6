#pragma once
/// The record of one round: everything the round's course depends on (the mode, the clock it
/// began on, which seeds its board, the stock, the content area, and every input that reached
/// the engine while it ran), its end and its score. The game is deterministic, so playing the
/// inputs again on the same build gives the same round; that is how a score is checked.
///
/// As text it is base64url (no padding) of a binary form, about 5 bytes a tap and 3 a frame
/// of dragging:
///   "DR", format 3, the build's name, the mode, platform, content width and height, pixel
///   scale, the clock's start, the frames run and the time at the round's start, the ticket
///   and the board's seed, the stock; the resumes, each the input it comes before, where the
///   run before was kept (frames and time), and the next run's start as the round's (platform
///   to the clock's start and the time, then its stock); the inputs, each a kind byte, the
///   frames run since the one before (varint), its time
///   (exactly a frame's time, a whole millisecond as an offset of a few ms from that frame,
///   or the raw double, on its own run's clock) and its point (whole units as zigzag varint
///   steps from the point before, or raw floats), or its key, or its application event, or a
///   resize's new width and height (raw floats); the end (frames and time as an input's) and
///   the score; and a CRC-32 of all of it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace dolve {

/// The build a record names: the release and the commit the game was built from.
const std::string& buildName();

struct RoundRecord {
  /// A round kept when the game closed and carried on at a later start: a pause in the record.
  /// The run before ends where it was kept (on its clock); the next run begins on its own
  /// clock, content area and stock, with the round as the run before kept it.
  struct Resume {
    std::size_t firstInput = 0;  ///< the first input heard after it
    std::int64_t keptFrames = 0;  ///< frames run when the run before kept the round
    double keptMs = 0;            ///< that run's clock then
    engine::Platform platform = engine::Platform::Other;
    float w = 640, h = 960, pixelScale = 1;
    double clockStart = 0;
    std::int64_t startFrames = 0;  ///< frames run when the round's screen opened again
    double startMs = 0;
    int paint = 0, extend = 0;  ///< the stock then
    bool operator==(const Resume&) const = default;
  };

  std::string build;  ///< buildName() of the game that played it
  std::string mode;   ///< gameMode: "moves", "timed", "speed"
  engine::Platform platform = engine::Platform::Other;
  float w = 640, h = 960;        ///< the visible content area, content units
  float pixelScale = 1;          ///< device pixels per content unit (iOS blocks are sized by it)
  double clockStart = 0;         ///< the clock's first reading, ms
  std::int64_t startFrames = 0;  ///< frames run when the round began
  double startMs = 0;            ///< clock time at the round's start
  /// The server's ticket the round was played on (its id), which ranks it; empty: a round of
  /// the local profile only.
  std::string ticket;
  /// What seeded the board's colours: the ticket's seed, or without one the whole seconds of
  /// the clock at the start.
  std::int64_t seed = 0;
  int paint = 0, extend = 0;    ///< the stock at the start
  std::vector<Resume> resumes;  ///< in order; inputs after one are on its clock
  std::vector<engine::InputEvent> inputs;
  std::int64_t endFrames = 0;  ///< frames run when the round ended (on the last run's clock)
  double endMs = 0;            ///< clock time at the round's end
  int score = 0;               ///< totalScore at the end (speed: the level reached)

  bool operator==(const RoundRecord&) const = default;
};

/// The longest record text read: far more than a long speed round dragged all the way needs.
constexpr std::size_t maxRecordChars = 256 * 1024;
/// The longest round a record may hold, ms of clock time (pauses included, the time between
/// runs not).
constexpr double maxRoundMs = 3'600'000;
/// The longest ticket id a record holds.
constexpr std::size_t maxTicketChars = 64;
/// The board's seed of a round without a ticket: the clock's whole seconds at its start.
std::int64_t clockSeed(double startMs);
/// The most resumes a record holds.
constexpr std::size_t maxResumes = 1000;

/// The record as text.
std::string encodeRecord(const RoundRecord& record);

/// A record read back, or why it could not be.
struct DecodedRecord {
  std::optional<RoundRecord> record;
  std::string error;
};
/// Reads a record's text: refuses anything that is not a whole, undamaged record within the
/// limits above, saying why.
DecodedRecord decodeRecord(std::string_view text);

}  // namespace dolve
