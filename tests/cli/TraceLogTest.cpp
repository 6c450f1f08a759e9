// The traceability log: what a line says, and that lines from several processes appending to one
// log at once stay whole.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/TraceLog.h"

namespace {

class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/zelkor-trace-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
};

cli::TraceEntry Entry() {
    cli::TraceEntry e;
    e.port = "COM2";
    e.device = "/dev/ttyUSB1";
    e.operation = "write";
    e.file = "image.hex";
    e.imageSha256 = cli::Sha256Hex(reinterpret_cast<const uint8_t*>("abc"), 3);
    e.serial = 4711;
    e.result = "mismatch";
    e.exitCode = 5;
    e.detail = "Verify failed !";
    e.writtenBytes = 17;
    e.durationMs = 1234.4;
    return e;
}

TEST(TraceLogTest, ALineNamesTheBoardTheToolAndTheOutcome) {
    const std::string line = cli::TraceLog::Line(Entry(), "2026-12-13T04:22:44.123Z");
    // A line must hold no newline, since each entry is one record and an embedded newline would
    // split it in two.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    EXPECT_EQ(o["time"].toString(), "2026-12-13T04:22:44.123Z");
    EXPECT_FALSE(o["tool_version"].toString().isEmpty());
    EXPECT_FALSE(o["host"].toString().isEmpty());
    EXPECT_EQ(o["port"].toString(), "COM2");
    EXPECT_EQ(o["device"].toString(), "/dev/ttyUSB1");
    // Entry() never sets usb_serial, and the key must still be present, holding JSON null.
    EXPECT_TRUE(o["usb_serial"].isNull());  // unknown is said, not left out
    EXPECT_EQ(o["operation"].toString(), "write");
    EXPECT_EQ(o["file"].toString(), "image.hex");
    // The well-known digest of "abc".
    EXPECT_EQ(o["image_sha256"].toString(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(o["serial"].toInteger(), 4711);
    EXPECT_EQ(o["result"].toString(), "mismatch");
    EXPECT_EQ(o["exit_code"].toInt(), 5);
    EXPECT_EQ(o["written_bytes"].toInt(), 17);
    EXPECT_EQ(o["duration_ms"].toInt(), 1234);
    // Entry() never sets board, and unlike usb_serial the key is then left out altogether.
    EXPECT_FALSE(o.contains("board"));

    const std::string now = cli::TraceLog::UtcNow();
    // 24 characters ending in Z is the shape of the fixed timestamp passed to Line above: date, T,
    // time with milliseconds, Z.
    EXPECT_EQ(now.size(), 24u) << now;
    EXPECT_EQ(now.back(), 'Z') << now;
}

// Four child processes each append 300 entries to one file at once; the parent then expects 1200
// lines, each parsing as JSON and carrying the full 3000-character detail.
TEST(TraceLogTest, LinesFromSeveralProcessesAtOnceStayWhole) {
    TempDir dir;
    const std::string path = dir.path + "/trace.jsonl";
    constexpr int kProcesses = 4;
    constexpr int kEach = 300;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Children report only through their exit status, 1 on a failed Open or Append, so gtest
        // assertions are kept to the parent.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            cli::TraceLog log;
            std::string error;
            if (!log.Open(path, error)) _exit(1);
            cli::TraceEntry e = Entry();
            // Each child repeats its own letter, so a line torn or mixed with another would fail
            // to parse or give the wrong length.
            e.detail = std::string(3000, char('a' + p));  // longer than a pipe's atomic write
            for (int i = 0; i < kEach; ++i) {
                e.board = uint32_t(i + 1);
                if (!log.Append(e, error)) _exit(1);
            }
            // _exit skips the static teardown and buffered output the child copied from the
            // parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Reaps every child before reading, so all appends have finished when the file is counted.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        QJsonParseError error;
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "line " << lines + 1;
        EXPECT_EQ(o["detail"].toString().size(), 3000);
    }
    // 4 × 300 = 1200: fewer lines means lost entries, more means entries that were split.
    EXPECT_EQ(lines, kProcesses * kEach);
}

TEST(TraceLogTest, ALogThatCannotBeOpenedSaysWhy) {
    TempDir dir;
    cli::TraceLog log;
    std::string error;
    // A directory is not a usable log: Open fails and the message names the path.
    EXPECT_FALSE(log.Open(dir.path, error));
    EXPECT_NE(error.find("cannot open the log " + dir.path), std::string::npos) << error;
    EXPECT_FALSE(log.Open(dir.path + "/no-folder/trace.jsonl", error));
    // The system's error text is carried into the message.
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    const std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(log.Open(fifo, error));  // nobody reads it: it would block
    // After three failed Opens the log is still not open.
    EXPECT_FALSE(log.IsOpen());
}

}  // namespace
