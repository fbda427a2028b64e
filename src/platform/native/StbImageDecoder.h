#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/ImageDecoder.h"

// PNG decoding for the native build, with stb_image.
class StbImageDecoder : public ImageDecoder {
public:
    bool fileExists(const std::string& path) override;
    std::optional<Image> loadPng(const std::string& path) override;
};

// PNG bytes to premultiplied BGRA; nothing when they are not a PNG image of a
// sane size.
std::optional<Image> decodePng(const uint8_t* bytes, size_t size);
