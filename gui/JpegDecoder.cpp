#include "gui/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including its header
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "common/PluginError.h"

namespace {

// Every scan of a progressive stream revisits the whole picture; real pictures have about ten,
// a hostile stream can carry thousands and keep the decoder busy for minutes.
constexpr int kMaxScans = 100;

struct TErrorManager {
  jpeg_error_mgr Public;  // first, so libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf Escape;
  char Message[JMSG_LENGTH_MAX];
};

// Leaves libjpeg through the jump set by Guarded. Only libjpeg's C frames and the guarded
// step, which owns nothing that needs destroying, lie between the two.
[[noreturn]] void EscapeWith(j_common_ptr info, const char* message) {
  auto* errors = reinterpret_cast<TErrorManager*>(info->err);
  std::strncpy(errors->Message, message, JMSG_LENGTH_MAX - 1);
  errors->Message[JMSG_LENGTH_MAX - 1] = '\0';
  std::longjmp(errors->Escape, 1);
}

// libjpeg's own error_exit would end the host process.
[[noreturn]] void EscapeOnError(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  EscapeWith(info, message);
}

// To libjpeg a stream cut short or with damaged data is only a warning (it pads the picture
// with grey); a damaged skin picture is an error.
void EscapeOnWarning(j_common_ptr info, int level) {
  if (level < 0) EscapeOnError(info);
}

void LimitScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
    EscapeWith(info, "too many scans");
}

uint32_t PackRgb(const JSAMPLE* rgb) {
  return (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
}

}  // namespace

// Value-initialised, so destroying a session whose creation failed is safe.
struct TJpegDecoder::TSession {
  ~TSession() { jpeg_destroy_decompress(&Info); }

  jpeg_decompress_struct Info;
  TErrorManager Errors;
  jpeg_progress_mgr Progress;

  // Runs step, turning an escape out of libjpeg into EPluginError. The jump target must stay
  // in a frame that is still live, hence one frame around each libjpeg sequence.
  template <typename TStep>
  void Guarded(TStep step) {
    if (setjmp(Errors.Escape) == 0) {
      step();
      return;
    }
    jpeg_abort_decompress(&Info);
    throw EPluginError(std::string("JPEG picture: ") + Errors.Message);
  }
};

TJpegDecoder::TJpegDecoder(const uint8_t* data, size_t size) : FSession(std::make_unique<TSession>()) {
  TSession& session = *FSession;
  jpeg_decompress_struct& info = session.Info;
  info.err = jpeg_std_error(&session.Errors.Public);
  session.Errors.Public.error_exit = EscapeOnError;
  session.Errors.Public.emit_message = EscapeOnWarning;
  session.Progress.progress_monitor = LimitScans;
  session.Guarded([&] {
    jpeg_create_decompress(&info);
    info.progress = &session.Progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
  });
  // CMYK and YCCK streams (from print software) would need an inverted-ink conversion.
  if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)
    throw EPluginError("JPEG picture: only greyscale and colour (YCbCr or RGB) pictures are read");
  FWidth = static_cast<int32_t>(info.image_width);
  FHeight = static_cast<int32_t>(info.image_height);
}

TJpegDecoder::~TJpegDecoder() = default;

void TJpegDecoder::Decode(uint32_t* pixels, int32_t stride) {
  jpeg_decompress_struct& info = FSession->Info;
  FSession->Guarded([&] {
    info.out_color_space = JCS_RGB;  // greyscale streams are widened by libjpeg
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 3, 1);
    while (info.output_scanline < info.output_height) {
      uint32_t* out = pixels + static_cast<ptrdiff_t>(info.output_scanline) * stride;
      if (jpeg_read_scanlines(&info, row, 1) != 1) EscapeWith(reinterpret_cast<j_common_ptr>(&info), "no rows read");
      const JSAMPLE* in = row[0];
      for (JDIMENSION x = 0; x < info.output_width; ++x, in += 3) out[x] = PackRgb(in);
    }
    jpeg_finish_decompress(&info);
  });
}
