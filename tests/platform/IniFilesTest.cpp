#include "platform/IniFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/file.h>
#endif

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <tuple>

#include "platform/FileReplace.h"
#include "platform/IniGrammar.h"
#include "tests/BmpFiles.h"
#include "tests/Filesystems.h"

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

// The grammar a line at a time: what is a section header, what a key line, and the names and
// values they give.
TEST(IniGrammar, EachLineIsAHeaderAKeyLineOrNeither) {
    struct TCase {
        const char* line;
        const char* section; // the header's name, or null for no header
        const char* key;     // the key, or null for no key line
        const char* value;
    } cases[] = {
        {"[Brikkado]", "Brikkado", nullptr, nullptr},
        {"  [ Spaced ]  ", "Spaced", nullptr, nullptr},
        {"[a]b]", "a", nullptr, nullptr},
        {"[]", "", nullptr, nullptr},
        {"[open", nullptr, nullptr, nullptr},
        {"FWidth=12", nullptr, "FWidth", "12"},
        {"  key  =  value  ", nullptr, "key", "value"},
        {"k=a=b", nullptr, "k", "a=b"},
        {"k=", nullptr, "k", ""},
        {"k=\" x \"", nullptr, "k", " x "},
        {"=value", nullptr, nullptr, nullptr},
        {"; k=v", nullptr, nullptr, nullptr},
        {"  ;k=v", nullptr, nullptr, nullptr},
        {"no equals sign", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        std::string_view name, key, value;
        EXPECT_EQ(ini::SectionName(c.line, name), c.section != nullptr) << c.line;
        const bool keyLine = ini::KeyValue(c.line, key, value);
        if (c.section) { // a header may hold "=" too; the header counts first
            EXPECT_EQ(name, c.section) << c.line;
            continue;
        }
        EXPECT_EQ(keyLine, c.key != nullptr) << c.line;
        if (c.key) {
            EXPECT_EQ(key, c.key) << c.line;
            EXPECT_EQ(ini::Unquote(value), c.value) << c.line;
        }
    }
}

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
        std::string after;
    } cases[] = {
        {"", "S", "k", "v", test::NewFileText("[S]\nk=v\n")},
        {"[S]\nk=old\n", "S", "k", "new", "[S]\nk=new\n"},
        {"; c\n[S]\na=1\nk = old\nz=2\n\n[T]\nk=3\n", "s", "K", "new",
         "; c\n[S]\na=1\nk = new\nz=2\n\n[T]\nk=3\n"},
        {"[S]\na=1\n\n; below\n[T]\n", "S", "b", "2", "[S]\na=1\nb=2\n\n; below\n[T]\n"},
        {"[S]\r\na=1\r\n", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        {"[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"},          // no break at the end
        {"[S]\r\na=1\n", "T", "k", "", "[S]\r\na=1\n[T]\nk=\n"}, // the line end before
        {"[S]\nk=1\n", "S", "k", " blanks ", "[S]\nk=\" blanks \"\n"},
    };
    for (const auto& tc : cases) {
        Write(tc.before);
        TIniFile(Name()).WriteString(tc.section, tc.key, tc.value);
        EXPECT_EQ(Contents(), tc.after) << tc.before;
        EXPECT_EQ(TIniFile(Name()).ReadString(tc.section, tc.key, "def"), tc.value);
    }
}

