#pragma once

#include "platform/ImageDecoder.h"

// PNG decoding with the Windows Imaging Component. Only the PNG decoder is
// used, whatever the file's name, and pixels come out premultiplied exactly
// as the native decoder's do.
class WicImageDecoder : public ImageDecoder {
public:
    bool fileExists(const std::string& path) override;
    std::optional<Image> loadPng(const std::string& path) override;
};
