// The directories DllMain derives from the DLL's own file, read from the
// probe copy of the module (windows_probe.cpp): each test copies the probe
// into a bundle tree of its own under the temporary folder, loads it from
// there as a host loads the module, and reads the globals through the
// probe's exports. DllMain is also called directly, as the loader would for
// a nested attach, to check the count and a failed attach.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);

class Probe {
public:
    explicit Probe(const std::string& path) {
        handle_ = LoadLibraryA(path.c_str());
        if (!handle_) return;
        dllMain = (DllMainProc)(void*)GetProcAddress(handle_, "DllMain");
        refs = (int32_t(*)())(void*)GetProcAddress(handle_, "probeRefs");
        bindir = (const char* (*)())(void*)GetProcAddress(handle_, "probeBindir");
        datadir = (const char* (*)())(void*)GetProcAddress(handle_, "probeDatadir");
        liveBlocks = (int (*)())(void*)GetProcAddress(handle_, "probeLiveBlocks");
        failAllocation = (void (*)(int))(void*)GetProcAddress(handle_, "probeFailAllocation");
    }
    ~Probe() { unload(); }
    void unload() {
        if (handle_) FreeLibrary(handle_);
        handle_ = nullptr;
    }
    bool loaded() const {
        return handle_ && dllMain && refs && bindir && datadir && liveBlocks && failAllocation;
    }
    BOOL attach() { return dllMain(handle_, DLL_PROCESS_ATTACH, nullptr); }
    BOOL detach() { return dllMain(handle_, DLL_PROCESS_DETACH, nullptr); }

    HMODULE handle_ = nullptr;
    DllMainProc dllMain = nullptr;
    int32_t (*refs)() = nullptr;
    const char* (*bindir)() = nullptr;
    const char* (*datadir)() = nullptr;
    int (*liveBlocks)() = nullptr;
    void (*failAllocation)(int) = nullptr;
};

std::string text(const char* s) { return s ? s : "(null)"; }

// A bundle tree of its own for each test, removed afterwards.
class WindowsDirs : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();  // "Case/Param" for a parameterized test
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = fs::path(temp) / ("hv probe " + std::to_string(GetCurrentProcessId()) + " " + name);
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // <root>\<relative>\<name>.vst3\Contents\x86_64-win\<name>.vst3, a copy of the probe.
    std::string install(const std::string& relative, const std::string& name) {
        fs::path platformDir = root_ / relative / (name + ".vst3") / "Contents" / "x86_64-win";
        fs::create_directories(platformDir);
        fs::path file = platformDir / (name + ".vst3");
        fs::copy_file(HV_WINDOWS_PROBE, file, fs::copy_options::overwrite_existing);
        return file.string();
    }
    // The path as the system reports it for a loaded DLL.
    static std::string systemPath(const std::string& path) {
        char full[MAX_PATH];
        DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
        return n && n < MAX_PATH ? std::string(full) : path;
    }
    static std::string parentOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

    fs::path root_;
};

struct Layout {
    const char* name;
    const char* relative;  // folders between the temporary root and the bundle
    const char* bundle;    // the bundle's name, without .vst3
};

class WindowsDirsLayout : public WindowsDirs, public testing::WithParamInterface<Layout> {};

// …\Contents\x86_64-win\X.vst3 gives bindir …\Contents\x86_64-win and
// datadir …\Contents\Resources, with backslashes, whatever the folders are called.
TEST_P(WindowsDirsLayout, BindirAndDatadirFollowTheFile) {
    std::string file = systemPath(install(GetParam().relative, GetParam().bundle));
    Probe probe(file);
    ASSERT_TRUE(probe.loaded()) << "LoadLibrary " << file << ": error " << GetLastError();
    std::string platformDir = parentOf(file);
    std::string contents = parentOf(platformDir);
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(text(probe.bindir()), platformDir);
    EXPECT_EQ(text(probe.datadir()), contents + "\\Resources");
    EXPECT_EQ(probe.liveBlocks(), 2);
}

