/*
 * Moves audio between files and float vectors through libsndfile. The readers load a whole file,
 * then split its interleaved frames into channels or pick out one of them. The writers all end in
 * writeFrames, which asks a callback for one piece at a time, writes to a temporary file and
 * commits that to the target path at the end. Failures come back as false with a message that
 * starts with the path.
 */
#include "wav_io.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

#include "files.h"

namespace {

// The file's frames, interleaved, and its format.
bool readFrames(const std::string& path, std::vector<float>& frames, SF_INFO& info, std::string& error) {
    std::string reason = unreadableReason(path);
    if (!reason.empty()) {
        error = path + ": " + reason + "; expected an audio file (WAV, AIFF, FLAC, ...)";
        return false;
    }
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = path + ": not an audio file that can be read (" + sf_strerror(nullptr) +
                "); expected WAV, AIFF, FLAC or another format libsndfile reads";
        return false;
    }
    // Sized from the frame count in the file's header; the read below may deliver fewer.
    frames.assign((size_t)info.frames * (size_t)info.channels, 0.0f);
    sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    if (got < 0) {
        error = path + ": read failed";
        return false;
    }
    // Trims the buffer to the frames really read and corrects info.frames to match, since
    // readAudioChannels loops up to that count.
    frames.resize((size_t)got * (size_t)info.channels);
    info.frames = got;
    return true;
}

// Declared early because the public writers call it before its definition at the end.
bool writeFrames(const std::string& path, int channels, size_t frames,
                 const std::function<void(float*, size_t)>& fill, int sampleRate, std::string& error);

}  // namespace

bool readAudioChannels(const std::string& path, std::vector<std::vector<float>>& channels, int& sampleRate,
                       std::string& error) {
    std::vector<float> frames;
    SF_INFO info;
    if (!readFrames(path, frames, info, error)) return false;
    sampleRate = info.samplerate;
    channels.assign((size_t)info.channels, std::vector<float>((size_t)info.frames));
    // Interleaved order keeps a frame's samples together: in stereo, channel 1 of frame 3 is at 3
    // * 2 + 1 = 7.
    for (size_t i = 0; i < (size_t)info.frames; i++)
        for (size_t c = 0; c < channels.size(); c++) channels[c][i] = frames[i * channels.size() + c];
    return true;
}

bool writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate,
              std::string& error) {
    // The first channel sets the length, and the others are indexed up to it, so none may be
    // shorter.
    const size_t frames = channels.empty() ? 0 : channels[0].size();
    // Captured by reference, this carries the position from one piece to the next; it works
    // because writeFrames asks for pieces in order.
    size_t done = 0;
    return writeFrames(
        path, (int)channels.size(), frames,
        [&](float* piece, size_t count) {
            for (size_t i = 0; i < count; i++)
                for (size_t c = 0; c < channels.size(); c++) piece[i * channels.size() + c] = channels[c][done + i];
            done += count;
        },
        sampleRate, error);
}

bool readMonoAudio(const std::string& path, MonoAudio& audio, std::string& error, int channel) {
    std::string reason = unreadableReason(path);
    if (!reason.empty()) {
        error = path + ": " + reason + "; expected an audio file (WAV, AIFF, FLAC, ...)";
        return false;
    }
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = path + ": not an audio file that can be read (" + sf_strerror(nullptr) +
                "); expected WAV, AIFF, FLAC or another format libsndfile reads";
        return false;
    }
    // The channel is checked before the samples are loaded. It counts from 0 but is reported from
    // 1: asking a stereo file for channel 2 gives "no channel 3".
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
    // The result is filled in after the last failure exit, so a failed call leaves audio as it
    // was.
    audio.sampleRate = info.samplerate;
    audio.sourceChannels = info.channels;
    audio.samples.resize((size_t)got);
    // Steps through the frames with a stride of the channel count, starting at the chosen channel.
    for (sf_count_t i = 0; i < got; i++) audio.samples[(size_t)i] = frames[(size_t)i * (size_t)info.channels + (size_t)channel];
    return true;
}

bool writeMonoWav(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error) {
    size_t done = 0;
    // The lambda argument selects the overload that takes a callback, so this is no recursion.
    return writeMonoWav(
        path, samples.size(),
        [&](float* piece, size_t count) {
            std::copy(samples.begin() + (long)done, samples.begin() + (long)(done + count), piece);
            done += count;
        },
        sampleRate, error);
}

bool writeMonoWav(const std::string& path, size_t frames, const std::function<void(float*, size_t)>& fill,
                  int sampleRate, std::string& error) {
    // With one channel a frame is a single sample, so the callback's count is also the number of
    // floats to write.
    return writeFrames(path, 1, frames, fill, sampleRate, error);
}

namespace {

// `fill(piece, count)` writes `count` frames of `channels` interleaved samples.
bool writeFrames(const std::string& path, int channels, size_t frames,
                   const std::function<void(float*, size_t)>& fill, int sampleRate, std::string& error) {
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // Written beside the target and renamed over it when complete.
    std::string temporary = temporaryPathFor(path);
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = path + ": cannot be written (" + sf_strerror(nullptr) + ")";
        return false;
    }
    // No PEAK chunk: it carries the time of writing, so the same render
    // would differ from itself in the next second.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Memory stays at one piece whatever the length: 150000 frames go out as 65536, 65536 and
    // 18928. The buffer is reused, so fill must set every sample it is asked for or the previous
    // piece's values remain.
    const size_t pieceFrames = 65536;
    std::vector<float> piece(pieceFrames * (size_t)channels);
    bool written = true;
    // Zero frames skip the loop and still produce a file, without calling fill.
    for (size_t done = 0; done < frames && written;) {
        size_t count = std::min(pieceFrames, frames - done);
        fill(piece.data(), count);
        // A short write ends the loop, and no further pieces are requested.
        written = sf_writef_float(file, piece.data(), (sf_count_t)count) == (sf_count_t)count;
        done += count;
    }
    // Closing finishes the file's header, so its result counts as part of the write. It also comes
    // before the file is removed or committed.
    int closed = sf_close(file);
    if (!written || closed != 0) {
        error = path + ": write failed";
        std::remove(temporary.c_str());
        return false;
    }
    return commitFile(temporary, path, error);
}

}  // namespace
