/*
 * Gives tests PNG files with chosen pixels and temporary directories of their own.
 */
#include "support/TestPng.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

bool writeTestPng(const std::string& path, int width, int height, const std::vector<uint32_t>& rgba)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(rgba.size() * 4);
    // Taking the lowest byte first gives R, G, B, A on any byte order: 0x80112233 becomes 33, 22,
    // 11, 80.
    for (uint32_t pixel : rgba)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(pixel >> shift));
    return stbi_write_png(path.c_str(), width, height, 4, bytes.data(), width * 4) != 0;
}

TempDirectory::TempDirectory()
{
    // The process id separates programs running at once, the counter separates objects within one.
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path() /
                      ("hud-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    path_ = base.string();
}

TempDirectory::~TempDirectory()
{
    // With an error code the removal reports failure without throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}
