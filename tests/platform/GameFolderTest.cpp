#include "platform/GameFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "tests/BmpFiles.h"
#include "tests/Filesystems.h"

namespace brikkado {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string Contents(const fs::path& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) return "(missing)";
    return {std::istreambuf_iterator<char>(file), {}};
}

// An installed game (bin/ and share/brikkado/ with the shipped pictures), a home folder and a
// folder the game is started in.
class GameFolder : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Bin());
        fs::create_directories(Shipped());
        fs::create_directories(Current());
        for (const QString& picture : ShippedPictures)
            Write(Shipped() / picture.toStdString(), "shipped " + picture.toStdString());
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(Root(), error); // names that are no UTF-8 too
    }
    fs::path Root() const { return QFile::encodeName(root.path()).toStdString(); }
    fs::path Bin() const { return Root() / "bin"; }
    fs::path Shipped() const { return Root() / "share/brikkado"; }
    fs::path Data() const { return Root() / "home/.local/share/brikkado"; }
    fs::path Current() const { return Root() / "current"; }
    TGameFolder Choose() const { return ChooseGameFolder(Current(), Bin(), Data(), {Shipped()}); }

    QTemporaryDir root;
};

// Which folder holds the settings, by what the current and the program's folder hold.
TEST_F(GameFolder, TheCurrentFolderThenTheProgramsThenThePlayers) {
    struct TCase {
        const char* inCurrent; // a file in the current folder, or none
        const char* inBin;     // a file beside the program, or none
        const char* chosen;    // "current", "bin" or "data"
    };
    const TCase cases[] = {
        {"Brikkado.ini", "Brikkado.ini", "current"},
        {"Default32.bmp", nullptr, "current"},
        {"Readme.txt", "Default32.bmp", "bin"},
        {nullptr, "Brikkado.ini", "bin"},
        {nullptr, nullptr, "data"},
    };
    for (const TCase& c : cases) {
        fs::remove_all(Current());
        fs::remove_all(Bin());
        fs::remove_all(Root() / "home");
        fs::create_directories(Current());
        fs::create_directories(Bin());
        if (c.inCurrent) Write(Current() / c.inCurrent, "x");
        if (c.inBin) Write(Bin() / c.inBin, "x");
        const TGameFolder folder = Choose();
        const fs::path expected = std::string(c.chosen) == "current" ? Current()
                                  : std::string(c.chosen) == "bin"   ? Bin()
                                                                     : Data();
        EXPECT_EQ(folder.Path, expected) << c.chosen;
        EXPECT_TRUE(folder.KeepsSettings);
        EXPECT_TRUE(folder.Unusable.empty());
        EXPECT_EQ(fs::exists(Data()), expected == Data()) << c.chosen;
    }
}

TEST_F(GameFolder, TheFirstStartMakesThePlayersFolderWithTheShippedPictures) {
    const fs::path current = fs::current_path();
    const TGameFolder folder = Choose();
    EXPECT_EQ(fs::current_path(), current) << "the choice leaves the current folder as it was";
    EXPECT_EQ(folder.Path, Data());
    EXPECT_TRUE(folder.NotCopied.isEmpty());
    for (const QString& picture : ShippedPictures) {
        const fs::path copy = Data() / picture.toStdString();
        EXPECT_EQ(Contents(copy), "shipped " + picture.toStdString());
        EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Data()), {}), ShippedPictures.size())
        << "nothing but the pictures is left behind";
}

TEST_F(GameFolder, ALaterStartKeepsWhatThePlayerChanged) {
    Choose();
    Write(Data() / "Default32.bmp", "the player's own");
    Write(Data() / "Brikkado.ini", "[Brikkado]\nFWidth=12\n");
    fs::remove(Data() / "DefaultBack.jpg");
    EXPECT_EQ(Choose().Path, Data());
    EXPECT_EQ(Contents(Data() / "Default32.bmp"), "the player's own");
    EXPECT_EQ(Contents(Data() / "Brikkado.ini"), "[Brikkado]\nFWidth=12\n");
    EXPECT_EQ(Contents(Data() / "DefaultBack.jpg"), "shipped DefaultBack.jpg"); // back again
}

// A folder that cannot be made (here its path runs through a file, which stops root too):
// the game uses the shipped pictures, says which folder it could not use, and writes no
// settings among the shipped pictures.
TEST_F(GameFolder, AFolderThatCannotBeMadeLeavesTheShippedPicturesAndKeepsNoSettings) {
    Write(Root() / "home", "a file, no folder");
    const TGameFolder folder = Choose();
    EXPECT_EQ(folder.Path, Shipped());
    EXPECT_EQ(folder.Unusable, Data());
    EXPECT_FALSE(folder.KeepsSettings);
    EXPECT_EQ(Contents(Root() / "home"), "a file, no folder");
}

