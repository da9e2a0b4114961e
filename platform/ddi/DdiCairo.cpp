/*
 * Binds cairo at run time and hands out its functions as one table of pointers. The first request
 * opens the library and looks up each entry by name, and later requests reuse that outcome,
 * whether it was success or failure. A caller gets either the complete table or null.
 */
#include "ddi/DdiCairo.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The library by its run-time name, the one a program linked with it would
// load.
constexpr const char* kCairoLibrary = "libcairo.so.2";

// Function is deduced from the table's field, so the cast takes the type cairo.h declares for it.
// The compiler cannot check the name string against that field; the two must be kept matching by
// hand.
template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

bool Load(DdiCairoFunctions* f) {
  // Kept loaded for the life of the process: cairo keeps caches of its own.
  void* library = dlopen(kCairoLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return false;
  // The chain stops at the first name not found, leaving the later pointers null, so the table is
  // usable only when the whole chain holds.
  return Find(library, "cairo_image_surface_create", &f->image_surface_create) &&
         Find(library, "cairo_image_surface_get_data", &f->image_surface_get_data) &&
         Find(library, "cairo_image_surface_get_stride", &f->image_surface_get_stride) &&
         Find(library, "cairo_surface_status", &f->surface_status) &&
         Find(library, "cairo_surface_flush", &f->surface_flush) &&
         Find(library, "cairo_surface_destroy", &f->surface_destroy) &&
         Find(library, "cairo_create", &f->create) && Find(library, "cairo_status", &f->status) &&
         Find(library, "cairo_destroy", &f->destroy) &&
         Find(library, "cairo_set_antialias", &f->set_antialias) &&
         Find(library, "cairo_set_source_rgba", &f->set_source_rgba) &&
         Find(library, "cairo_set_fill_rule", &f->set_fill_rule) &&
         Find(library, "cairo_set_matrix", &f->set_matrix) &&
         Find(library, "cairo_set_line_width", &f->set_line_width) &&
         Find(library, "cairo_set_line_join", &f->set_line_join) &&
         Find(library, "cairo_set_line_cap", &f->set_line_cap) &&
         Find(library, "cairo_set_miter_limit", &f->set_miter_limit) &&
         Find(library, "cairo_set_dash", &f->set_dash) &&
         Find(library, "cairo_move_to", &f->move_to) &&
         Find(library, "cairo_line_to", &f->line_to) &&
         Find(library, "cairo_curve_to", &f->curve_to) &&
         Find(library, "cairo_close_path", &f->close_path) &&
         Find(library, "cairo_fill", &f->fill) && Find(library, "cairo_stroke", &f->stroke) &&
         Find(library, "cairo_matrix_init", &f->matrix_init) &&
         Find(library, "cairo_matrix_invert", &f->matrix_invert);
}

}  // namespace

const DdiCairoFunctions* DdiCairo() {
  static DdiCairoFunctions functions{};
  static bool loaded = false;
  static std::once_flag once;
  // Threads arriving during the first load wait here until it ends, so the reads below need no
  // lock. A load that returns false still uses up the flag and is not tried again.
  std::call_once(once, [] { loaded = Load(&functions); });
  return loaded ? &functions : nullptr;
}
