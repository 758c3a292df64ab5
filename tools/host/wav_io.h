// Audio files through libsndfile: anything it reads comes in, 32-bit float
// WAV goes out.
#pragma once

#include <string>
#include <vector>

struct MonoAudio {
    std::vector<float> samples;
    int sampleRate = 0;
    int sourceChannels = 0;  // channels of the file; only the first is used
};

// Reads channel 1 of the file. False with `error` set on failure.
bool readMonoAudio(const std::string& path, MonoAudio& audio, std::string& error);
// Writes a mono 32-bit float WAV file.
bool writeMonoWav(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error);
