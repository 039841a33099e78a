// Independent work spread over a few threads: the passes of an analysis whose
// items read shared, unchanging input and each write their own result slot
// (a block's findings, a value's occurrences), then are read back in order on
// the caller's thread.
//
// parallel_for may be called from any thread, also from several at once; it
// starts its own threads and has ended them all when it returns.
#pragma once

#include <cstddef>
#include <functional>

namespace vq::detect {

// The threads worth starting for `work` units of work of which one thread
// should have at least `grain`: at least 1, at most the cores this process may
// run on, and never more than a few (the analysis shares the machine with the
// interface and with other documents).
// Requires: grain > 0.
[[nodiscard]] std::size_t thread_count_for(std::size_t work, std::size_t grain);

// Calls body(begin, end) over consecutive ranges that cover [0, count), each
// at most `chunk` long, on at most `threads` threads, the caller's among
// them. The ranges are handed out as threads come free, so their calls come
// in no set order: the body writes its results by index. With one thread (or
// one range) everything runs on the caller's thread.
//
// A call that throws stops the handing out of further ranges; once every
// thread has ended, the exception of the earliest range that threw is thrown
// again on the caller's thread. A thread the system refuses to start leaves
// its share to the others.
// Requires: chunk > 0.
void parallel_for(std::size_t count, std::size_t chunk, std::size_t threads,
                  const std::function<void(std::size_t begin, std::size_t end)>& body);

// Has the system give the memory pages of [begin, begin + bytes) their room
// now, on a few threads, as writing them would, without changing a byte:
// a long serial pass that then fills fresh memory, such as a list just
// reserved, does not stop at each new page. Every page holding one of those
// bytes is asked for; where the system cannot, nothing is done.
// Requires: the range is memory of this process, readable and writable.
void prefault_pages(void* begin, std::size_t bytes, std::size_t threads);

// Gives back to the system the free memory the allocator keeps, in every
// arena. A whole-document step frees, once done, tens of megabytes in small
// pieces all over the heap; kept, they would lie beside the next step's own
// allocations and add to the process's peak. Nothing where the C library
// has no such call.
void hand_back_freed_memory();

}  // namespace vq::detect
