#pragma once
// poppler-glib, opened on first use (projectmodel/LibraryOnDemand.h): poppler
// and the libraries it needs cost start-up time, and only printing and a
// version's preview draw PDF pages.
#include <poppler.h>

#include "projectmodel/LibraryOnDemand.h"

namespace zorla {

#define ZORLA_POPPLER_FUNCTIONS(X) \
  X(poppler_document_new_from_bytes) \
  X(poppler_document_get_n_pages) \
  X(poppler_document_get_page) \
  X(poppler_page_get_size) \
  X(poppler_page_render) \
  X(poppler_page_render_for_printing)

struct PopplerLibrary {
  ZORLA_POPPLER_FUNCTIONS(ZORLA_ON_DEMAND_MEMBER)
};

// poppler-glib's functions; nullptr when this system's cannot be opened.
const PopplerLibrary* popplerLibrary();

}  // namespace zorla
