/*
 * Checks how the game picks the folder it works in, on throwaway directory trees. The fixture lays
 * out an installed game under a temporary root, and the tests hand its program, player and shipped
 * paths to ChooseGameFolder. They then compare the returned Path and Unusable with what is on disk
 * afterwards, since choosing a folder may also create and fill it.
 */
#include "ui/GameFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/BmpFiles.h"

namespace brikkado {
namespace {

// An installed game (bin/ and share/brikkado/ with the shipped pictures) and a home folder.
class GameFolder : public testing::Test {
protected:
    void SetUp() override {
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("share/brikkado");
        // Each picture's text holds its own name, so a copy under the wrong name shows up.
        for (const QString& picture : ShippedPictures)
            test::WriteFile(Shipped() + "/" + picture, "shipped " + picture.toStdString());
    }
    QString Bin() const { return root.filePath("bin"); }
    QString Shipped() const { return root.filePath("share/brikkado"); }
    // SetUp leaves home/ unmade, so a first start has to create the whole chain of folders.
    QString Data() const { return root.filePath("home/.local/share/brikkado"); }
    static std::string Contents(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
    }
    TGameFolder Choose() const { return ChooseGameFolder(Bin(), Data(), {Shipped()}); }

    QTemporaryDir root;
};

TEST_F(GameFolder, AFolderHoldingTheGameIsPortable) {
    // Either marker alone must be enough, hence a fresh folder for each.
    for (const char* marker : {"Brikkado.ini", "Default32.bmp"}) {
        QTemporaryDir unpacked;
        test::WriteFile(unpacked.filePath(marker), "x");
        const TGameFolder folder = ChooseGameFolder(unpacked.path(), Data(), {Shipped()});
        EXPECT_EQ(folder.Path, unpacked.path()) << marker;
        EXPECT_TRUE(folder.Unusable.isEmpty());
        // A portable start must leave no player's folder behind.
        EXPECT_FALSE(QFileInfo::exists(Data()));
    }
}

TEST_F(GameFolder, TheFirstStartMakesThePlayersFolderWithTheShippedPictures) {
    const TGameFolder folder = Choose();
    EXPECT_EQ(folder.Path, Data());
    EXPECT_TRUE(folder.Unusable.isEmpty());
    for (const QString& picture : ShippedPictures) {
        EXPECT_EQ(Contents(Data() + "/" + picture), "shipped " + picture.toStdString());
        EXPECT_TRUE(QFileInfo(Data() + "/" + picture).isWritable());
    }
}

TEST_F(GameFolder, ALaterStartKeepsWhatThePlayerChanged) {
    Choose();
    test::WriteFile(Data() + "/Default32.bmp", "the player's own");
    test::WriteFile(Data() + "/Brikkado.ini", "[Brikkado]\nFWidth=12\n");
    // One picture changed and another removed: restoring has to go file by file, not by whether
    // the folder exists.
    QFile::remove(Data() + "/DefaultBack.jpg");
    EXPECT_EQ(Choose().Path, Data());
    EXPECT_EQ(Contents(Data() + "/Default32.bmp"), "the player's own");
    EXPECT_EQ(Contents(Data() + "/Brikkado.ini"), "[Brikkado]\nFWidth=12\n");
    EXPECT_EQ(Contents(Data() + "/DefaultBack.jpg"), "shipped DefaultBack.jpg"); // back again
}

// A folder that cannot be made (here its path runs through a file, which stops root too):
// the game uses the shipped pictures and says which folder it could not use.
TEST_F(GameFolder, AFolderThatCannotBeMadeLeavesTheShippedPictures) {
    // Must come before Choose(), which would otherwise make home a folder.
    test::WriteFile(root.filePath("home"), "a file, no folder");
    const TGameFolder folder = Choose();
    EXPECT_EQ(folder.Path, Shipped());
    EXPECT_EQ(folder.Unusable, Data());
    EXPECT_EQ(Contents(root.filePath("home")), "a file, no folder");
}

} // namespace
} // namespace brikkado
