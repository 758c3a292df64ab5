// The faces of this build: every format it makes (no LV2 on Windows).
#include "face_clap.h"
#include "face_vst3.h"
#if defined(HV_HAVE_LV2)
#include "face_lv2.h"
#endif

namespace hv_test {

const std::vector<FaceEntry>& facesUnderTest() {
    static const std::vector<FaceEntry> faces = {
        {"VST3", [] { return std::unique_ptr<Face>(new Vst3Face); }},
        {"CLAP", [] { return std::unique_ptr<Face>(new ClapFace); }},
        {"CLAPStereo", [] { return std::unique_ptr<Face>(new ClapStereoFace); }},
#if defined(HV_HAVE_LV2)
        {"LV2", [] { return std::unique_ptr<Face>(new Lv2Face); }},
        {"LV2Stereo", [] { return std::unique_ptr<Face>(new Lv2Face(1)); }},
#endif
    };
    return faces;
}

}  // namespace hv_test
