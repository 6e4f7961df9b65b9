#pragma once
// A memory resource for JSON documents that are read whole and kept whole
// (project files): allocation is a pointer bump in large blocks that ask the
// kernel for transparent huge pages, and nothing is freed until the last
// value using it goes. Page faults, not parsing, dominated reading a large
// project before this. Safe to allocate from on several threads, since a
// node copied out of a project on any thread allocates here too.
#include <boost/json/storage_ptr.hpp>

#include <cstddef>

namespace zorla::json {

// A fresh arena whose first block suits a document of `expectedBytes` bytes.
boost::json::storage_ptr makeArena(std::size_t expectedBytes);

}  // namespace zorla::json