// Random files as players and other programs leave them (keys missing, empty values, other
// sections with the same keys, comments, either line end, a last line without one) and a
// save of random keys into them: every value written reads back, every other line survives
// byte for byte and in order, and a second save of the same values changes nothing.
TEST_F(IniFile, ASaveKeepsEveryOtherLineAndReadsBack) {
    std::mt19937 rng(24);
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const std::vector<std::string> keys = {"FWidth", "FHeight", "BWidth", "AnimSpeed", "Color0"};
    for (int round = 0; round < 400; ++round) {
        // The file, line by line, each with its line end; the S keys' lines marked.
        std::vector<std::pair<std::string, bool>> lines; // text with its end, an S key's line
        std::vector<std::string> inS;
        const auto add = [&](const std::string& body, bool key) {
            lines.push_back({body + (pick(3) ? "\n" : "\r\n"), key});
        };
        add("; " + std::to_string(round), false);
        const bool sFirst = pick(2);
        for (const char* section : {sFirst ? "S" : "T", sFirst ? "T" : "S"}) {
            if (pick(4) == 0 && std::string(section) == "S") continue; // no such section
            add(std::string("[") + section + "]", false);
            for (const std::string& key : keys) {
                if (pick(2)) continue;
                add(key + "=" + (pick(3) ? std::to_string(pick(100)) : ""), section[0] == 'S');
                if (section[0] == 'S') inS.push_back(key);
                if (pick(4) == 0) add(pick(2) ? "" : "; note", false);
            }
        }
        std::string& lastLine = lines.back().first;
        if (pick(2) && lastLine.find_first_of("\r\n") > 0) // a last line without its end
            lastLine.erase(lastLine.find_first_of("\r\n"));
        std::string before;
        for (const auto& [line, key] : lines) before += line;
        Write(before);

        std::map<std::string, std::string> written;
        for (const std::string& key : keys)
            if (pick(3)) written[key] = pick(4) ? std::to_string(pick(1000)) : "";
        const auto save = [&] {
            TIniFile ini(Name());
            ini.BeginUpdate();
            for (const auto& [key, value] : written) ini.WriteString("S", key, value);
            ini.EndUpdate();
        };
        save();
        const std::string after = Contents();
        const TIniFile read(Name());
        for (const auto& [key, value] : written)
            ASSERT_EQ(read.ReadString("S", key, "none"), value) << key << " in\n" << after;
        for (const std::string& key : keys) {
            if (!written.count(key) && std::find(inS.begin(), inS.end(), key) == inS.end()) {
                ASSERT_EQ(read.ReadString("S", key, "none"), "none");
            }
        }
        std::vector<std::string> out; // the saved file's lines, each with its line end
        for (std::size_t from = 0; from < after.size();) {
            std::size_t end = after.find('\n', from);
            end = end == std::string::npos ? after.size() : end + 1;
            out.push_back(after.substr(from, end - from));
            from = end;
        }
        std::size_t at = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& [line, key] = lines[i];
            if (key && written.count(line.substr(0, line.find('=')))) continue;
            const std::string body = line.substr(0, line.find_first_of("\r\n"));
            const bool last = i + 1 == lines.size() && body == line; // may gain a line end
            while (at < out.size() && out[at] != line &&
                   !(last && out[at].substr(0, out[at].find_first_of("\r\n")) == body))
                ++at;
            ASSERT_LT(at, out.size()) << "lost: " << line << "\nin\n" << after;
            ++at;
        }
        save();
        ASSERT_EQ(Contents(), after) << "the second save changed the file";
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

// Files as other programs write them: the values they hold, and the bytes after one key is
// written, every other byte as it was.
TEST_F(IniFile, ReadsAndKeepsFilesAsOtherProgramsWriteThem) {
    const auto utf16 = [](std::u16string_view text, bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t u : text) {
            const char low = char(u & 0xFF), high = char(u >> 8);
            out += little ? low : high;
            out += little ? high : low;
        }
        return out;
    };
    auto systems = [](const std::string& utf8) {
#ifdef _WIN32
        return QString::fromStdString(utf8).toLatin1().toStdString(); // Latin-1 letters only
#else
        return utf8;
#endif
    };
    struct Case {
        const char* what;
        std::string before;
        const char* key;  // read, then written in section S
        const char* read; // its value before the write
        const char* value;
        std::string after;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "k", "1", "2", "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
        {"UTF-8 mark, new key", "\xEF\xBB\xBF[S]\nk=1\n", "n", "", "ü",
         "\xEF\xBB\xBF[S]\nk=1\nn=ü\n"},
        {"UTF-16 LE", utf16(u"[S]\r\nk=Größe\r\n", true), "k", "Größe", "→",
         utf16(u"[S]\r\nk=→\r\n", true)},
        {"UTF-16 BE", utf16(u"[S]\nk=1\n", false), "j", "", "x", utf16(u"[S]\nk=1\nj=x\n", false)},
        {"lone CR line ends", "[S]\rk=1\rj=2", "k", "1", "3", "[S]\rk=3\rj=2"},
        {"last line ends in a lone CR", "[S]\nk=1\r", "k", "1", "2", "[S]\nk=2\r"},
        {"long lines, names in any case",
         "[S]\rEinLangerName=Wert mit = darin\r  ZweiterLangerName  =  2\r\n", "zweiterlangername",
         "2", "33", "[S]\rEinLangerName=Wert mit = darin\r  ZweiterLangerName  =  33\r\n"},
        {"every line keeps its own end", "[S]\r\na=1\rk=1\nz=2\r\n", "k", "1", "22",
         "[S]\r\na=1\rk=22\nz=2\r\n"},
        {"Windows-1252 stays so", "[S]\nold=\xC3\xA9.bmp \xFC\nk=1\n", "old", "Ã©.bmp ü", "é",
         "[S]\nold=\xE9\n"
         "k=1\n"},
        {"Windows-1252 that would read as UTF-8 becomes UTF-8", "[S]\nold=\xC3\xA9\nk=\xFC\n", "k",
         "ü", "u", "[S]\nold=\xC3\x83\xC2\xA9\nk=u\n"},
        {"Windows-1252 that would read as UTF-16 becomes UTF-8", "\xFF\xFE\n[S]\nk=1\n", "k", "1",
         "22", "\xC3\xBF\xC3\xBE\n[S]\nk=22\n"},
        {"UTF-8 mark before bytes that are no UTF-8", "\xEF\xBB\xBF[S]\nk=\xFF\n", "k", "\xFF",
         "\xFF\xFE", "\xEF\xBB\xBF[S]\nk=\xFF\xFE\n"},
        {"bytes that are no UTF-8 keep the text, with a UTF-8 mark", "[S]\nk=\xFC\n", "k", "ü",
         "\xC3", "\xEF\xBB\xBF[S]\nk=\xC3\n"},
        {"Windows-1252 that cannot hold the value becomes UTF-8", "[S]\nold=\xE9\x81\nk=1\n", "k",
         "1", "→", "[S]\nold=é\xC2\x81\nk=→\n"},
        // What the system's own programs write: Windows-1252 on Windows, else UTF-8.
        {"plain ASCII takes the system's encoding", "[S]\nk=1\n", "k", "1", "Größe",
         "[S]\nk=" + systems("Größe") + "\n"},
        {"an empty file too", "", "k", "", "Größe",
         test::NewFileText("[S]\nk=" + systems("Größe") + "\n")},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        Write(tc.before);
        TIniFile ini(Name());
        EXPECT_EQ(ini.ReadString("S", tc.key, ""), tc.read);
        ini.WriteString("S", tc.key, tc.value);
        EXPECT_EQ(Contents(), tc.after);
        EXPECT_EQ(TIniFile(Name()).ReadString("S", tc.key, ""), tc.value);
    }
}

