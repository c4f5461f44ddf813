#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace hapto {

// The shortest edit script between two sequences of symbols (lines made into numbers, or the
// cells of one line): Myers' algorithm in linear space, so memory grows with the sequences and
// not with their product.

enum class EditKind : uint8_t { kSame, kRemoved, kAdded };

// A run of the script: count symbols kept, removed from the first sequence or added from the
// second.
struct EditRun {
  EditKind kind;
  int count;
};

std::vector<EditRun> edit_script(std::span<const uint32_t> a, std::span<const uint32_t> b);

}  // namespace hapto
