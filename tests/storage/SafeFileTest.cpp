/*
 * Tests storage's atomic file writing and its file reading, both of which take raw byte paths, on
 * a POSIX file system. Each test gets a fresh folder from mkdtemp in SetUp, and TearDown removes
 * the folder with everything in it. Save wraps WriteFileAtomicallyNative for std::string paths.
 * The tests that need files or links owned by another account run only as root and skip otherwise.
 * The others check that names which are not valid text keep their bytes, and that the write check
 * removes its trial files.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "storage/SafeFile.h"

namespace {

// The account that stands for "another user" in a shared folder.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// Returns the whole file as raw bytes. A path that cannot be read gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file. Failures are not reported.
void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Lists the entry names of folder without "." and "..". A folder that cannot be opened gives an
// empty set.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    if (dir) closedir(dir);
    return names;
}

class SafeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkor-safefile-XXXXXX";
        // mkdtemp fills in the XXXXXX of the local array, and the name is copied into dir before
        // the array goes out of scope.
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        {
            std::error_code ignored;
            // The error_code overload reports failures instead of throwing them, and TearDown
            // ignores the error.
            std::filesystem::remove_all(dir, ignored);
        }
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // When reason is given, it receives the text explaining why a write was refused.
    bool Save(const std::string& path, const std::string& text, QString* reason = nullptr) {
        return storage::WriteFileAtomicallyNative(QByteArray::fromStdString(path),
                                                  QByteArray::fromStdString(text), reason);
    }

    std::string dir;
};

TEST_F(SafeFileTest, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own a link as another user";
    const std::string shared = Path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    // Mode 01777 lets everyone write while setting the sticky bit, the same layout as a shared
    // temporary folder.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);  // as /tmp
    Put(Path("victim"), "secret");

    struct Case {
        const char* name;
        std::string folder;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link, sticky shared folder", shared, kOtherUser, false},
        {"the caller's own link, sticky shared folder", shared, 0, true},
        {"another user's link, private folder", dir, kOtherUser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the victim's content, so a write that followed the link in an earlier
        // case does not carry over.
        Put(Path("victim"), "secret");
        const std::string link = c.folder + "/image.bin";
        // Removes the link left by an earlier case in the same folder, because symlink fails when
        // the name already exists.
        unlink(link.c_str());
        ASSERT_EQ(symlink(Path("victim").c_str(), link.c_str()), 0);
        // lchown changes the owner of the link itself, not of its target. A gid of -1 leaves the
        // group unchanged.
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        QString reason;
        EXPECT_EQ(Save(link, "new", &reason), c.followed) << reason.toStdString();
        EXPECT_EQ(Slurp(Path("victim")), c.followed ? "new" : "secret");
        struct stat st {};
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link itself is never replaced
        if (!c.followed) {
            EXPECT_NE(reason.indexOf("another user"), -1) << reason.toStdString();
            // A link the write refuses must also fail the pre-check, here called without asking
            // for a reason.
            EXPECT_FALSE(storage::CanWriteAtomically(QByteArray::fromStdString(link), nullptr));
        }
    }
}

TEST_F(SafeFileTest, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const std::string path = Path("image.bin");
    Put(path, "old");
    // The file now belongs to another account with mode 0640. The atomic replacement must carry
    // all three over to the new file.
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Save(path, "new"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Slurp(path), "new");
}

TEST_F(SafeFileTest, NamesThatAreNoValidTextKeepTheirBytes) {
    // The byte 0xFF is never valid UTF-8, so this name only survives if paths stay raw bytes from
    // end to end.
    const std::string name = Path("out\xff\xe9.bin");
    ASSERT_TRUE(Save(name, "bytes"));
    EXPECT_EQ(Names(dir), std::set<std::string>{"out\xff\xe9.bin"});
    const storage::FileRead read =
        storage::ReadRegularFileNative(QByteArray::fromStdString(name), 100);
    EXPECT_EQ(read.outcome, storage::ReadOutcome::Ok);
    EXPECT_EQ(read.bytes, "bytes");
}

TEST_F(SafeFileTest, TheWriteCheckCreatesTheRealTemporaryFileAndLeavesNothing) {
    Put(Path("kept.bin"), "kept");
    struct Case {
        std::string path;
        bool writable;
    } cases[] = {
        {Path("kept.bin"), true},
        {Path("new.bin"), true},
        // Fits the system's limit of 255, but its temporary name beside it does not.
        {Path(std::string(250, 'n')), false},
        {Path("no-folder/new.bin"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QString reason;
        EXPECT_EQ(storage::CanWriteAtomically(QByteArray::fromStdString(c.path), &reason),
                  c.writable)
            << reason.toStdString();
        // Every refusal must come with a reason for the user.
        if (!c.writable) {
            EXPECT_FALSE(reason.isEmpty());
        }
    }
    // After all four checks, the folder must hold only the file placed by the test, with its
    // content unchanged.
    EXPECT_EQ(Names(dir), std::set<std::string>{"kept.bin"});
    EXPECT_EQ(Slurp(Path("kept.bin")), "kept");
}

}  // namespace
