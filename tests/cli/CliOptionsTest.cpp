/*
 * Tests the tool's argument handling without starting it: cli::ParseArguments is fed argument
 * vectors and either its parsed fields or a substring of its error text is checked.
 * cli::FileFormatOf is checked on the parsed options to see how --format and the file extension
 * pick a format. Other tests read the help text from cli::UsageText and the man page from the
 * compile-time path ZELKOR_MAN_PAGE, and check that each names every option and exit code. The
 * last test extracts the names and codes from each text with regexes and looks for them in the
 * other, in both directions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "cli/CliOptions.h"
#include "cli/Version.h"

namespace {

using cli::Command;

// Options may come before or after the command and file. Repeated --port values collect in order,
// and both `--baud=V` and `--baud V` are accepted.
TEST(CliOptionsTest, ParsesCommandsAndOptionsInAnyOrder) {
    std::string error;
    auto o = cli::ParseArguments({"--port", "COM2", "write", "--baud=115200", "img.hex", "--port",
                                  "/dev/ttyUSB1", "--wpo", "--json", "-q", "--hex-base", "0x1E00"},
                                 error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::Write);
    EXPECT_EQ(o->file, "img.hex");
    EXPECT_EQ(o->ports, (std::vector<std::string>{"COM2", "/dev/ttyUSB1"}));
    EXPECT_EQ(o->baud, 115200u);
    EXPECT_TRUE(o->wpo && o->json && o->quiet);
    EXPECT_EQ(o->hexBase, 0x1E00u);

    // The defaults: no ports, no baud (the stored rate is used later) and hex base 0.
    o = cli::ParseArguments({"probe"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Probe);
    EXPECT_TRUE(o->ports.empty());
    EXPECT_FALSE(o->baud);  // the stored rate
    EXPECT_EQ(o->hexBase, 0u);

    // --format overrides the file name; `-` with no --format falls back to raw, and the extension
    // test ignores case (.S19).
    o = cli::ParseArguments({"check", "-", "--format=srec", "--hex-base", "0x1E00", "--json"},
                            error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::Check);
    EXPECT_EQ(o->file, "-");
    EXPECT_EQ(cli::FileFormatOf(*o), image::FileFormat::SRecord);
    o = cli::ParseArguments({"write", "-", "-v"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(cli::FileFormatOf(*o), image::FileFormat::Raw);  // "-" has no extension
    o = cli::ParseArguments({"write", "a.S19"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(cli::FileFormatOf(*o), image::FileFormat::SRecord);

    o = cli::ParseArguments({"ports", "--json"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::Ports);
    // Both the long and the short flag map to the Version command on their own.
    for (const char* flag : {"--version", "-V"}) {
        o = cli::ParseArguments({flag}, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->command, Command::Version);
    }

    // --help wins over a command that lacks its FILE.
    o = cli::ParseArguments({"read", "--help"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::Help);
    // A file name that looks like an option, after "--".
    o = cli::ParseArguments({"read", "--", "-odd.bin"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->file, "-odd.bin");
}

// Parsing is decimal unless the value starts with 0x, so a leading zero never means octal: "010"
// is 10, not 8, and "07680" is 7680. The 0x form is accepted only for --hex-base, because the next
// test rejects "--baud 0x2580".
TEST(CliOptionsTest, NumbersWithALeadingZeroAreDecimal) {
    struct Case {
        std::vector<std::string> args;
        uint32_t baud;
        uint32_t hexBase;
    } cases[] = {
        {{"probe", "--baud", "0115200"}, 115200, 0},
        {{"probe", "--baud", "09600", "--hex-base", "010"}, 9600, 10},
        {{"probe", "--baud", "0300", "--hex-base", "07680"}, 300, 7680},
        {{"probe", "--baud", "4000000", "--hex-base", "0x1e00"}, 4000000, 0x1E00},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = cli::ParseArguments(c.args, error);
        ASSERT_TRUE(o) << error;
        // args[2] is the --baud value in every case, so it labels the failing row.
        EXPECT_EQ(o->baud, c.baud) << c.args[2];
        EXPECT_EQ(o->hexBase, c.hexBase) << c.args[2];
    }
    // A stored rate is read the same way.
    EXPECT_EQ(cli::ParseBaud("0115200"), 115200u);
}

// Each row must fail to parse, and its error text must contain the given fragment. The rows
// include a baud of 0, negative, hex and overflowing values, a hex base without 0x or too large,
// and options refused by ports and check.
TEST(CliOptionsTest, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "no command given"},
        {{"erase"}, "unknown command 'erase'"},
        {{"read"}, "read needs exactly one FILE"},
        {{"read", "a", "b"}, "read needs exactly one FILE"},
        {{"probe", "a.bin"}, "probe takes no FILE"},
        {{"read", "a", "--port"}, "--port needs a value"},
        {{"read", "a", "--port="}, "--port needs a port name"},
        {{"read", "a", "--baud", "fast"},
         "--baud needs a baud rate from 300 to 4000000, not 'fast'"},
        {{"read", "a", "--baud", "200"}, "--baud 200 is too slow: below 300 baud"},
        {{"read", "a", "--baud", "50"}, "--baud 50 is too slow"},
        {{"read", "a", "--baud", "0"}, "not '0'"},
        {{"read", "a", "--baud", "99999999999999999999"}, "--baud needs a baud rate"},
        {{"read", "a", "--baud", "-9600"}, "--baud needs a baud rate"},
        {{"read", "a", "--baud", "0x2580"}, "--baud needs a baud rate"},
        {{"read", "a", "--hex-base", "0xFFFFFF00"}, "--hex-base needs an address"},
        {{"read", "a", "--hex-base", "1E00"}, "--hex-base needs an address"},
        {{"read", "a", "--wpo=1"}, "--wpo takes no value"},
        {{"read", "a", "--fast"}, "unknown option --fast"},
        // The port list takes none of a transfer's options; silence would look like obedience.
        {{"ports", "--port", "COM1"}, "ports takes no --port"},
        {{"ports", "--json", "--baud=9600"}, "ports takes no --baud"},
        {{"ports", "--wpo"}, "ports takes no --wpo"},
        {{"ports", "-q"}, "ports takes no -q"},
        {{"check", "a", "--baud", "9600"}, "check takes no --baud"},
        {{"check", "a", "-v"}, "check takes no -v"},
        {{"read", "a", "--format", "hex"}, "--format needs bin, ihex or srec, not 'hex'"},
        {{"read", "-", "--json"}, "--json cannot share it"},
        {{"read", "-", "--port", "a", "--port", "b"}, "give one --port"},
    };
    // Joins the arguments into one line so a failing row can be identified in the trace.
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        // A failed parse returns an empty result, leaving the reason in `error`.
        EXPECT_FALSE(cli::ParseArguments(c.args, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Each option and command form must appear in the help text. Exit codes are searched as "  N "
// with two spaces before and one space after, so "  1 " cannot be satisfied by the "  129 " line.
TEST(CliOptionsTest, HelpDocumentsEveryOptionAndExitCode) {
    const std::string help = cli::UsageText();
    for (const char* word :
         {"--port", "--baud", "--wpo", "--hex-base", "--json", "--quiet", "--help", "--version",
          "-V", "--format", "--verbose", "-v", "check FILE", "read FILE", "write FILE",
          "verify FILE", "ports", "probe"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    for (const char* code :
         {"  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  5 ", "  6 ", "  129 ", "  130 ", "  143 "})
        EXPECT_NE(help.find(code), std::string::npos) << code;
}

TEST(CliOptionsTest, ManPageDocumentsEveryOptionAndExitCode) {
    std::ifstream in(ZELKOR_MAN_PAGE);
    // ZELKOR_MAN_PAGE is a path fixed at build time; a missing file stops the test here, not with
    // a failure for every option.
    ASSERT_TRUE(in) << ZELKOR_MAN_PAGE;
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // roff escapes the dashes of options.
    for (const char* option :
         {"\\-\\-port", "\\-\\-baud", "\\-\\-wpo", "\\-\\-hex-base", "\\-\\-json", "\\-\\-quiet",
          "\\-\\-help", "\\-\\-version", "\\-\\-format", "\\-\\-verbose"})
        EXPECT_NE(page.find(option), std::string::npos) << option;
    // A code counts only as a roff tagged paragraph, ".TP" then ".B N" on its own line, so a
    // number in running prose does not match.
    for (const char* code : {"0", "1", "2", "3", "4", "5", "6", "129", "130", "143"})
        EXPECT_NE(page.find(std::string(".TP\n.B ") + code + "\n"), std::string::npos) << code;
}

}  // namespace

namespace {

// Checks that --version's text and the ToolVersion string used in JSON reports agree. A version
// like "1.0+abc" must print as "zelkor-cli 1.0 (commit abc)".
TEST(CliVersionTest, VersionTextAndJsonVersionNameTheSameBuild) {
    const std::string version = cli::ToolVersion();
    const std::string text = cli::VersionText();
    // rfind with start position 0 only tests whether the text begins with this prefix.
    EXPECT_EQ(text.rfind("zelkor-cli 1.0", 0), 0u) << text;
    const size_t plus = version.find('+');
    if (plus == std::string::npos) {
        EXPECT_EQ(text, "zelkor-cli " + version + "\n");  // built outside a git checkout
    } else {
        EXPECT_EQ(text, "zelkor-cli " + version.substr(0, plus) + " (commit " +
                            version.substr(plus + 1) + ")\n");
    }
}

}  // namespace

namespace {

// The man page and --help name the same options and exit codes, whichever is edited next.
TEST(CliOptionsTest, ManPageAndHelpNameTheSameOptionsAndExitCodes) {
    std::ifstream in(ZELKOR_MAN_PAGE);
    ASSERT_TRUE(in) << ZELKOR_MAN_PAGE;
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string help = cli::UsageText();
    // Every lowercase `--name` in the help text must appear in the page in roff's escaped form
    // `\-\-name`; the match also catches names inside usage lines such as "--baud=".
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it) {
        const std::string name = it->str().substr(2);
        EXPECT_NE(page.find("\\-\\-" + name), std::string::npos) << "--" << name;
    }
    // The C++ literal is the regex `\\-\\-(...)`, which matches the page's literal `\-\-` and
    // captures the option name for the reverse check.
    const std::regex manOption("\\\\-\\\\-([a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), manOption);
         it != std::sregex_iterator(); ++it)
        EXPECT_NE(help.find("--" + (*it)[1].str()), std::string::npos) << (*it)[1].str();
    // An exit code in the help text is a line that starts with two spaces, then a number and a
    // space; each such code must have a .TP/.B entry in the page.
    const std::regex helpCode("\n  ([0-9]+) ");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), helpCode);
         it != std::sregex_iterator(); ++it)
        EXPECT_NE(page.find(".TP\n.B " + (*it)[1].str() + "\n"), std::string::npos)
            << (*it)[1].str();
    // Only codes inside the EXIT STATUS section are checked back against the help text. When no
    // later .SH exists, npos minus the start is huge, and substr clamps it to the end of the page.
    const size_t exitStatus = page.find(".SH EXIT STATUS");
    ASSERT_NE(exitStatus, std::string::npos);
    const std::string codes =
        page.substr(exitStatus, page.find(".SH", exitStatus + 1) - exitStatus);
    const std::regex manCode("\\.TP\n\\.B ([0-9]+)\n");
    for (auto it = std::sregex_iterator(codes.begin(), codes.end(), manCode);
         it != std::sregex_iterator(); ++it)
        EXPECT_NE(help.find("\n  " + (*it)[1].str() + " "), std::string::npos) << (*it)[1].str();
}

}  // namespace
