// In a file of its own: only the tests that run instances on threads link
// the thread library through it.
#include <gtest/gtest.h>

#include <thread>

#include "host_doubles.h"
#include "vst3_render.h"

namespace hv_test {

void expectInstancesOnThreadsDoNotMeet(FormatRender render) {
    struct Job {
        double rate;
        float cutoff;
        std::vector<float> alone, together;
    };
    const std::vector<float> in = noise(48000, 7);
    std::vector<Job> jobs = {{44100.0, 200.0f, {}, {}}, {48000.0, 1000.0f, {}, {}}, {96000.0, 5000.0f, {}, {}},
                             {48000.0, 20.0f, {}, {}},  {44100.0, 20000.0f, {}, {}}, {96000.0, 300.0f, {}, {}}};
    for (Job& job : jobs) job.alone = render(job.rate, in, 64, constantCutoff, &job.cutoff);
    std::vector<std::thread> threads;
    for (Job& job : jobs)
        threads.emplace_back([&job, &in, render] { job.together = render(job.rate, in, 64, constantCutoff, &job.cutoff); });
    for (std::thread& t : threads) t.join();
    for (const Job& job : jobs)
        EXPECT_EQ(differing(job.alone, job.together), 0u) << job.cutoff << " Hz at " << job.rate << " Hz";
}

}  // namespace hv_test
