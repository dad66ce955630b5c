#include "platform/pixels/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports fatal errors through error_exit, which must not return.
// It longjmps back into the function that set the jump point. A longjmp
// that skips the destructor of a C++ object is undefined behaviour, so the
// functions that hold a jump point (RunHeader, RunDecode) have only trivial
// locals and everything they need lives in a plain job record; helpers they
// call that build C++ objects never call into libjpeg.

namespace {

struct TErrorManager {
  jpeg_error_mgr Base;  // first member: libjpeg sees only this part
  std::jmp_buf Jump;
};

void OnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TErrorManager*>(cinfo->err)->Jump, 1);
}

// Warnings (corrupt data, premature end) are counted by the library in
// num_warnings; nothing is printed.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) cinfo->err->num_warnings++;
}

// A source manager over a byte range. At the end of the data it feeds a
// fake end-of-image marker, so a truncated picture ends as a warning.
struct TSourceManager {
  jpeg_source_mgr Base;
  const uint8_t* Data;
  size_t Size;
  JOCTET Eoi[2];
};

void SourceInit(j_decompress_ptr) {}
boolean SourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TSourceManager*>(cinfo->src);
  WARNMS(cinfo, JWRN_JPEG_EOF);
  src->Eoi[0] = 0xFF;
  src->Eoi[1] = JPEG_EOI;
  src->Base.next_input_byte = src->Eoi;
  src->Base.bytes_in_buffer = 2;
  return TRUE;
}
void SourceSkip(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<TSourceManager*>(cinfo->src);
  if (count <= 0) return;
  while (size_t(count) > src->Base.bytes_in_buffer) {
    count -= long(src->Base.bytes_in_buffer);
    SourceFill(cinfo);
  }
  src->Base.next_input_byte += count;
  src->Base.bytes_in_buffer -= size_t(count);
}
void SourceTerm(j_decompress_ptr) {}

// Stops a picture with too many scans; the library calls it between the
// steps of reading its input.
struct TProgress {
  jpeg_progress_mgr Base;
  bool TooManyScans;
};

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (info->input_scan_number <= kMaxJpegScans) return;
  reinterpret_cast<TProgress*>(cinfo->progress)->TooManyScans = true;
  cinfo->err->msg_code = JERR_NOT_COMPILED;
  cinfo->err->error_exit(cinfo);
}

struct TJob {
  jpeg_decompress_struct Info;
  TErrorManager Error;
  TSourceManager Source;
  TProgress Progress;
  bool Created;
  TJpegHeader Header;
  TBitmap* Out;
  bool BitmapReady;
  bool FourComponents;   // CMYK rows to turn into BGR as they come
  JDIMENSION Converted;  // rows turned so far
  JDIMENSION BatchEnd;   // the row after the batch being read
  JSAMPROW Rows[16];
};

void InitJob(TJob& job, const uint8_t* data, size_t size) {
  std::memset(&job.Info, 0, sizeof job.Info);
  job.Info.err = jpeg_std_error(&job.Error.Base);
  job.Error.Base.error_exit = OnError;
  job.Error.Base.emit_message = OnMessage;
  job.Source.Base.init_source = SourceInit;
  job.Source.Base.fill_input_buffer = SourceFill;
  job.Source.Base.skip_input_data = SourceSkip;
  job.Source.Base.resync_to_restart = jpeg_resync_to_restart;
  job.Source.Base.term_source = SourceTerm;
  job.Source.Base.next_input_byte = data;
  job.Source.Base.bytes_in_buffer = size;
  job.Source.Data = data;
  job.Source.Size = size;
  job.Progress.Base.progress_monitor = OnProgress;
  job.Progress.TooManyScans = false;
  job.Created = false;
  job.Out = nullptr;
  job.BitmapReady = false;
  job.FourComponents = false;
  job.Converted = 0;
  job.BatchEnd = 0;
}

// Creates the decompressor and reads the header; true when a header was read.
bool StartJob(TJob* job) {
  jpeg_create_decompress(&job->Info);
  job->Created = true;
  // Bounds the library's own working memory (progressive coefficients):
  // past it the library asks for backing store, which it does not have,
  // and fails.
  job->Info.mem->max_memory_to_use = long(kMaxJpegWorkBytes);
  job->Info.src = &job->Source.Base;
  job->Info.progress = &job->Progress.Base;
  if (jpeg_read_header(&job->Info, TRUE) != JPEG_HEADER_OK) return false;
  job->Header.Width = job->Info.image_width;
  job->Header.Height = job->Info.image_height;
  job->Header.Greyscale = job->Info.jpeg_color_space == JCS_GRAYSCALE;
  job->Header.Progressive = jpeg_has_multiple_scans(&job->Info) != 0;
  return job->Header.Width > 0 && job->Header.Height > 0;
}

bool RunHeader(TJob* job) {
  if (setjmp(job->Error.Jump)) return false;
  return StartJob(job);
}

