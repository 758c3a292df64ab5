// Which CPU a module file is built for, read from its header before it is
// loaded: a module of another CPU does not load, and the system's loader
// says so in words that mislead ("No such file or directory").
#pragma once

#include <string>

// "built for AArch64; this host runs x86-64" when the file is an ELF module
// of another CPU than the one this host is built for; empty for a module of
// this CPU and for a file that is no ELF module (the loader then speaks).
std::string foreignCpuReason(const std::string& moduleFile);
