// The plug-in as an LV2 host names it: its URI, its version in LV2's two
// numbers, and the URIs of the factory presets. Constant; the module and the
// Turtle generator both read these.
#pragma once

#include <stdint.h>

#include "../plugin/description.h"

// Under the vendor's web address. Hosts store it in every song: it never
// changes once shipped.
#define lv2PluginUri dataVendorUrl "/plugins/hv_example_fx_lp1"
// The stereo variant's, by the core's rule.
#define lv2StereoPluginUri dataStereoIdOf(lv2PluginUri)

// The URI of a variant of the core's table (pluginVariants).
inline constexpr const char* lv2PluginUriOf(int variant) {
    return variant == variantStereo ? lv2StereoPluginUri : lv2PluginUri;
}

// LV2 orders versions by lv2:minorVersion, then lv2:microVersion, and takes
// an odd minor or micro version, or minor version 0, for a development
// version, which hosts flag. Every product is a release, so the product's
// four numbers map onto two even numbers, later products onto later ones:
//
//   minorVersion = 2 x (100 x major + minor)     even, above 0 from 0.1 on
//   microVersion = 2 x (1000 x patch + build)    even
//
// which holds while minor stays below 100 and patch and build below 1000
// (checked below). 2.7.4.12, for one, is LV2 version 414.8024.
struct lv2Version {
    uint32_t minor, micro;
};

constexpr lv2Version lv2VersionOf(productVersion v) {
    return {2u * (100u * v.major + v.minor), 2u * (1000u * v.patch + v.build)};
}

constexpr bool lv2VersionIsRelease(lv2Version v) { return v.minor > 0 && v.minor % 2 == 0 && v.micro % 2 == 0; }

// As hosts compare two bundles of the same plug-in.
constexpr bool lv2VersionIsLater(lv2Version a, lv2Version b) {
    return a.minor > b.minor || (a.minor == b.minor && a.micro > b.micro);
}

// Product 1.3.0.1 shipped as 206.1 (micro odd: a development version) by
// an earlier mapping; a host that has that bundle takes this one as its
// upgrade only if it sorts later.
inline constexpr lv2Version lv2VersionShippedBefore = {206, 1};

static_assert(dataProduct.version.minor < 100 && dataProduct.version.patch < 1000 &&
                  dataProduct.version.build < 1000,
              "the product's version fits the LV2 mapping");
static_assert(lv2VersionIsRelease(lv2VersionOf(dataProduct.version)), "even minor and micro versions: a release");
static_assert(lv2VersionIsLater(lv2VersionOf(dataProduct.version), lv2VersionShippedBefore),
              "later than the version shipped before");
static_assert(lv2VersionOf({2, 7, 4, 12}).minor == 414 && lv2VersionOf({2, 7, 4, 12}).micro == 8024, "2.7.4.12");
static_assert(lv2VersionIsRelease(lv2VersionOf({0, 1, 0, 0})) && lv2VersionIsRelease(lv2VersionOf({1, 99, 999, 999})),
              "releases at both ends of the range");
static_assert(lv2VersionIsLater(lv2VersionOf({1, 3, 0, 2}), lv2VersionOf({1, 3, 0, 1})) &&
                  lv2VersionIsLater(lv2VersionOf({1, 3, 1, 0}), lv2VersionOf({1, 3, 0, 999})) &&
                  lv2VersionIsLater(lv2VersionOf({1, 4, 0, 0}), lv2VersionOf({1, 3, 999, 999})) &&
                  lv2VersionIsLater(lv2VersionOf({2, 0, 0, 0}), lv2VersionOf({1, 99, 999, 999})),
              "later products have later LV2 versions");