#ifndef _WIN32
// Without a home folder in the environment (a service, a cron job), the player's folder is
// the one the system records; never one below the folder the game was started in. With no
// folder of the player's at all, the game keeps no settings and says so.
TEST_F(GameFolder, WithoutHomeThePlayersFolderIsTheSystemsRecordOrNone) {
    const QByteArray home = qgetenv("HOME"), xdg = qgetenv("XDG_DATA_HOME");
    const fs::path recorded = getpwuid(getuid())->pw_dir;
    const struct {
        const char* home; // null: unset
        fs::path expected;
    } cases[] = {
        {nullptr, recorded},
        {"", recorded},
        {"relative/home", recorded},
        {"/somewhere/else", "/somewhere/else"},
    };
    qunsetenv("XDG_DATA_HOME");
    for (const auto& c : cases) {
        if (c.home)
            qputenv("HOME", c.home);
        else
            qunsetenv("HOME");
        EXPECT_EQ(HomeFolder(), c.expected) << (c.home ? c.home : "unset");
        EXPECT_EQ(PlayerDataFolder(), c.expected / ".local/share/brikkado");
    }
    qputenv("HOME", home);
    if (!xdg.isNull()) qputenv("XDG_DATA_HOME", xdg);

    const TGameFolder folder = ChooseGameFolder(Current(), Bin(), {}, {Shipped()});
    EXPECT_EQ(folder.Path, Shipped());
    EXPECT_TRUE(folder.NoPlayerFolder);
    EXPECT_FALSE(folder.KeepsSettings);
}

// The system's record is taken only where it names a folder from the root: a relative one
// would put the player's folder below wherever the game was started.
TEST_F(GameFolder, ARecordedHomeCountsOnlyFromTheRoot) {
    const QByteArray home = qgetenv("HOME");
    const auto recorded = RecordedHome;
    qunsetenv("HOME");
    const struct {
        fs::path recorded, expected;
    } cases[] = {{"/home/player", "/home/player"}, {"relative/home", {}}, {{}, {}}};
    for (const auto& c : cases) {
        RecordedHome = [&c] { return c.recorded; };
        EXPECT_EQ(HomeFolder(), c.expected) << c.recorded;
    }
    RecordedHome = recorded;
    qputenv("HOME", home);
}
#endif

#ifndef _WIN32 // a link needs rights there that a player seldom has
// Links and names left by others are never opened for writing; two starts at once both find
// the folder usable.
TEST_F(GameFolder, TheWritableCheckTouchesNoFileThatIsThere) {
    fs::create_directories(Data());
    Write(Root() / "precious", "the player's");
    fs::create_symlink(Root() / "precious", Data() / ".brikkado-probe");
    for (int start = 0; start < 2; ++start) {
        const TGameFolder folder = Choose();
        EXPECT_EQ(folder.Path, Data());
        EXPECT_TRUE(folder.Unusable.empty());
    }
    EXPECT_EQ(Contents(Root() / "precious"), "the player's");
}
#endif

#ifndef _WIN32 // Windows names its files in UTF-16
// Folder names are the system's bytes: a name that is no UTF-8 is a folder like any other.
TEST_F(GameFolder, FolderNamesThatAreNoUtf8) {
    const fs::path game = Root() / "Spiele f\xFCr Kinder";
    const fs::path home = Root() / "J\xF6rg/.local/share/brikkado";
    fs::create_directories(game);
    Write(game / "Brikkado.ini", "[Brikkado]\n");
    EXPECT_EQ(ChooseGameFolder(Current(), game, Data(), {Shipped()}).Path, game);
    EXPECT_EQ(ChooseGameFolder(game, Bin(), Data(), {Shipped()}).Path, game);
    const TGameFolder player = ChooseGameFolder(Current(), Bin(), home, {Shipped()});
    EXPECT_EQ(player.Path, home);
    EXPECT_EQ(Contents(home / "Default32.bmp"), "shipped Default32.bmp");
    EXPECT_FALSE(fs::exists(Root() / "J\xEF\xBF\xBDrg")) << "no folder under a decoded name";
}
#endif

// A full disk: what could not be copied is named, and no half picture is left to be taken
// for the player's own at the next start.
TEST_F(GameFolder, APictureThatCannotBeCopiedIsNamed) {
    fs::create_directories(Root() / "small");
    test::TSmallDisk disk(root.filePath("small"), 64);
    if (!disk.Ready()) GTEST_SKIP() << "no file system can be mounted here";
    const fs::path data = disk.Folder().toStdWString();
    Write(Shipped() / "DefaultBack.jpg", std::string(200 * 1024, 'j'));
    const TGameFolder folder = ChooseGameFolder(Current(), Bin(), data, {Shipped()});
    EXPECT_EQ(folder.Path, data);
    EXPECT_EQ(folder.NotCopied, QStringList{"DefaultBack.jpg"});
    EXPECT_EQ(Contents(data / "Default32.bmp"), "shipped Default32.bmp");
    EXPECT_FALSE(fs::exists(data / "DefaultBack.jpg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(data), {}), 2);
}

} // namespace
} // namespace brikkado
