// zelkor-cli's file side: `check` offline, `-` for standard input and output, --format, and
// S-records end to end against a simulated adapter.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "image/ImageDigest.h"
#include "image/IntelHex.h"
#include "image/SRecord.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestFiles.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

using namespace clitest;

// Upper bound in milliseconds for each tool run through CliProcess::Run; a run that passes it is
// killed, and Run then returns -1, which fails every exit-code check below.
constexpr int kRunMs = 60000;

// Reads the whole file as raw bytes; a missing file gives an empty string because the failed
// stream yields no characters.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's contents with `text` byte for byte, with no newline translation; the
// temporary stream is flushed and closed at the end of the statement.
void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Fills an image with a byte sequence set by `seed`, wrapping modulo 256 through the uint8_t cast:
// seed 7 gives 5, 12, 19, ... so images built from different seeds compare unequal.
image::ImageBytes Pattern(int seed) {
    image::ImageBytes bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * seed + 5);
    return bytes;
}

// Turns the image into a byte string, the form that Put writes and Slurp returns, so a test can
// compare files with plain string equality.
std::string Raw(const image::ImageBytes& image) {
    return std::string(image.begin(), image.end());
}

// Parses the tool's whole standard output as one JSON document; a parse error is recorded as a
// non-fatal failure that prints the output, and the returned object is then empty.
QJsonObject OneJson(const std::string& out) {
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    return doc.object();
}

