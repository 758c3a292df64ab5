// The directories the first entry derives, read from the test copy of the
// module's lifetime code (lifetime_probe.cpp). The real module keeps bindir
// and datadir internal; the probe is linked from the same objects, so each
// test copies it into a bundle tree of its own, loads it from there as a
// host loads the module, and reads the globals through the probe's exports.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

enum { failDladdr = 1, failRealpath = 2, failStrdup = 3, failMalloc = 4 };

// One loaded copy of the probe.
class Probe {
public:
    explicit Probe(const std::string& path) {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        entry = (bool (*)())dlsym(handle_, "probeEntry");
        exit = (bool (*)())dlsym(handle_, "probeExit");
        refs = (int32_t(*)())dlsym(handle_, "probeRefs");
        bindir = (const char* (*)())dlsym(handle_, "probeBindir");
        datadir = (const char* (*)())dlsym(handle_, "probeDatadir");
        liveBlocks = (int (*)())dlsym(handle_, "probeLiveBlocks");
        failNext = (void (*)(int))dlsym(handle_, "probeFailNext");
    }
    ~Probe() {
        if (handle_) dlclose(handle_);
    }
    bool loaded() const { return handle_ && entry && exit && refs && bindir && datadir && liveBlocks && failNext; }
    std::string bindirText() const { return bindir() ? bindir() : "(null)"; }
    std::string datadirText() const { return datadir() ? datadir() : "(null)"; }

    bool (*entry)() = nullptr;
    bool (*exit)() = nullptr;
    int32_t (*refs)() = nullptr;
    const char* (*bindir)() = nullptr;
    const char* (*datadir)() = nullptr;
    int (*liveBlocks)() = nullptr;
    void (*failNext)(int) = nullptr;

private:
    void* handle_ = nullptr;
};

// A scratch directory of its own per test (tests run in parallel), with the
// probe installed as <bundle>/Contents/x86_64-linux/hv_lifetime_probe.so.
class BundleTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/hv_lifetime_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        bundle = root / "real" / "hv_probe.vst3";
        moduleDir = bundle / "Contents" / "x86_64-linux";
        fs::create_directories(moduleDir);
        fs::create_directories(bundle / "Contents" / "Resources");
        moduleFile = moduleDir / "hv_lifetime_probe.so";
        fs::copy_file(HV_LIFETIME_PROBE, moduleFile);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root, bundle, moduleDir, moduleFile;
};

TEST_F(BundleTree, FirstEntryDerivesBothDirectories) {
    Probe probe(moduleFile);
    ASSERT_TRUE(probe.loaded());
    EXPECT_EQ(probe.bindir(), nullptr);
    EXPECT_EQ(probe.datadir(), nullptr);
    EXPECT_EQ(probe.refs(), 0);

    ASSERT_TRUE(probe.entry());
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(probe.bindirText(), (root / "real/hv_probe.vst3/Contents/x86_64-linux").string());
    EXPECT_EQ(probe.datadirText(), (root / "real/hv_probe.vst3/Contents/Resources").string());
    EXPECT_EQ(probe.liveBlocks(), 2);

    EXPECT_FALSE(probe.exit());
    EXPECT_EQ(probe.refs(), 0);
    EXPECT_EQ(probe.bindir(), nullptr);
    EXPECT_EQ(probe.datadir(), nullptr);
    EXPECT_EQ(probe.liveBlocks(), 0);
}

// How the host reaches the module file must not matter: bindir always names
// the directory that really holds it.
struct LinkCase {
    const char* name;
    // Builds the path the host loads, given the test's root and the real file.
    fs::path (*makePath)(const fs::path& root, const fs::path& realFile);
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

fs::path direct(const fs::path&, const fs::path& realFile) { return realFile; }
fs::path fileLink(const fs::path& root, const fs::path& realFile) {
    fs::create_directories(root / "links");
    fs::create_symlink(realFile, root / "links" / "hv_lifetime_probe.so");
    return root / "links" / "hv_lifetime_probe.so";
}
fs::path relativeFileLink(const fs::path& root, const fs::path& realFile) {
    fs::create_directories(root / "links" / "deeper");
    fs::create_symlink(fs::relative(realFile, root / "links" / "deeper"), root / "links" / "deeper" / "probe.so");
    return root / "links" / "deeper" / "probe.so";
}
fs::path bundleLink(const fs::path& root, const fs::path& realFile) {
    fs::create_directory_symlink(root / "real" / "hv_probe.vst3", root / "linked.vst3");
    return root / "linked.vst3" / realFile.lexically_relative(root / "real" / "hv_probe.vst3");
}
fs::path dottedPath(const fs::path& root, const fs::path&) {
    return root / "real" / "hv_probe.vst3" / "Contents" / "Resources" / ".." / "x86_64-linux" / "." /
           "hv_lifetime_probe.so";
}

class ReachedBy : public BundleTree, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ReachedBy, BindirNamesTheRealDirectory) {
    fs::path loadPath = GetParam().makePath(root, moduleFile);
    Probe probe(loadPath);
    ASSERT_TRUE(probe.loaded()) << dlerror();
    ASSERT_TRUE(probe.entry());
    EXPECT_EQ(probe.bindirText(), moduleDir.string());
    EXPECT_EQ(probe.datadirText(), (bundle / "Contents" / "Resources").string());
    EXPECT_FALSE(probe.exit());
}

