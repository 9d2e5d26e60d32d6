// The record's binary form and its text. Index: the build's name; bytes out (varints, raw
// numbers, times, points); bytes in, with every check; base64url and the CRC.

#include "app/round_record.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/build.h"  // made by app/build_id.cmake

namespace dolve {

// The name is built at the first call and lives as long as the program, so callers may hold on to
// the reference.
const std::string& buildName() {
  static const std::string name = DOLVE_BUILD;
  return name;
}

// A start at 12,999 ms gives seed 12, and so does any other start within that second.
std::int64_t clockSeed(double startMs) { return static_cast<std::int64_t>(std::floor(startMs / 1000)); }

namespace {

using engine::InputEvent;
using Kind = InputEvent::Kind;

// It is the third byte of every record, and decodeRecord refuses any other value before reading
// on. A change to the layout needs a new number here, or older texts would be read with the wrong
// fields.
constexpr std::uint8_t formatVersion = 3;
// Seeds are what the board's generator takes: 32 bits.
constexpr std::uint64_t maxSeed = 0xFFFFFFFFu;
constexpr double maxWhole = 9007199254740992.0;  // 2^53: whole numbers up to here are exact

// How a time is kept, relative to the frames run before it.
enum TimeMode : std::uint8_t { AtFrame = 0, WholeMs = 1, RawTime = 2 };
// An input's kind byte holds the kind in bits 0 to 2, the TimeMode in bits 3 and 4, and this flag
// in bit 5. Kind value 1 with a WholeMs time and a raw point is 1 + 8 + 32 = 41. Bits 6 and 7 stay
// zero, which decodeRecord checks.
constexpr std::uint8_t rawPointBit = 1 << 5;

std::uint32_t crc32(const std::string& bytes) {
  // The table is worked out once, at the first call: entry i is the remainder of the byte i after
  // eight shifts, so the loop over the data needs one lookup a byte.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Three bytes become four digits; one byte left over becomes two digits and two become three, with
// no padding. The opening bytes 'D', 'R', 3 are 0x445203, whose four sixths are 17, 5, 8 and 3, so
// a record's text starts with "RFID".
std::string toBase64(const std::string& bytes) {
  std::string out;
  // The exact length, rounded up: 4 bytes give (16 + 2) / 3 = 6 digits, four for the first three
  // bytes and two for the last.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    auto v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                        static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                        static_cast<unsigned char>(bytes[i + 2]));
    for (int k = 3; k >= 0; --k) out += base64Digits[(v >> (6 * k)) & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
    if (rest == 2) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += base64Digits[(v >> 18) & 63];
    out += base64Digits[(v >> 12) & 63];
    if (rest == 2) out += base64Digits[(v >> 6) & 63];
  }
  return out;
}

// Gives nothing at the first character outside the alphabet, which includes "=" and white space.
// Bits that fill no whole byte at the end are dropped: two digits carry 12 bits, one byte and 4
// over.
std::optional<std::string> fromBase64(std::string_view text) {
  static const auto values = [] {
    std::array<int, 256> v;
    v.fill(-1);
    // Counting to 64 leaves out the literal's closing zero byte, so a zero byte in the text stays
    // at -1 and is refused.
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(base64Digits[i])] = i;
    return v;
  }();
  // A dangling sixth of a byte is what cutting the text leaves: the rest reads as cut short.
  if (text.size() % 4 == 1) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = values[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    // The accumulator is never cleared. Bits already given out move up and fall off the top, and
    // the mask below keeps them out of the next byte.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Collects the record's bytes. Where a mode byte has to come before the data it describes, callers
// fill a second Writer first and append its bytes afterwards.
class Writer {
 public:
  void byte(std::uint8_t b) { out_ += static_cast<char>(b); }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02. A 64-bit value takes ten bytes at most.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    byte(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small steps either way stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. The shift is done unsigned, so a negative value is no special case.
  void zigzag(std::int64_t v) {
    varint(v < 0 ? ~(static_cast<std::uint64_t>(v) << 1) : static_cast<std::uint64_t>(v) << 1);
  }
  template <class T>
  void raw(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // the machines that run the game are little-endian
    out_.append(b, sizeof(T));
  }
  void text(const std::string& s) {
    varint(s.size());
    out_ += s;
  }
  /// A clock reading: whole milliseconds as a varint, anything else raw.
  void number(double v) {
    // NaN, infinities, negatives and fractions fail this test and go out raw, bit for bit. Below
    // 2^53 the cast to an integer and back loses nothing.
    if (v >= 0 && v < maxWhole && v == std::floor(v)) {
      byte(WholeMs);
      varint(static_cast<std::uint64_t>(v));
    } else {
      byte(RawTime);
      raw(v);
    }
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

/// How time t after `frames` frames is kept; the payload goes to w.
std::uint8_t putTime(Writer& w, double clockStart, std::int64_t frames, double t) {
  // The payload goes to w and the mode is returned, since the caller has to write the mode first.
  // Reader::time works the frame's time out again from the same clock start and frame count, so
  // both sides must call frameTimeOf with equal arguments.
  double frame = engine::Clock::frameTimeOf(clockStart, frames);
  // Exact equality is meant: the reader will compute this very double, so no payload is needed.
  if (t == frame) return AtFrame;
  // Rounding up gives the first whole millisecond not before the frame. With a frame at 1016.6 and
  // t at 1020 the base is 1017 and the offset 3, a single byte.
  double base = std::ceil(frame);
  if (t >= base && t < maxWhole && t == std::floor(t) && t - base < 4294967296.0) {
    w.varint(static_cast<std::uint64_t>(t - base));
    return WholeMs;
  }
  // Taken for fractional times, times before the frame and offsets of 2^32 or more, which
  // Reader::time would not accept as whole milliseconds.
  w.raw(t);
  return RawTime;
}

/// A run's start: where and on which clock it was played (the round's first run, or a resume's).
template <class Run>
void putRun(Writer& w, const Run& r) {
  // Serves both RoundRecord and Resume, which name these fields alike. The order here is the order
  // readRun reads, so the two change together.
  w.byte(static_cast<std::uint8_t>(r.platform));
  w.raw(r.w), w.raw(r.h), w.raw(r.pixelScale);
  // The clock's start cannot be kept relative to a frame, since frame times are themselves worked
  // out from it.
  w.number(r.clockStart);
  w.varint(static_cast<std::uint64_t>(r.startFrames));
  Writer payload;
  w.byte(putTime(payload, r.clockStart, r.startFrames, r.startMs));
  w.bytes() += payload.bytes();
}

bool wholePoint(float x, float y) {
  // Below 2^24 a float holds every whole number exactly. Other points are written as raw floats
  // instead of steps.
  auto whole = [](float v) { return std::isfinite(v) && v == std::floor(v) && std::abs(v) < 16777216.0f; };
  return whole(x) && whole(y);
}

// Reads what Writer wrote. A failure sticks: ok() never turns true again, so a caller may read
// several fields and ask once, but must ask before using them. It only views the bytes, which have
// to outlive it.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}
  bool ok() const { return ok_; }
  // Cannot wrap below zero, because at_ moves on only after a check that the bytes are there.
  std::size_t left() const { return in_.size() - at_; }
  std::size_t at() const { return at_; }

  std::uint8_t byte() {
    if (at_ >= in_.size()) return static_cast<std::uint8_t>(fail());
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    // Shifts run from 0 to 63, so ten bytes are read at most; if the tenth still says that more
    // follow, the read fails instead of running on.
    for (int shift = 0; shift < 64; shift += 7) {
      std::uint8_t b = byte();
      // Without this check the 0 of a failed byte would look like a last byte, and a cut number
      // would come back as its first part.
      if (!ok_) return 0;
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    return static_cast<std::uint64_t>(fail());
  }
  std::int64_t zigzag() {
    std::uint64_t v = varint();
    // The second term is 0 for an even v and all ones for an odd one, which flips every bit: 3
    // gives 1 with all bits flipped, -2.
    return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
  }
  template <class T>
  T raw() {
    T v{};
    if (left() < sizeof(T)) return static_cast<T>(fail());
    std::memcpy(&v, in_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return v;
  }
  std::string text(std::size_t most) {
    std::uint64_t n = varint();
    // The length is compared while still 64 bits wide, before anything is copied. A text longer
    // than the caller allows fails like a missing one, so decodeRecord reports both as cut short.
    if (!ok_ || n > most || n > left()) return fail(), std::string();
    auto length = static_cast<std::size_t>(n);  // within left(), so within a size_t
    std::string s(in_.substr(at_, length));
    at_ += length;
    return s;
  }
  double number() {
    std::uint8_t mode = byte();
    if (mode == WholeMs) {
      std::uint64_t v = varint();
      return v < static_cast<std::uint64_t>(maxWhole) ? static_cast<double>(v) : fail();
    }
    if (mode == RawTime) return raw<double>();
    // AtFrame lands here too: a plain number has no frame to take its value from.
    return fail();
  }
  double time(std::uint8_t mode, double clockStart, std::int64_t frames) {
    double frame = engine::Clock::frameTimeOf(clockStart, frames);
    switch (mode) {
      case AtFrame:
        return frame;
      case WholeMs: {
        std::uint64_t k = varint();
        // The same bound as in putTime. The frame's time is rounded up exactly as there, or the
        // offset would count from another millisecond.
        return k < 4294967296u ? std::ceil(frame) + static_cast<double>(k) : fail();
      }
      case RawTime:
        return raw<double>();
      default:
        return fail();
    }
  }

 private:
  // Returns 0 so that a reading method can mark the failure and give back a value in one
  // expression.
  int fail() {
    ok_ = false;
    return 0;
  }
  std::string_view in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

bool finite(double v) { return std::isfinite(v); }

const char* const cutShort = "the record is cut short";

/// Reads what putRun wrote; the reason when it is no run a game can have.
template <class Run>
std::string readRun(Reader& in, Run& r) {
  std::uint8_t platform = in.byte();
  // All the fields are read before the first check; a cut among them is caught by the one ok()
  // below.
  r.w = in.raw<float>(), r.h = in.raw<float>(), r.pixelScale = in.raw<float>();
  r.clockStart = in.number();
  r.startFrames = static_cast<std::int64_t>(in.varint());
  std::uint8_t startMode = in.byte();
  if (!in.ok()) return cutShort;
  // Checked before the cast, so that the enum never holds a value past Other.
  if (platform > static_cast<std::uint8_t>(engine::Platform::Other)) return "the record names no known platform";
  r.platform = static_cast<engine::Platform>(platform);
  // Written as a negated "in range" so that NaN, which fails every comparison, is refused as well.
  if (!(r.w >= 1 && r.w <= 640 && r.h >= 1 && r.h <= 960 && r.pixelScale > 0 && r.pixelScale <= 8))
    return "the record's content area or pixel scale is not one a game can have";
  const std::int64_t frames = r.startFrames;  // a plain name: a member of a template's type reads as a template
  // A varint too large for the signed type turns negative in the cast and is caught by frames < 0.
  // The limit of 2^40 also leaves room for the startFrames + 1 below.
  if (!finite(r.clockStart) || r.clockStart < 0 || frames < 0 || frames > (std::int64_t{1} << 40))
    return "the record's clock is not one a game can have";
  r.startMs = in.time(startMode, r.clockStart, r.startFrames);
  if (!in.ok()) return cutShort;
  // The start has to lie between the time of the last frame run and that of the next, both ends
  // included; the negation refuses NaN here too.
  if (!(r.startMs >= engine::Clock::frameTimeOf(r.clockStart, r.startFrames) &&
        r.startMs <= engine::Clock::frameTimeOf(r.clockStart, r.startFrames + 1)))
    return "the round's start does not fall after the frames the record says had run";
  return {};
}

/// Reads a stock count.
bool readStock(Reader& in, int& out) {
  std::uint64_t v = in.varint();
  // False means either a cut record or too large a count; the caller tells them apart with
  // in.ok(). The bound also keeps the cast to int exact.
  if (!in.ok() || v > 1'000'000) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// Writes the fields in the order decodeRecord reads them and checks none of them. Inputs and
// resumes must already be in order: a frame count that went backwards would become a huge unsigned
// step, which decodeRecord refuses.
std::string encodeRecord(const RoundRecord& r) {
  Writer w;
  w.byte('D'), w.byte('R'), w.byte(formatVersion);
  w.text(r.build);
  w.text(r.mode);
  putRun(w, r);
  w.text(r.ticket);
  w.varint(static_cast<std::uint64_t>(r.seed));
  w.varint(static_cast<std::uint64_t>(r.paint)), w.varint(static_cast<std::uint64_t>(r.extend));
  // Both counts go ahead of the resumes, because the reader holds each resume's firstInput against
  // the number of inputs.
  w.varint(r.inputs.size());
  w.varint(r.resumes.size());
  double clock = r.clockStart;  // the clock of the run the next time is on
  for (const RoundRecord::Resume& resume : r.resumes) {
    w.varint(resume.firstInput);
    w.varint(static_cast<std::uint64_t>(resume.keptFrames));
    Writer payload;
    w.byte(putTime(payload, clock, resume.keptFrames, resume.keptMs));
    w.bytes() += payload.bytes();
    putRun(w, resume);
    w.varint(static_cast<std::uint64_t>(resume.paint)), w.varint(static_cast<std::uint64_t>(resume.extend));
    // Only now, since keptMs above is a time on the clock of the run that was ending.
    clock = resume.clockStart;
  }
  // The inputs start again from the first run, so the clock goes back to the round's own.
  clock = r.clockStart;
  std::int64_t frames = r.startFrames;
  std::size_t run = 0;  // resumes passed
  // Moves on to the run that input i belongs to. It loops because several resumes can come before
  // the same input: with firstInput 3, 3 and 7, input 3 passes two of them and input 7 the third.
  auto enterRuns = [&](std::size_t i) {
    for (; run < r.resumes.size() && r.resumes[run].firstInput <= i; ++run)
      clock = r.resumes[run].clockStart, frames = r.resumes[run].startFrames;
  };
  // The last point kept in whole units. Raw points do not move it and a resume does not reset it;
  // decodeRecord follows the same rule, or every later point would shift.
  float px = 0, py = 0;
  for (std::size_t i = 0; i < r.inputs.size(); ++i) {
    enterRuns(i);
    const InputEvent& e = r.inputs[i];
    Writer payload;
    // The payload is filled first because the time's mode becomes part of the kind byte written
    // ahead of it.
    std::uint8_t mode = putTime(payload, clock, e.frames, e.time);
    std::uint8_t kind = static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.kind) | mode << 3);
    bool point = e.kind == Kind::Began || e.kind == Kind::Moved || e.kind == Kind::Ended;
    if (point) {
      if (wholePoint(e.x, e.y)) {
        // From (100, 200) to (103, 198) the steps are 3 and -2, written as the bytes 6 and 3.
        payload.zigzag(static_cast<std::int64_t>(e.x - px));
        payload.zigzag(static_cast<std::int64_t>(e.y - py));
        px = e.x, py = e.y;
      } else {
        kind |= rawPointBit;
        payload.raw(e.x), payload.raw(e.y);
      }
    } else if (e.kind == Kind::Key) {
      // The key sits above three bits for ctrl, shift and alt: key value 5 with ctrl and alt is 40
      // + 1 + 4 = 45.
      payload.varint(static_cast<std::uint64_t>(e.key.key) << 3 | (e.key.ctrl ? 1u : 0u) | (e.key.shift ? 2u : 0u) |
                     (e.key.alt ? 4u : 0u));
    } else if (e.kind == Kind::App) {
      payload.byte(static_cast<std::uint8_t>(e.app));
    } else if (e.kind == Kind::Resize) {
      payload.raw(e.x), payload.raw(e.y);
    }
    w.byte(kind);
    w.varint(static_cast<std::uint64_t>(e.frames - frames));
    w.bytes() += payload.bytes();
    frames = e.frames;
  }
  // A resume with no input after it has firstInput equal to the number of inputs. It is entered
  // here so that the end is kept on the last run's clock.
  enterRuns(r.inputs.size());
  w.varint(static_cast<std::uint64_t>(r.endFrames - frames));
  {
    Writer payload;
    w.byte(putTime(payload, clock, r.endFrames, r.endMs));
    w.bytes() += payload.bytes();
  }
  w.zigzag(r.score);
  // Covers every byte so far, from the 'D' on, so it has to be the last thing written.
  w.raw(crc32(w.bytes()));
  return toBase64(w.bytes());
}

// Checks length, alphabet, opening bytes and format, then reads field by field, refusing at the
// first value out of bounds. The CRC comes last, so a damaged record may be refused for some other
// reason before it is reached.
DecodedRecord decodeRecord(std::string_view text) {
  auto refuse = [](std::string why) { return DecodedRecord{std::nullopt, std::move(why)}; };
  if (text.size() > maxRecordChars)
    return refuse("the record is " + std::to_string(text.size()) + " characters long; a round's record is at most " +
                  std::to_string(maxRecordChars));
  if (text.empty()) return refuse("the record is empty");
  std::optional<std::string> bytes = fromBase64(text);
  if (!bytes) return refuse("not a round record: it is not base64url text");
  if (bytes->size() < 3 || (*bytes)[0] != 'D' || (*bytes)[1] != 'R') return refuse("not a round record");
  if (static_cast<std::uint8_t>((*bytes)[2]) != formatVersion)
    return refuse("a record of format " + std::to_string(static_cast<unsigned char>((*bytes)[2])) +
                  "; this build reads format " + std::to_string(formatVersion));

  const std::string cut = cutShort;
  // The reader starts after the three opening bytes, so its positions are 3 less than those in the
  // whole record; the CRC check adds them back.
  Reader in(std::string_view(*bytes).substr(3));
  RoundRecord r;
  r.build = in.text(100);
  r.mode = in.text(32);
  // Both are names the game gives: a few letters, digits and punctuation, nothing that needs
  // escaping where the record's verdict is written.
  auto isName = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
             c == '-' || c == '_';
    });
  };
  // Asked before the names are looked at: a failed read gives an empty text, which would otherwise
  // be reported as a bad name.
  if (!in.ok()) return refuse(cut);
  if (!isName(r.build)) return refuse("the record's build is not a build's name");
  if (!isName(r.mode)) return refuse("the record's mode is not a mode's name");
  if (std::string why = readRun(in, r); !why.empty()) return refuse(why);
  r.ticket = in.text(maxTicketChars);
  std::uint64_t seed = in.varint();
  if (!in.ok()) return refuse(cut);
  if (seed > maxSeed) return refuse("the record's board seed is not one a game can have");
  // An empty ticket passes, as a round without one must. The cast matters because isalnum is
  // undefined for negative characters.
  if (!std::all_of(r.ticket.begin(), r.ticket.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return refuse("the record's ticket is not one the server issues");
  r.seed = static_cast<std::int64_t>(seed);
  if (!readStock(in, r.paint) || !readStock(in, r.extend))
    return refuse(in.ok() ? "the record's stock is not one a game can have" : cut);
  std::uint64_t count = in.varint();
  std::uint64_t resumes = in.varint();
  if (!in.ok()) return refuse(cut);
  // Every input takes two bytes at least.
  if (count > in.left() / 2) return refuse(cut);
  if (resumes > maxResumes) return refuse("the record holds more resumes than any round is kept for");
  double clock = r.clockStart;
  for (std::uint64_t k = 0; k < resumes; ++k) {
    const std::string which = "resume " + std::to_string(k + 1);
    RoundRecord::Resume resume;
    std::uint64_t first = in.varint();
    std::uint64_t keptFrames = in.varint();
    std::uint8_t keptMode = in.byte();
    if (!in.ok()) return refuse(cut);
    // firstInput may equal count, for a resume after the last input, and may repeat, but never
    // goes back; enterRuns relies on that order.
    if (first > count || (!r.resumes.empty() && first < r.resumes.back().firstInput))
      return refuse(which + " comes before no input of the record");
    if (keptFrames > (std::uint64_t{1} << 40)) return refuse(which + " is out of time with the run before it");
    resume.firstInput = static_cast<std::size_t>(first);
    resume.keptFrames = static_cast<std::int64_t>(keptFrames);
    // Read on the clock of the run before. Whether it fits after that run's inputs can be told
    // only once they are read, so enterRuns checks it later.
    resume.keptMs = in.time(keptMode, clock, resume.keptFrames);
    if (!in.ok()) return refuse(cut);
    if (std::string why = readRun(in, resume); !why.empty()) return refuse(which + ": " + why);
    if (!readStock(in, resume.paint) || !readStock(in, resume.extend))
      return refuse(in.ok() ? which + ": the stock is not one a game can have" : cut);
    clock = resume.clockStart;
    r.resumes.push_back(resume);
  }

  r.inputs.reserve(static_cast<std::size_t>(count));  // within left()
  clock = r.clockStart;
  std::int64_t frames = r.startFrames;
  double last = r.startMs;
  double runStart = r.startMs, played = 0;  // the clock time of the runs before
  std::size_t run = 0;
  // The runs that begin before input i: each must have been kept after everything before it.
  auto enterRuns = [&](std::size_t i) -> std::string {
    for (; run < r.resumes.size() && r.resumes[run].firstInput <= i; ++run) {
      const RoundRecord::Resume& resume = r.resumes[run];
      if (!finite(resume.keptMs) || resume.keptFrames < frames || resume.keptMs < last ||
          resume.keptMs < engine::Clock::frameTimeOf(clock, resume.keptFrames) ||
          resume.keptMs > engine::Clock::frameTimeOf(clock, resume.keptFrames + 1))
        return "resume " + std::to_string(run + 1) + " is out of time with the run before it";
      // Only time within runs counts: one run from 1,000 to 61,000 ms and another from 500 to
      // 30,500 ms on its own clock make 90,000 ms, whatever passed between them.
      played += resume.keptMs - runStart;
      clock = resume.clockStart, frames = resume.startFrames, last = runStart = resume.startMs;
    }
    return {};
  };
  float px = 0, py = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (std::string why = enterRuns(static_cast<std::size_t>(i)); !why.empty()) return refuse(why);
    InputEvent e;
    std::uint8_t kind = in.byte();
    std::uint64_t step = in.varint();
    if (!in.ok()) return refuse(cut);
    if ((kind & 7) > static_cast<std::uint8_t>(Kind::Resize) || (kind >> 6) != 0)
      return refuse("input " + std::to_string(i + 1) + " is of no known kind");
    // Keeps the sum within 64 bits: text of the greatest length holds fewer than 2^17 inputs, so
    // their steps add up to less than 2^57.
    if (step > (std::uint64_t{1} << 40))
      return refuse("input " + std::to_string(i + 1) + " is out of time with the clock or the input before it");
    e.kind = static_cast<Kind>(kind & 7);
    e.frames = frames + static_cast<std::int64_t>(step);
    // Two bits can also spell mode 3, which is no TimeMode; Reader::time fails on it and the input
    // is refused.
    e.time = in.time(static_cast<std::uint8_t>((kind >> 3) & 3), clock, e.frames);
    bool point = e.kind == Kind::Began || e.kind == Kind::Moved || e.kind == Kind::Ended;
    if (point && (kind & rawPointBit)) {
      e.x = in.raw<float>(), e.y = in.raw<float>();
      if (!std::isfinite(e.x) || !std::isfinite(e.y)) return refuse("input " + std::to_string(i + 1) + " has no point");
    } else if (point) {
      std::int64_t dx = in.zigzag(), dy = in.zigzag();
      if (std::abs(dx) > 100000 || std::abs(dy) > 100000)
        return refuse("input " + std::to_string(i + 1) + " is far off the screen");
      e.x = px + static_cast<float>(dx), e.y = py + static_cast<float>(dy);
      px = e.x, py = e.y;
    } else if (kind & rawPointBit) {
      // The flag has a meaning for points alone, so on any other kind it marks a byte that
      // encodeRecord does not write.
      return refuse("input " + std::to_string(i + 1) + " is of no known kind");
    } else if (e.kind == Kind::Key) {
      std::uint64_t k = in.varint();
      // Compared while still a number, before the cast to Key.
      if ((k >> 3) > static_cast<std::uint64_t>(engine::Key::Num9))
        return refuse("input " + std::to_string(i + 1) + " is no known key");
      e.key.key = static_cast<engine::Key>(k >> 3);
      e.key.ctrl = k & 1, e.key.shift = k & 2, e.key.alt = k & 4;
      e.key.time = e.time;
    } else if (e.kind == Kind::App) {
      std::uint8_t app = in.byte();
      if (app > static_cast<std::uint8_t>(engine::AppEvent::FocusGained))
        return refuse("input " + std::to_string(i + 1) + " is no known application event");
      e.app = static_cast<engine::AppEvent>(app);
    } else if (e.kind == Kind::Resize) {
      e.x = in.raw<float>(), e.y = in.raw<float>();
      // ok() is asked first so that a cut resize is reported as cut short below, not as a wrong
      // size.
      if (in.ok() && !(e.x >= 1 && e.x <= 640 && e.y >= 1 && e.y <= 960))
        return refuse("input " + std::to_string(i + 1) + " resizes the screen to a size no screen shows");
    }
    if (!in.ok()) return refuse(cut);
    // Times never go backwards, and each lies from its own frame's time up to the next frame's,
    // both included. An input that shares its time with the one before is accepted.
    if (!finite(e.time) || e.time < last || e.time < engine::Clock::frameTimeOf(clock, e.frames) ||
        e.time > engine::Clock::frameTimeOf(clock, e.frames + 1))
      return refuse("input " + std::to_string(i + 1) + " is out of time with the clock or the input before it");
    // The key carries a time of its own; the record keeps it once, as the input's.
    if (e.kind == Kind::Key) e.key.time = e.time;
    last = e.time;
    frames = e.frames;
    r.inputs.push_back(e);
  }
  // Takes in the resumes that come after the last input, so that the end is checked against the
  // final run.
  if (std::string why = enterRuns(static_cast<std::size_t>(count)); !why.empty()) return refuse(why);
  std::uint64_t step = in.varint();
  std::uint8_t endMode = in.byte();
  if (!in.ok()) return refuse(cut);
  if (step > (std::uint64_t{1} << 40)) return refuse("the round's end comes too late");
  r.endFrames = frames + static_cast<std::int64_t>(step);
  r.endMs = in.time(endMode, clock, r.endFrames);
  std::int64_t score = in.zigzag();
  // Noted before the CRC is read, so the sum runs over exactly the bytes that encodeRecord summed.
  std::size_t checked = 3 + in.at();
  auto crc = in.raw<std::uint32_t>();
  if (!in.ok()) return refuse(cut);
  if (crc != crc32(bytes->substr(0, checked))) return refuse("the record is damaged: its check does not match");
  if (in.left() > 0) return refuse("the record goes on after its end");
  if (!finite(r.endMs) || r.endMs < last || r.endMs < engine::Clock::frameTimeOf(clock, r.endFrames) ||
      r.endMs > engine::Clock::frameTimeOf(clock, r.endFrames + 1))
    return refuse("the round's end is out of time with the clock or its last input");
  // The runs before plus the last one, from its start to the round's end.
  if (played + r.endMs - runStart > maxRoundMs) return refuse("the round is longer than any round is kept for");
  // The score is read as 64 bits and must fit an int before the cast below.
  if (score < std::numeric_limits<int>::min() || score > std::numeric_limits<int>::max())
    return refuse("the record's score is out of range");
  r.score = static_cast<int>(score);
  return {std::move(r), {}};
}

}  // namespace dolve
