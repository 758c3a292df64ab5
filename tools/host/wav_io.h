// Audio files through libsndfile: anything it reads comes in, 32-bit float
// WAV goes out.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct MonoAudio {
    std::vector<float> samples;
    int sampleRate = 0;
    int sourceChannels = 0;  // channels of the file; one of them is used
};

// Reads one channel (0 = the first) of the file. False with `error` set on
// failure or when the file has no such channel.
bool readMonoAudio(const std::string& path, MonoAudio& audio, std::string& error, int channel = 0);
// Reads every channel of the file: channels[c] is channel c's samples.
bool readAudioChannels(const std::string& path, std::vector<std::vector<float>>& channels, int& sampleRate,
                       std::string& error);
// Writes a 32-bit float WAV file of as many channels as given, all of one
// length.
bool writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate,
              std::string& error);
// Writes a mono 32-bit float WAV file.
bool writeMonoWav(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error);
// Writes `frames` samples that `fill` makes a piece at a time, in order
// (`fill(piece, count)`), so that a long file needs no buffer its length.
bool writeMonoWav(const std::string& path, size_t frames, const std::function<void(float*, size_t)>& fill,
                  int sampleRate, std::string& error);
