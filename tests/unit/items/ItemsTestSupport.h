#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/Settings.h"
#include "items/TableItemServer.h"
#include "items/TableItemServerMenu.h"
#include "platform/ImageDecoder.h"
#include "platform/PixelFormat.h"
#include "platform/TextBackend.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/FakePointerPlatform.h"
#include "platform/native/FakePopupMenu.h"
#include "platform/native/NativePlatform.h"
#include "resources/BitmapManager.h"
#include "resources/FontManager.h"
#include "support/PortDoubles.h"

// Images served from memory by path, so item tests need no files.
class MemoryImageDecoder : public ImageDecoder {
public:
    bool fileExists(const std::string& path) override { return images.count(path) != 0; }
    std::optional<Image> loadPng(const std::string& path) override
    {
        auto found = images.find(path);
        if (found == images.end())
            return std::nullopt;
        return found->second;
    }
    std::map<std::string, Image> images;
};

// An opaque image filled with one colour.
inline Image solidImage(int width, int height, Colour colour)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u | pixelFromColour(colour));
    return image;
}

// The fixture of every item test: the native text backend, images from memory
// below the data directory "/data", a fresh bitmap cache, ports that record
// outgoing lines and run GUI work at once, and a log file in a temporary folder.
class ItemsTest : public ::testing::Test {
protected:
    static constexpr const char* kData = "/data";

    void SetUp() override
    {
        installNativePlatformForTesting({.images = &decoder});
        Settings::resetForTesting();
        Settings::setDataDirectory(kData);
        BitmapManager::instance().clear();
        folder = std::filesystem::temp_directory_path() /
                 ("items-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        resetLogForTesting();
        setLogFile((folder / "GlimmerstackHud.log").string());
    }

    void TearDown() override
    {
        resetLogForTesting();
        BitmapManager::instance().clear();
        installNativePlatformForTesting();
        std::filesystem::remove_all(folder);
    }

    void addImage(const std::string& relative, Image image) { decoder.images[kData + relative] = std::move(image); }

    std::vector<std::string> sentLines() { return outbox.lines(); }

    std::string logText()
    {
        std::ifstream in(folder / "GlimmerstackHud.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    MemoryImageDecoder decoder;
    std::filesystem::path folder;
    RecordingOutbox outbox;
    RunAtOnceQueue gui;
    CountingChanges changes;
    ItemPorts ports{outbox, changes};
    // The menu icon's pointer and pop-up menu.
    FakeOverlayPlatform windows;
    FakePointerPlatform pointer{windows};
    FakePopupMenu menus;
    TableMenuPorts menuPorts{outbox, gui, pointer, menus};
};

// An item of a fixed size that records how it was drawn and hit.
class ProbeItem : public TableItemServer {
public:
    struct DrawCall {
        int x, y, cellWidth, cellHeight, flag;
    };

    ProbeItem(int width, int height, std::string typeName = "TableItem")
        : TableItemServer(0, "Probe"), typeName_(std::move(typeName))
    {
        setSize(width, height);
    }

    void draw(Canvas&, int x, int y, int cellWidth, int cellHeight, int flag) override
    {
        draws.push_back({x, y, cellWidth, cellHeight, flag});
    }
    bool onClick(int x, int y, int flag) override
    {
        clicks.push_back({x, y});
        return clickResult;
    }
    std::string getTypeName() const override { return typeName_; }
    void change() { markChanged(); }

    std::vector<DrawCall> draws;
    std::vector<Point> clicks;
    bool clickResult = true;

private:
    std::string typeName_;
};

// Fixed test font sizes (see TestFont.h): an 8-point normal glyph is 5 x 11.
inline constexpr const char* kFont8 = "8,74,Test Sans,90,90,false";
inline constexpr int kGlyphWidth8 = 5;
inline constexpr int kGlyphHeight8 = 11;
