/*
 * Checks that FontManager measures a font's sample characters once, keeps their extents, and
 * answers later measurements from them without going back to the backend. The fixture installs a
 * fake backend that counts each text and DPI it is asked for, and resets the shared manager, so a
 * test can compare sizes, call counts and log lines. Several tests fetch the font first and then
 * clear the counts, which leaves only the calls of the step under test. In those counts a
 * one-character key means measuring by character, a longer key means the text was measured whole.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/DrawingDpi.h"
#include "platform/TextBackend.h"
#include "platform/native/NativePlatform.h"
#include "resources/FontManager.h"
#include "support/CapturedLog.h"

namespace {

// Every character has its own extent, and a text of several characters
// measures differently from the sum, so a test sees which way a width came.
// Heights grow with the DPI (0, the system's, is 96).
class RecordingBackend : public TextBackend {
public:
    // Widths run from 1 to 7. 'b' is 98, so it is 98 % 7 + 1 = 1 wide, and 14 high at 96 DPI or 14
    // * 144 / 96 = 21 at 144. The cast keeps the remainder from going negative for characters
    // above 0x7F where char is signed.
    static Size extentAt(char c, int dpi)
    {
        return Size{static_cast<unsigned char>(c) % 7 + 1, (c == 'b' ? 14 : 10) * (dpi ? dpi : 96) / 96};
    }
    static Size extentOf(char c) { return extentAt(c, 0); }

    Size measure(const Font&, int dpi, std::string_view text) override
    {
        ++calls[std::string(text)];
        ++callsAtDpi[dpi];
        if (text.size() == 1)
            return extentAt(text[0], dpi);
        // Out of reach of any character sum in these tests: "ab" measured whole is 1002 by 99,
        // added up from its characters 7 + 1 = 8 by 14.
        return Size{1000 + static_cast<int>(text.size()), 99};
    }
    Size measureWideChar(const Font&, int, char16_t) override { return Size{}; }
    Font defaultGuiFont() override { return Font{}; }

    std::map<std::string, int> calls;
    std::map<int, int> callsAtDpi;
};

class FontManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        installNativePlatformForTesting({.text = &backend});
        // The manager is one instance shared by all tests, so fonts left over from an earlier one
        // would change fontCount and the number of backend calls.
        FontManager::instance().resetForTesting();
    }
    void TearDown() override
    {
        FontManager::instance().resetForTesting();
        // The backend is a member of the fixture and dies soon after this, so the platform must
        // let go of the pointer to it here.
        installNativePlatformForTesting();
    }

    Font cachedFont() { return FontManager::instance().getFont(9, 74, 90, 92, false, "Tahoma"); }

    RecordingBackend backend;
    CapturedLog log;
};

} // namespace

TEST(FontManagerSample, HoldsEachOfTheNinetyOneCharactersOnceWithZBeforeY)
{
    const std::string_view sample = FontManager::sampleCharacters;
    EXPECT_EQ(sample.size(), 91u);
    // A set drops repeats, so 91 here as well as in the length proves that no character occurs
    // twice.
    EXPECT_EQ(std::set<char>(sample.begin(), sample.end()).size(), 91u);
    EXPECT_LT(sample.find('Z'), sample.find('Y'));
}

TEST_F(FontManagerTest, MeasuresTheSampleOncePerDistinctFont)
{
    FontManager& fonts = FontManager::instance();
    const Font first = cachedFont();
    EXPECT_EQ(first, (Font{9, 74, 90, 92, false, "Tahoma"}));
    EXPECT_EQ(fonts.fontCount(), 1u);
    EXPECT_EQ(backend.calls.size(), 91u);
    for (const auto& [text, count] : backend.calls)
        EXPECT_EQ(count, 1) << text;

    cachedFont();
    EXPECT_EQ(fonts.fontCount(), 1u) << "the same six values share an entry";
    // Still 1 after the second request, so the sample was not measured again.
    EXPECT_EQ(backend.calls["A"], 1);

    // Each attribute on its own makes another font; the face name's case counts.
    fonts.getFont(10, 74, 90, 92, false, "Tahoma");
    fonts.getFont(9, 75, 90, 92, false, "Tahoma");
    fonts.getFont(9, 74, 93, 92, false, "Tahoma");
    fonts.getFont(9, 74, 90, 90, false, "Tahoma");
    fonts.getFont(9, 74, 90, 92, true, "Tahoma");
    fonts.getFont(9, 74, 90, 92, false, "tahoma");
    fonts.getFont(9, 74, 90, 92, false, "");
    // The first font plus seven variants that each differ from it in one value.
    EXPECT_EQ(fonts.fontCount(), 8u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FontManagerTest, MeasuresCachedTextsFromTheStoredCharacterExtents)
{
    const Font font = cachedFont();
    backend.calls.clear();
    struct Case {
        std::string text;
        Size expected;
    };
    // Expected widths are sums of single extents and the height is the tallest character's, so
    // "ab" is 14 high because of the 'b' while texts without one are 10.
    const auto e = RecordingBackend::extentOf;
    const Case cases[] = {
        {"", {0, 0}},
        {"a", e('a')},
        {"ab", {e('a').width + e('b').width, 14}},
        {"12.5%", {e('1').width + e('2').width + e('.').width + e('5').width + e('%').width, 10}},
        {"(23)", {e('(').width + e('2').width + e('3').width + e(')').width, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontManager::instance().measureText(font, c.text), c.expected) << c.text;
    EXPECT_TRUE(backend.calls.empty()) << "cached texts touch no device context";
    EXPECT_TRUE(log.lines().empty());

    // Starting at -1, a value no measurement gives, shows whether the call wrote the result.
    // Either pointer may be null, or both.
    int width = -1;
    int height = -1;
    FontManager::instance().measureText(font, "ab", &width, nullptr);
    FontManager::instance().measureText(font, "ab", nullptr, &height);
    FontManager::instance().measureText(font, "ab", nullptr, nullptr);
    EXPECT_EQ(width, e('a').width + e('b').width);
    EXPECT_EQ(height, 14);
}

TEST_F(FontManagerTest, MeasuresCharactersOutsideTheSampleWithOneLogLinePerCall)
{
    const Font font = cachedFont();
    backend.calls.clear();
    const std::string text = "a\xE9=b\xE9";
    const Size size = FontManager::instance().measureText(font, text);
    const auto e = RecordingBackend::extentOf;
    // In numbers 7 + 2 * 3 + 6 + 1 = 20 wide. Stored and freshly measured characters add up in the
    // same way, and the 'b' sets the height of 14.
    EXPECT_EQ(size, (Size{e('a').width + 2 * e('\xE9').width + e('=').width + e('b').width, 14}));
    EXPECT_EQ(backend.calls["\xE9"], 2) << "outside characters are measured each time, one by one";
    EXPECT_EQ(backend.calls["="], 1);
    // Three measurements outside the sample, yet one line, which quotes the whole text. The [2]
    // marks this case; a font without an entry logs [1].
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[FontManager] Needed to create MemoryDC [2] for text: " + text});

    FontManager::instance().measureText(font, "=");
    EXPECT_EQ(log.lines().size(), 2u) << "nothing outside the sample is remembered";
}

TEST_F(FontManagerTest, MeasuresFontsThatDidNotComeFromTheCacheWholeEveryTime)
{
    cachedFont();
    backend.calls.clear();
    // Only the face name differs from the cached font, which is enough to make it unknown to the
    // manager.
    const Font stranger{9, 74, 90, 92, false, "Verdana"};
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(FontManager::instance().measureText(stranger, "ab"), (Size{1002, 99}));
    EXPECT_EQ(backend.calls["ab"], 2);
    // The parentheses matter: they ask for two copies of the line, one for each call.
    EXPECT_EQ(log.lines(), (std::vector<std::string>(2, "[FontManager] Needed to create MemoryDC [1] for text: ab")));
    EXPECT_EQ(FontManager::instance().fontCount(), 1u) << "measuring does not add fonts";

    // A font built by hand with a cached font's values is that font.
    const Font sameValues{9, 74, 90, 92, false, "Tahoma"};
    EXPECT_EQ(FontManager::instance().measureText(sameValues, "ab").height, 14);
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(FontManagerTest, MeasuresACachedFontOnceForEachDpiItIsShownAt)
{
    FontManager& fonts = FontManager::instance();
    const Font font = cachedFont();
    backend.calls.clear();
    {
        // The scope changes the drawing DPI until the closing brace. The font was fetched before
        // it, so the first measurement inside has to create the entry for 144.
        const DrawingDpi::Scope scaled(144);
        EXPECT_EQ(fonts.measureText(font, "ab"), (Size{RecordingBackend::extentOf('a').width +
                                                           RecordingBackend::extentOf('b').width,
                                                       21}))
            << "a text is measured for the drawing DPI";
        EXPECT_EQ(fonts.fontCount(), 2u) << "the font at 144 DPI is an entry of its own";
        // Exactly 91 also shows that "ab" was added up from stored extents and not sent to the
        // backend itself.
        EXPECT_EQ(backend.callsAtDpi[144], 91) << "its sample is measured once, at that DPI";
        fonts.measureText(font, "ba");
        fonts.getFont(9, 74, 90, 92, false, "Tahoma");
        EXPECT_EQ(backend.callsAtDpi[144], 91) << "and kept";
    }
    EXPECT_EQ(fonts.measureText(font, "b").height, 14) << "the system's DPI keeps its own entry";
    EXPECT_EQ(fonts.fontCount(), 2u);
    EXPECT_TRUE(log.lines().empty()) << "a cached font shown at another scale is no stranger";

    // A font of no entry at any DPI is still measured whole, with its log line.
    const DrawingDpi::Scope scaled(120);
    // A third DPI and an unknown font together still add no entry, so the count below stays at 2.
    EXPECT_EQ(fonts.measureText(Font{9, 74, 90, 92, false, "Verdana"}, "ab"), (Size{1002, 99}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[FontManager] Needed to create MemoryDC [1] for text: ab"});
    EXPECT_EQ(fonts.fontCount(), 2u);
}

TEST_F(FontManagerTest, ThreadsAskingForTheSameFontShareOneCompleteEntry)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the slots are read after the joins, so the results
    // need no lock. The vector must not be resized while the threads run.
    std::vector<Size> results(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const Font font = FontManager::instance().getFont(11, 74, 90, 90, false, "Tahoma");
                results[t] = FontManager::instance().measureText(font, "AKQ 9%");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(FontManager::instance().fontCount(), 1u);
    EXPECT_EQ(backend.calls["A"], 1) << "the sample is measured once, by one thread";
    const auto e = RecordingBackend::extentOf;
    // In numbers 3 + 6 + 5 + 5 + 2 + 3 = 24 wide. A thread that saw a half-filled entry could come
    // out with another size.
    const Size expected{e('A').width + e('K').width + e('Q').width + e(' ').width + e('9').width + e('%').width, 10};
    for (const Size& size : results)
        EXPECT_EQ(size, expected);
}
