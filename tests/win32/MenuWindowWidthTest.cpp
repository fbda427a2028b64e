#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "overlay/MenuWindowLayout.h"
#include "platform/TextBackend.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/Win32Platform.h"
#include "resources/FontManager.h"

namespace {

class MenuWindowWidth : public testing::Test {
protected:
    static void SetUpTestSuite() { installWin32Platform(); }
};

} // namespace

// The flat menu window is as wide as its widest label, as painted, plus 26:
// the labels start 13 pixels in, so the widest ends 13 pixels short of the
// right edge, give or take the glyphs' side bearings.
TEST_F(MenuWindowWidth, IsTheWidestPaintedLabelPlus26)
{
    const std::vector<std::vector<std::string>> menus = {
        {"Configure Statistics", "Save Layout", "Reset", "-", "Show Last Hand", "-", "Treat as Normal"},
        {"Treat as 6 Max", "Treat as 5 Max", "-", "Treat as Normal"},
        {"WWWWWWWWWW", "iiiiiiiiii"},
    };
    const MenuColours colours{Colour::fromRgb(255, 255, 255), Colour::fromRgb(0, 0, 255), Colour::fromRgb(0, 255, 0)};
    for (const std::vector<std::string>& labels : menus) {
        SCOPED_TRACE(labels.front());
        std::vector<PopupMenuEntry> entries;
        for (size_t i = 0; i < labels.size(); ++i)
            entries.push_back({labels[i], static_cast<int>(i + 1), {}});
        FontManager::instance().resetForTesting();
        const MenuWindowLayout layout(entries, textBackend().defaultGuiFont());
        const Size window = layout.windowSize();

        GdiCanvas canvas(window.width, window.height);
        ASSERT_TRUE(canvas.isValid());
        layout.paint(canvas, {-100, -100}, colours);

        // What the canvas measures for each label in the font it painted with.
        int widest = 0;
        for (const std::string& label : labels)
            if (label != "-")
                widest = std::max(widest, canvas.textExtent(label).width);
        EXPECT_EQ(window.width, widest + 26);

        // The ink of the labels: neither the background nor the frame and separators.
        int inkRight = 0;
        for (int y = 1; y < window.height - 1; ++y)
            for (int x = 1; x < window.width - 1; ++x) {
                const uint32_t rgb = canvas.pixels().at(x, y) & 0xFFFFFF;
                if (rgb != 0xFFFFFF && rgb != 0x0000FF)
                    inkRight = std::max(inkRight, x + 1);
            }
        const int slack = window.width - inkRight;
        EXPECT_GE(slack, 13 - 3) << "ink right edge " << inkRight << " of " << window.width;
        EXPECT_LE(slack, 13 + 3) << "ink right edge " << inkRight << " of " << window.width;
    }
}
