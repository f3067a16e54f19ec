#include "TonalFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::vector<float> runFilter (TonalFilter& filter, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = filter.process (input[i]);
    return output;
}

double power (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return sum / (double) (end - begin);
}
} // namespace

TEST (TonalFilter, FrameSizeDoublesAboveSeventyKilohertz)
{
    struct Case { float rate; int frame; int hop; };
    for (const auto& c : { Case { 44100.0f, 1024, 256 }, Case { 48000.0f, 1024, 256 }, Case { 96000.0f, 2048, 512 }, Case { 192000.0f, 2048, 512 } })
    {
        auto filter = std::make_unique<TonalFilter>();
        filter->prepare (c.rate);
        EXPECT_EQ (filter->getFrameSize(), c.frame) << c.rate;
        EXPECT_EQ (filter->getHop(), c.hop) << c.rate;
    }
}

TEST (TonalFilter, ASteadyToneComesThroughWholeOneFrameLate)
{
    for (float rate : { 48000.0f, 96000.0f })
    {
        auto filter = std::make_unique<TonalFilter>();
        filter->prepare (rate);
        const size_t n = (size_t) filter->getFrameSize();
        std::vector<float> input ((size_t) rate);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.5f * std::sin (6.2831853f * 1000.0f * (float) i / rate);
        const auto output = runFilter (*filter, input);

        // After the history has filled with the tone: output(t) = input(t - N).
        double error = 0.0;
        const size_t begin = input.size() / 2;
        for (size_t i = begin; i < input.size(); ++i)
            error += (double) (output[i] - input[i - n]) * (output[i] - input[i - n]);
        error /= (double) (input.size() - begin);
        EXPECT_LT (error, 0.01 * power (input, begin, input.size())) << rate;
    }
}

TEST (TonalFilter, ClicksAreHeldBack)
{
    auto filter = std::make_unique<TonalFilter>();
    filter->prepare (48000.0f);
    std::vector<float> input (96000, 0.0f);
    for (size_t i = 0; i < input.size(); i += 5000)
        input[i] = 1.0f;
    const auto output = runFilter (*filter, input);
    EXPECT_LT (power (output, 24000, 96000), 0.01 * power (input, 24000 - 1024, 96000 - 1024));
}

TEST (TonalFilter, SilenceStaysExactlyZeroAndResetClears)
{
    auto filter = std::make_unique<TonalFilter>();
    filter->prepare (48000.0f);
    for (int i = 0; i < 24000; ++i)
        filter->process (0.3f * std::sin (0.05f * (float) i));
    filter->reset();
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (filter->process (0.0f), 0.0f) << i;
}
