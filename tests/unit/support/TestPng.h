#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a PNG of straight (not premultiplied) RGBA pixels, one uint32_t per
// pixel as 0xAABBGGRR (bytes red, green, blue, alpha), rows top-down.
bool writeTestPng(const std::string& path, int width, int height, const std::vector<uint32_t>& rgba);

// A fresh empty directory below the system's temporary folder, removed with the object.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
