#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "core/ClientDeparture.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "overlay/OverlayState.h"
#include "overlay/CoverSchedule.h"
#include "overlay/HudPorts.h"
#include "platform/native/FakeOverlayPlatform.h"
#include "platform/native/FakePointerPlatform.h"
#include "platform/native/FakePopupMenu.h"
#include "platform/Platform.h"
#include "platform/native/NativePlatform.h"
#include "platform/ProcessControl.h"
#include "support/TestPng.h"

// A dispatcher over a fresh log file, with a fake window system and a main
// frame for the tables it creates. run() executes one batch and answers the
// log lines it wrote, each as "[category] message" without time and thread.
class DispatcherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dispatcher_.reset();
        frame_.reset();
        installNativePlatformForTesting({.overlay = &windows_, .schedule = &windows_});
        resetLogForTesting();
        Settings::resetForTesting();
        resetOverlayStateForTesting();
        frame_ = std::make_unique<HudWindowMain>(nullptr, &covers_);
        setConversationPartnerProcessId(0);
        logPath_ = directory_.path() + "/test.log";
        setLogFile(logPath_);
        consumed_ = logText().size();
        sleptMilliseconds() = 0;
        processes_ = nullptr;
        freshDispatcher();
    }

    // A new dispatcher whose pauses are only counted.
    void freshDispatcher()
    {
        dispatcher_ = std::make_unique<CommandDispatcher>(HudPorts{*frame_, *frame_, itemChanges_, covers_, windows_, pointer_, popupMenu_, testFontText(),
                                                                         windows_, processes_});
        dispatcher_->setSleeper([](int milliseconds) { sleptMilliseconds() += milliseconds; });
    }

    // A new dispatcher that controls processes through control.
    void handProcessControl(ProcessControl* control)
    {
        processes_ = control;
        freshDispatcher();
    }

    static int& sleptMilliseconds()
    {
        static int total = 0;
        return total;
    }

    void TearDown() override
    {
        dispatcher_.reset();
        frame_.reset();
        installNativePlatformForTesting();
        ClientDeparture::clear();
        resetLogForTesting();
        resetOverlayStateForTesting();
        Settings::resetForTesting();
        setConversationPartnerProcessId(0);
    }

    std::vector<std::string> run(const std::string& batch)
    {
        executed_ = false;
        stop_ = false;
        dispatcher_->executeText(batch, executed_, stop_);
        return newLogLines();
    }

    // The log lines written since the last look, in order.
    std::vector<std::string> newLogLines()
    {
        const std::string text = logText();
        std::vector<std::string> lines;
        size_t start = consumed_;
        consumed_ = text.size();
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 2;
            // "date time: [thread][category] message"
            const size_t category = line.find("][");
            lines.push_back(category == std::string::npos ? line : line.substr(category + 1));
        }
        return lines;
    }

    std::string logText() const
    {
        std::ifstream in(logPath_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs the line after warm-up lines, so that only its outcome is logged: "ok", "not", "silent" or "error: <text>".
    std::string outcomeOf(const std::string& line)
    {
        while (dispatcher_->executedCount() < 9)
            run("GSKH:Close");
        if (dispatcher_->executedCount() >= 49)
            return "too many lines for one dispatcher";
        const std::vector<std::string> lines = run(line);
        if (lines.empty())
            return "silent";
        // Items and tables may log lines of their own before the outcome.
        if (lines.back() == "[IPCServer] Successfully executed: " + line)
            return "ok";
        if (lines.back() == "[IPCServer] NOT executed: " + line)
            return "not";
        if (lines.size() >= 2 && lines.back() == "[IPCServer (Error)] Active command: " + line)
            return "error: " + lines[lines.size() - 2].substr(lines[lines.size() - 2].find("] ") + 2);
        std::string all = "unexpected:";
        for (const std::string& logged : lines)
            all += " {" + logged + "}";
        return all;
    }

    FakeOverlayPlatform windows_;
    FakePointerPlatform pointer_{windows_};
    FakePopupMenu popupMenu_;
    ProcessControl* processes_ = nullptr;
    // The test's own schedule, outliving its dispatcher and frame.
    CoverSchedule covers_{windows_, windows_};
    std::unique_ptr<HudWindowMain> frame_;
    CoverFrameRequests itemChanges_{covers_};
    TempDirectory directory_;
    std::string logPath_;
    size_t consumed_ = 0;
    std::unique_ptr<CommandDispatcher> dispatcher_;
    bool executed_ = false;
    bool stop_ = false;
};
