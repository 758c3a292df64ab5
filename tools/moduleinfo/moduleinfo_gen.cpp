// Writes the bundle's Contents/Resources/moduleinfo.json from the constants
// the module itself reports: the core's product record
// (src/plugin/description.h) and the VST 3 class table made from it
// (src/vst3/description.h), the class identifiers as the 32 hex digits of
// their four words. JSON5 style (a comma after every member), as hosts'
// readers of this file expect.
//
//   hv_moduleinfo OUT.json MODULE-NAME
#include <cstdio>
#include <string>
#include <vector>

#include "vst3/description.h"
#include "text.h"

using namespace vst3;

static std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

static std::string classJson(const classDescription& c) {
    std::string j = "    {\n";
    j += "      \"CID\": " + quoted(uidHex((const int8*)c.cid->bytes)) + ",\n";
    j += "      \"Category\": " + quoted(c.category) + ",\n";
    j += "      \"Name\": " + quoted(utf8FromUtf16(c.nameW, 64)) + ",\n";
    // The classes' own vendor text is empty: the file names the factory's.
    j += "      \"Vendor\": " + quoted(dataVendor) + ",\n";
    j += "      \"Version\": " + quoted(utf8FromUtf16(dataProductVersionW, 64)) + ",\n";
    j += "      \"SDKVersion\": " + quoted(utf8FromUtf16(dataVST3SDKVersionW, 64)) + ",\n";
    std::string sub = c.subCategories;
    if (!sub.empty()) {
        j += "      \"Sub Categories\": [\n";
        size_t start = 0;
        for (;;) {
            size_t bar = sub.find('|', start);
            j += "        " + quoted(sub.substr(start, bar == std::string::npos ? std::string::npos : bar - start)) +
                 ",\n";
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        j += "      ],\n";
    }
    j += "      \"Class Flags\": " + std::to_string(c.classFlags) + ",\n";
    j += "      \"Cardinality\": " + std::to_string((int32)kManyInstances) + ",\n";
    j += "    },\n";
    return j;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hv_moduleinfo OUT.json MODULE-NAME\n");
        return 2;
    }
    const int32 factoryFlags = dataFactoryFlags;
    auto flag = [&](int32 bit) { return (factoryFlags & bit) ? "true" : "false"; };

    std::string j = "{\n";
    j += "  \"Name\": " + quoted(argv[2]) + ",\n";
    j += "  \"Version\": " + quoted(dataProductVersion) + ",\n";
    j += "  \"Factory Info\": {\n";
    j += "    \"Vendor\": " + quoted(dataVendor) + ",\n";
    j += "    \"URL\": " + quoted(dataVendorUrl) + ",\n";
    j += "    \"E-Mail\": " + quoted(dataVendorEmail) + ",\n";
    j += "    \"Flags\": {\n";
    j += std::string("      \"Unicode\": ") + flag(kFactoryUnicode) + ",\n";
    j += std::string("      \"Classes Discardable\": ") + flag(1) + ",\n";
    j += std::string("      \"Component Non Discardable\": ") + flag(8) + ",\n";
    j += "    },\n";
    j += "  },\n";
    j += "  \"Classes\": [\n";
    for (int32 i = 0; i < dataClassCount; i++) j += classJson(dataClasses[i]);
    j += "  ],\n";
    j += "}\n";

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(j.data(), 1, j.size(), f) != j.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "hv_moduleinfo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