// Bytes in an encoding the game does not read are no settings it could keep: the file reads
// as unreadable and is never written, so that no section in another encoding joins it.
TEST_F(IniFile, AFileInAnEncodingNotReadHereIsKeptAsItIs) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"UTF-32 LE with its mark", "\xFF\xFE\0\0[\0\0\0S\0\0\0]\0\0\0\n\0\0\0"s},
        {"UTF-32 BE with its mark", "\0\0\xFE\xFF\0\0\0[\0\0\0S\0\0\0]\0\0\0\n"s},
        {"UTF-16 LE without its mark", "[\0S\0]\0\n\0k\0=\0\xFC\0\n\0"s},
        {"UTF-8 with two marks", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nk=1\n"s},
        {"a NUL among plain bytes", "[S]\nk=1\0\n"s},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        Write(f.bytes);
        TIniFile ini(Name());
        EXPECT_TRUE(ini.Unreadable());
        EXPECT_THROW(ini.WriteString("S", "k", "2"), TWriteError);
        EXPECT_EQ(Contents(), f.bytes);
    }
}

TEST_F(IniFile, TextThatWouldNotReadBackIsRefused) {
    Write("[S]\nk=1\n");
    const std::tuple<const char*, const char*, const char*> writes[] = {
        {"S", "k", "two\nlines"}, {"S", "k", "abc\r"}, {"S", "a=b", "1"}, {"S", " k", "1"},
        {"S", ";k", "1"},         {"S", "[k]", "1"},   {"S", "[k", "a]"}, {"S]", "k", "1"},
        {"S\n", "k", "1"},        {"S", "", "1"},
    };
    TIniFile ini(Name());
    for (const auto& [section, key, value] : writes) {
        EXPECT_THROW(ini.WriteString(section, key, value), std::runtime_error) << key << value;
        EXPECT_EQ(Contents(), "[S]\nk=1\n");
    }
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

TEST_F(IniFile, WritesBetweenBeginAndEndUpdateReplaceTheFileOnce) {
    Write("; mine\n[S]\nk=1\n");
    TIniFile ini(Name());
    ini.BeginUpdate();
    ini.WriteString("S", "k", "2");
    ini.WriteString("T", "a", "x");
    ini.WriteString("S", "n", "3");
    ini.WriteString("T", "b", "y");
    ini.WriteString("S", "k", "4");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "4");
    EXPECT_EQ(Contents(), "; mine\n[S]\nk=1\n");
    ini.EndUpdate();
    EXPECT_EQ(Contents(), "; mine\n[S]\nk=4\nn=3\n[T]\na=x\nb=y\n");
}

