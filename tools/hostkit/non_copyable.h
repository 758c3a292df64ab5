// A host object that owns what the system or the plug-in gave it (a loaded
// library, an instance, a record the plug-in keeps a pointer into): never
// copied, so that nothing is given back twice and no pointer is left to a
// copy's original.
#pragma once

struct NonCopyable {
    NonCopyable() = default;
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};
