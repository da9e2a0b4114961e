// Blocks for the objects a page makes and drops by the thousand (drawing
// commands, bundles). In the driver (ZR_KERNEL_BUILD) they come from the
// kernel allocator's pool, and a failed allocation throws std::bad_alloc
// like the driver's global operator new; elsewhere they come from the global
// operator new. Out of line, so that code compiled either way allocates and
// frees such objects alike.
#pragma once

#include <cstddef>

void* GPooledNew(size_t size);
void GPooledDelete(void* block) noexcept;
