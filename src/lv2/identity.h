// The plug-in as an LV2 host names it: its URI, its version in LV2's two
// numbers, and the URIs of the factory presets. Constant; the module and the
// Turtle generator both read these.
#pragma once

#include <stdint.h>

#include "../plugin/description.h"

// Under the vendor's web address. Hosts store it in every song: it never
// changes once shipped.
#define lv2PluginUri dataVendorUrl "/plugins/hv_example_fx_lp1"

// LV2 orders versions by lv2:minorVersion, then lv2:microVersion, and takes
// an even minor version for a release. The product's four numbers map onto
// them so that a later product always has a later LV2 version:
//
//   minorVersion = 2 x (100 x major + minor)     always even: a release
//   microVersion = 1000 x patch + build
//
// which holds while minor stays below 100 and patch and build below 1000
// (checked below). 2.7.4.12, for one, is LV2 version 414.4012.
struct lv2Version {
    uint32_t minor, micro;
};

constexpr lv2Version lv2VersionOf(productVersion v) {
    return {2u * (100u * v.major + v.minor), 1000u * v.patch + v.build};
}

static_assert(dataProduct.version.minor < 100 && dataProduct.version.patch < 1000 &&
                  dataProduct.version.build < 1000,
              "the product's version fits the LV2 mapping");
static_assert(lv2VersionOf(dataProduct.version).minor % 2 == 0, "an even minor version: a release");
static_assert(lv2VersionOf({2, 7, 4, 12}).minor == 414 && lv2VersionOf({2, 7, 4, 12}).micro == 4012, "2.7.4.12");
static_assert(lv2VersionOf({1, 3, 1, 0}).micro > lv2VersionOf({1, 3, 0, 999}).micro &&
                  lv2VersionOf({1, 4, 0, 0}).minor > lv2VersionOf({1, 3, 999, 999}).minor &&
                  lv2VersionOf({2, 0, 0, 0}).minor > lv2VersionOf({1, 99, 0, 0}).minor,
              "later products have later LV2 versions");
