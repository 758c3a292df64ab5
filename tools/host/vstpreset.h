// .vstpreset files, as DAWs exchange presets: a 48-byte header (the 'VST3'
// id, the format version, the processor's class ID as 32 hex digits and the
// offset of the chunk list), the chunks' data, and the chunk list ('List',
// a count, then id, offset and size of each chunk). All integers are
// little-endian. 'Comp' holds the component state, 'Cont' the controller's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PresetChunk {
    std::string id;  // 4 characters
    int64_t offset = 0, size = 0;
};

struct PresetFile {
    int32_t version = 0;
    std::string classId;  // 32 hex digits, as written in the file
    int64_t listOffset = 0;
    std::vector<PresetChunk> chunks;

    // The first chunk with this id, or null.
    const PresetChunk* find(const std::string& id) const;
};

// Checks the header and the chunk list against the file's size: false with
// `error` saying what is wrong (no 'VST3' header, truncated, a chunk outside
// the file, ...).
bool parsePreset(const std::vector<uint8_t>& file, PresetFile& preset, std::string& error);

// The bytes of one chunk of a file that parsePreset accepted.
std::vector<uint8_t> presetChunkBytes(const std::vector<uint8_t>& file, const PresetChunk& chunk);

// The bytes of chunk `id` of the .vstpreset file at `path`: false with
// `error` saying what is wrong (unreadable, no .vstpreset, no such chunk).
bool readPresetChunk(const std::string& path, const std::string& id, std::vector<uint8_t>& bytes, std::string& error);

// A whole file: the header for `classHex` (upper-cased), the chunks' data in
// the order given, then the list.
std::vector<uint8_t> buildPreset(const std::string& classHex,
                                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks);
