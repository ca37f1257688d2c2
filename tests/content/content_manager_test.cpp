// The content cache: sharing by type and path, reference counts, purging, reloading and the order
// in which assets that hold other assets are destroyed.
#include "engine/content.h"
#include "tests/support/fs_fixture.h"

#include <physfs.h>

#include <string>
#include <vector>

namespace {

// Test-only content types. Probe keeps its file's text; Other is a second type read from the same
// files; Holder requests the Probe named by its file and keeps the handle.
struct Probe {
    std::string text;
    int reloadCalls = 0;
};
struct Other {
    std::size_t length = 0;
};
struct Holder {
    qel::ContentHandle<Probe> inner;
    ~Holder();
};

int probeLoads = 0;
std::vector<std::string> destroyed; // what was destroyed, in order

std::string readText(PHYSFS_File* file) {
    std::string text(static_cast<std::size_t>(PHYSFS_fileLength(file)), '\0');
    PHYSFS_readBytes(file, text.data(), text.size());
    return text;
}

Holder::~Holder() {
    // Still counted: the entry it refers to must be alive while the holder goes.
    destroyed.push_back("holder of " + std::to_string(inner.entry()->referenceCount));
}

} // namespace

namespace qel {

template <>
std::unique_ptr<Probe> loadAsset<Probe>(ContentManager&, const std::string&, PHYSFS_File* file) {
    ++probeLoads;
    auto probe = std::make_unique<Probe>();
    probe->text = readText(file);
    return probe;
}

template <>
std::unique_ptr<Other> loadAsset<Other>(ContentManager&, const std::string&, PHYSFS_File* file) {
    auto other = std::make_unique<Other>();
    other->length = readText(file).size();
    return other;
}

template <>
std::unique_ptr<Holder> loadAsset<Holder>(ContentManager& manager, const std::string&,
                                          PHYSFS_File* file) {
    auto holder = std::make_unique<Holder>();
    holder->inner = manager.get<Probe>(readText(file));
    return holder;
}

} // namespace qel

namespace {

class ContentManagerTest : public qtest::FsTest {
protected:
    std::string contentDir() const override { return ""; }
    void SetUp() override {
        qtest::FsTest::SetUp();
        probeLoads = 0;
        destroyed.clear();
        putFile("a.txt", "alpha");
        putFile("b.txt", "bravo!");
        putFile("c.txt", "charlie");
    }

    static std::vector<std::string> paths(const qel::ContentManager& manager) {
        std::vector<std::string> out;
        for (const auto& entry : manager.entries)
            out.push_back(entry->path + ":" + std::to_string(entry->referenceCount));
        return out;
    }
};

TEST_F(ContentManagerTest, RequestsForOneLivePathShareOneEntry) {
    qel::ContentManager manager;
    int firstCalls = 0, secondCalls = 0;
    auto first = manager.get<Probe>("a.txt", [&](Probe&) { ++firstCalls; });
    auto second = manager.get<Probe>("a.txt", [&](Probe&) { ++secondCalls; });

    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "alpha");
    EXPECT_EQ(first.entry(), second.entry());
    EXPECT_EQ(first.entry()->referenceCount, 2);
    EXPECT_EQ(probeLoads, 1);
    // The creating request's callback runs once at the first load; a sharing request's never.
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_GT(first.entry()->modificationTime, 0);
    EXPECT_EQ(manager.entries.size(), 1u);
}

TEST_F(ContentManagerTest, OnePathAskedForAsTwoTypesGivesTwoEntries) {
    qel::ContentManager manager;
    auto probe = manager.get<Probe>("b.txt");
    auto other = manager.get<Other>("b.txt");
    auto probeAgain = manager.get<Probe>("b.txt");

    ASSERT_TRUE(probe);
    ASSERT_TRUE(other);
    EXPECT_NE(static_cast<qel::ContentBase*>(probe.entry()),
              static_cast<qel::ContentBase*>(other.entry()));
    EXPECT_EQ(probe.entry(), probeAgain.entry());
    EXPECT_EQ(probe->text, "bravo!");
    EXPECT_EQ(other->length, 6u);
    EXPECT_EQ(manager.entries.size(), 2u);
    EXPECT_EQ(probe.entry()->referenceCount, 2);
    EXPECT_EQ(other.entry()->referenceCount, 1);
}

