// TCharToD: the core's decimal reader under the name that hosts and the
// SDK's helpers look up.
#include "value_text.h"

using namespace vst3;

// Any thread.
VST3_EXPORT_POSIX void TCharToD(const TChar* text, double* value) {
    readPlainValue(text, value);
}
