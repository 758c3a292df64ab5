#include "wav_io.h"

#include <sndfile.h>

bool readMonoAudio(const std::string& path, MonoAudio& audio, std::string& error, int channel) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (channel < 0 || channel >= info.channels) {
        sf_close(file);
        error = path + ": has " + std::to_string(info.channels) + " channel(s), no channel " + std::to_string(channel + 1);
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
    for (sf_count_t i = 0; i < got; i++) audio.samples[(size_t)i] = frames[(size_t)i * (size_t)info.channels + (size_t)channel];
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
