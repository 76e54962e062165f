/*
 * Checks how settings and colours travel between memory and Brikkado.ini: first the colour
 * notation of the INI class, then LoadSettings and SaveSettings against whole files. The fixture
 * gives a test its own current folder, so a file written by hand, by SaveSettings or by the
 * separate saver program is the one a later load finds. Loads go into values that make a lost or
 * wrongly kept key visible. The last tests cover saves that are killed, that hold unwritable
 * names, or that find a folder in the file's place.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "model/ColorTable.h"
#include "settings/INIFileEx.h"
#include "settings/LoadStore.h"
#include "tests/BmpFiles.h"

namespace brikkado {
namespace {

// Runs each test in a fresh current folder, where the settings file is looked for.
class InFolder : public testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    // Leaves the temporary folder before dir, destroyed after TearDown, removes it; some systems
    // refuse to delete a current folder.
    void TearDown() override { QDir::setCurrent(previous); }
    static std::string Contents() {
        QFile file("Brikkado.ini");
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll().toStdString();
    }
    QTemporaryDir dir;
    QString previous;
};

using Colors = InFolder;

TEST_F(Colors, WriteAndReadTheHashNotation) {
    TINIFileEx ini("colors.ini");
    // The low byte of a colour comes first in the text: 0x12345678 has the bytes 78, 56, 34 from
    // the low end, giving #785634, and its top byte 12 is not written.
    struct Write {
        TColor color;
        const char* text;
    } writes[] = {
        {0x00EFCDAB, "#ABCDEF"}, {0x12345678, "#785634"}, {0, "#000000"}, {0x00302010, "#102030"}};
    for (const auto& w : writes) {
        ini.WriteColor("S", "c", w.color);
        EXPECT_EQ(ini.ReadString("S", "c", ""), w.text);
    }
    // 7 is the fallback passed to ReadColor, so it marks a rejected text: five or seven digits, no
    // hash, a G, nothing at all, or a space among the digits.
    struct Read {
        const char* text;
        TColor color;
    } reads[] = {{"#ABCDEF", 0x00EFCDAB}, {"#abcdef", 0x00EFCDAB}, {"#000000", 0}, {"#ABCDE", 7},
                 {"#ABCDEF0", 7},         {"ABCDEF0", 7},          {"#ABCDEG", 7}, {"", 7},
                 {"#12 456", 7}};
    for (const auto& r : reads) {
        ini.WriteString("S", "c", r.text);
        EXPECT_EQ(ini.ReadColor("S", "c", 7), r.color) << r.text;
    }
    EXPECT_EQ(ini.ReadColor("S", "missing", 7), 7u);
}

using Settings = InFolder;

TEST_F(Settings, WithoutAFileTheDefaultsStayAndASaveWritesThemAll) {
    TSettings settings;
    TColorTable colors = DefaultColors;
    const TColorTable before = colors;
    LoadSettings(settings, colors);
    EXPECT_EQ(colors, before);
    EXPECT_EQ(settings.FWidth, 10);
    EXPECT_EQ(settings.Background, "DefaultBack.jpg");
    SaveSettings(settings, colors);
    EXPECT_EQ(
        Contents(),
        test::NewFileText("[Brikkado]\n"
                          "FWidth=10\nFHeight=16\nBWidth=32\nBHeight=32\nFColors=5\nAnimSpeed=3\n"
                          "BitmapName=Default32.bmp\nBackground=DefaultBack.jpg\n"
                          "Color0=#102030\nColor1=#C00000\nColor2=#00C000\nColor3=#0000C0\n"
                          "Color4=#00C0C0\nColor5=#C000C0\nColor6=#C0C000\nColor7=#C0C0C0\n"
                          "Color8=#EFCDAB\nColor9=#BADCFE\n"));
}

TEST_F(Settings, SaveThenLoadGivesBackEveryValue) {
    // No number here equals its default, and the empty names differ from theirs, so a key lost in
    // the save or the load fails the comparison.
    TSettings saved{.FWidth = 7,
                    .FHeight = 99,
                    .BWidth = 4,
                    .BHeight = 61,
                    .FColors = 9,
                    .AnimSpeed = 100,
                    .BitmapName = "",
                    .Background = ""};
    TColorTable colors;
    // The top byte stays zero because the notation cannot carry it: i = 1 gives 0x020406 + 1 =
    // 0x020407, and i = 9 gives 0x0A1427.
    for (int i = 0; i < 10; ++i) colors[i] = TColor(0x010203 * (i + 1) + i);
    SaveSettings(saved, colors);
    TSettings loaded;
    TColorTable back{};
    LoadSettings(loaded, back);
    EXPECT_EQ(back, colors);
    EXPECT_TRUE(loaded == saved); // the empty names too, not their defaults
}

TEST_F(Settings, ValuesAreTakenAsReadAndOnlyBadOnesKeepTheCurrentValue) {
    // Neither abc nor an empty text is a number and five digits are no colour, so those keys keep
    // what was there; -3 and 0 are numbers and get loaded although out of range.
    test::WriteFile("Brikkado.ini", "[Brikkado]\nFWidth=abc\nFHeight=\nFColors=-3\nBWidth=0\n"
                                    "Color1=#12345\nColor2=#0a0B0c\n");
    TSettings settings;
    TColorTable colors{};
    colors[1] = 5;
    LoadSettings(settings, colors);
    EXPECT_EQ(settings.FWidth, 10);
    EXPECT_EQ(settings.FHeight, 16);
    EXPECT_EQ(settings.FColors, -3);
    EXPECT_EQ(settings.BWidth, 0);
    EXPECT_EQ(colors[1], 5u);
    EXPECT_EQ(colors[2], 0x000C0B0Au);
    // Limits are applied here and not by the load: -3 rises to 2 and 0 rises to 4.
    ClampSettings(settings);
    EXPECT_EQ(settings.FColors, 2);
    EXPECT_EQ(settings.BWidth, 4);
}

TEST_F(Settings, OtherKeysAndSectionsSurviveASave) {
    const std::string other = "; hand-written\n[Other]\nx=1\n\n";
    test::WriteFile("Brikkado.ini", other + "[Brikkado]\nFHeight=20\nMine=keep\nFWidth=3\n");
    TSettings settings;
    TColorTable colors{};
    LoadSettings(settings, colors);
    settings.FWidth = 11;
    SaveSettings(settings, colors);
    const std::string after = Contents();
    EXPECT_EQ(after.substr(0, other.size()), other);
    // Lines keep their places: FWidth changes from 3 to 11 where it stood, Mine stays, and the
    // absent BWidth follows the section's last line.
    EXPECT_NE(after.find("[Brikkado]\nFHeight=20\nMine=keep\nFWidth=11\nBWidth=32\n"),
              std::string::npos)
        << after;
}

// A save killed at any moment leaves the file holding one whole save, every key of it, and
// what the killed saves leave behind goes with the next save. A file with a second name is
// written in place, and holds one whole save too.
TEST_F(Settings, AKilledSaveLeavesOneWholeSave) {
    // The fixed seed repeats the same sequence of delays, 0 to 29 ms, on every run; where a kill
    // lands in a save still depends on the machine.
    std::mt19937 rng(11);
    for (const bool linked : {false, true}) {
        QFile::remove("Brikkado.ini");
        QFile::remove("Zweitname.ini");
        if (linked) {
            SaveSettings(TSettings(), DefaultColors);
            std::filesystem::create_hard_link("Brikkado.ini", "Zweitname.ini");
        }
        for (int kill = 0; kill < 30; ++kill) {
            QProcess saver;
            saver.setWorkingDirectory(dir.path());
            saver.start(QCoreApplication::applicationDirPath() + "/" BRIKKADO_SAVER, {});
            // Timed from its first save: a slow start on a busy machine cannot put a kill
            // before it.
            ASSERT_TRUE(saver.waitForReadyRead(60000));
            QThread::msleep(rng() % 30);
            saver.kill();
            // The process must be gone before the load, or it could still be writing.
            saver.waitForFinished();
            TSettings settings;
            TColorTable colors{};
            LoadSettings(settings, colors);
            // One setting supplies k and the others must match it. Were the file missing, the
            // defaults would give k = 10, but the text settings would not be "10", so that fails
            // too.
            const int k = settings.FWidth;
            ASSERT_GT(k, 0) << Contents();
            for (const auto& s : IntegerSettings) ASSERT_EQ(settings.*s.Field, k) << Contents();
            for (const auto& s : TextSettings) ASSERT_EQ(settings.*s.Field, std::to_string(k));
            for (const TColor c : colors) ASSERT_EQ(c, TColor(k)) << Contents();
        }
        // Had a save put a new file in place of the old one, the second name would still hold the
        // defaults saved before the loop.
        if (linked) {
            QFile other("Zweitname.ini");
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll().toStdString(), Contents()) << "one file, two names";
        }
        SaveSettings(TSettings(), DefaultColors);
        EXPECT_EQ(QDir().entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// A name no line can hold costs only its own key: it keeps its old line, every other key is
// written, and the message names the setting.
TEST_F(Settings, ANameNoLineCanHoldKeepsItsOldLineAndTheRestIsWritten) {
    const struct {
        const char* bitmap;
        const char* background;
        const char* named;
    } cases[] = {
        {"Default32.bmp", "Bild\nzwei.jpg", "„Hintergrundbild“"},
        {"a\rb.bmp", "Bild.jpg", "„Bitmapsteine“"},
        {"a\nb.bmp", "c\nd.jpg", "„Bitmapsteine“ und „Hintergrundbild“"},
    };
    for (const auto& c : cases) {
        test::WriteFile("Brikkado.ini", "[Brikkado]\nBitmapName=old.bmp\nBackground=old.jpg\n");
        TSettings settings;
        // 7 is neither the default nor in the file just written, so reading it back shows that the
        // save went on despite the bad name.
        settings.FWidth = 7;
        settings.BitmapName = c.bitmap;
        settings.Background = c.background;
        try {
            SaveSettings(settings, DefaultColors);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        TSettings read;
        // Emptied so that a match must come from the file: in the first case the expected bitmap
        // name equals the default.
        read.BitmapName = read.Background = "";
        TColorTable colors{};
        LoadSettings(read, colors);
        EXPECT_EQ(read.FWidth, 7);
        EXPECT_EQ(colors, DefaultColors);
        EXPECT_EQ(read.BitmapName, std::string(c.bitmap).find_first_of("\r\n") == std::string::npos
                                       ? c.bitmap
                                       : "old.bmp");
        EXPECT_EQ(read.Background, std::string(c.background).find('\n') == std::string::npos
                                       ? c.background
                                       : "old.jpg");
    }
}

TEST_F(Settings, ASaveThatCannotWriteThrows) {
    ASSERT_TRUE(QDir().mkpath("Brikkado.ini/x")); // a folder where the file should be
    TSettings settings;
    TColorTable colors{};
    EXPECT_THROW(SaveSettings(settings, colors), std::runtime_error);
}

} // namespace
} // namespace brikkado
