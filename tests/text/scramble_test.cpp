#include "text/scramble.h"
#include "text/win1252.h"

#include <gtest/gtest.h>

namespace quintar {
namespace {

// The characters a catalogue field can hold: printable Windows-1252,
// without the five codes the code page leaves undefined.
std::string PrintableCharacters()
{
    std::string chars;
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            continue;
        if (c >= 0x80 || c < 0x7F)
            chars.push_back(char(c));
    }
    return chars;
}

// Each character is shifted by its position alone, so every character at
// every position 1..30 covers every text of up to 30 characters.
TEST(ScrambleText, EveryPrintableCharacterAtEveryPositionRoundTrips)
{
    for (char c : PrintableCharacters()) {
        std::string text(30, c);
        // A blank is scrambled only before the last non-blank character, so
        // position 30 can never hold one.
        if (c == ' ')
            text.back() = 'Z';
        bool codeBelowOne = true;
        const std::string stored = ScrambleText(text, &codeBelowOne);
        EXPECT_FALSE(codeBelowOne);
        ASSERT_EQ(stored.size(), text.size());
        EXPECT_EQ(stored.find(' '), std::string::npos) << "character " << int(static_cast<unsigned char>(c));
        EXPECT_EQ(UnscrambleText(stored), UpperCase1252(text)) << "character " << int(static_cast<unsigned char>(c));
    }
}

TEST(ScrambleText, BlanksAndLengths)
{
    EXPECT_EQ(ScrambleText(""), "");
    EXPECT_EQ(ScrambleText("  "), "  ");
    EXPECT_EQ(ScrambleText("   "), "   ");

    // Trailing blanks stay; the rest is upper-cased and shifted.
    const std::string stored = ScrambleText("ab1 ");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3], ' ');
    EXPECT_EQ(stored.substr(0, 3), ScrambleText("AB1"));
    EXPECT_EQ(UnscrambleText(stored), "AB1 ");

    // Leading and inner blanks are scrambled like any character.
    for (const std::string& text :
        std::vector<std::string> { " HU 66  ", "  A", "1 2 3", std::string(29, ' ') + "X" }) {
        const std::string scrambled = ScrambleText(text);
        const auto scrambledPart = text.find_last_not_of(' ') + 1;
        EXPECT_EQ(scrambled.substr(0, scrambledPart).find(' '), std::string::npos) << text;
        EXPECT_EQ(scrambled.substr(scrambledPart), text.substr(scrambledPart)) << text;
        EXPECT_EQ(UnscrambleText(scrambled), text) << text;
    }
}

TEST(ScrambleText, KeepsTheByteOrderOfAsciiNumbers)
{
    const std::vector<std::string> sorted
        = { "  ", "0", "1", "1 2", "10", "10A", "19", "2", "HU", "HU1 ", "HU10", "HU66", "Z~" };
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LT(ScrambleText(sorted[i - 1]), ScrambleText(sorted[i])) << sorted[i - 1] << " / " << sorted[i];
}

TEST(UnscrambleText, StopsAtTheFirstBlank)
{
    EXPECT_EQ(UnscrambleText(" ABC"), " ABC");
    const std::string stored = ScrambleText("XY") + " " + ScrambleText("XY");
    EXPECT_EQ(UnscrambleText(stored), "XY " + ScrambleText("XY"));
}

TEST(ScrambleText, ReturnsACodeBelowOneAndShiftsItAnyway)
{
    // Control characters far enough along fall below code 1.
    const std::string text = std::string(40, 'A') + std::string(3, '\x01') + "A";
    bool codeBelowOne = false;
    const std::string stored = ScrambleText(text, &codeBelowOne);
    EXPECT_TRUE(codeBelowOne);
    ASSERT_EQ(stored.size(), text.size());
    // Position 41: 1 - 41 + offset, wrapped into a byte.
    EXPECT_EQ(static_cast<unsigned char>(stored[40]), static_cast<unsigned char>(1 - 41 + ScrambleOffset));
    EXPECT_EQ(UnscrambleText(stored), text);
}

TEST(PictureBaseName, DropsTheRightmostQualifyingVariantSuffix)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { " hu66p12 ", "HU66" },
        { "HU66P", "HU66" },
        { "HU66P2", "HU66" },
        { "HU66P0", "HU66P0" },
        { "HU66P09", "HU66P09" },
        { "HU66P1234", "HU66P1234" },
        { "AP1", "AP1" },
        { "ABP 7", "AB" },
        { "ABCP1P", "ABCP1" },
        { "ABP1.5", "ABP1.5" },
        { "ABP10.", "AB" },
        { "ABPX", "ABPX" },
        { "ABP.5", "ABP.5" },
        { "", "" },
        { "   ", "" },
        { "PP", "PP" },
        { "\xE4"
          "bp",
            "\xC4"
            "B" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PictureBaseName(text), expected) << '"' << text << '"';
}

} // namespace
} // namespace quintar
