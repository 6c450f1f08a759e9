#include "platform/FileDialog.h"

#include <gtest/gtest.h>

#include "platform/DialogTemplate.h"

using namespace platform;

TEST(FileDialog, Win32FiltersBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"Bin Files (*.bin)|*.bin|All Files (*.*)|*.*||",
         {QStringLiteral("Bin Files (*.bin)"), QStringLiteral("All Files (*)")}},
        {"Images|*.bin;*.hex||", {QStringLiteral("Images (*.bin *.hex)")}},
        {"", {}},
        {"||", {}},
        {"Lonely", {}},                                // a description without patterns is dropped
        {"Empty||", {}},                               // an empty pattern ends the list
        {"X|;|Y|*.y||", {QStringLiteral("Y (*.y)")}},  // no usable pattern: entry dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialog::ConvertFilter(QString::fromLatin1(c.filter)), c.expected) << c.filter;
}

TEST(FileDialog, TheHandlerSeesTheRequestAndCancelGivesAnEmptyPath) {
    FileDialogRequest seen;
    QString answer = QStringLiteral("/tmp/image.bin");
    FileDialog::SetHandler([&](const FileDialogRequest& r) {
        seen = r;
        return answer;
    });
    const uint32_t openFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    FileDialog open(true, QString(), QString(), openFlags,
                    QStringLiteral("Bin Files (*.bin)|*.bin|All Files (*.*)|*.*||"));
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), answer);
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.flags, openFlags);
    EXPECT_TRUE(seen.defaultExtension.isEmpty());
    ASSERT_EQ(seen.nameFilters.size(), 2);
    EXPECT_EQ(seen.nameFilters.first(), QStringLiteral("Bin Files (*.bin)"));

    answer.clear();
    FileDialog save(false, QString(), QString(), OFN_OVERWRITEPROMPT, QString());
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_TRUE(save.GetPathName().isEmpty());
    EXPECT_FALSE(seen.open);
    FileDialog::SetHandler(nullptr);
}