INSTANTIATE_TEST_SUITE_P(Paths, ReachedBy,
                         ::testing::Values(LinkCase{"direct", direct}, LinkCase{"fileLink", fileLink},
                                           LinkCase{"relativeFileLink", relativeFileLink},
                                           LinkCase{"bundleLink", bundleLink}, LinkCase{"dottedPath", dottedPath}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// Nested entries keep the strings of the first one; only the last exit
// frees them.
TEST_F(BundleTree, NestedEntriesKeepTheFirstStrings) {
    Probe probe(moduleFile);
    ASSERT_TRUE(probe.loaded());
    ASSERT_TRUE(probe.entry());
    const char* firstBindir = probe.bindir();
    const char* firstDatadir = probe.datadir();
    ASSERT_TRUE(probe.entry());
    EXPECT_EQ(probe.refs(), 2);
    EXPECT_EQ(probe.bindir(), firstBindir);
    EXPECT_EQ(probe.datadir(), firstDatadir);
    EXPECT_EQ(probe.liveBlocks(), 2);

    EXPECT_TRUE(probe.exit());
    EXPECT_EQ(probe.bindir(), firstBindir);
    EXPECT_EQ(probe.bindirText(), moduleDir.string());
    EXPECT_FALSE(probe.exit());
    EXPECT_EQ(probe.bindir(), nullptr);
    EXPECT_EQ(probe.liveBlocks(), 0);
}

// A later entry derives the directories anew: the module file has moved in
// between (same loaded copy, new place on disk).
TEST_F(BundleTree, EntryAfterTheLastExitDerivesAgain) {
    Probe probe(moduleFile);
    ASSERT_TRUE(probe.loaded());
    ASSERT_TRUE(probe.entry());
    EXPECT_FALSE(probe.exit());

    fs::path moved = root / "moved.vst3" / "Contents" / "x86_64-linux";
    fs::create_directories(moved.parent_path());
    fs::rename(moduleDir, moved);
    // The loader still knows the old name; a link there leads to the new place.
    fs::create_directories(moduleDir);
    fs::create_symlink(moved / "hv_lifetime_probe.so", moduleFile);

    ASSERT_TRUE(probe.entry());
    EXPECT_EQ(probe.bindirText(), moved.string());
    EXPECT_EQ(probe.datadirText(), (root / "moved.vst3" / "Contents" / "Resources").string());
    EXPECT_FALSE(probe.exit());
    EXPECT_EQ(probe.liveBlocks(), 0);
}

// Every failure of the first entry answers false, leaves refs at 0 and holds
// no memory; the next attempt runs the whole derivation again.
class FailingStep : public BundleTree, public ::testing::WithParamInterface<int> {};

TEST_P(FailingStep, LeavesNothingAndAllowsARetry) {
    Probe probe(moduleFile);
    ASSERT_TRUE(probe.loaded());
    probe.failNext(GetParam());
    EXPECT_FALSE(probe.entry());
    EXPECT_EQ(probe.refs(), 0);
    EXPECT_EQ(probe.bindir(), nullptr);
    EXPECT_EQ(probe.datadir(), nullptr);
    EXPECT_EQ(probe.liveBlocks(), 0);

    ASSERT_TRUE(probe.entry());
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(probe.bindirText(), moduleDir.string());
    EXPECT_EQ(probe.datadirText(), (bundle / "Contents" / "Resources").string());
    EXPECT_FALSE(probe.exit());
    EXPECT_EQ(probe.liveBlocks(), 0);
}

std::string stepName(const ::testing::TestParamInfo<int>& info) {
    const char* const names[] = {"", "dladdr", "realpath", "strdup", "datadirAllocation"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStep, ::testing::Values(failDladdr, failRealpath, failStrdup, failMalloc),
                         stepName);

// A failure injected into a nested entry is never reached: nested entries
// only count.
TEST_F(BundleTree, NestedEntryDerivesNothing) {
    Probe probe(moduleFile);
    ASSERT_TRUE(probe.loaded());
    ASSERT_TRUE(probe.entry());
    probe.failNext(failDladdr);
    EXPECT_TRUE(probe.entry());
    EXPECT_EQ(probe.refs(), 2);
    EXPECT_TRUE(probe.exit());
    EXPECT_FALSE(probe.exit());
    probe.failNext(0);
}

}  // namespace