INSTANTIATE_TEST_SUITE_P(Trees, WindowsDirsLayout,
                         testing::Values(Layout{"Plain", "VST3", "hv_example_fx_lp1"},
                                         Layout{"Spaces", "Common Files\\My Plug-ins (x64)", "Low pass 1.3"},
                                         Layout{"Dotted", "a.b\\c.vst3.d", "x"}),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// A nested attach only counts; the detach that matches it keeps both
// strings; thread notifications change nothing.
TEST_F(WindowsDirs, NestedAttachOnlyCounts) {
    Probe probe(systemPath(install("", "nested")));
    ASSERT_TRUE(probe.loaded());
    const char* bin = probe.bindir();
    const char* data = probe.datadir();
    EXPECT_EQ(probe.dllMain(probe.handle_, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(probe.attach(), TRUE);
    EXPECT_EQ(probe.refs(), 2);
    EXPECT_EQ(probe.bindir(), bin);  // not derived again
    EXPECT_EQ(probe.datadir(), data);
    EXPECT_EQ(probe.liveBlocks(), 2);
    EXPECT_EQ(probe.detach(), TRUE);
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(probe.bindir(), bin);
    EXPECT_EQ(probe.liveBlocks(), 2);
    EXPECT_EQ(probe.dllMain(probe.handle_, DLL_THREAD_DETACH, nullptr), TRUE);
    EXPECT_EQ(probe.refs(), 1);
}

// The detach that ends the last attach frees both strings and still says
// TRUE; the next attach derives them again.
TEST_F(WindowsDirs, LastDetachFreesAndAttachDerivesAgain) {
    std::string file = systemPath(install("", "again"));
    Probe probe(file);
    ASSERT_TRUE(probe.loaded());
    EXPECT_EQ(probe.detach(), TRUE);
    EXPECT_EQ(probe.refs(), 0);
    EXPECT_EQ(probe.liveBlocks(), 0);
    EXPECT_EQ(probe.attach(), TRUE);
    EXPECT_EQ(probe.refs(), 1);
    EXPECT_EQ(text(probe.bindir()), parentOf(file));
    EXPECT_EQ(probe.liveBlocks(), 2);
}

// A failed allocation fails the attach with nothing left allocated and the
// count still 0, so a later attach runs the whole derivation again.
TEST_F(WindowsDirs, FailedAllocationLeavesNothing) {
    std::string file = systemPath(install("", "fails"));
    Probe probe(file);
    ASSERT_TRUE(probe.loaded());
    ASSERT_EQ(probe.detach(), TRUE);
    for (int which : {0, 1}) {  // bindir's block, then datadir's
        SCOPED_TRACE(which);
        probe.failAllocation(which);
        EXPECT_EQ(probe.attach(), FALSE);
        EXPECT_EQ(probe.refs(), 0);
        EXPECT_EQ(probe.liveBlocks(), 0);
    }
    probe.failAllocation(-1);
    EXPECT_EQ(probe.attach(), TRUE);
    EXPECT_EQ(text(probe.datadir()), parentOf(parentOf(file)) + "\\Resources");
}

// Moving the bundle between two loads: the second load derives the new place.
TEST_F(WindowsDirs, MovedBundleIsFoundAtItsNewPlace) {
    std::string first = systemPath(install("before", "moved"));
    {
        Probe probe(first);
        ASSERT_TRUE(probe.loaded());
        EXPECT_EQ(text(probe.bindir()), parentOf(first));
    }
    fs::rename(root_ / "before", root_ / "after");
    std::string second = systemPath((root_ / "after" / "moved.vst3" / "Contents" / "x86_64-win" / "moved.vst3").string());
    Probe probe(second);
    ASSERT_TRUE(probe.loaded()) << second;
    EXPECT_EQ(text(probe.bindir()), parentOf(second));
    EXPECT_EQ(text(probe.datadir()), parentOf(parentOf(second)) + "\\Resources");
}

}  // namespace
