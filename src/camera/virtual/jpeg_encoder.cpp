#include "camera/virtual/jpeg_encoder.hpp"

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace kestrane::camera {

namespace {

constexpr int luma_quality = 90;
// Chroma is quantised by one, that is not at all: the dither's levels survive
// whole, and the flat colours that carry it cost the file little.
constexpr unsigned int chroma_table[DCTSIZE2] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr std::size_t app_header = 4;  // marker and length, which libjpeg writes itself

// libjpeg reports a failure by calling error_exit, which must not return.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jump_out(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// A destination that writes into the encoder's buffer and doubles it when full.
struct GrowingDestination {
  jpeg_destination_mgr manager;
  std::vector<unsigned char>* buffer;
  std::size_t written = 0;
};

void start_writing(j_compress_ptr info) {
  auto* dest = reinterpret_cast<GrowingDestination*>(info->dest);
  if (dest->buffer->size() < 65536) dest->buffer->resize(65536);
  dest->manager.next_output_byte = dest->buffer->data();
  dest->manager.free_in_buffer = dest->buffer->size();
}

boolean grow(j_compress_ptr info) {
  auto* dest = reinterpret_cast<GrowingDestination*>(info->dest);
  const std::size_t used = dest->buffer->size();
  dest->buffer->resize(2 * used);
  dest->manager.next_output_byte = dest->buffer->data() + used;
  dest->manager.free_in_buffer = dest->buffer->size() - used;
  return TRUE;
}

void finish_writing(j_compress_ptr info) {
  auto* dest = reinterpret_cast<GrowingDestination*>(info->dest);
  dest->written = dest->buffer->size() - dest->manager.free_in_buffer;
}

void configure(jpeg_compress_struct& info, int width, int height) {
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, luma_quality, TRUE);
  jpeg_add_quant_table(&info, 1, chroma_table, 100, TRUE);
  info.comp_info[0].h_samp_factor = 1;
  info.comp_info[0].v_samp_factor = 1;
  info.write_JFIF_header = FALSE;
  info.dct_method = JDCT_ISLOW;
}

// Kept free of objects with destructors, which a long jump would skip.
bool compress(jpeg_compress_struct& info, ErrorJump& error, GrowingDestination& dest,
              const unsigned char* ycc, int width, int height, const unsigned char* app1,
              std::size_t app1_size) {
  if (setjmp(error.jump)) return false;
  jpeg_create_compress(&info);
  info.dest = &dest.manager;
  configure(info, width, height);
  jpeg_start_compress(&info, TRUE);
  if (app1_size > app_header) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, app1 + app_header,
                      static_cast<unsigned int>(app1_size - app_header));
  }
  const std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPLE*>(ycc + row_bytes * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

std::vector<std::byte> JpegEncoder::encode(std::span<const unsigned char> ycc, int width,
                                           int height, std::span<const unsigned char> app1) {
  jpeg_compress_struct info{};
  ErrorJump error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jump_out;
  GrowingDestination dest{{}, &buffer_};
  dest.manager.init_destination = start_writing;
  dest.manager.empty_output_buffer = grow;
  dest.manager.term_destination = finish_writing;

  const bool done = compress(info, error, dest, ycc.data(), width, height, app1.data(), app1.size());
  jpeg_destroy_compress(&info);
  if (!done) return {};
  const auto* begin = reinterpret_cast<const std::byte*>(buffer_.data());
  return {begin, begin + dest.written};
}

}  // namespace kestrane::camera
