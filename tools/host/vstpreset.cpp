/*
 * Reads and writes preset containers held as byte vectors. parsePreset checks the header, follows
 * its offset to the chunk list and fills a PresetFile; find then looks up an entry by id, and
 * presetChunkBytes cuts its data out of the same bytes. readPresetChunk runs those steps in that
 * order for a file on disk. buildPreset goes the other way, writing the data first and the list
 * after it. Parsed positions are signed 64-bit, so a stored offset with its top bit set turns
 * negative and fails the range checks.
 */
#include "vstpreset.h"

#include <cctype>
#include <fstream>
#include <iterator>

static const int64_t headerSize = 48;
static const int64_t listEntrySize = 20;
static const int32_t formatVersion = 1;

// The result points into chunks, so it dangles once that vector is changed or the PresetFile goes
// away.
const PresetChunk* PresetFile::find(const std::string& id) const {
    for (const auto& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

// Works from the highest byte down: 34 12 with size 2 gives 0x12, then 0x1234. Bounds are the
// caller's duty.
static uint64_t readLittle(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; i--) v = v << 8 | bytes[at + (size_t)i];
    return v;
}

static void putLittle(std::vector<uint8_t>& bytes, uint64_t v, int size) {
    for (int i = 0; i < size; i++) bytes.push_back((uint8_t)(v >> (8 * i)));
}

// Four bytes as text, with anything unprintable shown as an escape.
static std::string fourCC(const std::vector<uint8_t>& bytes, size_t at) {
    // A byte 0x0A becomes the four characters \x0A, so an id holding such bytes comes out longer
    // than four and has to be looked up in its escaped form.
    std::string out;
    for (size_t i = at; i < at + 4; i++) {
        unsigned char c = bytes[i];
        if (std::isprint(c)) {
            out += (char)c;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        }
    }
    return out;
}

bool parsePreset(const std::vector<uint8_t>& file, PresetFile& preset, std::string& error) {
    const int64_t size = (int64_t)file.size();
    const std::string sizeText = std::to_string(size) + " bytes";
    if (size < 4 || fourCC(file, 0) != "VST3") {
        error = "not a .vstpreset file: it " +
                (size < 4 ? "is only " + sizeText + " long" : "starts with '" + fourCC(file, 0) + "'") +
                ", expected the header id 'VST3'";
        return false;
    }
    // From here on the fixed header fields can be read without further checks, and size - 8 is at
    // least 48 in the offset test below.
    if (size < headerSize + 8) {
        error = "truncated .vstpreset: " + sizeText + ", shorter than the 48-byte header and a chunk list";
        return false;
    }
    // Clears chunks left from an earlier parse. A failure after this point leaves the preset
    // partly filled.
    preset = PresetFile();
    preset.version = (int32_t)readLittle(file, 4, 4);
    if (preset.version < formatVersion) {
        error = "unknown .vstpreset version " + std::to_string(preset.version) + ", expected 1";
        return false;
    }
    preset.classId.assign((const char*)file.data() + 8, 32);
    for (char c : preset.classId)
        if (!std::isxdigit((unsigned char)c)) {
            error = "the class ID in the header is not 32 hex digits";
            return false;
        }
    preset.listOffset = (int64_t)readLittle(file, 40, 8);
    if (preset.listOffset < headerSize || preset.listOffset > size - 8) {
        error = "the chunk list offset " + std::to_string(preset.listOffset) + " points outside the file (" + sizeText +
                "): the file is truncated or damaged";
        return false;
    }
    size_t list = (size_t)preset.listOffset;
    if (fourCC(file, list) != "List") {
        error = "no chunk list at offset " + std::to_string(preset.listOffset) + ": found '" + fourCC(file, list) +
                "', expected 'List'";
        return false;
    }
    int32_t count = (int32_t)readLittle(file, list + 4, 4);
    // Whole entries that fit behind the list's 8-byte head: with 196 bytes and the list at 148,
    // (196 - 148 - 8) / 20 = 2. Checking count against it bounds the reads in the loop.
    int64_t room = (size - preset.listOffset - 8) / listEntrySize;
    if (count < 0 || count > room) {
        error = "the chunk list announces " + std::to_string(count) + " entries, but the file (" + sizeText +
                ") holds " + std::to_string(room) + ": the file is truncated or damaged";
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        size_t at = list + 8 + (size_t)i * (size_t)listEntrySize;
        PresetChunk c;
        c.id = fourCC(file, at);
        c.offset = (int64_t)readLittle(file, at + 4, 8);
        c.size = (int64_t)readLittle(file, at + 12, 8);
        // The offset is tested before it is subtracted, and the sum offset + size is avoided
        // because it could overflow. An empty chunk at the very end passes.
        if (c.offset < 0 || c.size < 0 || c.offset > size || c.size > size - c.offset) {
            error = "chunk '" + c.id + "' (offset " + std::to_string(c.offset) + ", " + std::to_string(c.size) +
                    " bytes) lies outside the file (" + sizeText + "): the file is truncated or damaged";
            return false;
        }
        preset.chunks.push_back(c);
    }
    return true;
}

// Does no checking of its own: the chunk must come from parsing this same file.
std::vector<uint8_t> presetChunkBytes(const std::vector<uint8_t>& file, const PresetChunk& chunk) {
    return std::vector<uint8_t>(file.begin() + chunk.offset, file.begin() + chunk.offset + chunk.size);
}

std::vector<uint8_t> buildPreset(const std::string& classHex,
                                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> out = {'V', 'S', 'T', '3'};
    putLittle(out, (uint32_t)formatVersion, 4);
    // A shorter class ID is filled up with '0' and a longer one cut, keeping the header at 48
    // bytes.
    for (size_t i = 0; i < 32; i++)
        out.push_back((uint8_t)std::toupper(i < classHex.size() ? (unsigned char)classHex[i] : '0'));
    // The list's position is unknown until the data is written, so eight zero bytes hold its place
    // and are overwritten below. One 10-byte chunk starts at 48 and puts the list at 58.
    size_t listOffsetAt = out.size();
    putLittle(out, 0, 8);
    std::vector<PresetChunk> entries;
    for (const auto& c : chunks) {
        entries.push_back({c.first, (int64_t)out.size(), (int64_t)c.second.size()});
        out.insert(out.end(), c.second.begin(), c.second.end());
    }
    uint64_t listOffset = out.size();
    for (int i = 0; i < 8; i++) out[listOffsetAt + (size_t)i] = (uint8_t)(listOffset >> (8 * i));
    out.insert(out.end(), {'L', 'i', 's', 't'});
    putLittle(out, (uint32_t)entries.size(), 4);
    for (const auto& e : entries) {
        // Ids take exactly four bytes: "Co" is padded with two spaces, and characters after the
        // fourth are dropped.
        for (size_t i = 0; i < 4; i++) out.push_back(i < e.id.size() ? (uint8_t)e.id[i] : (uint8_t)' ');
        putLittle(out, (uint64_t)e.offset, 8);
        putLittle(out, (uint64_t)e.size, 8);
    }
    return out;
}

bool readPresetChunk(const std::string& path, const std::string& id, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PresetFile preset;
    if (!parsePreset(file, preset, error)) {
        error = path + ": " + error;
        return false;
    }
    const PresetChunk* chunk = preset.find(id);
    if (!chunk) {
        error = path + " holds no '" + id + "' chunk";
        return false;
    }
    bytes = presetChunkBytes(file, *chunk);
    return true;
}
