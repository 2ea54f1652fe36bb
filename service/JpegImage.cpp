#include "service/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace tally::service {
namespace {

// libjpeg's default error handler ends the process; ours jumps back and reports a failure.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void silence(j_common_ptr, int) {}

struct Rgb {
    int r, g, b;
};

Rgb colourFor(int seed, int shift) {
    // A small fixed palette walked by the seed keeps every picture pleasant.
    static constexpr Rgb palette[] = {{38, 70, 83},   {42, 157, 143}, {233, 196, 106}, {244, 162, 97},
                                      {231, 111, 81}, {69, 123, 157}, {168, 218, 220}, {29, 53, 87}};
    constexpr int size = sizeof(palette) / sizeof(palette[0]);
    return palette[((seed + shift) % size + size) % size];
}

// One row of the gradient from `from` to `to` along x + y.
void fillRow(unsigned char* row, int width, int y, double span, Rgb from, Rgb to) {
    for (int x = 0; x < width; ++x) {
        const double t = (x + y) / span;
        unsigned char* p = row + static_cast<std::size_t>(x) * 3;
        p[0] = static_cast<unsigned char>(from.r + (to.r - from.r) * t);
        p[1] = static_cast<unsigned char>(from.g + (to.g - from.g) * t);
        p[2] = static_cast<unsigned char>(from.b + (to.b - from.b) * t);
    }
}

// Kept free of C++ objects with destructors between setjmp and the last libjpeg call. Rows are
// drawn one at a time into `row` (width * 3 bytes), never the whole picture at once.
bool encode(int width, int height, Rgb from, Rgb to, unsigned char* row, unsigned char** out,
            unsigned long* outSize) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = silence;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    const double span = static_cast<double>(width + height - 2 > 0 ? width + height - 2 : 1);
    while (info.next_scanline < info.image_height) {
        fillRow(row, width, static_cast<int>(info.next_scanline), span, from, to);
        JSAMPROW rows[] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::optional<std::string> JpegImage::gradient(int width, int height, int seed) {
    if (width < 1 || height < 1 || width > maxSide || height > maxSide ||
        static_cast<long>(width) * height > maxPixels) {
        return std::nullopt;
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok =
        encode(width, height, colourFor(seed, 0), colourFor(seed / 8 + 3, 1), row.data(), &buffer, &size);
    if (!ok || !buffer) {
        std::free(buffer);
        return std::nullopt;
    }
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

} // namespace tally::service
