// What must hold for every result file that tarvix-verify reads: the reader and the file plan
// either refuse the text with their own error (RecordError) or give a record within tarvix's
// limits whose files' buffers lie one after the other, none overlapping another and none beyond
// the largest file, with the bytes no run wrote between them. The libFuzzer target and the corpus
// test share it; the bytes given are the result file's text.
#pragma once

#include <string>
#include <string_view>

namespace recordfuzz {

// The first broken invariant on `text`, described; empty when all held.
std::string findInvariantViolation(std::string_view text);

}  // namespace recordfuzz
