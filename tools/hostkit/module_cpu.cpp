#include "module_cpu.h"

#include <cstdio>
#include <cstring>

namespace {

// ELF machine numbers, the CPU names users know them by, and the CPU word
// of the build's platform folder ("x86_64" of x86_64-linux).
struct Machine {
    unsigned number;
    const char* name;
    const char* folderCpu;
};
const Machine machines[] = {
    {3, "32-bit x86", "i686"},      {62, "x86-64", "x86_64"},          {40, "32-bit ARM", "armv7l"},
    {183, "AArch64", "aarch64"},    {243, "RISC-V", "riscv64"},        {8, "MIPS", "mips"},
    {20, "PowerPC", "ppc"},         {21, "64-bit PowerPC", "ppc64le"}, {22, "IBM Z", "s390x"},
    {258, "LoongArch", "loongarch64"}, {2, "SPARC", "sparc"},          {43, "SPARC V9", "sparc64"},
};
const Machine* machineNumbered(unsigned number) {
    for (const Machine& m : machines)
        if (m.number == number) return &m;
    return nullptr;
}

// The machine this host is built for, from its platform folder; null when
// the folder names none (macOS, Windows: their modules are no ELF files).
const Machine* hostMachine() {
    const std::string folder = HV_PLATFORM_DIR;
    const std::string cpu = folder.substr(0, folder.find('-'));
    for (const Machine& m : machines)
        if (cpu == m.folderCpu) return &m;
    return nullptr;
}

}  // namespace

std::string foreignCpuReason(const std::string& moduleFile) {
    const Machine* host = hostMachine();
    unsigned char header[20] = {};
    size_t got = 0;
    if (FILE* f = std::fopen(moduleFile.c_str(), "rb")) {
        got = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
    }
    if (!host || got < sizeof header || std::memcmp(header, "\x7f" "ELF", 4) != 0) return "";
    // e_machine, two bytes at 18, in the file's own byte order (EI_DATA 2: big-endian).
    const unsigned number =
        header[5] == 2 ? (unsigned)(header[18] << 8 | header[19]) : (unsigned)(header[19] << 8 | header[18]);
    if (number == host->number) return "";
    const Machine* module = machineNumbered(number);
    return std::string("built for ") + (module ? module->name : "ELF machine " + std::to_string(number)) +
           "; this host runs " + host->name;
}
