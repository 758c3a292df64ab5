// The faces of a build that makes every format.
#include "face_clap.h"
#include "face_lv2.h"
#include "face_vst3.h"

namespace hv_test {

// Entries hold makers, not instances, so each test builds its own face. The names become test-name
// suffixes, so they must stay unique and alphanumeric, and the rate test compares against "VST3"
// exactly.
const std::vector<FaceEntry>& facesUnderTest() {
    // Built on the first call, so the list is ready even if another file's static initialisation
    // asks for it.
    static const std::vector<FaceEntry> faces = {
        {"VST3", [] { return std::unique_ptr<Face>(new Vst3Face); }},
        {"CLAP", [] { return std::unique_ptr<Face>(new ClapFace); }},
        {"CLAPStereo", [] { return std::unique_ptr<Face>(new ClapStereoFace); }},
        {"LV2", [] { return std::unique_ptr<Face>(new Lv2Face); }},
        {"LV2Stereo", [] { return std::unique_ptr<Face>(new Lv2Face(1)); }},
    };
    return faces;
}

}  // namespace hv_test
