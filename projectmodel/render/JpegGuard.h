#pragma once
// libjpeg's hooks for decoding files we did not write. Errors longjmp to the
// caller's setjmp on `jump` (see the note in ImageDecoderPng.cpp); messages
// are dropped, though warnings are still counted in `num_warnings`; a
// progressive file of more scans than kMaxScans is an error, since thousands
// of tiny scans cost time out of all proportion to its size; and the codec's
// own buffers are capped.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <csetjmp>

namespace zorla::jpegguard {

inline constexpr int kMaxScans = 1000;
inline constexpr long kMaxCodecMemory = 256L * 1024 * 1024;

struct Guard {
  // First, so that the error manager libjpeg hands back is the guard.
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
};

[[noreturn]] inline void fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Guard*>(cinfo->err)->jump, 1); }

inline void quiet(j_common_ptr) {}

inline void countScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) fail(cinfo);
}

// Before jpeg_create_decompress: the error manager.
inline void prepare(jpeg_decompress_struct& cinfo, Guard& guard) {
  cinfo.err = jpeg_std_error(&guard.errors);
  guard.errors.error_exit = fail;
  guard.errors.output_message = quiet;
  guard.progress.progress_monitor = countScans;
}

// After jpeg_create_decompress, which clears every field but the error
// manager: the scan count and the memory cap.
inline void watch(jpeg_decompress_struct& cinfo, Guard& guard) {
  cinfo.progress = &guard.progress;
  cinfo.mem->max_memory_to_use = kMaxCodecMemory;
}

}  // namespace zorla::jpegguard
