// The C++ library is linked into the driver library (-static-libstdc++), so
// that its own code allocates with the driver's operator new. That copy
// keeps an emergency pool for exceptions from its start; the pool is given
// back when the library unloads, after every other static object of it, so
// an unloaded driver leaves no memory behind.
namespace __gnu_cxx {
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace {

class GCxxLibraryRelease {
 public:
  GCxxLibraryRelease() {}  // made at run time, first, so destroyed last
  ~GCxxLibraryRelease() { __gnu_cxx::__freeres(); }
};
__attribute__((init_priority(101))) GCxxLibraryRelease cxxLibraryRelease;

}  // namespace
