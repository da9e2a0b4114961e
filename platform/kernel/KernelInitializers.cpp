// The table of static initialisers KernelRuntimeStart runs, in this order.
// Each one sets up the static state of one source file and registers the
// destructor that takes it down again.
#include "kernel/KernelFiles.h"
#include "kernel/KernelRuntimePriv.h"

const KernelStaticInitializer kKernelStaticInitializers[] = {
    &KernelNativeFilesStart,
};
const size_t kKernelStaticInitializerCount =
    sizeof kKernelStaticInitializers / sizeof kKernelStaticInitializers[0];
