// cairo, with which the engine rasterises paths, loaded when the engine
// first draws one. A job the driver sends as vectors never draws with the
// engine; a process that does not load cairo does not load the dozen
// libraries cairo needs (X11, fontconfig, pixman, ...) either, whose loading
// and relocation cost a short job more than its page.
#pragma once

#include <cairo.h>

struct DdiCairoFunctions {
  decltype(&cairo_image_surface_create) image_surface_create;
  decltype(&cairo_image_surface_get_data) image_surface_get_data;
  decltype(&cairo_image_surface_get_stride) image_surface_get_stride;
  decltype(&cairo_surface_status) surface_status;
  decltype(&cairo_surface_flush) surface_flush;
  decltype(&cairo_surface_destroy) surface_destroy;
  decltype(&cairo_create) create;
  decltype(&cairo_status) status;
  decltype(&cairo_destroy) destroy;
  decltype(&cairo_set_antialias) set_antialias;
  decltype(&cairo_set_source_rgba) set_source_rgba;
  decltype(&cairo_set_fill_rule) set_fill_rule;
  decltype(&cairo_set_matrix) set_matrix;
  decltype(&cairo_set_line_width) set_line_width;
  decltype(&cairo_set_line_join) set_line_join;
  decltype(&cairo_set_line_cap) set_line_cap;
  decltype(&cairo_set_miter_limit) set_miter_limit;
  decltype(&cairo_set_dash) set_dash;
  decltype(&cairo_move_to) move_to;
  decltype(&cairo_line_to) line_to;
  decltype(&cairo_curve_to) curve_to;
  decltype(&cairo_close_path) close_path;
  decltype(&cairo_fill) fill;
  decltype(&cairo_stroke) stroke;
  decltype(&cairo_matrix_init) matrix_init;
  decltype(&cairo_matrix_invert) matrix_invert;
};

// cairo's functions, loaded on the first call (once for the process); null
// when the library or one of them cannot be found.
const DdiCairoFunctions* DdiCairo();