// Saves at the same moment into one folder, from two threads as from two processes that share
// PIDs (containers) or the folder (two machines): each has a temporary file of its own, none
// takes away another's, and the file ends as one whole save.
TEST_F(IniFile, SavesAtTheSameMomentEachSucceed) {
    const QString name = QString::fromStdString(Name());
    std::atomic<int> failed{0};
    const auto saves = [&](char mark) {
        for (int i = 0; i < 300; ++i)
            if (!ReplaceFile(name, std::string(2000, mark))) ++failed;
    };
    std::thread a(saves, 'a'), b(saves, 'b');
    a.join();
    b.join();
    EXPECT_EQ(failed, 0);
    const std::string after = Contents();
    EXPECT_TRUE(after == std::string(2000, 'a') || after == std::string(2000, 'b'));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}

#ifndef _WIN32
// A temporary file is taken away by the next save only when no save holds it: one killed
// goes, one of a save at work stays, whatever its name says.
TEST_F(IniFile, OnlyTemporariesNoSaveHoldsAreTakenAway) {
    Write("k=1\n");
    const QString stale = dir.filePath("test.ini.~0000000000000001.tmp");
    const QString held = dir.filePath("test.ini.~0000000000000002.tmp");
    test::WriteFile(stale, "half");
    test::WriteFile(held, "at work");
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(ReplaceFile(QString::fromStdString(Name()), "k=2\n"));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_EQ(Contents(), "k=2\n");
}

// A save holds its own temporary file against the next: a second save made while the first
// writes finds it held and leaves it, and both succeed.
TEST_F(IniFile, ASaveAtWorkHoldsItsTemporaryAgainstTheNext) {
    Write("k=1\n");
    const QString name = QString::fromStdString(Name());
    bool second = false, kept = false;
    ASSERT_TRUE(ReplaceFile(name, "k=2\n", [&](QFile& file, std::string_view bytes) {
        second = ReplaceFile(name, "k=3\n");
        kept = QFile::exists(file.fileName());
        return WriteAllBytes(file, bytes);
    }));
    EXPECT_TRUE(second);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Contents(), "k=2\n");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}
#endif

