// The parts the rewriting tests write, kept with the text they were read
// from, so that check_written_parts.py can parse both with Python's expat
// once every test has run: an independent reader says whether a rewritten
// part is still well-formed XML wherever its input was.
#pragma once

#include <string_view>

namespace vq::office::testing {

// Writes the pair under the folder named by VQ_WRITTEN_PARTS, named after
// the running test; does nothing when the folder was not configured.
void keep_written_part(std::string_view input, std::string_view output);

}  // namespace vq::office::testing