TEST_F(ContentManagerTest, ReleasedEntryIsNotReusedAndPurgeKeepsSurvivorOrder) {
    qel::ContentManager manager;
    auto a = manager.get<Probe>("a.txt");
    auto b = manager.get<Probe>("b.txt");
    auto c = manager.get<Probe>("c.txt");
    a.release();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(paths(manager), (std::vector<std::string>{"a.txt:0", "b.txt:1", "c.txt:1"}));

    // An entry at count 0 is never matched: the file is read again into a second entry.
    auto again = manager.get<Probe>("a.txt");
    EXPECT_EQ(probeLoads, 4);
    b = c; // copy-assignment: b's old entry loses one, c's gains one
    EXPECT_EQ(paths(manager),
              (std::vector<std::string>{"a.txt:0", "b.txt:0", "c.txt:2", "a.txt:1"}));

    manager.purgeUnused();
    EXPECT_EQ(paths(manager), (std::vector<std::string>{"c.txt:2", "a.txt:1"}));
    EXPECT_EQ(again->text, "alpha");
    EXPECT_EQ(b->text, "charlie");
}

TEST_F(ContentManagerTest, HandleCopiesAndMovesCountReferences) {
    qel::ContentManager manager;
    auto a = manager.get<Probe>("a.txt");
    auto* entry = a.entry();
    {
        qel::ContentHandle<Probe> copy(a);
        EXPECT_EQ(entry->referenceCount, 2);
        qel::ContentHandle<Probe> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(entry->referenceCount, 2);
        moved = moved; // self-assignment changes nothing
        EXPECT_EQ(entry->referenceCount, 2);
        qel::ContentHandle<Probe> target;
        target = std::move(moved);
        EXPECT_EQ(entry->referenceCount, 2);
    }
    EXPECT_EQ(entry->referenceCount, 1);
    a.release();
    a.release(); // a second release of an empty handle is harmless
    EXPECT_EQ(entry->referenceCount, 0);
    EXPECT_EQ(manager.entries.size(), 1u); // entries stay until purged
}

TEST_F(ContentManagerTest, MissingFileIsLoggedAndGivesAnEntryWithoutContent) {
    qel::ContentManager manager;
    int calls = 0;
    auto missing = manager.get<Probe>(
        "nowhere/missing.txt", [&](Probe&) { ++calls; }, false);

    EXPECT_TRUE(qtest::logContains("File does not exist: nowhere/missing.txt\n"));
    ASSERT_FALSE(missing.empty());
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.get(), nullptr);
    EXPECT_EQ(missing.entry()->referenceCount, 1);
    EXPECT_EQ(missing.entry()->modificationTime, 0);
    EXPECT_FALSE(missing.entry()->flag);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(probeLoads, 0);
}

TEST_F(ContentManagerTest, ReloadReplacesTheObjectInPlace) {
    qel::ContentManager manager;
    auto a = manager.get<Probe>("a.txt", [](Probe& p) { ++p.reloadCalls; });
    putFile("a.txt", "alpha two");
    ASSERT_TRUE(a.entry()->reload(manager));
    EXPECT_EQ(a->text, "alpha two");
    EXPECT_EQ(a->reloadCalls, 1); // the new object got the callback
    EXPECT_TRUE(qtest::logContains("File a.txt was reloaded\n"));

    // An empty or vanished file leaves the current object alone.
    putFile("a.txt", "");
    EXPECT_FALSE(a.entry()->reload(manager));
    EXPECT_TRUE(qtest::logContains("File error: File a.txt was empty\n"));
    std::filesystem::remove(writeDir() / "a.txt");
    EXPECT_FALSE(a.entry()->reload(manager));
    EXPECT_TRUE(qtest::logContains("File error: Could not open file a.txt\n"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, "alpha two");
}

TEST_F(ContentManagerTest, AssetsHoldingOtherAssetsAreDestroyedBeforeThem) {
    putFile("holder.txt", "a.txt");
    {
        qel::ContentManager manager;
        auto holder = manager.get<Holder>("holder.txt");
        ASSERT_TRUE(holder);
        ASSERT_TRUE(holder->inner);
        EXPECT_EQ(holder->inner->text, "alpha");
        // The inner asset was requested during the holder's load, so its entry is older.
        EXPECT_EQ(paths(manager), (std::vector<std::string>{"a.txt:1", "holder.txt:1"}));

        // Purging the unused holder gives its handle back to an entry that is still there.
        holder.release();
        manager.purgeUnused();
        EXPECT_EQ(destroyed, (std::vector<std::string>{"holder of 1"}));
        EXPECT_EQ(paths(manager), (std::vector<std::string>{"a.txt:0"}));
        manager.purgeUnused();
        EXPECT_TRUE(manager.entries.empty());

        // The manager's destructor goes newest first, whatever the counts.
        auto kept = manager.get<Holder>("holder.txt");
        destroyed.clear();
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"holder of 1"}));
}

} // namespace
