// The kernel hook of the reserve new handler, apart from the allocator
// (kernel/KernelMemory.h) so that only it depends on the driver server.
#pragma once

// Asks the driver server to release memory and shuts it down when nothing
// could be released. Returns in every case; it reports no fatal error.
void ReleaseMemoryOnNewFailure();
