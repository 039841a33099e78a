/*
 * Hands freed heap memory back to the system through glibc's malloc_trim.
 */
#include "engine/allocation_guard.h"

#include <malloc.h>

namespace vq::pdf {

void hand_back_freed_memory() { malloc_trim(0); }

}  // namespace vq::pdf
