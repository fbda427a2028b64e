#pragma once

#include <optional>
#include <string>

#include "platform/Image.h"

// Reading image files: WIC on Windows, stb_image natively.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    virtual bool fileExists(const std::string& path) = 0;
    // The file decoded as PNG into premultiplied BGRA; nothing when it does not decode.
    virtual std::optional<Image> loadPng(const std::string& path) = 0;
};

// The installed platform bundle's decoder; throws when none is installed.
ImageDecoder& imageDecoder();
