// The lock of the engine's own tables, heap and semaphores: the standard
// mutex (uncontended, one atomic exchange to take it and one to give it back
// in the C library), so that the thread checker knows it and no lock of our
// own has to be proven. Not recursive. Shared between the engine stand-in's
// sources; not for the driver.
#pragma once

#include <mutex>

using DdiLock = std::mutex;
