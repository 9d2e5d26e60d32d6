// libFuzzer target: the records loader on any bytes, as records.json would hold them.
// A file that loads must give records that write back whole and read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/modes.h"
#include "app/records.h"
#include "engine/storage.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto loaded = engine::JsonStore::decode(text);
  if (loaded.status != engine::JsonStore::Loaded::Status::Loaded || !loaded.value.is_object()) return 0;

  dolve::Records records = dolve::recordsFromJson(loaded.value, dolve::modeKeys(dolve::allModes()));
  for (const std::string& key : dolve::keptKeys(records)) check(loaded.value.contains(key));
  check(records.paintItems >= 0 && records.paintItems <= dolve::maxStock);
  check(records.extendItems >= 0 && records.extendItems <= dolve::maxStock);
  check(records.gamesPlayed >= 0 && records.bests["highscore"] >= 0);
  dolve::upgradeRecords(records);
  records.version = dolve::recordsVersion;

  // The first save writes what the game holds; a second load and save changes nothing more. A
  // string that is not UTF-8 cannot be written (the save refuses it and keeps the old file).
  dolve::forgetChangedKept(records);
  std::string first;
  try {
    first = dolve::recordsToJson(records).dump(2);
  } catch (const nlohmann::json::exception&) {
    return 0;
  }
  auto again = engine::JsonStore::decode(first);
  check(again.status == engine::JsonStore::Loaded::Status::Loaded);
  dolve::Records reread = dolve::recordsFromJson(again.value, dolve::modeKeys(dolve::allModes()));
  check(reread.version == dolve::recordsVersion && reread.paintItems == records.paintItems &&
        reread.extendItems == records.extendItems && dolve::keptKeys(reread) == dolve::keptKeys(records));
  check(dolve::recordsToJson(reread).dump(2) == first);
  return 0;
}
