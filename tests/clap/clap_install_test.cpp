// `cmake --install` of the CLAP module: ~/.clap for the user, PREFIX/lib/clap
// with a prefix of its own; the installed file stripped of its symbol table
// and debug information, exporting clap_entry still, and loadable.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "clap/clap_abi.h"

namespace {

// Runs the command through the shell and returns its output. The appended 2>&1 folds the error
// stream in, so a failing tool's message reaches the failure text. pclose waits for the command
// and gives its status, which must be zero.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
    return output;
}

// The ASSERT lines return from this helper only; the test that called it goes on to its next step.
void expectInstalledModule(const std::string& file) {
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    const std::string sections = run(std::string(HV_READELF) + " -S -W '" + file + "'");
    // ".symtab" does not match ".dynsym", the table dlsym needs for clap_entry, so a stripped
    // module passes. ".debug" matches any section name beginning that way, such as .debug_info.
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".debug"), std::string::npos) << sections;
    // RTLD_NOW resolves undefined functions at load, so a missing one fails here and not at a
    // later call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = (const clap_plugin_entry_t*)dlsym(handle, "clap_entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->init(file.c_str()));
    EXPECT_NE(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    entry->deinit();
    dlclose(handle);
}

}  // namespace

TEST(ClapInstall, InTheUsersClapFolderOrThePrefixesLibClap) {
    char pattern[] = "/tmp/hv_clap_install_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string scratch = pattern;
    // A DESTDIR of the caller's would move every file below it.
    const std::string install = std::string("env -u DESTDIR '") + HV_CMAKE + "' --install '" HV_BUILD_DIR "'";
    run(install + " --prefix '" + scratch + "/prefix'");
    expectInstalledModule(scratch + "/prefix/lib/clap/hv_example_fx_lp1.clap");
    run("mkdir -p '" + scratch + "/home' && HOME='" + scratch + "/home' " + install);
    expectInstalledModule(scratch + "/home/.clap/hv_example_fx_lp1.clap");
    run("rm -rf '" + scratch + "'");
}
