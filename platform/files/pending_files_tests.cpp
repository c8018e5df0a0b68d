#include "platform/files/pending_files.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const QStringList kFiles{"a.jpg", "a.e1.clp", "b.jpg", "sub/c.jpg", "d"};

TEST(PendingFolder, AskedForFilesGoFirstByStemAndFolder) {
    PendingFolder f("/x/home/", kFiles);
    EXPECT_EQ(f.Folder(), QStringLiteral("/x/home"));
    f.Want("b.image"); // another file: not b.jpg
    f.Want("b");       // every file of b
    EXPECT_EQ(f.Take(1), QStringList{"b.jpg"});
    f.Want("sub");
    f.Want("nothing.jpg");
    EXPECT_EQ(f.Take(3), (QStringList{"sub/c.jpg", "a.jpg", "a.e1.clp"}));
    EXPECT_EQ(f.Take(3), QStringList{"d"});
    EXPECT_TRUE(f.Take(3).isEmpty());
    EXPECT_FALSE(f.Complete());
}

TEST(PendingFolder, WaitsEndWhenTheirFilesAreDoneOrWillNotCome) {
    PendingFolder f("/x/home", kFiles);
    f.Take(5);
    f.Done({"a.jpg", "a.e1.clp", "sub/c.jpg"});
    struct Case {
        const char *name;
        bool comes;
    };
    // Only names whose files are all done (or that name none) return now.
    for (const Case &c : {Case{"a.jpg", true}, Case{"a", true}, Case{"a.e1", true}, Case{"sub", true},
                          Case{"sub/c.cac", true}, Case{"b.jpg.part", true}, Case{"elsewhere/z.jpg", true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.Await(c.name), c.comes);
    }
    // A reader on another thread waits for b until it is done.
    bool came = false;
    std::thread reader([&] { came = f.Await("b.jpg"); });
    f.Done({"b.jpg"});
    reader.join();
    EXPECT_TRUE(came);
    // d will not come: its readers and the whole folder's hear so.
    f.Fail("damaged entry d");
    EXPECT_FALSE(f.Await("d"));
    EXPECT_FALSE(f.Await(QString()));
    EXPECT_TRUE(f.Await("b"));
    EXPECT_EQ(f.Failure(), QStringLiteral("damaged entry d"));
    f.Fail("later reason");
    EXPECT_EQ(f.Failure(), QStringLiteral("damaged entry d"));
    EXPECT_TRUE(f.Take(5).isEmpty());
}

TEST(PendingFolder, RegisteredFoldersAreWaitedForByPath) {
    auto f = std::make_shared<PendingFolder>("/x/home", QStringList{"a.jpg"});
    RegisterPendingFolder(f);
    f->Fail("stopped");
    EXPECT_FALSE(AwaitPendingPath("/x/home/a.jpg"));
    EXPECT_FALSE(AwaitPendingPath("\\x\\home\\a"));
    EXPECT_FALSE(AwaitPendingPath("/x/home/"));
    EXPECT_TRUE(AwaitPendingPath("/x/homework/a.jpg"));
    EXPECT_TRUE(AwaitPendingPath("/x/home/b.jpg"));
    UnregisterPendingFolder(f.get());
    EXPECT_TRUE(AwaitPendingPath("/x/home/a.jpg"));
}

// Asking whether a file is still to come never waits and never moves it
// ahead; a file in place or one that will not come is not pending.
TEST(PendingFolder, PendingPathsAreToldWithoutWaiting) {
    auto f = std::make_shared<PendingFolder>("/y/home", QStringList{"a.image", "a.cac", "b.image", "c.image"});
    RegisterPendingFolder(f);
    EXPECT_TRUE(IsPendingPath("/y/home/a"));
    EXPECT_TRUE(IsPendingPath("\\y\\home\\b.image"));
    EXPECT_TRUE(IsPendingPath("/y/home"));
    EXPECT_FALSE(IsPendingPath("/y/home/d"));
    EXPECT_FALSE(IsPendingPath("/y/homework/a"));
    EXPECT_EQ(f->Take(1), QStringList{"a.image"}) << "asking moved nothing ahead";
    f->Done({"a.image"});
    EXPECT_TRUE(IsPendingPath("/y/home/a")) << "a.cac is still to come";
    f->Done({"a.cac"});
    EXPECT_FALSE(IsPendingPath("/y/home/a"));
    f->Fail("damaged entry b.image");
    EXPECT_FALSE(IsPendingPath("/y/home/b"));
    EXPECT_FALSE(IsPendingPath("/y/home"));
    UnregisterPendingFolder(f.get());
}

} // namespace
