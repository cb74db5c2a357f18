#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "CFileHold.h"
#include "CFileWriter.h"

namespace {

using vlt::CFileHold;
using vlt::CFileWriter;
using Existing = CFileWriter::Options::Existing;

std::string MakeTempDir()
{
    std::string base = std::getenv("VLT_TEST_TMP") ? std::getenv("VLT_TEST_TMP") : "/tmp";
    ::mkdir(base.c_str(), 0755);
    std::string dir = base + "/holdXXXXXX";
    EXPECT_NE(::mkdtemp(dir.data()), nullptr);
    return dir;
}

std::string Contents(const std::string& path)
{
    std::string data;
    vlt::ReadWholeFile(path, data);
    return data;
}

CFileWriter::Options InPlace()
{
    CFileWriter::Options options;
    options.inPlace = true;
    return options;
}

} // namespace

// While one writer has a file, every other writer of it is refused and the
// file keeps what the first wrote; once it is done, the next one may write.
TEST(FileHold, AWritersFileIsRefusedToEveryOtherWriterUntilItIsDone)
{
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/rec.rd8";
    CFileWriter first;
    first.SetHolder("a recording of TQ3300 #7");
    ASSERT_TRUE(first.Open(path, InPlace()));
    ASSERT_TRUE(first.Write("first"));

    std::string holder;
    EXPECT_TRUE(CFileHold::IsHeld(path, &holder));
    EXPECT_EQ(holder, "a recording of TQ3300 #7");
    for (const CFileWriter::Options& how : {InPlace(), CFileWriter::Options{}}) {
        CFileWriter second;
        std::string error;
        EXPECT_FALSE(second.Open(path, how, &error));
        EXPECT_EQ(errno, EBUSY);
        EXPECT_EQ(error, "Cannot write '" + path + "': the file is in use by a recording of TQ3300 #7");
    }
    std::string error;
    EXPECT_FALSE(vlt::AtomicWriteFile(path, "other", &error));
    EXPECT_NE(error.find("in use by a recording of TQ3300 #7"), std::string::npos) << error;
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(Contents(path), "first");
    EXPECT_FALSE(CFileHold::IsHeld(path));

    // An atomic writer holds the target and its temporary file.
    CFileWriter save;
    save.SetHolder("a save");
    ASSERT_TRUE(save.Open(path));
    std::string heldPath;
    EXPECT_EQ(CFileHold::FindHeld(path, heldPath, holder), CFileHold::Search::Held);
    EXPECT_EQ(holder, "a save");
    EXPECT_FALSE(vlt::AtomicWriteFile(path, "other"));
    ASSERT_TRUE(save.Write("saved"));
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(Contents(path), "saved");
    EXPECT_TRUE(vlt::AtomicWriteFile(path, "free again"));

    // A file another holds by the time of the commit is not replaced.
    const std::string late = dir + "/late.rd8";
    ASSERT_TRUE(save.Open(late));
    ASSERT_TRUE(save.Write("saved"));
    ASSERT_TRUE(vlt::AtomicWriteFile(late + ".x", "other") && ::rename((late + ".x").c_str(), late.c_str()) == 0);
    CFileHold other;
    ASSERT_TRUE(other.Take(late, "another writer"));
    EXPECT_FALSE(save.Commit(&error));
    EXPECT_NE(error.find("Cannot replace '" + late + "': the file is in use by another writer"), std::string::npos) << error;
    EXPECT_EQ(Contents(late), "other");
}

