// The bundle's Contents/Resources/moduleinfo.json, read by the host's own
// reader (strict JSON plus trailing commas), says what the module's factory
// says: every key a host's reader requires, with the factory's values, the
// classes in index order and no key a strict reader would refuse; and it
// keeps the JSON5 style (a comma after every member and element) with no key
// named twice.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_doubles.h"
#include "json_reader.h"
#include "loaded_module.h"
#include "text.h"

using namespace vst3;

namespace {

// ------------------------------------------------- how the file is written

// The byte offset of the first '}' or ']' whose last member or element has
// no comma after it (the style the file's writers keep), or npos.
size_t firstItemWithoutComma(const std::string& text) {
    // Strings leave their opening quote here, because that quote falls through to the update at
    // the loop's end and the string's contents do not. In {"a": 1} the brace at offset 7 finds '1'
    // here and is reported; in {} it finds '{', and an empty object needs no comma.
    char last = 0;  // the last character outside strings that is not space
    bool inString = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (inString) {
            // Stepping over the character after a backslash keeps an escaped quote from ending the
            // string, so a bracket that follows it inside the string is not taken for a closing
            // one.
            if (c == '\\') i++;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if ((c == '}' || c == ']') && last != ',' && last != '{' && last != '[') return i;
        // The cast is needed because isspace is undefined for a negative char, which a byte above
        // 0x7F can be.
        if (!std::isspace((unsigned char)c)) last = c;
    }
    return std::string::npos;
}

// The keys that an object of `value`, at any depth, names twice.
void repeatedKeys(const JsonValue& value, std::vector<std::string>& out) {
    // Each key is compared with those before it, so one named twice is listed once, but one named
    // three times is listed three times (1 + 2 matches). This needs a parser that keeps repeated
    // members instead of merging them.
    for (size_t i = 0; i < value.members.size(); i++) {
        for (size_t k = 0; k < i; k++)
            if (value.members[k].first == value.members[i].first) out.push_back(value.members[i].first);
        repeatedKeys(value.members[i].second, out);
    }
    for (const JsonValue& item : value.items) repeatedKeys(item, out);
}

// Differences between the file and the factory, one line each.
std::vector<std::string> compare(const JsonValue& file, IPluginFactory3* factory, const std::string& moduleName) {
    // Differences are gathered instead of stopping at the first, so one run shows them all. An
    // empty result means that file and factory agree.
    std::vector<std::string> diffs;
    // The null test has to come first: a missing key arrives here as a null pointer and gets the
    // same message as a value of the wrong kind.
    auto expectText = [&](const JsonValue* j, const std::string& want, const std::string& where) {
        if (!j || j->kind != JsonValue::string)
            diffs.push_back(where + ": missing or not a string");
        else if (j->text != want)
            diffs.push_back(where + ": file says '" + j->text + "', the module '" + want + "'");
    };
    auto expectNumber = [&](const JsonValue* j, double want, const std::string& where) {
        if (!j || j->kind != JsonValue::number)
            diffs.push_back(where + ": missing or not a number");
        else if (j->value != want)
            diffs.push_back(where + ": file says " + std::to_string(j->value) + ", the module " + std::to_string(want));
    };
    // A null value passes silently, since its absence is for the other checks to report. Keys are
    // only checked for being allowed: "Compatibility" and "Snapshots" may appear, but are neither
    // required nor compared.
    auto onlyKeys = [&](const JsonValue* j, std::vector<std::string> allowed, const std::string& where) {
        if (!j) return;
        for (const auto& m : j->members) {
            bool known = false;
            for (const auto& a : allowed) known |= a == m.first;
            if (!known) diffs.push_back(where + ": unknown key '" + m.first + "'");
        }
    };

    PFactoryInfo fi;
    // Zeroed first, so that a field the factory leaves unwritten reads as empty or 0 and not as
    // whatever was on the stack.
    std::memset(&fi, 0, sizeof fi);
    factory->vtbl->getFactoryInfo(factory, &fi);
    onlyKeys(&file, {"Name", "Version", "Factory Info", "Compatibility", "Classes"}, "top level");
    expectText(file.member("Name"), moduleName, "Name");
    const JsonValue* info = file.member("Factory Info");
    if (!info || info->kind != JsonValue::object) {
        diffs.push_back("Factory Info: missing");
    } else {
        expectText(info->member("Vendor"), fieldText(fi.vendor, sizeof fi.vendor), "Factory Info.Vendor");
        expectText(info->member("URL"), fieldText(fi.url, sizeof fi.url), "Factory Info.URL");
        expectText(info->member("E-Mail"), fieldText(fi.email, sizeof fi.email), "Factory Info.E-Mail");
        const JsonValue* flags = info->member("Flags");
        onlyKeys(flags, {"Classes Discardable", "Component Non Discardable", "Unicode"}, "Factory Info.Flags");
        // Each name is paired with its mask in the factory's flags. Flags of 17, for example,
        // would demand true, false, true. A key is required even when its bit is clear.
        const std::pair<const char*, int32> bits[] = {
            {"Classes Discardable", 1}, {"Component Non Discardable", 8}, {"Unicode", 16}};
        for (const auto& b : bits) {
            // Without a Flags object every bit gets a null here and is reported as a difference of
            // its own.
            const JsonValue* j = flags ? flags->member(b.first) : nullptr;
            bool set = (fi.flags & b.second) != 0;
            if (!j || j->kind != JsonValue::boolean || j->truth != set)
                diffs.push_back(std::string("Factory Info.Flags.") + b.first + ": not " + (set ? "true" : "false"));
        }
    }

    const JsonValue* classes = file.member("Classes");
    int count = factory->vtbl->countClasses(factory);
    // The loop below indexes the file's array by the factory's count, so a different length must
    // return here or the loop could read past the end.
    if (!classes || classes->kind != JsonValue::array || (int)classes->items.size() != count) {
        diffs.push_back("Classes: not one entry per factory class (" + std::to_string(count) + ")");
        return diffs;
    }
    for (int i = 0; i < count; i++) {
        // Entry i is held against class i, which is why two swapped entries count as differences
        // even when both are correct in themselves.
        const JsonValue& c = classes->items[(size_t)i];
        std::string where = "Classes[" + std::to_string(i) + "]";
        PClassInfoW w;
        PClassInfo2 c2;
        std::memset(&w, 0, sizeof w);
        std::memset(&c2, 0, sizeof c2);
        factory->vtbl->getClassInfoUnicode(factory, i, &w);
        factory->vtbl->getClassInfo2(factory, i, &c2);
        onlyKeys(&c, {"CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Sub Categories", "Class Flags",
                      "Cardinality", "Snapshots"},
                 where);
        expectText(c.member("CID"), uidHex(w.cid), where + ".CID");
        expectText(c.member("Category"), fieldText(w.category, sizeof w.category), where + ".Category");
        // The limit is in UTF-16 units, not bytes: sizeof would give 128 for this 64-unit field
        // and let the read run past it.
        expectText(c.member("Name"), utf8FromUtf16(w.name, 64), where + ".Name");
        std::string vendor = utf8FromUtf16(w.vendor, 64);
        // A class that names no vendor of its own takes the factory's, and the file must then
        // spell that one out.
        expectText(c.member("Vendor"), vendor.empty() ? fieldText(fi.vendor, sizeof fi.vendor) : vendor, where + ".Vendor");
        expectText(c.member("Version"), utf8FromUtf16(w.version, 64), where + ".Version");
        expectText(c.member("SDKVersion"), utf8FromUtf16(w.sdkVersion, 64), where + ".SDKVersion");
        expectNumber(c.member("Class Flags"), w.classFlags, where + ".Class Flags");
        expectNumber(c.member("Cardinality"), w.cardinality, where + ".Cardinality");
        // Sub categories: the '|'-separated text as an array, left out when empty.
        std::string sub = fieldText(c2.subCategories, sizeof c2.subCategories);
        std::vector<std::string> want;
        // The condition only keeps an empty text from yielding one empty element; the break ends
        // the loop. "Fx|Filter" gives "Fx" (bar at 2), then starts at 3, finds no bar and takes
        // the rest, "Filter".
        for (size_t start = 0; !sub.empty();) {
            size_t bar = sub.find('|', start);
            want.push_back(sub.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        const JsonValue* got = c.member("Sub Categories");
        std::vector<std::string> have;
        if (got)
            for (const auto& item : got->items) have.push_back(item.text);
        // The second half refuses a key that is present, even as an empty array, when the module
        // has no sub categories. A missing key that should be there fails the first half, as an
        // empty list against a filled one.
        if (have != want || (got && want.empty()))
            diffs.push_back(where + ".Sub Categories: not the module's '" + sub + "'");
    }
    return diffs;
}

// --------------------------------------------------------------- fixture

class ModuleInfo : public ::testing::Test {
protected:
    // Runs once for the suite, so its tests share one loaded and entered module and one copy of
    // the text. A failed ASSERT returns at once and leaves the later pointers null.
    static void SetUpTestSuite() {
        bundle = new std::string(hv_test::bundleUnderTest());
        module = new LoadedModule();
        ASSERT_TRUE(module->load(LoadedModule::moduleFileOf(*bundle))) << module->error();
        ASSERT_TRUE(module->enter());
        // Binary mode keeps line ends as they are on disk, so a carriage return reaches the byte
        // check below.
        std::ifstream f(*bundle + "/Contents/Resources/moduleinfo.json", std::ios::binary);
        ASSERT_TRUE(f) << "no moduleinfo.json in " << *bundle;
        text = new std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void TearDownTestSuite() {
        // The exit has to come before the delete, while the module is still loaded. The checks
        // cover a setup that stopped early.
        if (module && module->isLoaded()) module->exit();
        delete module;
        delete text;
        delete bundle;
        module = nullptr;
    }
    // The file as a host's reader reads it.
    static JsonValue parsed() {
        // Every call parses anew, so a test may change its copy without touching another's. EXPECT
        // is used because ASSERT cannot return from a function with a result.
        JsonValue j;
        std::string error;
        EXPECT_TRUE(parseJson(*text, j, error)) << error;
        return j;
    }
    static std::string moduleName() { return "hv_example_fx_lp1"; }

    static LoadedModule* module;
    static std::string* text;
    static std::string* bundle;
};
LoadedModule* ModuleInfo::module = nullptr;
std::string* ModuleInfo::text = nullptr;
std::string* ModuleInfo::bundle = nullptr;

TEST_F(ModuleInfo, SaysWhatTheFactorySays) {
    JsonValue file = parsed();
    for (const auto& d : compare(file, module->getPluginFactory(), moduleName())) ADD_FAILURE() << d;
    // The classes the host scans, as a host would look for them.
    const JsonValue* classes = file.member("Classes");
    ASSERT_TRUE(classes);
    ASSERT_EQ(classes->items.size(), 2u);
    // The ids are written out because a change made alike in the file and the factory would pass
    // the comparison above.
    EXPECT_EQ(classes->items[0].member("CID")->text, "DE20F953414D4BAF91DA7DD1EBD7133A");
    EXPECT_EQ(classes->items[1].member("CID")->text, "96B8F8F3330448E88613FF6CEE637C5B");
}

TEST_F(ModuleInfo, IsAsciiJson5WithACommaAfterEveryItemAndNoDuplicateKey) {
    // Works on the raw text, since the reader takes items with or without the last comma and the
    // parsed value no longer shows which it was.
    const size_t withoutComma = firstItemWithoutComma(*text);
    EXPECT_EQ(withoutComma, std::string::npos) << "no comma before byte " << withoutComma;
    std::vector<std::string> repeated;
    repeatedKeys(parsed(), repeated);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(repeated.empty()) << "a key named twice: " << repeated.front();
    // Newline is the one control character allowed; tabs and carriage returns fail.
    for (unsigned char c : *text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << (int)c;
}

// The style checks have teeth too.
TEST(ModuleInfoStyle, CatchesAMissingCommaAndARepeatedKey) {
    // In the fourth case the inner object ends in a comma but the outer one does not: its brace at
    // offset 15 follows another brace and is reported.
    const struct {
        const char* text;
        bool everyComma;
        const char* repeated;  // or null
    } cases[] = {
        {"{\"a\": [1, {},], \"b\": \"}\",}", true, nullptr},
        {"{\"a\": 1}", false, nullptr},
        {"{\"a\": [1, 2],}", false, nullptr},
        {"{\"a\": {\"b\": 1,}}", false, nullptr},
        {"{\"a\": \"x\\\"]\",}", true, nullptr},
        {"{\"a\": 1, \"b\": {\"c\": 1, \"c\": 2,},}", true, "c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstItemWithoutComma(c.text) == std::string::npos, c.everyComma) << c.text;
        JsonValue j;
        std::string error;
        ASSERT_TRUE(parseJson(c.text, j, error)) << c.text << ": " << error;
        std::vector<std::string> repeated;
        repeatedKeys(j, repeated);
        EXPECT_EQ(repeated, c.repeated ? std::vector<std::string>{c.repeated} : std::vector<std::string>{}) << c.text;
    }
}

// The comparison has teeth: each of these edits of the file is caught.
struct Edit {
    const char* name;
    void (*apply)(JsonValue&);
};

// Returns a reference into the tree so that an edit changes it in place. A missing key throws,
// which fails the test instead of letting an edit do nothing.
JsonValue& classEntry(JsonValue& j, int i) {
    for (auto& m : j.members)
        if (m.first == "Classes") return m.second.items[(size_t)i];
    throw std::runtime_error("no Classes");
}
JsonValue& member(JsonValue& j, const char* key) {
    for (auto& m : j.members)
        if (m.first == key) return m.second;
    throw std::runtime_error(key);
}

// Each edit must really change the value, or the comparison finds nothing and the test fails. "cid
// word order" moves the first 8 digits to the end, so the id keeps its 32 digits and only their
// order is wrong.
const Edit edits[] = {
    {"cid digit", [](JsonValue& j) { member(classEntry(j, 0), "CID").text[31] = '0'; }},
    {"cid word order", [](JsonValue& j) { std::string& c = member(classEntry(j, 1), "CID").text; c = c.substr(8) + c.substr(0, 8); }},
    {"class flags", [](JsonValue& j) { member(classEntry(j, 0), "Class Flags").value = 3; }},
    {"controller flags", [](JsonValue& j) { member(classEntry(j, 1), "Class Flags").value = 1; }},
    {"cardinality", [](JsonValue& j) { member(classEntry(j, 0), "Cardinality").value = 1; }},
    {"sdk version", [](JsonValue& j) { member(classEntry(j, 0), "SDKVersion").text = "VST VST 3.7.12 | Fenlo"; }},
    {"sub categories", [](JsonValue& j) { member(classEntry(j, 0), "Sub Categories").items.pop_back(); }},
    {"vendor", [](JsonValue& j) { member(member(j, "Factory Info"), "Vendor").text = "Someone"; }},
    {"unicode flag", [](JsonValue& j) { member(member(member(j, "Factory Info"), "Flags"), "Unicode").truth = false; }},
    {"name", [](JsonValue& j) { member(j, "Name").text = "hv_example_fx_lp1.so"; }},
    {"class order", [](JsonValue& j) { std::swap(classEntry(j, 0), classEntry(j, 1)); }},
    {"unknown key", [](JsonValue& j) { classEntry(j, 0).members.emplace_back("Color", JsonValue()); }},
};

TEST_F(ModuleInfo, EveryEditIsCaught) {
    for (const Edit& e : edits) {
        // A fresh copy for each edit, so that a difference left by an earlier one cannot hide an
        // edit that goes unnoticed.
        JsonValue file = parsed();
        e.apply(file);
        // Any difference counts as caught, so this proves something only while the unedited file
        // compares equal, which SaysWhatTheFactorySays checks.
        EXPECT_FALSE(compare(file, module->getPluginFactory(), moduleName()).empty()) << e.name;
    }
}

}  // namespace