// The failure tests' file: a save that cannot be done throws the write error and leaves the
// file byte for byte, and leaves no temporary file.
class FailedSave : public IniFile {
protected:
    static constexpr const char* Before = "; kept\n[S]\nk=1\n";
    // valueSize: more than a disk block, so that a full disk has no room for it.
    void ExpectFailure(TIniFile& ini, std::size_t valueSize = 3000) {
        try {
            ini.BeginUpdate();
            ini.WriteString("S", "k", std::string(valueSize, 'v'));
            ini.WriteString("S", "j", "2");
            ini.EndUpdate();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.FileName());
        }
        QFile file(QString::fromStdString(ini.FileName()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), Before);
        EXPECT_EQ(QFileInfo(file).dir().entryList({"*.tmp"}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
};

TEST_F(FailedSave, AWriterThatFailsHalfWay) {
    class TFailing final : public TIniFile {
    public:
        using TIniFile::TIniFile;

    protected:
        bool WriteBytes(QFile& file, std::string_view bytes) override {
            file.write(bytes.data(), qint64(bytes.size() / 2));
            return false;
        }
    };
    Write(Before);
    TFailing ini(Name());
    ExpectFailure(ini);
}

// Bytes the system cannot promise on the disk (fsync fails: a disk gone, NFS that lost the
// write) are no save: the file stays as it was, and the player is told.
TEST_F(FailedSave, BytesThatDoNotReachTheDisk) {
    const auto sync = SyncToDisk;
    const auto restore = qScopeGuard([&] { SyncToDisk = sync; });
    SyncToDisk = [](QFile&) { return false; };
    Write(Before);
    TIniFile ini(Name());
    ExpectFailure(ini);
}

// A full disk stops a save before a byte of the file changes: the save that replaces the
// file, and the save in place that a file with a second name gets.
TEST_F(FailedSave, AFullDisk) {
    for (const bool inPlace : {false, true}) {
        ASSERT_TRUE(QDir(dir.path()).mkpath("disk"));
        const test::TSmallDisk disk(dir.filePath("disk"), 64);
        if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here";
        const QString name = QDir(disk.Folder()).filePath("test.ini");
        test::WriteFile(name, Before);
        if (inPlace) {
#ifdef _WIN32
            continue; // the second name is made with POSIX link(), which Windows has not
#else
            ASSERT_EQ(::link(QFile::encodeName(name), QFile::encodeName(name + ".2")), 0);
#endif
        }
        disk.Fill();
        TIniFile ini(name.toStdString());
        ExpectFailure(ini, inPlace ? 20000 : 3000);
        QFile::remove(name + ".2");
    }
}

TEST_F(FailedSave, AFolderThatCannotBeWritten) {
    Write(Before);
    TIniFile ini(Name());
#ifdef _WIN32
    // Windows' folders have no write permission: their read-only flag stops no save.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    ini.WriteString("S", "k", "new");
    EXPECT_EQ(TIniFile(Name()).ReadString("S", "k", ""), "new");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#else
    // The file itself read-only with it: a writable file is written in place (below).
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("test.ini"), QFile::ReadOwner));
    const test::TReadOnlyFolder readOnly(dir.path());
    if (!readOnly.Ready()) GTEST_SKIP() << "no folder can be made read-only here";
    ExpectFailure(ini);
#endif
}

#ifndef _WIN32
// Where a new file cannot take the old one's place (a writable file in a folder that is not,
// as a shared game folder often is; a file with a second name, which a new file would part
// from the first), the file is written in place: every name sees the new settings.
TEST_F(IniFile, AFileThatCannotBeReplacedIsWrittenInPlace) {
    for (const bool linked : {false, true}) {
        Write("[S]\nk=1\n");
        const QString file = dir.filePath("test.ini"), other = dir.filePath("other.ini");
        QFile::remove(other);
        if (linked) {
            ASSERT_EQ(::link(QFile::encodeName(file), QFile::encodeName(other)), 0);
        }
        struct stat before {};
        ::stat(QFile::encodeName(file), &before);
        {
            std::optional<test::TReadOnlyFolder> readOnly;
            if (!linked) readOnly.emplace(dir.path(), file);
            if (readOnly && !readOnly->Ready()) GTEST_SKIP() << "no folder can be made read-only";
            TIniFile(Name()).WriteString("S", "k", std::string(5000, '2'));
        }
        EXPECT_EQ(Contents(), "[S]\nk=" + std::string(5000, '2') + "\n") << linked;
        struct stat after {};
        ::stat(QFile::encodeName(file), &after);
        EXPECT_EQ(after.st_ino, before.st_ino) << linked;
        if (linked) {
            QFile second(other);
            ASSERT_TRUE(second.open(QIODevice::ReadOnly));
            EXPECT_EQ(second.readAll().toStdString(), Contents());
            TIniFile(Name()).WriteString("S", "k", "3"); // shorter: cut to its length
            EXPECT_EQ(Contents(), "[S]\nk=3\n");
        }
    }
}

#endif

// Whoever asks, as Windows' own INI functions do.
TEST_F(FailedSave, AFileWithoutWritePermission) {
    Write(Before);
    ASSERT_TRUE(
        QFile::setPermissions(dir.filePath("test.ini"), QFile::ReadOwner | QFile::ReadGroup));
    TIniFile ini(Name());
    ExpectFailure(ini);
}

TEST_F(IniFile, AReplacedFileKeepsItsPermissionsAndLinks) {
    Write("[S]\nk=1\n");
    const QString file = dir.filePath("test.ini");
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QFile::Permissions before = QFileInfo(file).permissions();
#ifdef _WIN32
    // What Qt makes there is a shortcut, which Windows' file functions do not follow.
    const QString name = file;
#else
    const QString name = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(file, name));
#endif
    TIniFile(name.toStdString()).WriteString("S", "k", "2");
    EXPECT_EQ(Contents(), "[S]\nk=2\n");
    EXPECT_EQ(QFileInfo(name).isSymLink(), name != file);
    EXPECT_EQ(QFileInfo(file).permissions(), before); // the owner's and the group's too
}

