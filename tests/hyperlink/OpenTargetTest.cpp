// Opening a web address: the desktop's open first, then the default text/html handler's desktop
// entry, in a private XDG environment whose "browser" is a script that records its arguments.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <optional>

#include "hyperlink/CHyperLink.h"
#include "platform/MessageBox.h"
#include "platform/OpenTarget.h"
#include "tests/hyperlink/OpenWait.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/UrlRecorder.h"

namespace {

using hyperlink::CHyperLink;
using platform::kOpenSucceeded;
using testsupport::OpenAndWait;

// The query holds "&" and an already encoded "%20", and the tests compare what programs receive
// with this exact text, so the address must reach them unaltered.
const QString kTarget = QStringLiteral("https://www.zelkor.example/a?b=1&c=%20d");
// Used both as the desktop entry's file name and as the text/html default that names it, so the
// fallback finds the entry by this id.
const char* const kBrowserEntry = "zelkor-test-browser.desktop";

// Its own XDG folders and PATH for one test; the process environment is put back afterwards.
class XdgSandbox {
  public:
    // Each variable points into root_, so desktop lookups and PATH searches by the code under test
    // see only files a test writes here. Set saves each old value on its first change, for the
    // destructor.
    XdgSandbox() {
        Set("XDG_CONFIG_HOME", Path("config"));
        Set("XDG_DATA_HOME", Path("data"));
        Set("XDG_CONFIG_DIRS", Path("etc"));
        Set("XDG_DATA_DIRS", Path("share"));
        // PATH holds only the sandbox's bin folder, so "recorder" and a test's "xdg-open" are
        // found, and no program installed on the machine is.
        Set("PATH", Path("bin"));
        Set("XDG_CURRENT_DESKTOP", QString());
        // The recorder writes each argument and a zero byte to a temporary file, then moves it to
        // "args", so WaitForArguments never reads a half-written file.
        WriteFile(
            "bin/recorder",
            QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                .arg(Path("args")),
            true);
    }
    // Restores every variable that Set changed and unsets those that were absent, so the next test
    // starts from main's environment.
    ~XdgSandbox() {
        for (auto& [name, value] : saved_) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

    // Joins the name to the temporary root, e.g. "bin/recorder" becomes "<root>/bin/recorder".
    QString Path(const QString& relative) const { return QDir(root_.path()).filePath(relative); }

    // Creates missing parent folders and replaces any earlier content. A failed ASSERT_TRUE ends
    // only this helper, not the calling test.
    void WriteFile(const QString& relative, const QString& content, bool executable = false) {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
        file.close();
        // Only the owner's execute bit is added, which is enough for this process to start the
        // script.
        if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    // A desktop entry in the user's data folder ("data") or the system's ("share").
    void AddEntry(const QString& id, const QString& exec, const QString& where = "data") {
        // Name[de] gives the parser a localized key to pass over. Exec is written exactly as
        // given, so tests can use empty or broken lines.
        WriteFile(where + "/applications/" + id,
                  "[Desktop Entry]\nType=Application\nName=Test browser\nName[de]=Testbrowser\n"
                  "Exec=" +
                      exec + "\n");
    }
    // The text/html default in the user's association list ("config") or the system's ("etc").
    void SetDefault(const QString& ids, const QString& where = "config") {
        // The added association and the text/plain default name another entry, so only the
        // text/html line under Default Applications should decide. ids can be a semicolon list.
        WriteFile(where + "/mimeapps.list",
                  "[Added Associations]\ntext/html=elsewhere.desktop;\n\n"
                  "[Default Applications]\ntext/plain=elsewhere.desktop\ntext/html=" +
                      ids + "\n");
    }

    // The desktop's opener: records its arguments, waits until the test creates the file
    // "gate" when told to, and ends with the given status.
    void AddDesktopOpener(int exitStatus, bool waitForGate = false) {
        // The loop polls every 0.02 seconds for the gate file, which keeps the opener running
        // until OpenGate.
        const QString wait = waitForGate
                                 ? QStringLiteral("while [ ! -e '%1' ]; do /bin/sleep 0.02; done\n")
                                       .arg(Path("gate"))
                                 : QString();
        // The opener records its arguments to "opener-args" before any wait, the same way the
        // recorder does, so a test can see it started while it still runs.
        WriteFile("bin/xdg-open",
                  QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' "
                                 "'%1'\n%2exit %3\n")
                      .arg(Path("opener-args"), wait)
                      .arg(exitStatus),
                  true);
    }
    // Creating the empty file ends the waiting loop of an opener made with waitForGate.
    void OpenGate() { WriteFile("gate", QString()); }

    // The arguments the recorder (or with file "opener-args", the desktop's opener) was started
    // with, once it has written them.
    std::optional<QStringList> WaitForArguments(int limitMs = 5000,
                                                const QString& name = "args") const {
        QElapsedTimer timer;
        timer.start();
        QFile file(Path(name));
        // Polls every 10 ms with qWait, which also serves events, so the code under test can
        // answer meanwhile. Tests use the nullopt after limitMs to show that a program did not
        // run.
        while (!file.exists()) {
            if (timer.elapsed() > limitMs) return std::nullopt;
            QTest::qWait(10);
        }
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        // A program started with no arguments writes nothing, so splitting "" gives one empty
        // string, and removing it leaves an empty list.
        QStringList args = QString::fromUtf8(file.readAll()).split(QChar(0));
        args.removeLast();  // after the final terminator
        return args;
    }

  private:
    void Set(const char* name, const QString& value) {
        // Only the first change of a name records the old value, so setting a name twice still
        // restores what was there before the sandbox.
        if (!saved_.count(name))
            saved_[name] =
                qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        qputenv(name, value.toLocal8Bit());
    }

    QTemporaryDir root_;
    // Original values by name; nullopt marks a variable that was unset.
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

TEST(OpenTarget, TheDesktopsOpenComesFirst) {
    XdgSandbox xdg;
    xdg.AddEntry(kBrowserEntry, "recorder %u");
    xdg.SetDefault(kBrowserEntry);
    // The checks below expect this recorder to capture the desktop's open, which then counts as
    // done.
    testsupport::UrlRecorder desktop;
    // Any result above 32 counts as success here. A missing answer becomes 0 and fails the check.
    EXPECT_GT(OpenAndWait(kTarget).value_or(0), 32);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl(kTarget));
    // 300 ms without an "args" file shows that the recorder never started.
    EXPECT_FALSE(xdg.WaitForArguments(300)) << "the fallback ran although the desktop opened it";
}

// Without a UrlRecorder, the desktop's own open fails under main's offscreen platform, so only the
// handler from mimeapps.list can receive the address.
TEST(OpenTarget, FallbackStartsTheDefaultHandlerWithTheTarget) {
    XdgSandbox xdg;
    xdg.AddEntry(kBrowserEntry, "recorder %u");
    xdg.SetDefault(kBrowserEntry);
    EXPECT_GT(OpenAndWait(kTarget).value_or(0), 32);
    // "recorder %u" must give exactly one argument: the whole address.
    EXPECT_EQ(xdg.WaitForArguments(), QStringList{kTarget});
}

struct ListCase {
    const char* name;
    const char* user;    // the user's text/html default, nullptr for no list
    const char* system;  // the system's
    const char* ran;     // which entry's marker the recorder saw, nullptr for none
};

// Makes gtest print the case name in failure messages instead of a byte dump of the struct.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class Associations : public ::testing::TestWithParam<ListCase> {};

TEST_P(Associations, UsersListBeforeTheSystemsFirstInstalledEntryWins) {
    const ListCase& c = GetParam();
    XdgSandbox xdg;
    // a.desktop is in the user's data folder and b.desktop in the system's. Each passes its own
    // marker argument, so the recorder shows which entry ran.
    xdg.AddEntry("a.desktop", "recorder --from-a %u");
    xdg.AddEntry("b.desktop", "recorder --from-b %u", "share");
    // This and the next entries are unusable in one way each: hidden, no Exec, empty Exec,
    // unclosed quote, program not on PATH, Type Link. The table expects every one to be passed
    // over.
    xdg.WriteFile("data/applications/hidden.desktop",
                  "[Desktop Entry]\nExec=recorder --from-hidden %u\nHidden=true\n");
    xdg.WriteFile("data/applications/noexec.desktop", "[Desktop Entry]\nName=No command\n");
    xdg.AddEntry("empty.desktop", "");
    xdg.AddEntry("quote.desktop", "recorder \"--from-quote %u");
    xdg.AddEntry("missing.desktop", "no-such-browser --from-missing %u");
    xdg.WriteFile("data/applications/link.desktop",
                  "[Desktop Entry]\nType=Link\nURL=https://x.example/\n"
                  "Exec=recorder --from-link %u\n");
    // A null list leaves that mimeapps.list unwritten, as in NoListAtAll.
    if (c.user) xdg.SetDefault(c.user, "config");
    if (c.system) xdg.SetDefault(c.system, "etc");

    const int result = OpenAndWait(kTarget).value_or(0);
    // When no entry is usable, the result must be SE_ERR_NOASSOC. For example,
    // HiddenIsNotInstalled names only hidden.desktop.
    if (!c.ran) {
        EXPECT_EQ(result, platform::SE_ERR_NOASSOC);
        return;
    }
    EXPECT_EQ(result, kOpenSucceeded);
    // For UserFirst, "recorder --from-a %u" gives the recorder "--from-a" followed by the address.
    EXPECT_EQ(xdg.WaitForArguments(), (QStringList{QString::fromLatin1(c.ran), kTarget}));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Associations,
    ::testing::Values(
        ListCase{"UserFirst", "a.desktop", "b.desktop", "--from-a"},
        ListCase{"SystemWhenUserHasNone", nullptr, "b.desktop", "--from-b"},
        ListCase{"SkipsUninstalled", "gone.desktop;b.desktop", nullptr, "--from-b"},
        ListCase{"UninstalledUserFallsToSystem", "gone.desktop", "b.desktop", "--from-b"},
        ListCase{"HiddenIsNotInstalled", "hidden.desktop", nullptr, nullptr},
        ListCase{"EntryWithoutCommand", "noexec.desktop", nullptr, nullptr},
        ListCase{"NoListAtAll", nullptr, nullptr, nullptr},
        ListCase{"PassesOverEmptyExec", "empty.desktop;b.desktop", nullptr, "--from-b"},
        ListCase{"PassesOverUnclosedQuote", "quote.desktop;b.desktop", nullptr, "--from-b"},
        ListCase{"PassesOverMissingProgram", "missing.desktop;b.desktop", nullptr, "--from-b"},
        ListCase{"PassesOverALink", "link.desktop;b.desktop", nullptr, "--from-b"},
        ListCase{"PassesOverUnusableUserEntryToSystem", "quote.desktop", "b.desktop", "--from-b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is installed, so both the desktop's open and the fallback fail.
TEST(OpenTarget, NeitherWayReportsThatNoApplicationIsAssociated) {
    XdgSandbox xdg;
    const int result = OpenAndWait(kTarget).value_or(0);
    // Checked as the raw number that ReportOpenError then turns into the message below.
    EXPECT_EQ(result, 31);
    // The recorder is created after the open, so it captures only the box that ReportOpenError
    // shows.
    testsupport::MessageBoxRecorder boxes;
    CHyperLink::ReportOpenError(result);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("Can't open link:\n\nThere is no application associated\nwith the "
                             "given filename extension."));
    EXPECT_EQ(boxes.boxes[0].flags, platform::MB_ICONEXCLAMATION);
}

// ---- The desktop's opener ------------------------------------------------------------------

struct OpenerCase {
    const char* name;
    int openerStatus;   // how the desktop's opener ends
    bool htmlHandler;   // whether a default text/html handler is installed
    int result;         // kOpenSucceeded or the failure code
    bool fallbackRuns;  // whether the handler was started
};

void PrintTo(const OpenerCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopOpener : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(DesktopOpener, OnlyAZeroExitStatusIsAnOpenOtherwiseTheFallbackRuns) {
    const OpenerCase& c = GetParam();
    XdgSandbox xdg;
    // Exit status 0 counts as opened. The table's other statuses, 3 and 4, both let the fallback
    // run.
    xdg.AddDesktopOpener(c.openerStatus);
    if (c.htmlHandler) {
        xdg.AddEntry(kBrowserEntry, "recorder %u");
        xdg.SetDefault(kBrowserEntry);
    }
    EXPECT_EQ(OpenAndWait(kTarget), c.result);
    EXPECT_EQ(xdg.WaitForArguments(5000, "opener-args"), QStringList{kTarget})
        << "the desktop's opener comes first, with the address as its one argument";
    // Where the fallback must not run, 300 ms without an "args" file stands for it.
    if (c.fallbackRuns)
        EXPECT_EQ(xdg.WaitForArguments(), QStringList{kTarget});
    else
        EXPECT_FALSE(xdg.WaitForArguments(300));
}

INSTANTIATE_TEST_SUITE_P(
    Status, DesktopOpener,
    ::testing::Values(OpenerCase{"Opened", 0, true, kOpenSucceeded, false},
                      OpenerCase{"NoHandlerThenFallback", 3, true, kOpenSucceeded, true},
                      OpenerCase{"FailedThenFallback", 4, true, kOpenSucceeded, true},
                      OpenerCase{"BothFail", 3, false, platform::SE_ERR_NOASSOC, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopOpener, TheInterfaceRunsOnWhileTheOpenerWorks) {
    XdgSandbox xdg;
    // The opener blocks on the gate and then exits 3, and no handler is installed, so the final
    // answer must be SE_ERR_NOASSOC.
    xdg.AddDesktopOpener(3, /*waitForGate=*/true);
    QObject context;
    std::optional<int> result;
    // OpenTarget returns before the opener ends, and the answer comes later through the callback,
    // which is tied to context.
    platform::OpenTarget(kTarget, platform::SW_SHOW, &context, [&](int r) { result = r; });
    // The call came back while the opener still waits; events keep being served meanwhile.
    ASSERT_TRUE(xdg.WaitForArguments(5000, "opener-args"));
    // 50 ms of served events while the opener is still blocked must bring no answer.
    QTest::qWait(50);
    EXPECT_FALSE(result);
    // Only now can the opener exit, and the answer must follow within 5 seconds.
    xdg.OpenGate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result, platform::SE_ERR_NOASSOC);
}

TEST(DesktopOpener, AnOpenerStillRunningAfterItsPatienceHasOpened) {
    XdgSandbox xdg;
    xdg.AddDesktopOpener(3, /*waitForGate=*/true);
    QElapsedTimer timer;
    timer.start();
    // The opener cannot exit before the gate opens, so the answer must come from the patience
    // running out. A limit of four patience periods leaves room for it.
    EXPECT_EQ(OpenAndWait(kTarget, 4 * platform::kDesktopOpenerPatienceMs), kOpenSucceeded);
    // Allows 100 ms below the patience, while still showing that the answer did not come at once.
    EXPECT_GE(timer.elapsed(), platform::kDesktopOpenerPatienceMs - 100);
    // Ends the still-running script so it stops polling after the test.
    xdg.OpenGate();
}

TEST(DesktopOpener, NoAnswerOnceTheAskerIsGone) {
    testsupport::UrlRecorder desktop;
    bool answered = false;
    {
        QObject context;
        // The context is destroyed when this block ends, before any event is served, so the
        // callback must never run. The desktop's open has already been made by then.
        platform::OpenTarget(kTarget, platform::SW_SHOW, &context, [&](int) { answered = true; });
    }
    QTest::qWait(50);
    EXPECT_FALSE(answered);
    EXPECT_EQ(desktop.opened.size(), 1u);
}

// ---- What reaches a program -------------------------------------------------------------------

struct TargetCase {
    const char* name;
    const char* target;
    const char* handed;  // what the desktop and the handler get; nullptr: nothing runs
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class Targets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Targets, OnlyAnEncodedAbsoluteAddressIsHandedOn) {
    const TargetCase& c = GetParam();
    XdgSandbox xdg;
    // The opener exits 3, so both the opener and the default handler receive the target, and one
    // row checks both.
    xdg.AddDesktopOpener(3);
    xdg.AddEntry(kBrowserEntry, "recorder %u");
    xdg.SetDefault(kBrowserEntry);
    const QString target = QString::fromUtf8(c.target);
    const std::optional<int> result = OpenAndWait(target);
    // A refused target gives ERROR_FILE_NOT_FOUND and starts neither the opener nor the handler.
    if (!c.handed) {
        EXPECT_EQ(result, platform::ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(xdg.WaitForArguments(300, "opener-args"));
        EXPECT_FALSE(xdg.WaitForArguments(300));
        return;
    }
    EXPECT_EQ(result, kOpenSucceeded);
    const QStringList handed{QString::fromUtf8(c.handed)};
    EXPECT_EQ(xdg.WaitForArguments(5000, "opener-args"), handed);
    EXPECT_EQ(xdg.WaitForArguments(), handed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Targets,
    ::testing::Values(TargetCase{"LongOption", "--new-window=evil", nullptr},
                      TargetCase{"ShortOption", "-x", nullptr},
                      TargetCase{"OptionBeforeAddress", "--kiosk https://x.example/", nullptr},
                      TargetCase{"Empty", "", nullptr}, TargetCase{"GuessNoAddress", ":1", nullptr},
                      TargetCase{"Encoded", "https://x.example/a b\"<c>",
                                 "https://x.example/a%20b%22%3Cc%3E"},
                      TargetCase{"HostOnly", "www.zelkor.example", "http://www.zelkor.example"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The Exec line ---------------------------------------------------------------------------

struct ExecCase {
    const char* name;
    const char* exec;  // "@" stands for the sandbox root
    QStringList args;  // after the program; "T" stands for the target
};

void PrintTo(const ExecCase& c, std::ostream* os) {
    *os << c.name;
}

class ExecLines : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLines, TheTargetTakesThePlaceOfTheFieldCode) {
    const ExecCase& c = GetParam();
    XdgSandbox xdg;
    // Every "@" becomes the sandbox root, so AbsoluteProgram runs the recorder by its full path.
    xdg.AddEntry(kBrowserEntry, QString::fromUtf8(c.exec).replace('@', xdg.Path(QString())));
    xdg.SetDefault(kBrowserEntry);
    QStringList expected;
    // "T" in the table stands for the target, e.g. {"--new-window", "T"} expects "--new-window"
    // followed by kTarget.
    for (const QString& a : c.args) expected << (a == "T" ? kTarget : a);

    EXPECT_EQ(OpenAndWait(kTarget), kOpenSucceeded);
    EXPECT_EQ(xdg.WaitForArguments(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, ExecLines,
    ::testing::Values(ExecCase{"Unquoted", "recorder %u", {"T"}},
                      ExecCase{"Quoted", "recorder \"%u\"", {"T"}},
                      ExecCase{
                          "NoPlaceholderAppends", "recorder --new-window", {"--new-window", "T"}},
                      ExecCase{"ArgumentsAfterStay", "recorder %U --private", {"T", "--private"}},
                      ExecCase{"FileCode", "recorder %f", {"T"}},
                      ExecCase{"OtherCodesDropped", "recorder %i %c --x %F %k", {"--x", "T"}},
                      ExecCase{"OnlyTheFirstTakesTheTarget", "recorder %u %F", {"T"}},
                      ExecCase{"PercentSign", "recorder 100%% %u", {"100%", "T"}},
                      ExecCase{"QuotedBlanksAndEscapes",
                               "recorder \"two words\" \"say \\\"hi\\\"\" %u",
                               {"two words", "say \"hi\"", "T"}},
                      ExecCase{"StoredEscapes", "recorder\\sone\\\\two %u", {"one\\two", "T"}},
                      ExecCase{"AbsoluteProgram", "@/bin/recorder %u", {"T"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line is refused: empty, blank, an unclosed quote, a field code where the program belongs,
// and a lone code that leaves nothing to run.
TEST(ExecArguments, RefusesLinesItCannotRunSafely) {
    const QString target = QStringLiteral("https://x.example/");
    EXPECT_FALSE(platform::ExecArguments(QString(), target));
    EXPECT_FALSE(platform::ExecArguments(QStringLiteral("   "), target));
    EXPECT_FALSE(platform::ExecArguments(QStringLiteral("browser \"%u"), target));
    EXPECT_FALSE(platform::ExecArguments(QStringLiteral("%u --x"), target))
        << "the target must never become the program";
    EXPECT_FALSE(platform::ExecArguments(QStringLiteral("%i"), target));
}

TEST(ExecArguments, TheCommandLineBoundIsKeptNotOverrun) {
    // "b" + " " + target + the terminating zero fills the buffer exactly.
    const QString fits(platform::kMaxCommandLine - 3, QLatin1Char('x'));
    const auto args = platform::ExecArguments(QStringLiteral("b %u"), fits);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (QStringList{"b", fits}));
    // One more "x" goes one byte over the bound.
    EXPECT_FALSE(platform::ExecArguments(QStringLiteral("b %u"), fits + "x"));
    // Counted in bytes: one two-byte character more is too much as well.
    EXPECT_FALSE(platform::ExecArguments(QStringLiteral("b %u"), fits.chopped(1) + QChar(0xE9)));
}

TEST(OpenTarget, ATooLongCommandStartsNothing) {
    XdgSandbox xdg;
    xdg.AddEntry(kBrowserEntry, "recorder %u");
    xdg.SetDefault(kBrowserEntry);
    // The address is 618 characters long, so the command is too long. The only entry is passed
    // over, the result is SE_ERR_NOASSOC as if nothing were installed, and no recorder runs.
    const QString longTarget = "https://x.example/" + QString(600, QLatin1Char('a'));
    EXPECT_EQ(OpenAndWait(longTarget), platform::SE_ERR_NOASSOC);
    EXPECT_FALSE(xdg.WaitForArguments(300));
}

struct StartCase {
    const char* name;
    const char* exec;  // "@" stands for the sandbox root
    int result;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProgramStart, FailuresMapToTheProgramStartCodes) {
    const StartCase& c = GetParam();
    XdgSandbox xdg;
    // Written without the execute bit, for the NotExecutable case.
    xdg.WriteFile("bin/not-executable", "#!/bin/sh\n");
    QString exec = QString::fromUtf8(c.exec);
    exec.replace('@', xdg.Path(QString()));
    xdg.AddEntry(kBrowserEntry, exec);
    xdg.SetDefault(kBrowserEntry);
    EXPECT_EQ(OpenAndWait(kTarget), c.result);
}

// A PATH miss and a missing file give ERROR_FILE_NOT_FOUND, and a missing folder gives
// ERROR_PATH_NOT_FOUND. A file without the execute bit, or a folder, gives SE_ERR_ACCESSDENIED.
INSTANTIATE_TEST_SUITE_P(
    Failures, ProgramStart,
    ::testing::Values(
        StartCase{"NotOnPath", "no-such-browser %u", platform::ERROR_FILE_NOT_FOUND},
        StartCase{"MissingFile", "@/bin/gone %u", platform::ERROR_FILE_NOT_FOUND},
        StartCase{"MissingFolder", "@/nowhere/browser %u", platform::ERROR_PATH_NOT_FOUND},
        StartCase{"NotExecutable", "@/bin/not-executable %u", platform::SE_ERR_ACCESSDENIED},
        StartCase{"AFolder", "@/bin %u", platform::SE_ERR_ACCESSDENIED}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
