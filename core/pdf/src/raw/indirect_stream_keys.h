// Whether a file holds, in a stream's dictionary, a value that saving may
// write anew: /Length, /Filter or /DecodeParms given by an indirect reference
// (also inside an array). Saving sets a direct /Length, and drops the filter
// or its parameters, in the dictionaries of the streams it compresses or
// inflates; the object the reference named then stays in the saved file
// without any path to it.
//
// Every solidus of the file starts a name here, in stream data and strings
// as well: at worst a file is taken for one that holds such a value. A value
// that cannot be read counts as one. Pure; any thread.
#pragma once

#include <cstddef>
#include <span>

namespace vq::pdf {

[[nodiscard]] bool holds_indirect_stream_keys(std::span<const std::byte> file);

}  // namespace vq::pdf
