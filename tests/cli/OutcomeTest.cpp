/*
 * Checks the command line's outcome helpers directly, with no process or port. A transfer worker's
 * end (result code, whether it connected, its final message text, whether it was cancelled) must
 * map to an exit code. Two images are compared and a verify echo message is parsed into an address
 * and two bytes. A read on several ports gets one file name per port. The console consumer turns
 * the worker's status text and progress positions into connect attempts and finished blocks. Each
 * test feeds fixed inputs and checks the result, so the tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include "cli/ConsoleConsumer.h"
#include "cli/ExitCode.h"
#include "cli/Outcome.h"
#include "cli/PortChoice.h"
#include "link/TransferWorker.h"

namespace {

using cli::Command;

// Going by the rows, a failure before connecting is a no-answer whatever its text. Once connected,
// the message text chooses between transfer, mismatch and file codes. A cancel outranks
// ResultEnded, and ResultEnded with another command's final text counts as a transfer failure.
TEST(OutcomeTest, WorkerEndsMapToTheDocumentedExitCodes) {
    struct Case {
        Command command;
        int32_t result;
        bool connected;
        const char* message;
        bool interrupted;
        int exitCode;
    } cases[] = {
        {Command::Read, devlink::ResultEnded, true, "EEPROM read OK", false, cli::kExitOk},
        {Command::Verify, devlink::ResultEnded, true, "EEPROM read OK", false, cli::kExitOk},
        {Command::Write, devlink::ResultEnded, true, "EEPROM write OK", false, cli::kExitOk},
        {Command::Probe, devlink::ResultEnded, true, "", false, cli::kExitOk},
        {Command::Write, devlink::ResultPortOpenFailed, false, "Can't open COM", false,
         cli::kExitPortOpen},
        {Command::Read, devlink::ResultNoSync, false, "Time Out -  No response", false,
         cli::kExitNoAnswer},
        {Command::Probe, devlink::ResultFailed, false, "", false, cli::kExitNoAnswer},
        {Command::Read, devlink::ResultFailed, false, "", false, cli::kExitNoAnswer},
        {Command::Read, devlink::ResultFailed, true, "Timeout !", false, cli::kExitTransfer},
        {Command::Read, devlink::ResultFailed, true, "bytes cnt: -2", false, cli::kExitTransfer},
        {Command::Write, devlink::ResultFailed, true, "No ACK !", false, cli::kExitTransfer},
        {Command::Write, devlink::ResultFailed, true,
         "Verify failed ! [addr: 1E11, buff: 12, eeprom: 34]", false, cli::kExitMismatch},
        {Command::Write, devlink::ResultFailed, true, "EEPROM File Len != 512", false,
         cli::kExitFile},
        // A cancel ends without the final box, during the sync loop or between blocks.
        {Command::Read, devlink::ResultEnded, false, "", true, cli::kExitInterrupted},
        {Command::Write, devlink::ResultEnded, true, "", true, cli::kExitInterrupted},
        // The wrong final box never counts as success.
        {Command::Write, devlink::ResultEnded, true, "EEPROM read OK", false, cli::kExitTransfer},
    };
    for (const Case& c : cases) {
        // Several rows share a command, so the message is added to tell a failing row apart.
        SCOPED_TRACE(std::string(cli::CommandName(c.command)) + " " + c.message);
        EXPECT_EQ(
            cli::ClassifyWorkerEnd(c.command, c.result, c.connected, c.message, c.interrupted),
            c.exitCode);
    }
}

TEST(OutcomeTest, CompareCountsEveryDifferenceAndListsTheFirstSixteen) {
    image::ImageBytes file{}, eeprom{};
    // Offsets 3, 23, … 503 give (503 - 3) / 20 + 1 = 26 changed bytes.
    for (size_t i = 3; i < 512; i += 20) eeprom[i] = 0xA5;  // 26 differences
    uint32_t count = 0;
    auto listed = cli::CompareImages(file, eeprom, count);
    // The count covers all 26 differences while the list stops at 16. Addresses are image offsets
    // plus 0x1E00: offset 3 gives 0x1E03 and offset 23 gives 0x1E17.
    EXPECT_EQ(count, 26u);
    ASSERT_EQ(listed.size(), 16u);
    EXPECT_EQ(listed[0].address, 0x1E03u);
    EXPECT_EQ(listed[1].address, 0x1E17u);
    EXPECT_EQ(listed[15].address, 0x1E03u + 15 * 20);
    EXPECT_EQ(listed[0].eeprom, 0xA5);
    // The count was 26 before this call, so reading 0 shows that it is overwritten, not added to.
    EXPECT_TRUE(cli::CompareImages(file, file, count).empty());
    EXPECT_EQ(count, 0u);
}

TEST(OutcomeTest, EchoMismatchTextGivesAddressAndBytes) {
    cli::Mismatch m;
    // The hex fields are read as numbers, and the buff value lands in the file field.
    ASSERT_TRUE(cli::ParseEchoMismatch("Verify failed ! [addr: 1E11, buff: 0C, eeprom: F3]", m));
    EXPECT_EQ(m.address, 0x1E11u);
    EXPECT_EQ(m.file, 0x0C);
    EXPECT_EQ(m.eeprom, 0xF3);
    EXPECT_FALSE(cli::ParseEchoMismatch("No ACK !", m));
}

TEST(OutcomeTest, ReadOnSeveralPortsNamesOneFilePerPort) {
    auto port = [](std::string label) { return cli::PortChoice{label, label, "1"}; };
    // The suffix goes before the extension. A device path loses its /dev/ part and keeps any
    // further folder as a dash, so /dev/pts/3 becomes pts-3.
    EXPECT_EQ(cli::PathForPort("img.bin", port("COM2")), "img-COM2.bin");
    EXPECT_EQ(cli::PathForPort("out/img.hex", port("/dev/ttyUSB0")), "out/img-ttyUSB0.hex");
    EXPECT_EQ(cli::PathForPort("img", port("/dev/pts/3")), "img-pts-3");
    // A dot in a folder name is no extension, and neither is a name that only starts with a dot.
    EXPECT_EQ(cli::PathForPort("dir.d/img", port("COM1")), "dir.d/img-COM1");
    EXPECT_EQ(cli::PathForPort(".bin", port("COM1")), ".bin-COM1");
}

TEST(OutcomeTest, ConsumerTurnsConnectAttemptsAndBlocksIntoProgress) {
    cli::ConsoleConsumer c;
    EXPECT_FALSE(c.Connecting());
    // While this status text stands, each position is a sync attempt counted from one, so position
    // 2 is attempt 3.
    c.SetStatusText(1020, "Waiting for Connect ...");
    c.SetRange32(0, 31);
    c.SetPos(0);
    EXPECT_TRUE(c.Connecting());
    EXPECT_EQ(c.Attempt(), 1);
    c.SetPos(2);
    EXPECT_EQ(c.Attempt(), 3);
    EXPECT_EQ(c.BlocksDone(), 0);
    // From the Connect text on, positions count blocks: position p means p + 1 blocks done, so the
    // range 0-31 ends at 32.
    c.SetStatusText(1020, "Connect");
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(c.BlocksDone(), 0);  // the last sync position is no block
    c.SetPos(0);
    EXPECT_EQ(c.BlocksDone(), 1);
    c.SetPos(31);
    EXPECT_EQ(c.BlocksDone(), 32);
    // The text is kept after the worker's buffer is gone.
    {
        // The worker's buffer is changed after the call; the stored text must stay a copy.
        char text[] = "Timeout !";
        c.ShowMessageBox(text, "READ", 0);
        text[0] = 'X';
    }
    EXPECT_EQ(c.MessageText(), "Timeout !");
    EXPECT_EQ(c.MessageCaption(), "READ");
}

}  // namespace
