/*
 * Follows an image request from its text to cached pixels. The text is split into path, part and
 * opacity, the file is loaded, the part is cut out and the alpha scaled, and the result is kept
 * under the request text. The first two tests check parsing and opacity alone; the others run the
 * shared bitmap manager on real PNG files and a captured log, covering caching, failures, other
 * threads and error lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/Settings.h"
#include "platform/native/NativePlatform.h"
#include "resources/BitmapManager.h"
#include "support/CapturedLog.h"
#include "support/TestPng.h"

TEST(ImageRequestParsing, SplitsPathSubRectangleAndOpacity)
{
    struct Case {
        std::string request;
        std::string path;
        double opacity;
        Rect rectangle;
    };
    // Relative paths are expected below this folder, joined with forward slashes even when the
    // data directory is written with backslashes.
    const std::string images = "D:\\hud/Data/Images/";
    // The colon of a drive letter does not start an opacity, and the last bar splits off the part,
    // so a path may hold a bar itself. A part with three or five numbers is cut from the path but
    // gives an empty rectangle, and a number that cannot be read counts as 0. Opacity is a
    // percentage divided by 100, where 0 also stands for none given, and 150 is passed on as 1.5.
    const Case cases[] = {
        {"C:\\data\\a.png", "C:\\data\\a.png", 0, {}},
        {"C:\\data\\a.png:50", "C:\\data\\a.png", 0.5, {}},
        {"C:\\data\\a.png|0,0,16,16", "C:\\data\\a.png", 0, {0, 0, 16, 16}},
        {"C:\\data\\a.png|1, 2 ,3,4:25", "C:\\data\\a.png", 0.25, {1, 2, 3, 4}},
        {"C:\\data\\a.png|1,2,3", "C:\\data\\a.png", 0, {}},
        {"C:\\data\\a.png|1,2,3,4,5", "C:\\data\\a.png", 0, {}},
        {"C:\\data\\a.png|x,2,3,4", "C:\\data\\a.png", 0, {0, 2, 3, 4}},
        {"C:\\a|b.png|1,1,2,2", "C:\\a|b.png", 0, {1, 1, 2, 2}},
        {"C:\\data\\a.png:many", "C:\\data\\a.png", 0, {}},
        {"x\"q.png", "x\"q.png", 0, {}},
        {"Hud/cards-4.png", images + "Hud/cards-4.png", 0, {}},
        {"x.png:150", images + "x.png", 1.5, {}},
        {"", images, 0, {}},
        {"x", images + "x", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const ImageRequest parsed = parseImageRequest(c.request, "D:\\hud");
        EXPECT_EQ(parsed.path, c.path);
        EXPECT_NEAR(parsed.opacity, c.opacity, 1e-9);
        EXPECT_EQ(parsed.subRectangle, c.rectangle);
    }
}

TEST(ImageOpacity, ScalesNonZeroAlphaTruncatingAndHoldsItAtOpaque)
{
    struct Case {
        double opacity;
        uint32_t before;
        uint32_t after;
    };
    // The colours follow the alpha that was reached, not the opacity asked for. At 1.5 an alpha of
    // 200 is held at 255, so a colour of 100 grows by 255/200 to 127.5 and is stored as 128
    // (0x80). Growing it by 1.5 would give 150, too bright for its premultiplied pixel.
    const Case cases[] = {
        {0.5, 0xFFFF8000, 0x7F7F4000},  // opaque orange at half: alpha 127, colours follow
        {0.5, 0x01010101, 0x00000000},  // 0.5 truncates to 0
        {0.5, 0x00000000, 0x00000000},  // transparent stays transparent
        {0.3, 0xC8C86400, 0x3C3C1E00},  // 200 * 0.3 = 60
        {1.5, 0xC8C86400, 0xFFFF8000},  // 300 would wrap to 44; held at 255
        {1.5, 0x00000000, 0x00000000},
        {0.0, 0x80808080, 0x80808080},  // no opacity
        {-1.0, 0x80808080, 0x80808080},
        {300.0, 0x80808080, 0x80808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opacity << " of " << std::hex << c.before);
        Image image;
        image.width = 1;
        image.height = 1;
        image.pixels = {c.before};
        applyOpacity(image, c.opacity);
        EXPECT_EQ(image.pixels[0], c.after);
    }
}

namespace {

class BitmapManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        installNativePlatformForTesting();
        Settings::setDataDirectory(data.path());
        std::filesystem::create_directories(images);
        // The manager is one object shared by all tests in the process, so entries left by an
        // earlier test would upset the counts.
        BitmapManager::instance().clear();
        // A 20 x 18 picture: opaque, with a half-transparent first pixel.
        std::vector<uint32_t> pixels(20 * 18, 0xFF2040C0);
        pixels[0] = 0x80FFFFFF;
        ASSERT_TRUE(writeTestPng(sheet, 20, 18, pixels));
    }
    void TearDown() override
    {
        BitmapManager::instance().clear();
        Settings::resetForTesting();
    }

    // Members are initialised in the order they are declared, and each of the next two paths is
    // built from the one before, so this order must stay.
    TempDirectory data;
    std::string images = data.path() + "/Data/Images";
    std::string sheet = images + "/sheet.png";
    CapturedLog log;
};

} // namespace

TEST_F(BitmapManagerTest, LoadsEachRequestOnceAndSharesThePixels)
{
    BitmapManager& bitmaps = BitmapManager::instance();
    const Bitmap first = bitmaps.getBitmap(sheet);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(bitmaps.getImageSize(sheet), (Size{20, 18}));
    // Comparing the image pointers, not the pixels, shows that both bitmaps share one image.
    EXPECT_EQ(bitmaps.getBitmap(sheet).image(), first.image()) << "a cached copy, not a reload";
    EXPECT_EQ(bitmaps.entryCount(), 1u);
    // The file was written with red in the lowest byte, as 0xFF2040C0, and reads back with blue
    // there.
    EXPECT_EQ(first.image()->at(1, 0), 0xFFC04020u);
    EXPECT_EQ(first.image()->at(0, 0), 0x80808080u);

    // The same file with an opacity is an entry of its own, alpha halved.
    const Bitmap faded = bitmaps.getBitmap(sheet + ":50");
    ASSERT_TRUE(faded.isValid());
    EXPECT_EQ(bitmaps.entryCount(), 2u);
    // 255 * 0.5 is cut to 127, while the first pixel's 128 gives exactly 64.
    EXPECT_EQ(faded.image()->at(1, 0) >> 24, 127u);
    EXPECT_EQ(faded.image()->at(0, 0) >> 24, 64u);
    EXPECT_EQ(first.image()->at(1, 0), 0xFFC04020u) << "the plain entry is unchanged";

    // Starting at row 3 with 15 rows, the part ends at 18, exactly the image's lower edge, which
    // is still allowed.
    const std::string part = sheet + "|2,3,16,15";
    EXPECT_EQ(bitmaps.getImageSize(part), (Size{16, 15}));
    EXPECT_EQ(bitmaps.entryCount(), 3u);

    // Relative requests are found below the image folder; the key is the text as given.
    EXPECT_EQ(bitmaps.getImageSize("sheet.png|0,0,16,16"), (Size{16, 16}));
    EXPECT_EQ(bitmaps.entryCount(), 4u);

    bitmaps.clear();
    EXPECT_EQ(bitmaps.entryCount(), 0u);
    EXPECT_TRUE(first.isValid()) << "a bitmap handed out outlives the cache";
    EXPECT_TRUE(log.lines().empty()) << "on the GUI thread no lock lines";
}

// A part is refused when it is empty, starts below 0 or ends past the image. For the part at x =
// 2147483647 with width 10, a 32-bit sum would wrap to a negative number and seem to fit within
// 20, so the check must not rely on that sum.
TEST_F(BitmapManagerTest, NeverRemembersAFailure)
{
    BitmapManager& bitmaps = BitmapManager::instance();
    const std::string missing = images + "/later.png";
    const std::string broken = images + "/broken.png";
    std::ofstream(broken) << "no image here";
    // Sub-rectangles that leave the image, also where x + width or y + height wraps round in 32 bits.
    for (const std::string& request :
         {missing, missing + ":50", broken, sheet + "|10,10,16,16", sheet + "|0,0,4,0", sheet + "|-1,0,4,4",
          sheet + "|2147483647,0,10,10", sheet + "|0,2147483647,10,10", sheet + "|1,0,2147483647,1",
          sheet + "|0,1,1,2147483647", std::string("nothing.png")}) {
        SCOPED_TRACE(request);
        // The second round would show a failure kept from the first, for instance as an empty
        // entry that counts as found.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(bitmaps.getBitmap(request).isValid());
            EXPECT_EQ(bitmaps.getImageSize(request), (Size{0, 0}));
        }
    }
    EXPECT_EQ(bitmaps.entryCount(), 0u);

    // The file appears: the next request finds it.
    ASSERT_TRUE(writeTestPng(missing, 2, 3, std::vector<uint32_t>(6, 0xFF000000)));
    EXPECT_EQ(bitmaps.getImageSize(missing), (Size{2, 3}));
}

TEST_F(BitmapManagerTest, OtherThreadsLoadUnderTheGuiLock)
{
    Size loaded;
    // Starts at a size no image has, so the 0 x 0 checked below must come from the call.
    Size missing{-1, -1};
    std::thread worker([&] {
        loaded = BitmapManager::instance().getImageSize(sheet);
        missing = BitmapManager::instance().getImageSize(images + "/missing.png");
    });
    // Both results are written by the worker without a lock, so they may be read only after the
    // join.
    worker.join();
    EXPECT_EQ(loaded, (Size{20, 18}));
    EXPECT_EQ(missing, (Size{0, 0}));
    // Only the load that found a file takes the lock.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[BitmapManager] Mutex GUI Enter",
                                                     "[BitmapManager] Mutex GUI Entered"}));
}

TEST_F(BitmapManagerTest, ARefusedRequestIsLoggedOnceWithItsReasonAndAMissingFileStaysSilent)
{
    BitmapManager& bitmaps = BitmapManager::instance();
    const std::string broken = images + "/broken.png";
    std::ofstream(broken) << "no image here";
    struct Case {
        std::string request;
        std::string line; // empty: nothing is logged
    };
    // A missing file stays silent even when a part is asked for, since there is no image to
    // measure the part against. The last case is a good request and logs nothing either.
    const Case cases[] = {
        {sheet + "|2147483647,0,10,10",
         "[BitmapManager (Error)] Image \"" + sheet +
             "|2147483647,0,10,10\" refused: its part at 2147483647,0 of 10x10 does not lie within the 20x18 image"},
        {"sheet.png|10,10,16,16",
         "[BitmapManager (Error)] Image \"sheet.png|10,10,16,16\" refused: its part at 10,10 of 16x16 does not lie "
         "within the 20x18 image"},
        {broken, "[BitmapManager (Error)] Image \"" + broken + "\" refused: the file is not a PNG image that can be read"},
        {images + "/missing.png|0,0,4,4", ""},
        {sheet + "|0,0,4,4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // The log keeps growing from case to case, so only the lines added after this count belong
        // to the current one.
        const size_t before = log.lines().size();
        // As the text item asks when its text is set, then as every repaint asks again.
        bitmaps.getImageSize(c.request);
        // With the size query above, each request is made four times, yet a refused one may log a
        // single line.
        for (int repaint = 0; repaint < 3; ++repaint)
            bitmaps.getBitmap(c.request);
        // Kept in a local so that both iterators below come from the same vector.
        const std::vector<std::string> lines = log.lines();
        const std::vector<std::string> added(lines.begin() + static_cast<long>(before), lines.end());
        EXPECT_EQ(added, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}
