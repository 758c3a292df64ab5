// A one-line progress bar on stderr, drawn only when stderr is a terminal.
#pragma once

#include <string>

class ProgressBar {
public:
    // enabled: the caller's judgement that the job is long enough to show.
    ProgressBar(const std::string& label, bool enabled);
    ~ProgressBar() { finish(); }
    void update(double share);  // 0..1
    void finish();

private:
    std::string label_;
    bool shown_;
    int lastPercent_ = -1;
};
