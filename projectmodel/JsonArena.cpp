/*
 * Serves JSON allocations by advancing a cursor through large anonymous mappings, which are
 * unmapped together when the resource is destroyed. makeArena picks the first block's size;
 * do_allocate takes the mutex, advances the cursor and calls grow when the current block cannot
 * hold the request. In AddressSanitizer builds makeArena returns the default storage instead.
 */
#include "projectmodel/JsonArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <boost/container/pmr/memory_resource.hpp>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace zorla::json {

namespace {

constexpr std::size_t kMinBlock = 256 * 1024;
constexpr std::size_t kMaxBlock = 64 * 1024 * 1024;
// Hugepages cover 2 MiB; smaller blocks gain nothing from the advice.
constexpr std::size_t kHugeAdviceFrom = 2 * 1024 * 1024;

class Arena final : public boost::container::pmr::memory_resource {
 public:
  explicit Arena(std::size_t firstBlock) : next_(std::clamp(firstBlock, kMinBlock, kMaxBlock)) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() override {
    for (const auto& b : blocks_) ::munmap(b.base, b.size);
  }

 private:
  struct Block {
    void* base;
    std::size_t size;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    std::lock_guard lock(mutex_);
    // Rounds up to the alignment, which must be a power of two for this mask: 0x1003 aligned to 8
    // becomes 0x1008.
    std::uintptr_t at = (cursor_ + alignment - 1) & ~(alignment - 1);
    // Before the first block both cursor_ and end_ are 0, so without the zero test a request for
    // no bytes would return null.
    if (cursor_ == 0 || at + bytes > end_) {
      // The added alignment leaves room for rounding up inside the new block. What remained of the
      // old block is not used again.
      grow(bytes + alignment);
      at = (cursor_ + alignment - 1) & ~(alignment - 1);
    }
    cursor_ = at + bytes;
    return reinterpret_cast<void*>(at);
  }

  void do_deallocate(void*, std::size_t, std::size_t) override {}

  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  void grow(std::size_t atLeast) {
    // Whole 4096-byte pages, so 5000 becomes 8192. A request larger than next_ gets a block of its
    // own size, even beyond kMaxBlock.
    const std::size_t size = std::max(next_, (atLeast + 4095) & ~std::size_t{4095});
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    if (size >= kHugeAdviceFrom) ::madvise(base, size, MADV_HUGEPAGE);
    blocks_.push_back({base, size});
    cursor_ = reinterpret_cast<std::uintptr_t>(base);
    end_ = cursor_ + size;
    next_ = std::min(next_ * 2, kMaxBlock);
  }

  std::mutex mutex_;
  std::vector<Block> blocks_;
  std::uintptr_t cursor_ = 0;
  std::uintptr_t end_ = 0;
  std::size_t next_;
};

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORLA_ARENA_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZORLA_ARENA_UNDER_ASAN 1
#endif

boost::json::storage_ptr makeArena(std::size_t expectedBytes) {
#ifdef ZORLA_ARENA_UNDER_ASAN
  // Packed allocations would hide overruns from AddressSanitizer; sanitizer
  // and fuzz builds keep each allocation separate.
  (void)expectedBytes;
  return {};
#else
  // A parsed document takes several times its text; start near that.
  return boost::json::make_shared_resource<Arena>(expectedBytes * 4);
#endif
}

}  // namespace zorla::json
