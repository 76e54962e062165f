#include "platform/IniFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/BmpFiles.h"

namespace brikkado {
namespace {

class IniFile : public testing::Test {
protected:
    std::string Name() const { return dir.filePath("test.ini").toStdString(); }
    void Write(const std::string& bytes) { test::WriteFile(dir.filePath("test.ini"), bytes); }
    std::string Contents() const {
        QFile file(dir.filePath("test.ini"));
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll().toStdString();
    }
    QTemporaryDir dir;
};

TEST_F(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    const TIniFile missing(Name());
    EXPECT_EQ(missing.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(missing.ReadInteger("S", "k", 7), 7);
    Write("[Other]\nk=1\n[S]\nj=2\n");
    const TIniFile ini(Name());
    EXPECT_EQ(ini.ReadString("None", "k", "def"), "def");
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("S", "j", 0), 2);
}

TEST_F(IniFile, ReadsAsAPlayerWouldWriteIt) {
    Write("; my settings\r\n"
          "[brikkado]\r\n"
          "  FWidth = 12  \r\n"
          "Empty=\r\n"
          "; Name=commented out\r\n"
          "name=\"  padded  \"\r\n"
          "Umlaut=Größe\r\n"
          "FWidth=99\r\n"); // a second key of the same name: the first one counts
    const TIniFile ini(Name());
    EXPECT_EQ(ini.ReadInteger("Brikkado", "fwidth", 0), 12);
    EXPECT_EQ(ini.ReadString("BRIKKADO", "Empty", "def"), "");
    EXPECT_EQ(ini.ReadString("Brikkado", "Name", "def"), "  padded  ");
    EXPECT_EQ(ini.ReadString("Brikkado", "Umlaut", ""), "Größe");
}

TEST_F(IniFile, ReadIntegerTakesOnlyWholeNumbersInRange) {
    const std::pair<const char*, int> cases[] = {
        {"42", 42},         {"-3", -3},
        {"+5", 5},          {"0", 0},
        {"", -1},           {"abc", -1},
        {"12abc", -1},      {"1.5", -1},
        {" 7 ", 7},         {"2147483647", 2147483647},
        {"2147483648", -1}, {"-2147483649", -1},
        {"--1", -1},        {"+-5", -1},
        {"+", -1},
    };
    for (const auto& [text, expected] : cases) {
        Write(std::string("[S]\nk=") + text + "\n");
        EXPECT_EQ(TIniFile(Name()).ReadInteger("S", "k", -1), expected) << text;
    }
}

TEST_F(IniFile, WritesChangeOnlyTheirOwnLine) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"", "S", "k", "v", "[S]\nk=v\n"},
        {"[S]\nk=old\n", "S", "k", "new", "[S]\nk=new\n"},
        {"; c\n[S]\na=1\nk = old\nz=2\n\n[T]\nk=3\n", "s", "K", "new",
         "; c\n[S]\na=1\nk = new\nz=2\n\n[T]\nk=3\n"},
        {"[S]\na=1\n\n; below\n[T]\n", "S", "b", "2", "[S]\na=1\nb=2\n\n; below\n[T]\n"},
        {"[S]\r\na=1\r\n", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        {"[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"}, // no break at the end
        {"[S]\r\na=1\n", "T", "k", "", "[S]\r\na=1\n[T]\r\nk=\r\n"},
        {"[S]\nk=1\n", "S", "k", " blanks ", "[S]\nk=\" blanks \"\n"},
    };
    for (const auto& tc : cases) {
        Write(tc.before);
        TIniFile(Name()).WriteString(tc.section, tc.key, tc.value);
        EXPECT_EQ(Contents(), tc.after) << tc.before;
        EXPECT_EQ(TIniFile(Name()).ReadString(tc.section, tc.key, "def"), tc.value);
    }
}

TEST_F(IniFile, RoundTripsThroughOneObjectAndAnother) {
    TIniFile ini(Name());
    ini.WriteInteger("A", "n", -17);
    ini.WriteString("A", "s", "Holz.bmp");
    ini.WriteString("B", "e", "");
    EXPECT_EQ(ini.ReadInteger("A", "n", 0), -17);
    const TIniFile again(Name());
    EXPECT_EQ(again.ReadInteger("A", "n", 0), -17);
    EXPECT_EQ(again.ReadString("A", "s", ""), "Holz.bmp");
    EXPECT_EQ(again.ReadString("B", "e", "def"), "");
}

TEST_F(IniFile, ReadsAndKeepsAWindows1252File) {
    Write("[S]\nName=Gr\xF6\xDF"
          "e \x96 Stra\xDF"
          "e\nOther=\xE4\n");
    TIniFile ini(Name());
    EXPECT_EQ(ini.ReadString("S", "Name", ""), "Größe – Straße");
    ini.WriteString("S", "New", "Ä");
    EXPECT_EQ(Contents(), "[S]\nName=Gr\xF6\xDF"
                          "e \x96 Stra\xDF"
                          "e\nOther=\xE4\nNew=\xC4\n");
    // A character the old encoding lacks turns the file into UTF-8, text unchanged.
    ini.WriteString("S", "New", "→");
    const TIniFile utf8(Name());
    EXPECT_EQ(utf8.ReadString("S", "Name", ""), "Größe – Straße");
    EXPECT_EQ(utf8.ReadString("S", "New", ""), "→");
}

TEST_F(IniFile, AFailedWriteThrowsAndLeavesTheFileAsItWas) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    Write("[S]\nk=1\n");
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0555), 0);
    TIniFile ini(Name());
    try {
        ini.WriteString("S", "k", "2");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + Name());
    }
    chmod(dir.path().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(Contents(), "[S]\nk=1\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

TEST_F(IniFile, AReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    Write("[S]\nk=1\n");
    ASSERT_EQ(chmod(Name().c_str(), 0444), 0);
    TIniFile ini(Name());
    EXPECT_THROW(ini.WriteString("S", "k", "2"), std::runtime_error);
    EXPECT_EQ(Contents(), "[S]\nk=1\n");
}

// These fail for root as well.
TEST_F(IniFile, NamesThatCannotBeWrittenThrow) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.ini/inside"));
    for (const QString& name :
         {dir.filePath("no/such/folder/test.ini"), dir.filePath("folder.ini")}) {
        TIniFile ini(name.toStdString());
        EXPECT_THROW(ini.WriteInteger("S", "k", 1), std::runtime_error) << name.toStdString();
    }
    EXPECT_TRUE(QDir(dir.filePath("folder.ini/inside")).exists());
}

} // namespace
} // namespace brikkado
