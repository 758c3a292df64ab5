// The plug-ins as a CLAP host sees them before creating one: a descriptor
// for each of the core's variants (the mono plug-in, then the stereo one),
// made from the core's product record. Constant for the life of the module.
#pragma once

#include "../plugin/description.h"
#include "clap_abi.h"

// Reverse-DNS form of the vendor's web address, then the product. Hosts
// store it in every song: it never changes once shipped, whatever becomes
// of the address (the check below then fails, and the literal stays).
#define clapPluginId "example.kelvaron.hv_example_fx_lp1"
// The stereo variant's, by the core's rule.
#define clapStereoPluginId dataStereoIdOf(clapPluginId)

// By the index of the core's variants (pluginVariants).
extern const clap_plugin_descriptor_t clapDescriptors[variantCount];

// Any thread: equal byte for byte; a null pointer equals nothing.
inline bool clapSameText(const char* a, const char* b) {
    if (!a || !b) return false;
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

namespace clap_detail {

constexpr int length(const char* s) {
    int n = 0;
    while (s[n]) n++;
    return n;
}

constexpr bool startsWith(const char* s, const char* prefix) {
    while (*prefix)
        if (*s++ != *prefix++) return false;
    return true;
}

// True when id is the labels of url's host (without "https://" and a
// leading "www.") in reverse order, then "." and product.
constexpr bool isReverseDnsOf(const char* id, const char* url, const char* product) {
    const char* host = url + (startsWith(url, "https://") ? 8 : startsWith(url, "http://") ? 7 : 0);
    if (startsWith(host, "www.")) host += 4;
    int end = length(host);
    while (end > 0 && host[end - 1] == '/') end--;
    int at = 0;
    // Label by label from the host's end.
    while (end > 0) {
        int start = end;
        while (start > 0 && host[start - 1] != '.') start--;
        for (int i = start; i < end; i++)
            if (id[at++] != host[i]) return false;
        if (id[at++] != '.') return false;
        end = start > 0 ? start - 1 : 0;
    }
    for (int i = 0; product[i]; i++)
        if (id[at++] != product[i]) return false;
    return id[at] == 0;
}

}  // namespace clap_detail

static_assert(clap_detail::isReverseDnsOf(clapPluginId, dataVendorUrl, "hv_example_fx_lp1"),
              "the id is the vendor's address in reverse-DNS form");
