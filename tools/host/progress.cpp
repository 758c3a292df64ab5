/*
 * Redraws one stderr line in place: update goes back to the line's start with a carriage return
 * and draws only when the whole percent changes, and finish ends the line.
 */
#include "progress.h"

#include <cstdio>

#include <unistd.h>

ProgressBar::ProgressBar(const std::string& label, bool enabled)
    : label_(label), shown_(enabled && isatty(STDERR_FILENO)) {}

void ProgressBar::update(double share) {
    if (!shown_) return;
    int percent = (int)(share * 100);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    const int width = 40;
    int filled = percent * width / 100;
    std::fprintf(stderr, "\r%s [", label_.c_str());
    for (int i = 0; i < width; i++) std::fputc(i < filled ? '#' : '.', stderr);
    std::fprintf(stderr, "] %3d%%", percent);
    std::fflush(stderr);
}

// Clearing shown_ makes a second call, such as the destructor's, do nothing.
void ProgressBar::finish() {
    if (!shown_) return;
    if (lastPercent_ >= 0) std::fputc('\n', stderr);
    shown_ = false;
}