// The tool with `input` on its standard input and `output` taking its standard output: the
// shell's `zelkor-cli ... < input > output`.
int RunWithStreams(const std::vector<std::string>& args, const std::string& input,
                   const std::string& output, const std::string& errors) {
    // The child redirects its standard streams and replaces itself with the tool; the parent only
    // waits. Unlike CliProcess::Wait there is no time limit here.
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The dup2 calls come before execv, so the tool inherits the three files as its standard
        // input, output and error.
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::string exe = clitest::CliProcess::ExecutablePath();
        // execv needs non-const char*, so the arguments are copied into strings the child owns and
        // their buffers are passed.
        std::vector<std::string> copy = args;
        std::vector<char*> argv{exe.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only if execv fails; _exit skips the test framework's exit handlers in this
        // forked copy, and 127 tells the failure apart from the tool's own codes.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The tool's exit code on a normal exit; -1 when a signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CliFormatsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array; each test
        // gets its own directory.
        char pattern[] = "/tmp/zelkor-cli-formats-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        // Stops the simulator before its eeprom.bin is deleted with the directory.
        sim.reset();
        {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
    // Seeds the simulator's backing file with `eeprom` and starts it on that file. Tests read
    // eeprom.bin back to see what a write stored. Returns the pseudo-terminal the tool is pointed
    // at.
    std::string StartSim(const image::ImageBytes& eeprom) {
        Put(Path("eeprom.bin"), Raw(eeprom));
        sim = std::make_unique<testsupport::AdapterSimProcess>();
        EXPECT_TRUE(sim->Start({"--eeprom", Path("eeprom.bin")}));
        return sim->PtyPath();
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
    std::unique_ptr<testsupport::AdapterSimProcess> sim;
    // Reused for every run in a test; each Run replaces Out and Err.
    clitest::CliProcess cli;
};

TEST_F(CliFormatsTest, CheckValidatesOfflineAndGivesTheImagesFingerprints) {
    const image::ImageBytes image = Pattern(7);
    Put(Path("a.bin"), Raw(image));
    Put(Path("a.hex"), image::IntelHex::Format(image, 0x1E00));
    Put(Path("a.s19"), image::SRecord::Format(image, 0x1E00));
    // The .txt extension selects no format, so this case needs --format srec to be read as
    // S-records.
    Put(Path("a.txt"), image::SRecord::Format(image, 0x1E00));  // named for no format
    // Fingerprints of the decoded image bytes. All four files must report these same values,
    // because each one decodes to the same 512 bytes whatever its text is.
    const std::string sha = image::Sha256Hex(image), crc = image::Crc32Hex(image);
    struct Case {
        std::vector<std::string> args;
        const char* format;
    } cases[] = {
        {{"check", Path("a.bin")}, "raw"},
        {{"check", Path("a.hex"), "--hex-base", "0x1E00"}, "Intel HEX"},
        {{"check", Path("a.s19"), "--hex-base", "0x1E00"}, "S-record"},
        {{"check", Path("a.txt"), "--format", "srec", "--hex-base", "0x1E00"}, "S-record"},
    };
    // Each form must exit 0 and name its detected format. It must also print the fingerprints with
    // the exact column spacing shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        EXPECT_EQ(cli.Run(c.args, kRunMs), 0) << cli.Err();
        EXPECT_TRUE(Contains(cli.Out(), std::string("a valid ") + c.format + " image"))
            << cli.Out();
        EXPECT_TRUE(Contains(cli.Out(), "SHA-256  " + sha)) << cli.Out();
        EXPECT_TRUE(Contains(cli.Out(), "CRC-32   " + crc)) << cli.Out();
    }

    // JSON mode carries the same facts as fields: the format is given by its option name, "srec".
    EXPECT_EQ(cli.Run({"check", Path("a.s19"), "--hex-base", "0x1E00", "--json"}, kRunMs), 0);
    QJsonObject o = OneJson(cli.Out());
    EXPECT_EQ(o["result"].toString(), "ok");
    EXPECT_EQ(o["format"].toString(), "srec");
    EXPECT_EQ(o["sha256"].toString().toStdString(), sha);
    EXPECT_EQ(o["crc32"].toString().toStdString(), crc);
    // `size` is the byte count of the file on disk, here the S-record text, not the decoded image.
    EXPECT_EQ(o["size"].toInt(), static_cast<int>(Slurp(Path("a.s19")).size()));
    EXPECT_FALSE(o["tool_version"].toString().isEmpty());

    // An error with its line; no port is ever opened, so none is named or needed.
    std::string broken = image::IntelHex::Format(image, 0) + image::IntelHex::Format(image, 0);
    // Two full images back to back: the second copy starts after the first copy's end-of-file
    // record, so the tool must stop at that line.
    Put(Path("twice.hex"), broken);
    // Exit code 6 is a file error, as the JSON `result` of "file-error" below confirms. No port is
    // given or opened.
    EXPECT_EQ(cli.Run({"check", Path("twice.hex")}, kRunMs), 6);
    EXPECT_TRUE(Contains(cli.Err(), "twice.hex: line 34: data after the end-of-file record"))
        << cli.Err();
    EXPECT_EQ(cli.Run({"check", Path("twice.hex"), "--json"}, kRunMs), 6);
    o = OneJson(cli.Out());
    EXPECT_EQ(o["result"].toString(), "file-error");
    EXPECT_TRUE(Contains(o["message"].toString().toStdString(), "line 34")) << cli.Out();
    // Exit code 1 is a usage error: check refuses --port rather than ignoring it.
    EXPECT_EQ(cli.Run({"check", Path("a.bin"), "--port", "COM1"}, kRunMs), 1);
    EXPECT_TRUE(Contains(cli.Err(), "check takes no --port")) << cli.Err();
}

// Each use of `-` goes through RunWithStreams, because a shell redirect is the only way to give
// the tool a standard input or to keep its standard output apart from the report.
TEST_F(CliFormatsTest, ADashIsStandardInputOrOutputInTheChosenFormat) {
    const std::string pty = StartSim(Pattern(3));
    const std::vector<std::string> port{"--port", pty, "--baud", "115200"};
    // Adds the simulator's port and baud rate after the command's own arguments.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), port.begin(), port.end());
        return args;
    };
    // write - from standard input, as S-records.
    Put(Path("in.s19"), image::SRecord::Format(Pattern(11), 0x1E00));
    // The S-record text comes in on standard input; success shows when the simulator's backing
    // file holds Pattern(11).
    EXPECT_EQ(RunWithStreams(with({"write", "-", "--format", "srec", "--hex-base", "0x1E00"}),
                             Path("in.s19"), Path("out"), Path("err")),
              0)
        << Slurp(Path("err"));
    EXPECT_EQ(Slurp(Path("eeprom.bin")), Raw(Pattern(11)));

    // read - to standard output: the image and nothing else there; the report on stderr.
    EXPECT_EQ(RunWithStreams(with({"read", "-"}), "/dev/null", Path("out.bin"), Path("err")), 0)
        << Slurp(Path("err"));
    // Standard output must hold exactly the 512 raw bytes, with no report mixed in.
    EXPECT_EQ(Slurp(Path("out.bin")), Raw(Pattern(11)));
    EXPECT_TRUE(Contains(Slurp(Path("err")), "EEPROM read OK, saved to standard output"));
    // With no --hex-base the Intel HEX output is addressed from 0, matching Format(..., 0).
    EXPECT_EQ(RunWithStreams(with({"read", "-", "--format", "ihex"}), "/dev/null", Path("out.hex"),
                             Path("err")),
              0);
    EXPECT_EQ(Slurp(Path("out.hex")), image::IntelHex::Format(Pattern(11), 0));

    // verify - and check - read standard input; a short stream is a file error.
    Put(Path("in.bin"), Raw(Pattern(11)));
    // verify reads the raw image from standard input, and its report goes to standard output.
    EXPECT_EQ(RunWithStreams(with({"verify", "-"}), Path("in.bin"), Path("out"), Path("err")), 0)
        << Slurp(Path("err"));
    EXPECT_TRUE(Contains(Slurp(Path("out")), "the EEPROM matches standard input"));
    // 100 bytes is too short for an image. check needs no port, so `with` is not used and no
    // simulator is touched.
    Put(Path("short.bin"), std::string(100, 'x'));
    EXPECT_EQ(RunWithStreams({"check", "-"}, Path("short.bin"), Path("out"), Path("err")), 6);
    EXPECT_TRUE(Contains(Slurp(Path("err")), "standard input holds 100 bytes"));

    // A read whose image fills standard output takes no JSON report there.
    EXPECT_EQ(cli.Run(with({"read", "-", "--json"}), kRunMs), 1);
}

// The S-record file extensions .s19 and .mot are each handled without --format, through read,
// write and verify against one simulator.
TEST_F(CliFormatsTest, SRecordFilesRoundTripThroughTheAdapter) {
    const std::string pty = StartSim(Pattern(5));
    // The same base 0x1E00 is used for every run, so read emits records addressed from 0x1E00 and
    // write/verify parse them back at that base.
    const std::vector<std::string> args{"--port", pty, "--baud", "115200", "--hex-base", "0x1E00"};
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.end(), args.begin(), args.end());
        return a;
    };
    ASSERT_EQ(cli.Run(with({"read", Path("r.s19")}), kRunMs), 0) << cli.Err();
    EXPECT_EQ(Slurp(Path("r.s19")), image::SRecord::Format(Pattern(5), 0x1E00));
    // A .mot name with no --format must still be taken as S-records for the write to succeed.
    Put(Path("w.mot"), image::SRecord::Format(Pattern(9), 0x1E00));
    ASSERT_EQ(cli.Run(with({"write", Path("w.mot")}), kRunMs), 0) << cli.Err();
    EXPECT_EQ(Slurp(Path("eeprom.bin")), Raw(Pattern(9)));
    EXPECT_EQ(cli.Run(with({"verify", Path("w.mot")}), kRunMs), 0) << cli.Err();
}

}  // namespace