// A FIFO or the console would wait for ever, a device never end: only regular files are
// read, and nothing else is replaced.
TEST_F(IniFile, FilesThatAreNoFilesReadAsMissingAndAreNotReplaced) {
#ifdef _WIN32
    // Windows' devices answer to their names in every folder.
    const QStringList names = {dir.filePath("NUL"), dir.filePath("CON")};
#else
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.ini")));
    const QStringList names = {fifo, dir.filePath("zero.ini")};
#endif
    for (const QString& name : names) {
        TIniFile ini(name.toStdString());
        EXPECT_EQ(ini.ReadString("S", "k", "def"), "def") << name.toStdString();
        try {
            ini.WriteString("S", "k", "1");
            ADD_FAILURE() << "written: " << name.toStdString();
        } catch (const TWriteError& e) {
#ifndef _WIN32
            EXPECT_EQ(e.Reason, "keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket)");
#endif
        }
    }
#ifndef _WIN32
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
#endif
}

// A read within a limit takes a file of up to limit bytes whole and refuses one byte more,
// however the file says its size; a FIFO is no file and is not waited for.
TEST_F(IniFile, AReadTakesUpToItsLimitAndNoMore) {
    const std::string text(100, 'x');
    Write(text);
    for (const qint64 limit : {qint64(99), qint64(100), qint64(101)}) {
        std::string bytes = "old";
        QFile file(dir.filePath("test.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadAtMost(file, limit, bytes), limit >= 100) << limit;
        EXPECT_EQ(bytes, limit >= 100 ? text : std::string()) << limit;
        EXPECT_EQ(ReadWholeFile(Name(), limit, bytes),
                  limit >= 100 ? TFileRead::Read : TFileRead::Unreadable)
            << limit;
    }
#ifndef _WIN32
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(fifo.toStdString(), 100, bytes), TFileRead::Missing);
#endif
}

// The read limit is where the guard stands: a file of limit bytes is read and can be written,
// one byte more and it is neither read nor ever replaced, whatever is asked of it.
TEST_F(IniFile, AFilePastTheReadLimitIsNeverReplaced) {
    const std::string text = "[S]\nk=12345\n"; // 12 bytes
    const std::int64_t size = std::int64_t(text.size());
    for (const std::int64_t limit : {size + 1, size, size - 1}) {
        Write(text);
        TIniFile ini(Name(), limit);
        if (limit >= size) {
            EXPECT_EQ(ini.ReadString("S", "k", "def"), "12345") << limit;
            ini.WriteString("S", "k", "1");
            EXPECT_EQ(Contents(), "[S]\nk=1\n") << limit;
        } else {
            EXPECT_EQ(ini.ReadString("S", "k", "def"), "def") << limit;
            EXPECT_THROW(ini.WriteString("S", "k", "1"), std::runtime_error);
            ini.BeginUpdate();
            ini.WriteString("S", "other", "2");
            EXPECT_THROW(ini.EndUpdate(), std::runtime_error);
            EXPECT_EQ(Contents(), text) << limit;
        }
    }
}

#ifdef __linux__
// The size a file reports does not bound what is read: the end of its data does, within the
// limit, and a file past it is never replaced.
TEST_F(IniFile, AFileThatNeverEndsIsReadOnlyToTheLimit) {
    TIniFile endless("/proc/self/pagemap"); // says 0 bytes, holds more than any settings file
    EXPECT_EQ(endless.ReadString("S", "k", "def"), "def");
    EXPECT_THROW(endless.WriteString("S", "k", "1"), std::runtime_error);
}
#endif

// These fail for anyone.
TEST_F(IniFile, NamesThatCannotBeWrittenThrow) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.ini/inside"));
    test::WriteFile(dir.filePath("plain"), "x");
    for (const QString& name : {dir.filePath("no/such/folder/test.ini"), dir.filePath("folder.ini"),
                                dir.filePath("plain/test.ini")}) {
        TIniFile ini(name.toStdString());
        EXPECT_THROW(ini.WriteInteger("S", "k", 1), std::runtime_error) << name.toStdString();
    }
    EXPECT_TRUE(QDir(dir.filePath("folder.ini/inside")).exists());
}

} // namespace
} // namespace brikkado