// A folder is held when any file in its tree is; the search is bounded.
// Another process's hold counts as well, with its label.
TEST(FileHold, FoldersAreHeldByAnyFileBelowAlsoOfAnotherProcess)
{
    const std::string dir = MakeTempDir();
    ASSERT_EQ(::mkdir((dir + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/a/b").c_str(), 0755), 0);
    ASSERT_TRUE(vlt::AtomicWriteFile(dir + "/a/free.txt", "x"));
    const std::string file = dir + "/a/b/held.rd8";
    std::string heldPath, holder;
    {
        CFileWriter writer;
        ASSERT_TRUE(writer.Open(file, InPlace()));
        EXPECT_TRUE(CFileHold::IsHeld(file, &holder));
        EXPECT_EQ(holder, "vlt_text_tests (process " + std::to_string(::getpid()) + ")"); // no label given
        EXPECT_EQ(CFileHold::FindHeld(dir, heldPath, holder), CFileHold::Search::Held);
        EXPECT_EQ(heldPath, file);
        EXPECT_EQ(CFileHold::FindHeld(dir + "/a/free.txt", heldPath, holder), CFileHold::Search::Free);
        // Names the hold holds besides its file, existing or not.
        CFileHold names;
        ASSERT_TRUE(names.Take(dir + "/a/free.txt", "a recording"));
        ASSERT_TRUE(names.HoldName(dir + "/a/new.rd8"));
        ASSERT_TRUE(names.HoldSeries(dir + "/a/rec_", ".rd8"));
        for (const char* name : {"new.rd8", "rec_0002.rd8", "rec_3.rd8", "rec_10000.rd8"}) {
            EXPECT_EQ(CFileHold::FindHeld(dir + "/a/" + name, heldPath, holder), CFileHold::Search::Held) << name;
            EXPECT_EQ(holder, "a recording");
        }
        EXPECT_FALSE(CFileHold::IsHeld(dir + "/a/rec_0001.rd8"));
        EXPECT_FALSE(CFileHold::IsHeld(dir + "/a/new.rd8", nullptr, {&names}));
        CFileWriter taken;
        EXPECT_FALSE(taken.Open(dir + "/a/new.rd8", InPlace()));
        names.Release();
        EXPECT_FALSE(CFileHold::IsHeld(dir + "/a/new.rd8"));
        writer.Discard();
    }
    EXPECT_EQ(CFileHold::FindHeld(dir, heldPath, holder), CFileHold::Search::Free);

    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(done[1]);
        ::close(ready[0]);
        CFileHold hold;
        const bool held = hold.Take(file, "a child");
        char c = held ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1); // until the parent closes its end
        ::_exit(0); // killed, as it were: its label stays on the file
    }
    ::close(ready[1]);
    ::close(done[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    EXPECT_EQ(CFileHold::FindHeld(dir, heldPath, holder), CFileHold::Search::Held);
    EXPECT_EQ(holder, "a child");
    CFileWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open(file, InPlace(), &error));
    EXPECT_NE(error.find("in use by a child"), std::string::npos) << error;
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(CFileHold::IsHeld(file));

    // Another program locks the file now: the gone writer's label names
    // nobody.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(done[1]);
        ::close(ready[0]);
        const int fd = ::open(file.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        char c = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    EXPECT_TRUE(CFileHold::IsHeld(file, &holder));
    EXPECT_EQ(holder, "another program");
    ::close(done[1]);
    ::close(ready[0]);
    ::waitpid(other, &status, 0);
}

// A file written in place that is removed or moved from outside does not
// end in success.
TEST(FileHold, AFileRemovedOrMovedWhileWrittenFailsItsWriter)
{
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/rec.rd8";
    for (const bool moved : {false, true}) {
        CFileWriter writer;
        ASSERT_TRUE(writer.Open(path, InPlace()));
        ASSERT_TRUE(writer.Write("samples"));
        ASSERT_EQ(moved ? ::rename(path.c_str(), (dir + "/moved").c_str()) : ::unlink(path.c_str()), 0);
        std::string error;
        EXPECT_FALSE(writer.Commit(&error));
        EXPECT_EQ(error, "Cannot write '" + path + "': the file was removed or moved while it was written");
    }
    EXPECT_EQ(Contents(dir + "/moved"), "samples");
}
