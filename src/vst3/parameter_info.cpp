// The ParameterInfo records, made at compile time from the core's parameter
// table: its texts widened to String128 with zero code units after them, so
// that a copy handed to the host is fully defined.
#include "parameter_info.h"

using namespace vst3;

namespace {

// The core's texts are ASCII: each byte is its own UTF-16 code unit.
constexpr bool fitsString128(const char* text) {
    int length = 0;
    while (text[length]) {
        if ((unsigned char)text[length] >= 0x80) return false;
        length++;
    }
    return length < 128;
}

constexpr void widen(const char* text, String128& field) {
    for (int i = 0; i < 128; i++) field[i] = 0;
    for (int i = 0; text[i]; i++) field[i] = (char16)text[i];
}

constexpr ParameterInfo infoOf(const parameterIdentity& p) {
    ParameterInfo info{};
    info.id = p.id;
    widen(p.name, info.title);
    widen(p.shortName, info.shortTitle);
    widen(p.unit, info.units);
    info.stepCount = p.stepCount;
    info.defaultNormalizedValue = p.defaultNormalized;
    info.unitId = kRootUnitId;
    info.flags = p.automatable ? kCanAutomate : 0;
    return info;
}

static_assert(fitsString128(parameterIdentities[parameterIndexCutoff].name) &&
                  fitsString128(parameterIdentities[parameterIndexCutoff].shortName) &&
                  fitsString128(parameterIdentities[parameterIndexCutoff].unit),
              "the cutoff's texts fit String128");
static_assert(parameterCount == 1, "one record per parameter below");

}  // namespace

constexpr ParameterInfo parameterInfo[parameterCount] = {
    infoOf(parameterIdentities[parameterIndexCutoff]),
};
