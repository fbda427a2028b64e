/*
 * Drives a resource report with invented clock times and counts, then compares the whole log, so
 * missing, extra or reordered lines all fail.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/ResourceReport.h"
#include "support/CapturedLog.h"

namespace {

using std::chrono::milliseconds;

TEST(ResourceReportTest, ReportsAtEachIntervalAndAtExitAndSaysALeakOnce)
{
    CapturedLog log;
    const auto start = ResourceReport::Clock::now();
    // The report gets lambdas that capture current and figures by reference, so changes made after
    // its construction show in the next sample.
    ResourceSample current{2, 30, {}};
    const int gdi = static_cast<int>(ResourceKind::GdiObject);
    current.counts[gdi] = 20;
    ProcessFigures figures;
    figures.handles = 87;
    figures.privateBytes = 4096;
    ResourceReport report(milliseconds(1000), start, [&] { return current; }, [&] { return figures; });

    report.onTick(start + milliseconds(999));
    EXPECT_TRUE(log.lines().empty()) << "not before the interval";
    // The count grows after each tick, so ticks 1 to 4 see 20, 40, 60 and 80, and the late one
    // sees 100.
    for (int i = 1; i <= 4; ++i) {
        report.onTick(start + milliseconds(1000 * i));
        current.counts[gdi] += 20;
    }
    // A tick late by several intervals reports once.
    report.onTick(start + milliseconds(9000));
    report.atExit();

    const std::string held = "held: GDI objects %d, device contexts 0, windows 0, timers 0, hooks 0, kernel handles 0, "
                             "menus 0; the system: GDI objects unknown, USER objects unknown, handles 87, private "
                             "bytes 4096, working set unknown";
    auto line = [&](const char* when, int count) {
        char text[512];
        std::snprintf(text, sizeof text, held.c_str(), count);
        return std::string("[Resources] ") + when + "tables 2, items 30; " + text;
    };
    // The leak line follows the third report, where the count has risen from 20 to 60 with tables
    // and items unchanged. The further rises to 80 and 100 add no second one.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  line("", 20), line("", 40), line("", 60),
                  "[Resources (Error)] Leak of GDI objects: 60 held, up from 20, while the tables (2) and items (30) "
                  "stayed the same",
                  line("", 80), line("", 100), line("At exit: ", 100)}));
}

} // namespace
