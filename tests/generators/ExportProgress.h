#pragma once
#include <ombRuntime/Progress.h>

#include <functional>

// The progress an export run reports to: stops when `stop` says so.
struct ScriptedProgress : Progress
{
    std::function<bool()> stop;
    void step(qint64, qint64) override { }
    bool cancelled() const override { return stop && stop(); }
};
