#pragma once
// libheif, opened on first use (projectmodel/LibraryOnDemand.h): with the HEVC
// encoder it brings it is the largest library the program uses, and only a
// HEIC or AVIF image needs it.
#include <libheif/heif.h>

#include "projectmodel/LibraryOnDemand.h"

namespace zorla {

#define ZORLA_HEIF_FUNCTIONS(X) \
  X(heif_init) \
  X(heif_context_alloc) \
  X(heif_context_free) \
  X(heif_context_set_maximum_image_size_limit) \
  X(heif_context_read_from_memory_without_copy) \
  X(heif_context_get_primary_image_handle) \
  X(heif_context_get_encoder_for_format) \
  X(heif_context_encode_image) \
  X(heif_context_write) \
  X(heif_image_handle_get_width) \
  X(heif_image_handle_get_height) \
  X(heif_image_handle_get_color_profile_type) \
  X(heif_image_handle_get_raw_color_profile_size) \
  X(heif_image_handle_get_raw_color_profile) \
  X(heif_image_handle_release) \
  X(heif_decode_image) \
  X(heif_image_create) \
  X(heif_image_add_plane) \
  X(heif_image_get_width) \
  X(heif_image_get_height) \
  X(heif_image_get_plane) \
  X(heif_image_get_plane_readonly) \
  X(heif_image_release) \
  X(heif_encoder_release)

struct HeifLibrary {
  ZORLA_HEIF_FUNCTIONS(ZORLA_ON_DEMAND_MEMBER)
};

// libheif's functions, its codec plug-ins loaded once; nullptr when this
// system's libheif cannot be opened.
const HeifLibrary* heifLibrary();

}  // namespace zorla
