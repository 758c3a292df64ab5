// The bundle's Contents/Resources/moduleinfo.json says what the module's
// factory says: every key a host's reader requires, with the factory's
// values, the classes in index order, the JSON5 style (a comma after every
// member and element) and no key a strict reader would refuse.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_doubles.h"
#include "loaded_module.h"

using namespace vst3;

namespace {

// --------------------------------------------------- a small JSON5 reader

struct Json {
    // Tells which of the fields below holds the value; the others keep their defaults, so a reader
    // of text, items or members checks kind first where a wrong type matters.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;  // in file order

    // Returns the first member with this key, so a later duplicate is never seen here. Gives null
    // when the key is absent, and also for a value that is no object, since its members are empty.
    // The pointer lasts only until members changes.
    const Json* get(const std::string& key) const {
        for (const auto& m : members)
            if (m.first == key) return &m.second;
        return nullptr;
    }
};

// Strict JSON plus trailing commas. Records whether every member and element
// had its comma, and any duplicate key.
class Reader {
public:
    // Keeps a reference, not a copy: the string must outlive the reader.
    explicit Reader(const std::string& s) : s_(s) {}
    bool parse(Json& out) {
        // The whole text must be one value with nothing but white space behind it, so "{} x" is
        // refused although the object itself parses.
        bool ok = value(out);
        space();
        return ok && pos_ == s_.size();
    }
    bool everyItemHasComma = true;
    std::vector<std::string> duplicates;
    std::string error;

private:
    void space() {
        while (pos_ < s_.size() && std::isspace((unsigned char)s_[pos_])) pos_++;
    }
    bool fail(const char* what) {
        // Keeps the first message only, which is the one nearest the cause, with the offset where
        // reading stopped.
        if (error.empty()) error = std::string(what) + " at offset " + std::to_string(pos_);
        return false;
    }
    bool string(std::string& out) {
        // At the end of the text this index reads the terminating null of the const string, which
        // is no quote, so a key missing at the end fails here without a bounds check.
        if (s_[pos_] != '"') return fail("string expected");
        for (pos_++; pos_ < s_.size() && s_[pos_] != '"'; pos_++) {
            // Steps over the backslash and keeps the character behind it as it stands, so an
            // escaped quote becomes part of the text instead of ending it.
            if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) pos_++;
            out += s_[pos_];
        }
        if (pos_ >= s_.size()) return fail("unterminated string");
        pos_++;
        return true;
    }
    // Items separated by commas, a comma allowed (and expected) before the close.
    template <typename Item>
    bool list(char close, Item item) {
        // The caller has already seen the opening bracket, so it is skipped unchecked. The close
        // is tested before each item, which accepts both an empty list and a comma before the
        // close.
        pos_++;
        for (;;) {
            space();
            if (pos_ < s_.size() && s_[pos_] == close) {
                pos_++;
                return true;
            }
            if (!item()) return false;
            space();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                pos_++;
            } else {
                // A missing comma is an error only between items: "[1]" parses and clears the
                // flag, while "[1 2]" fails at the 2. The flag covers nested lists too, and once
                // cleared stays so.
                everyItemHasComma = false;
                space();
                if (pos_ >= s_.size() || s_[pos_] != close) return fail("',' expected");
            }
        }
    }
    bool value(Json& out) {
        space();
        if (pos_ >= s_.size()) return fail("value expected");
        char c = s_[pos_];
        if (c == '{') {
            out.kind = Json::Object;
            return list('}', [&] {
                std::string key;
                if (!string(key)) return false;
                space();
                if (pos_ >= s_.size() || s_[pos_] != ':') return fail("':' expected");
                pos_++;
                // Looked up before the new member is added, otherwise every key would find itself.
                // A duplicate is recorded and still stored, and parsing goes on.
                if (out.get(key)) duplicates.push_back(key);
                out.members.emplace_back(key, Json());
                // The member is filled in place. Nested values grow only their own vectors, so
                // this reference stays valid through the recursion.
                return value(out.members.back().second);
            });
        }
        if (c == '[') {
            out.kind = Json::Array;
            return list(']', [&] {
                out.items.emplace_back();
                return value(out.items.back());
            });
        }
        if (c == '"') {
            out.kind = Json::String;
            return string(out.text);
        }
        if (s_.compare(pos_, 4, "true") == 0 || s_.compare(pos_, 5, "false") == 0) {
            out.kind = Json::Bool;
            out.boolean = s_[pos_] == 't';
            pos_ += out.boolean ? 4 : 5;
            return true;
        }
        char* end = nullptr;
        // strtod decides where the number ends. When it consumes nothing, end stays at the start
        // and the character is refused; a literal null ends up here and fails too.
        out.number = std::strtod(s_.c_str() + pos_, &end);
        if (end == s_.c_str() + pos_) return fail("unexpected character");
        out.kind = Json::Number;
        pos_ = (size_t)(end - s_.c_str());
        return true;
    }
    const std::string& s_;
    size_t pos_ = 0;
};

