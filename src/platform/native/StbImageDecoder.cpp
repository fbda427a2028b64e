#include "platform/native/StbImageDecoder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/PixelFormat.h"

// Other formats are refused: the files are read as PNG whatever their name.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// Our images are small; a side beyond this is a broken or hostile file, and
// refusing it keeps a bad header from asking for gigabytes.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

bool StbImageDecoder::fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<Image> StbImageDecoder::loadPng(const std::string& path)
{
    // A folder opens as a stream but throws on reading; only files are images.
    if (!fileExists(path))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<char> bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<Image> decodePng(const uint8_t* bytes, size_t size)
{
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (!rgba)
        return std::nullopt;
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        image.pixels[i] = premultipliedPixel(p[0], p[1], p[2], p[3]);
    }
    stbi_image_free(rgba);
    return image;
}