// Chooses the output and creates the bitmap. No libjpeg call inside.
bool PrepareOutput(TJob* job) {
  jpeg_decompress_struct& info = job->Info;
  // Component counts other than 1, 3 and 4 have no colour space the
  // library can convert from; decoding would fail at its start.
  if (info.jpeg_color_space == JCS_UNKNOWN) return false;
  if (!JpegSizeProblem(job->Header).empty()) return false;
  TPixelFormat format = pf24Bit;
  if (job->Header.Greyscale) {
    format = pf8Bit;
    info.quantize_colors = TRUE;
    info.desired_number_of_colors = 236;
  } else if (info.out_color_space == JCS_CMYK || info.out_color_space == JCS_YCCK) {
    // The library turns YCCK into CMYK; CmykRowsToBgr does the rest.
    info.out_color_space = JCS_CMYK;
    format = pf32Bit;
    job->FourComponents = true;
  } else {
    info.out_color_space = JCS_EXT_BGR;
  }
  info.do_block_smoothing = TRUE;
  info.buffered_image = FALSE;
  info.scale_num = 1;
  info.scale_denom = 1;
  // Refuse what cannot be held before the library allocates for it.
  // (A width past 2^30 is refused before StrideFor, whose answer is 0 for a
  // row it cannot express; 0 is refused too.)
  if (job->Header.Width > (1u << 30)) return false;
  const int32_t stride = TBitmap::StrideFor(int32_t(job->Header.Width), format);
  const uint64_t bytes = uint64_t(stride) * job->Header.Height;
  if (stride <= 0 || bytes > kMaxBitmapBytes) return false;
  return job->Out->SetSize(int32_t(job->Header.Width), int32_t(job->Header.Height), format);
}

// The grey levels of the library's colour map become the palette.
void TakePalette(TJob* job) {
  jpeg_decompress_struct& info = job->Info;
  std::vector<uint32_t> palette;
  if (info.colormap && info.actual_number_of_colors > 0) {
    for (int i = 0; i < info.actual_number_of_colors && i < 256; ++i) {
      const uint32_t g = info.colormap[0][i];
      palette.push_back(g | (g << 8) | (g << 16));
    }
  }
  job->Out->SetPalette(std::move(palette));
}

// CMYK rows (C, M, Y, K a pixel, as the library hands out CMYK and YCCK
// pictures) become blue, green, red and 0 in place. Adobe's programs, and
// every tool that follows them (libjpeg writes the Adobe marker with every
// four-component picture), store the components inverted: 255 is no ink.
void CmykRowsToBgr(TJob* job, JDIMENSION first, JDIMENSION count) {
  job->Converted = first + count;
  const bool inverted = job->Info.saw_Adobe_marker != 0;
  const int32_t width = int32_t(job->Header.Width);
  for (JDIMENSION i = 0; i < count; ++i) {
    uint8_t* p = job->Out->Row(int32_t(first + i));
    for (int32_t x = 0; x < width; ++x, p += 4) {
      uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      // (a * b + 127) / 255: the product of two 8-bit fractions, rounded.
      p[0] = uint8_t((y * k + 127) / 255);
      p[1] = uint8_t((m * k + 127) / 255);
      p[2] = uint8_t((c * k + 127) / 255);
      p[3] = 0;
    }
  }
}

// Errors that mean the picture cannot be decoded here at all, rather than
// damage found on the way: no rows exist to hand out.
bool IsRefusal(int code) {
  return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ||
         code == JERR_CONVERSION_NOTIMPL;
}

// 0: no picture; 1: decoding stopped by an error after the bitmap existed;
// 2: decoded to the end.
int RunDecode(TJob* job) {
  if (setjmp(job->Error.Jump)) {
    if (!job->BitmapReady || job->Progress.TooManyScans || IsRefusal(job->Error.Base.msg_code))
      return 0;
    // The batch the damage interrupted: its rows decoded before it, and
    // the untouched ones (black either way for inverted components).
    if (job->FourComponents && job->BatchEnd > job->Converted)
      CmykRowsToBgr(job, job->Converted, job->BatchEnd - job->Converted);
    return 1;
  }
  if (!StartJob(job)) return 0;
  if (!PrepareOutput(job)) return 0;
  job->BitmapReady = true;
  jpeg_start_decompress(&job->Info);
  if (job->Header.Greyscale) TakePalette(job);
  while (job->Info.output_scanline < job->Info.output_height) {
    const JDIMENSION first = job->Info.output_scanline;
    JDIMENSION count = job->Info.output_height - first;
    if (count > 16) count = 16;
    for (JDIMENSION i = 0; i < count; ++i) job->Rows[i] = job->Out->Row(int32_t(first + i));
    job->BatchEnd = first + count;
    const JDIMENSION read = jpeg_read_scanlines(&job->Info, job->Rows, count);
    if (job->FourComponents) CmykRowsToBgr(job, first, read);
    if (read == 0) break;
  }
  jpeg_finish_decompress(&job->Info);
  return 2;
}

}  // namespace

std::string JpegSizeProblem(const TJpegHeader& header) {
  if (uint64_t(header.Width) * header.Height <= kMaxJpegPixels) return "";
  return "larger than " + std::to_string(kMaxJpegPixels / 1'000'000) +
         " megapixels: " + std::to_string(header.Width) + " x " + std::to_string(header.Height);
}

bool ReadJpegHeader(const uint8_t* data, size_t size, TJpegHeader& header) {
  header = TJpegHeader{};
  if (!data || size == 0) return false;
  TJob job;
  InitJob(job, data, size);
  const bool ok = RunHeader(&job);
  if (job.Created) jpeg_destroy_decompress(&job.Info);
  if (ok) header = job.Header;
  return ok;
}

TJpegResult DecodeJpeg(const uint8_t* data, size_t size, TBitmap& out) {
  out.Clear();
  if (!data || size == 0) return TJpegResult::None;
  TJob job;
  InitJob(job, data, size);
  job.Out = &out;
  const int state = RunDecode(&job);
  const long warnings = job.Error.Base.num_warnings;
  if (job.Created) jpeg_destroy_decompress(&job.Info);
  if (state == 0) {
    out.Clear();
    return TJpegResult::None;
  }
  return state == 2 && warnings == 0 ? TJpegResult::Complete : TJpegResult::Partial;
}
