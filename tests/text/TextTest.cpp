/*
 * Pins down trimming, upper-casing and number conversion on text held as single bytes.
 * ConvertNumber is tested first for values and then for the position and form of its errors;
 * TextToInteger is tested for the blanks it drops and for its target, which receives either the
 * number or the error position. Most tests run a table of cases, with a trace naming the one that
 * failed.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

#include "text/Text.h"

namespace {

using text::ConvertNumber;
using text::TextToInteger;

TEST(TrimmedView, RemovesControlCharactersAndBlanksAtBothEndsOnly) {
    struct Case {
        std::string Text;
        std::string Trimmed;
    };
    const Case cases[] = {
        {"  \tabc \x01", "abc"},
        {"a \t b", "a \t b"},
        {"", ""},
        {" \r\n ", ""},
        {std::string("\0x\0", 3), "x"},
        {"\x7F\xFF", "\x7F\xFF"},  // above code 32, so kept
        {"\x1A" "x\x1F", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(text::TrimmedView(c.Text), c.Trimmed);
    }
}

TEST(UpperCaseChar, FollowsCodePage437AndLeavesEverythingElse) {
    // Letters whose accented capital is missing from the code page fall back to the plain one: 83h
    // becomes 41h, while 84h has its own capital at 8Eh.
    std::map<int, int> changed = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x87, 0x80},
        {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92},
        {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41},
        {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
    };
    for (int c = 'a'; c <= 'z'; ++c) {
        changed[c] = c - 'a' + 'A';
    }
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const int expected = changed.count(c) != 0 ? changed[c] : c;
        // Where char is signed, 9Ah would compare as -102 without the cast to unsigned char.
        EXPECT_EQ(static_cast<unsigned char>(text::UpperCaseChar(static_cast<char>(c))), expected);
    }
    // The literals are split because the b after \x81 would be read as another hex digit.
    EXPECT_EQ(text::UpperCaseText("ask\x81" "ber 1,x"), "ASK\x9A" "BER 1,X");
}

TEST(ConvertNumber, AcceptsSignsHexAndWrapsToSixteenBits) {
    struct Case {
        const char* Text;
        std::int16_t Value;
    };
    // Only the low 16 bits survive: 65535 is FFFFh and gives -1, -32769 + 65536 gives 32767, and
    // $12345678 keeps 5678h. Leading zeros do not count towards the size limit.
    const Case cases[] = {
        {"123", 123},         {"  42", 42},        {"-17", -17},         {"+5", 5},
        {"0", 0},             {"-0", 0},           {"$1F", 31},          {"$ff", 255},
        {"-$10", -16},        {"+$a", 10},         {"$00000000FF", 255}, {"32767", 32767},
        {"32768", -32768},    {"65535", -1},       {"65536", 0},         {"-32769", 32767},
        {"2147483647", -1},   {"$FFFFFFFF", -1},   {"$12345678", 0x5678}, {"0000000000012", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const text::NumberConversion result = ConvertNumber(c.Text);
        EXPECT_TRUE(result.Ok);
        EXPECT_EQ(result.Value, c.Value);
    }
}

TEST(ConvertNumber, FailsAtTheFirstCharacterThatBreaksTheRule) {
    struct Case {
        const char* Text;
        int Position;
    };
    // Positions count from 1, and text that ends too early reports one past its end. In
    // 99999999999 the first nine digits still fit in 31 bits and the tenth does not, hence 10; a
    // sign moves that to 11.
    const Case cases[] = {
        {"", 1},    {"   ", 4},  {"-", 2},    {"$", 2},     {"+$", 3},   {"  -", 4},
        {"12a", 3}, {" 1 ", 3},  {"1-", 2},   {"$G", 2},    {"--1", 2},  {"$-1", 2},
        {"\t1", 1}, {"1.5", 2},  {"- 1", 2},  {"1e3", 2},   {"$1FG", 4}, {"0x10", 2},
        // A decimal magnitude of more than 31 bits, a hexadecimal value of more than 32.
        {"2147483648", 10}, {"-2147483648", 11}, {"99999999999", 10}, {"$100000000", 10},
        {"99999999999x", 10}, {"$100000000G", 10},
    };
    // Too many digits alone leave the text in the number's form.
    const std::set<std::string_view> wellFormed = {"2147483648", "-2147483648", "99999999999", "$100000000"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const text::NumberConversion result = ConvertNumber(c.Text);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Value, 0);
        EXPECT_EQ(result.ErrorPosition, c.Position);
        EXPECT_EQ(result.WellFormed, wellFormed.count(c.Text) == 1);
    }
}

TEST(TextToInteger, DropsTrailingBlanksAndStoresTheErrorPositionOnFailure) {
    struct Case {
        const char* Text;
        bool Ok;
        std::int16_t Target;
    };
    // Four blanks give position 1 because they are dropped before the conversion; a tab is not
    // dropped, so "1\t" fails at 2.
    const Case cases[] = {
        {"12  ", true, 12}, {" -3 ", true, -3}, {"", false, 1},   {"    ", false, 1},
        {"12a  ", false, 3}, {"  x", false, 3}, {"1\t", false, 2}, {"$ ", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // No case expects 99, so a target left unwritten would show.
        std::int16_t target = 99;
        EXPECT_EQ(TextToInteger(c.Text, target), c.Ok);
        EXPECT_EQ(target, c.Target);
    }
}

TEST(IntegerToText, WritesPlainDecimal) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-32768"}, {100000, "100000"},
    };
    for (const auto& [number, written] : cases) {
        EXPECT_EQ(text::IntegerToText(number), written);
    }
}

}  // namespace
