#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/HudWindowMain.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "items/DrawKey.h"
#include "items/TableItemServer.h"
#include "overlay/CoverSchedule.h"
#include "overlay/OverlayState.h"
#include "overlay/PointerSession.h"
#include "overlay/TableHud.h"
#include "overlay/WindowMouseMonitor.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/Canvas.h"
#include "platform/ImageDecoder.h"
#include "platform/WindowObjects.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/FakePointerPlatform.h"
#include "platform/native/FakePopupMenu.h"
#include "platform/native/NativePlatform.h"
#include "support/PortDoubles.h"

// An item that paints its whole rectangle in one colour, or throws from a
// chosen operation; its own changes tell the listener (the test's covers), as
// the notes icon's do.
class SolidItem : public TableItemServer {
public:
    SolidItem(int id, Size size, Colour colour, ItemChangeListener& changes)
        : TableItemServer(id, "Solid", &changes), size_(size), colour_(colour)
    {
    }

    void calculate() override
    {
        if (throwInCalculate)
            throw Exception("calculate failed");
        setSize(size_.width, size_.height);
    }
    void draw(Canvas& canvas, int x, int y, int width, int height, int) override
    {
        if (throwInDraw)
            throw Exception(throwText);
        // Straight into the pixels, as GDI fills do: colour bytes set, alpha 0.
        const PixelView& pixels = canvas.pixels();
        const uint32_t value = uint32_t(colour_.red()) << 16 | uint32_t(colour_.green()) << 8 | colour_.blue();
        for (int row = std::max(y, 0); row < std::min(y + height, pixels.height); ++row)
            for (int column = std::max(x, 0); column < std::min(x + width, pixels.width); ++column)
                pixels.at(column, row) = value;
    }
    void addDrawKey(DrawKey& key) const override
    {
        TableItemServer::addDrawKey(key);
        key.add(colour_);
    }
    // Marks the item changed without changing a pixel.
    void touch() { markChanged(); }
    bool takeChanged() override
    {
        ++takes;
        return TableItemServer::takeChanged();
    }
    int takes = 0; // how often a step asked for the changed flag
    void recolour(Colour colour)
    {
        colour_ = colour;
        markChanged();
    }

    bool throwInCalculate = false;
    bool throwInDraw = false;
    std::string throwText = "draw failed";

private:
    Size size_;
    Colour colour_;
};

// A fake OS layer, a main frame for queued work, a fresh log file and start settings.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::resetForTesting();
        resetOverlayStateForTesting();
        resetLogForTesting();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test runs of several checkouts on one machine apart.
        logPath_ = std::filesystem::temp_directory_path() /
                   (std::string("overlay-") + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" +
                    info->name() + ".log");
        std::filesystem::remove(logPath_);
        setLogFile(logPath_.string());
        installNativePlatformForTesting({.overlay = &fake, .schedule = &fake, .pointer = &pointer});
        frame = std::make_unique<HudWindowMain>(nullptr, &covers);
    }

    void TearDown() override
    {
        // A polled table's monitor thread may still be ending: it ends with the test.
        WindowMouseMonitor::endRetired();
        frame.reset();
        installNativePlatformForTesting();
        resetLogForTesting();
        std::filesystem::remove(logPath_);
        resetOverlayStateForTesting();
        Settings::resetForTesting();
    }

    // What the HUDs a test makes are handed: lines recorded, GUI work run by
    // the frame's tick, the items' own changes asking the covers for frames.
    HudPorts ports()
    {
        return {outbox, *frame, itemChanges, covers, fake, pointer, popupMenu, testFontText(), fake, processes};
    }

    // A solid item whose own changes ask this test's covers for frames.
    ItemRef solidItem(int id, Size size, Colour colour, Point at, bool visible = true)
    {
        ItemRef item(new SolidItem(id, size, colour, itemChanges));
        item->setPosition(at.x, at.y);
        item->setVisible(visible);
        return item;
    }

    // Runs the main frame's tick: the queued executors run on this (the GUI) thread.
    void tick() { frame->onTimer(); }

    // A cover timer message that read its window's link (key) before the link changed.
    // What the dispatcher does for the client: its lines changed what a cover
    // shows (the tests change items directly), then a "refresh" line.
    static void clientChangesAndRefreshes(const TableRef& hud)
    {
        hud->hud().noteClientChange();
        hud->refresh();
    }

    // The cover's tooltip timer fires, as the system fires it: only while it is armed.
    void fireTooltipTimer(WindowHandle cover)
    {
        if (fake.window(cover).timers.count(PointerSession::kTooltipTimerId))
            fake.deliver(cover, {WindowEvent::Kind::Timer, {}, PointerSession::kTooltipTimerId});
    }

    void coverTimerMessage(uint32_t key)
    {
        WindowObjects::dispatch(key, 0, {WindowEvent::Kind::Timer, {}, OverlayPlatform::kCoverTimerId}, "WUSC (Error)",
                                {});
    }

    // Swaps the image decoder alone; null leaves the process without one.
    void setImageDecoder(ImageDecoder* decoder)
    {
        Platform platform = installedPlatform();
        platform.images = decoder;
        installPlatform(platform);
    }

    // Log lines "[category] message" found, in order.
    std::vector<std::string> logLines(const std::string& fragment)
    {
        std::ifstream in(logPath_);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.find(fragment) != std::string::npos)
                found.push_back(line.substr(line.find("][") + 2 - 1));
        }
        return found;
    }

    FakeOverlayPlatform fake;
    FakePointerPlatform pointer{fake};
    FakePopupMenu popupMenu;
    // None unless a test hands the HUDs it makes one.
    ProcessControl* processes = nullptr;
    // Each test's own schedule, outliving its HUDs and its frame.
    CoverSchedule covers{fake, fake};
    CoverFrameRequests itemChanges{covers};
    std::unique_ptr<HudWindowMain> frame;
    RecordingOutbox outbox;

private:
    std::filesystem::path logPath_;
};

inline uint32_t alphaOf(uint32_t pixel) { return pixel >> 24; }
