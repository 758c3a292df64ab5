// Entry and exit of the built module, driven as a host drives them.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>

#include "host_doubles.h"
#include "loaded_module.h"

namespace {

class ModuleLifetime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.load(hv_test::moduleFileUnderTest())) << module.error(); }
    LoadedModule module;
};

TEST_F(ModuleLifetime, ExportsTheEntriesAHostLooksUp) {
#if defined(__linux__)
    EXPECT_NE(module.symbol("ModuleEntry"), nullptr);
    EXPECT_NE(module.symbol("ModuleExit"), nullptr);
#endif
    EXPECT_NE(module.symbol("GetPluginFactory"), nullptr);
}

#if !defined(_WIN32)
// (On Windows the loader's DllMain calls are the entries: nothing to call.)

// Only the exit that ends the last entry answers false.
TEST_F(ModuleLifetime, NestedEntriesOnlyCount) {
    ASSERT_TRUE(module.enter());
    ASSERT_TRUE(module.enter());
    ASSERT_TRUE(module.enter());
    EXPECT_TRUE(module.exit());
    EXPECT_TRUE(module.exit());
    EXPECT_FALSE(module.exit());
}

TEST_F(ModuleLifetime, EntersAgainAfterTheLastExit) {
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(module.enter());
        EXPECT_FALSE(module.exit());
    }
}

// A host that exits before it ever entered (a wrapper's unmatched cleanup)
// changes nothing: the exit answers that no entry remains, and entries
// afterwards are counted as in a fresh module.
TEST_F(ModuleLifetime, AnExitBeforeAnyEntryChangesNothing) {
    EXPECT_FALSE(module.exit());
    EXPECT_FALSE(module.exit());
    ASSERT_TRUE(module.enter());
    EXPECT_FALSE(module.exit()) << "the one entry is ended by one exit";
    ASSERT_TRUE(module.enter());
    ASSERT_TRUE(module.enter());
    EXPECT_TRUE(module.exit());
    EXPECT_FALSE(module.exit());
}

// The factory is static data: it answers before any entry and after the
// last exit, and it is the same object every time.
TEST_F(ModuleLifetime, FactoryWorksWhetherEnteredOrNot) {
    vst3::IPluginFactory3* before = module.getPluginFactory();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->vtbl->countClasses(before), 2);
    vst3::PFactoryInfo info{};
    EXPECT_EQ(before->vtbl->getFactoryInfo(before, &info), vst3::kResultOk);
    EXPECT_STREQ(info.vendor, "Kelvaron");

    ASSERT_TRUE(module.enter());
    EXPECT_EQ(module.getPluginFactory(), before);
    EXPECT_FALSE(module.exit());
    vst3::IPluginFactory3* after = module.getPluginFactory();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->vtbl->countClasses(after), 2);
}
#endif

#if defined(__linux__)
// A host that finds the bundle through a symbolic link loads and enters the
// module like any other (where bindir then points is checked on the test
// copy in lifetime_dirs_test.cpp).
TEST(ModuleLifetimeLink, EntersThroughASymbolicLink) {
    char dir[] = "/tmp/hv_module_link_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string link = std::string(dir) + "/hv_example_fx_lp1.so";
    char* target = realpath(hv_test::moduleFileUnderTest().c_str(), nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(symlink(target, link.c_str()), 0);
    free(target);
    {
        LoadedModule module;
        ASSERT_TRUE(module.load(link)) << module.error();
        EXPECT_TRUE(module.enter());
        EXPECT_FALSE(module.exit());
    }
    unlink(link.c_str());
    rmdir(dir);
}
#endif

}  // namespace