// ------------------------------------------- what the factory reports

std::string field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

// Stops at the first null unit or after n units, so an unterminated array is not overrun. Units
// from 0x80 up become '?', one character for each unit.
std::string utf8(const char16* text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && text[i]; i++) out += text[i] < 0x80 ? (char)text[i] : '?';
    return out;
}

// The 32 hex digits of l1 l2 l3 l4, whatever the platform's byte order.
std::string cidHex(const int8* cid) {
#if defined(_WIN32)
    // Here the first four bytes and the next two pairs are stored low byte first. Bytes 53 F9 20
    // DE are read in the order 3, 2, 1, 0 and give "DE20F953"; the last eight bytes keep their
    // order.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    static const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    std::string out;
    char digits[3];
    for (int i = 0; i < 16; i++) {
        // The cast to uint8_t comes before the widening, so a byte such as 0xDE prints as two
        // digits and is not sign-extended past the buffer's two digits and terminator.
        std::snprintf(digits, sizeof digits, "%02X", (unsigned)(uint8_t)cid[order[i]]);
        out += digits;
    }
    return out;
}

// Differences between the file and the factory, one line each.
std::vector<std::string> compare(const Json& file, IPluginFactory3* factory, const std::string& moduleName) {
    std::vector<std::string> diffs;
    // Takes the result of get() directly: a null pointer is reported as a difference like a wrong
    // type, so callers need no check of their own.
    auto expectText = [&](const Json* j, const std::string& want, const std::string& where) {
        if (!j || j->kind != Json::String)
            diffs.push_back(where + ": missing or not a string");
        else if (j->text != want)
            diffs.push_back(where + ": file says '" + j->text + "', the module '" + want + "'");
    };
    // Compares exactly; the 32-bit integers passed in are represented exactly as doubles.
    auto expectNumber = [&](const Json* j, double want, const std::string& where) {
        if (!j || j->kind != Json::Number)
            diffs.push_back(where + ": missing or not a number");
        else if (j->number != want)
            diffs.push_back(where + ": file says " + std::to_string(j->number) + ", the module " + std::to_string(want));
    };
    auto onlyKeys = [&](const Json* j, std::vector<std::string> allowed, const std::string& where) {
        // An absent object is passed over here, because the checks of its expected members report
        // it.
        if (!j) return;
        for (const auto& m : j->members) {
            bool known = false;
            for (const auto& a : allowed) known |= a == m.first;
            if (!known) diffs.push_back(where + ": unknown key '" + m.first + "'");
        }
    };

    PFactoryInfo fi;
    // Zeroed first, so that fields the factory leaves unwritten read as empty text and clear
    // flags.
    std::memset(&fi, 0, sizeof fi);
    factory->vtbl->getFactoryInfo(factory, &fi);
    // "Compatibility" is accepted as a key, but its content is not compared.
    onlyKeys(&file, {"Name", "Version", "Factory Info", "Compatibility", "Classes"}, "top level");
    expectText(file.get("Name"), moduleName, "Name");
    const Json* info = file.get("Factory Info");
    if (!info || info->kind != Json::Object) {
        diffs.push_back("Factory Info: missing");
    } else {
        expectText(info->get("Vendor"), field(fi.vendor, sizeof fi.vendor), "Factory Info.Vendor");
        expectText(info->get("URL"), field(fi.url, sizeof fi.url), "Factory Info.URL");
        expectText(info->get("E-Mail"), field(fi.email, sizeof fi.email), "Factory Info.E-Mail");
        const Json* flags = info->get("Flags");
        onlyKeys(flags, {"Classes Discardable", "Component Non Discardable", "Unicode"}, "Factory Info.Flags");
        // Each key is paired with its mask in the factory's flags. With flags of 16, the file must
        // say true for "Unicode" and false for the other two; leaving out a false one is a
        // difference as well.
        const std::pair<const char*, int32> bits[] = {
            {"Classes Discardable", 1}, {"Component Non Discardable", 8}, {"Unicode", 16}};
        for (const auto& b : bits) {
            const Json* j = flags ? flags->get(b.first) : nullptr;
            bool set = (fi.flags & b.second) != 0;
            if (!j || j->kind != Json::Bool || j->boolean != set)
                diffs.push_back(std::string("Factory Info.Flags.") + b.first + ": not " + (set ? "true" : "false"));
        }
    }

    const Json* classes = file.get("Classes");
    int count = factory->vtbl->countClasses(factory);
    // The loop below indexes the file's entries by the factory's index, so a differing count ends
    // the comparison here, returning the differences found so far.
    if (!classes || classes->kind != Json::Array || (int)classes->items.size() != count) {
        diffs.push_back("Classes: not one entry per factory class (" + std::to_string(count) + ")");
        return diffs;
    }
    for (int i = 0; i < count; i++) {
        const Json& c = classes->items[(size_t)i];
        std::string where = "Classes[" + std::to_string(i) + "]";
        PClassInfoW w;
        PClassInfo2 c2;
        std::memset(&w, 0, sizeof w);
        std::memset(&c2, 0, sizeof c2);
        // Two records are needed for one class: the texts and numbers come from the Unicode
        // record, the sub categories from the other one.
        factory->vtbl->getClassInfoUnicode(factory, i, &w);
        factory->vtbl->getClassInfo2(factory, i, &c2);
        onlyKeys(&c, {"CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Sub Categories", "Class Flags",
                      "Cardinality", "Snapshots"},
                 where);
        expectText(c.get("CID"), cidHex(w.cid), where + ".CID");
        expectText(c.get("Category"), field(w.category, sizeof w.category), where + ".Category");
        expectText(c.get("Name"), utf8(w.name, 64), where + ".Name");
        std::string vendor = utf8(w.vendor, 64);
        // A class without a vendor of its own is expected to carry the factory's vendor in the
        // file.
        expectText(c.get("Vendor"), vendor.empty() ? field(fi.vendor, sizeof fi.vendor) : vendor, where + ".Vendor");
        expectText(c.get("Version"), utf8(w.version, 64), where + ".Version");
        expectText(c.get("SDKVersion"), utf8(w.sdkVersion, 64), where + ".SDKVersion");
        expectNumber(c.get("Class Flags"), w.classFlags, where + ".Class Flags");
        expectNumber(c.get("Cardinality"), w.cardinality, where + ".Cardinality");
        // Sub categories: the '|'-separated text as an array, left out when empty.
        std::string sub = field(c2.subCategories, sizeof c2.subCategories);
        std::vector<std::string> want;
        // Splits at each bar. "Fx|EQ" finds the bar at 2 and takes "Fx", restarts at 3, finds no
        // further bar, takes "EQ" and stops. An empty text never enters the loop, leaving want
        // empty.
        for (size_t start = 0; !sub.empty();) {
            size_t bar = sub.find('|', start);
            want.push_back(sub.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        const Json* got = c.get("Sub Categories");
        std::vector<std::string> have;
        if (got)
            for (const auto& item : got->items) have.push_back(item.text);
        // Order counts, as the vectors are compared element by element. The second condition
        // catches an empty array, which would otherwise equal an empty want although the key
        // should be absent.
        if (have != want || (got && want.empty()))
            diffs.push_back(where + ".Sub Categories: not the module's '" + sub + "'");
    }
    return diffs;
}

// --------------------------------------------------------------- fixture

class ModuleInfo : public ::testing::Test {
protected:
    // Runs once for all tests of the suite, which share the loaded module and the file's text. The
    // module is entered before the tests use its factory and stays entered until teardown.
    static void SetUpTestSuite() {
        bundle = new std::string(hv_test::bundleUnderTest());
        module = new LoadedModule();
        ASSERT_TRUE(module->load(LoadedModule::moduleFileOf(*bundle))) << module->error();
        ASSERT_TRUE(module->enter());
        // Binary mode keeps the bytes as they are on disk, so the character check below would see
        // a carriage return on Windows as well.
        std::ifstream f(*bundle + "/Contents/Resources/moduleinfo.json", std::ios::binary);
        ASSERT_TRUE(f) << "no moduleinfo.json in " << *bundle;
        text = new std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void TearDownTestSuite() {
        // Setup may have stopped at a failed load, so exit is called only for a loaded module, and
        // before the object is deleted.
        if (module && module->isLoaded()) module->exit();
        delete module;
        delete text;
        delete bundle;
        module = nullptr;
    }
    // Parses afresh on every call, so a test may change its tree without affecting another. EXPECT
    // is used because ASSERT cannot return from a function with a result.
    Json parsed() {
        Json j;
        Reader r(*text);
        EXPECT_TRUE(r.parse(j)) << r.error;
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
    Json file = parsed();
    // Each difference becomes a failure of its own, so one run lists them all.
    for (const auto& d : compare(file, module->getPluginFactory(), moduleName())) ADD_FAILURE() << d;
    // The classes the host scans, as a host would look for them.
    const Json* classes = file.get("Classes");
    ASSERT_TRUE(classes);
    ASSERT_EQ(classes->items.size(), 2u);
    // Literal identifiers, since the comparison above would still pass if file and factory changed
    // together.
    EXPECT_EQ(classes->items[0].get("CID")->text, "DE20F953414D4BAF91DA7DD1EBD7133A");
    EXPECT_EQ(classes->items[1].get("CID")->text, "96B8F8F3330448E88613FF6CEE637C5B");
}

TEST_F(ModuleInfo, IsAsciiJson5WithACommaAfterEveryItemAndNoDuplicateKey) {
    Json j;
    // Uses a reader of its own instead of parsed(), because the comma flag and the duplicates live
    // in the reader and not in the tree.
    Reader r(*text);
    ASSERT_TRUE(r.parse(j)) << r.error;
    EXPECT_TRUE(r.everyItemHasComma);
    EXPECT_TRUE(r.duplicates.empty()) << r.duplicates.front();
    // Admits a newline and 0x20 to 0x7E; tabs, carriage returns and bytes from 0x80 up fail. The
    // unsigned type keeps high bytes from turning negative.
    for (unsigned char c : *text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << (int)c;
}

// The comparison has teeth: each of these edits of the file is caught.
struct Edit {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*apply)(Json&);
};

Json& classEntry(Json& j, int i) {
    for (auto& m : j.members)
        if (m.first == "Classes") return m.second.items[(size_t)i];
    // Throws instead of returning quietly, so an edit that finds no target fails the test rather
    // than leaving the file unchanged.
    throw std::runtime_error("no Classes");
}
// The writable counterpart of Json::get: it returns the first match by reference and never adds a
// key.
Json& member(Json& j, const char* key) {
    for (auto& m : j.members)
        if (m.first == key) return m.second;
    throw std::runtime_error(key);
}

// Each edit must produce a value the module does not report. The first turns the last digit of
// class 0's CID from A to 0; the second moves the first eight digits of class 1's CID to the end,
// keeping length and digits but not order.
const Edit edits[] = {
    {"cid digit", [](Json& j) { member(classEntry(j, 0), "CID").text[31] = '0'; }},
    {"cid word order", [](Json& j) { std::string& c = member(classEntry(j, 1), "CID").text; c = c.substr(8) + c.substr(0, 8); }},
    {"class flags", [](Json& j) { member(classEntry(j, 0), "Class Flags").number = 3; }},
    {"controller flags", [](Json& j) { member(classEntry(j, 1), "Class Flags").number = 1; }},
    {"cardinality", [](Json& j) { member(classEntry(j, 0), "Cardinality").number = 1; }},
    {"sdk version", [](Json& j) { member(classEntry(j, 0), "SDKVersion").text = "VST VST 3.7.12 | Fenlo"; }},
    {"sub categories", [](Json& j) { member(classEntry(j, 0), "Sub Categories").items.pop_back(); }},
    {"vendor", [](Json& j) { member(member(j, "Factory Info"), "Vendor").text = "Someone"; }},
    {"unicode flag", [](Json& j) { member(member(member(j, "Factory Info"), "Flags"), "Unicode").boolean = false; }},
    {"name", [](Json& j) { member(j, "Name").text = "hv_example_fx_lp1.so"; }},
    {"class order", [](Json& j) { std::swap(classEntry(j, 0), classEntry(j, 1)); }},
    {"unknown key", [](Json& j) { classEntry(j, 0).members.emplace_back("Color", Json()); }},
};

TEST_F(ModuleInfo, EveryEditIsCaught) {
    for (const Edit& e : edits) {
        // A fresh tree for each edit, so that earlier edits cannot account for the difference.
        Json file = parsed();
        e.apply(file);
        // Any difference counts as caught. This proves something only while the unedited file
        // compares equal, which SaysWhatTheFactorySays checks.
        EXPECT_FALSE(compare(file, module->getPluginFactory(), moduleName()).empty()) << e.name;
    }
}

}  // namespace
