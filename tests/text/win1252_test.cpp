/*
 * Tests the Windows-1252 helpers: upper-casing, conversion to and from QString, the UTF-8 handling
 * of paths and the trimming of blanks.
 */
#include "text/win1252.h"

#include <gtest/gtest.h>

namespace quintar {
namespace {

TEST(Win1252, UpperCase)
{
    // Pairs of a byte and its expected upper form. Bytes that map to themselves, such as 0xDF,
    // 0xF7 and 0xB5, check that only letters with an upper form change.
    const std::vector<std::pair<int, int>> cases = {
        { 'a', 'A' },
        { 'z', 'Z' },
        { 'A', 'A' },
        { '1', '1' },
        { 0xE4, 0xC4 },
        { 0xE9, 0xC9 },
        { 0xFE, 0xDE },
        { 0xF7, 0xF7 },
        { 0xDF, 0xDF },
        { 0x9A, 0x8A },
        { 0x9C, 0x8C },
        { 0x9E, 0x8E },
        { 0xFF, 0x9F },
        { 0xB5, 0xB5 },
    };
    for (const auto& [lower, upper] : cases)
        EXPECT_EQ(static_cast<unsigned char>(UpperCase1252(char(lower))), upper) << lower;
    EXPECT_EQ(UpperCase1252(std::string("stra\xDF"
                                        "e \xFC")),
        "STRA\xDF"
        "E \xDC");
}

TEST(Win1252, EveryByteRoundTripsThroughQString)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(char(c));
    EXPECT_EQ(FromQString(ToQString(all)), all);

    const QString shown = ToQString("\x80\x8A\x9F\xE4\x81");
    EXPECT_EQ(shown, QString::fromUtf16(u"\u20AC\u0160\u0178\u00E4\u0081"));
}

TEST(Win1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // Each character without a byte in the code page becomes one '?'. The euro sign has a byte and
    // maps back to 0x80.
    EXPECT_EQ(FromQString(QString::fromUtf16(u"a\u0100\u20ACb\u4E2D")),
        "a?\x80"
        "b?");
    EXPECT_EQ(FromQString(QString::fromUtf8("x\xF0\x9F\x94\x91y")), "x?y"); // one character, two UTF-16 units
}

TEST(Win1252, PathTextConvertsValidUtf8AndTakesOtherBytesAsTheyStand)
{
    const struct {
        const char* what;
        std::string path, expected;
    } cases[] = {
        { "plain", "/data/AB12.TIF", "/data/AB12.TIF" },
        { "UTF-8 e acute", "caf\xC3\xA9.tif", "caf\xE9.tif" },
        { "Latin-1 e acute", "caf\xE9.tif", "caf\xE9.tif" },
        { "UTF-8 euro sign: 0x80 of the code page", "\xE2\x82\xAC", "\x80" },
        { "UTF-8 outside the code page",
            "a\xE4\xB8\xAD"
            "b\xF0\x9F\x94\x91",
            "a?b?" },
        { "a cut-off sequence", "caf\xC3", "caf\xC3" },
        { "an overlong slash", "a\xC0\xAF", "a\xC0\xAF" },
        { "an encoded surrogate", "\xED\xA0\x80", "\xED\xA0\x80" },
        { "Latin-1 umlauts that look like a lead byte", "\xC4\xD6.tif", "\xC4\xD6.tif" },
        { "one invalid byte keeps the whole name as bytes", "\xC3\xA9\xE9", "\xC3\xA9\xE9" },
    };
    // A name is decoded as UTF-8 only when the whole name is valid UTF-8; otherwise every byte is
    // kept as it stands, as the last case shows.
    for (const auto& c : cases)
        EXPECT_EQ(PathText(c.path), c.expected) << c.what;
}

TEST(Win1252, TrimBlanksRemovesSpacesOnly)
{
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
    // Tabs count as content, not blanks.
    EXPECT_EQ(TrimBlanks("\tx\t"), "\tx\t");
}

} // namespace
} // namespace quintar
