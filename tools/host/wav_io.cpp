#include "wav_io.h"

#include <sndfile.h>

bool readMonoAudio(const std::string& path, MonoAudio& audio, std::string& error) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> frames((size_t)info.frames * (size_t)info.channels);
    sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    if (got < 0) {
        error = path + ": read failed";
        return false;
    }
    audio.sampleRate = info.samplerate;
    audio.sourceChannels = info.channels;
    audio.samples.resize((size_t)got);
    for (sf_count_t i = 0; i < got; i++) audio.samples[(size_t)i] = frames[(size_t)i * (size_t)info.channels];
    return true;
}

bool writeMonoWav(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error) {
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    sf_count_t put = sf_writef_float(file, samples.data(), (sf_count_t)samples.size());
    sf_close(file);
    if (put != (sf_count_t)samples.size()) {
        error = path + ": write failed";
        return false;
    }
    return true;
}
