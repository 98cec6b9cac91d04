// The command line: argument splitting, the switch table and the
// preview's window number.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "shell/startup.h"

namespace {

std::vector<std::string> Arguments(const char* commandLine, int count) {
    std::vector<std::string> arguments;
    for (int index = 0; index < count; ++index) {
        arguments.push_back(CommandLineArgument(commandLine, index));
    }
    return arguments;
}

struct SplitCase {
    const char* commandLine;
    std::vector<std::string> expected;  // arguments 0, 1, 2, 3
};

TEST(CommandLineArgument, SplitsAtControlCharactersAndBlanksAndJoinsQuotedStretches) {
    const SplitCase cases[] = {
        {"saver.scr /s", {"saver.scr", "/s", "", ""}},
        {"saver.scr", {"saver.scr", "", "", ""}},
        {"", {"", "", "", ""}},
        {"   saver.scr    /p    1234   ", {"saver.scr", "/p", "1234", ""}},
        // Tabs, line feeds and every other code up to 32 separate too.
        {"saver.scr\t/p\n\x01" "55", {"saver.scr", "/p", "55", ""}},
        // The program's path in quotes keeps its blank and loses the quotes.
        {"\"C:\\Program Files\\saver.scr\" /c", {"C:\\Program Files\\saver.scr", "/c", "", ""}},
        // A quoted stretch inside an argument joins what is around it.
        {"x a\"b c\"d e", {"x", "ab cd", "e", ""}},
        {"x \"\" /s", {"x", "", "/s", ""}},
        // An unterminated quote runs to the end of the text.
        {"x \"/p 12", {"x", "/p 12", "", ""}},
        {"x /c:1234", {"x", "/c:1234", "", ""}},
        // Bytes of 128 and more belong to the argument.
        {"x \x89\xE6 y", {"x", "\x89\xE6", "y", ""}},
    };
    for (const SplitCase& testCase : cases) {
        EXPECT_EQ(Arguments(testCase.commandLine, 4), testCase.expected) << "command line: " << testCase.commandLine;
    }
    EXPECT_EQ(CommandLineArgument(nullptr, 1), "");
}

struct SwitchCase {
    const char* text;
    std::int32_t mode;
};

TEST(RunModeFromSwitch, WholeTextComparisonAgainstTheSixteenSwitches) {
    const SwitchCase cases[] = {
        {"/c", Configure}, {"-c", Configure}, {"/C", Configure}, {"-C", Configure},
        {"/p", Preview},   {"-p", Preview},   {"/P", Preview},   {"-P", Preview},
        {"/s", Saver},     {"-s", Saver},     {"/S", Saver},     {"-S", Saver},
        {"/a", Password},  {"-a", Password},  {"/A", Password},  {"-A", Password},
        // Anything else, an empty argument included, is Configure.
        {"", Configure},   {"/", Configure},  {"s", Configure},  {"/x", Configure},
        {"/s ", Configure}, {"/ss", Configure}, {"/p:1234", Configure}, {"/c:1234", Configure},
        {"//s", Configure}, {"\\s", Configure},
    };
    for (const SwitchCase& testCase : cases) {
        EXPECT_EQ(RunModeFromSwitch(testCase.text), testCase.mode) << "switch: \"" << testCase.text << "\"";
    }
}

struct NumberCase {
    const char* text;
    std::int32_t value;
};

TEST(ParseWindowNumber, SignsHexadecimalBlanksAndTrailingText) {
    const NumberCase cases[] = {
        {"1234", 1234},
        {"0", 0},
        {"", 0},
        {"   77", 77},
        {"\t77", 0},  // only the space character is skipped
        {"+42", 42},
        {"-42", -42},
        {"-", 0},
        {"+", 0},
        {"$", 0},
        {"$1F", 31},
        {"$1f", 31},
        {"$00aBcD", 0xABCD},
        {"1F", 1},         // decimal digits without "$"
        {"abc", 0},
        {"123abc", 123},
        {"123 ", 123},
        {"-123x", 123},    // the minus is applied only when the whole text was read
        {"-123 ", 123},
        {"  -9", -9},
        {"- 9", 0},
        {"--9", 0},
        {"-$10", 0},       // a sign is followed by decimal digits only
        {"$-10", 0},
        {"$10g", 16},
    };
    for (const NumberCase& testCase : cases) {
        EXPECT_EQ(ParseWindowNumber(testCase.text), testCase.value) << "text: \"" << testCase.text << "\"";
    }
    EXPECT_EQ(ParseWindowNumber(nullptr), 0);
}

TEST(ParseWindowNumber, LongNumbersStopOnceTheValuePassesTheLimit) {
    const NumberCase cases[] = {
        // 214748364 still takes one more digit; the result wraps modulo 2^32.
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"2147483649", static_cast<std::int32_t>(2147483649u)},
        {"-2147483648", static_cast<std::int32_t>(0u - 2147483648u)},
        // 214748365 is above the limit: the next digit ends the reading,
        // and the value so far comes back without its sign.
        {"2147483650", 214748365},
        {"-2147483650", 214748365},
        {"99999999999", 999999999},
        {"-99999999999", 999999999},
        // Hexadecimal: 268435455 ($FFFFFFF) takes one more digit.
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 0x7FFFFFFF},
        {"$10000000", 0x10000000},
        {"$100000000", 0x10000000},
        {"$FFFFFFFFF", -1},
    };
    for (const NumberCase& testCase : cases) {
        EXPECT_EQ(ParseWindowNumber(testCase.text), testCase.value) << "text: \"" << testCase.text << "\"";
    }
}

TEST(ClearTimerPeriod, IsTheUnsignedThirtyTwoBitProductOfSecondsAndOneThousand) {
    struct PeriodCase {
        std::int32_t clearTime;
        UINT period;
    };
    const PeriodCase cases[] = {
        {20, 20000u},
        {1, 1000u},
        {120, 120000u},
        {0, 0u},
        {2147483, 2147483000u},
        // Past 2^31 milliseconds the product no longer fits a signed int.
        {2147484, 2147484000u},
        {4294967, 4294967000u},
        {4294968, 704u},
        {-1, 4294966296u},
        {2147483647, 4294966296u},
        {-2147483647 - 1, 0u},
    };
    for (const PeriodCase& testCase : cases) {
        EXPECT_EQ(ClearTimerPeriod(testCase.clearTime), testCase.period) << "ClearTime " << testCase.clearTime;
    }
}

}  // namespace
