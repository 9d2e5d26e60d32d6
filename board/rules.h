#pragma once
/// The board's plain rules: the mixing table and the points of a cleared group.

#include <optional>
#include <string>

#include "board/colors.h"

namespace dolve {

/// The colour that a held block of colour held makes with a target of colour target, or
/// nothing: only two different primaries mix, and secondaries never mix further.
std::optional<BlockColor> mixResult(BlockColor held, BlockColor target);

/// The points of a cleared group of n blocks: n up to three, then two more for each further block.
int pointsFor(int n);

}  // namespace dolve
