// Keeps the folder's library non-empty until its first class lands.
namespace {
[[maybe_unused]] constexpr int kDeviceModelPlaceholder = 0;
}
