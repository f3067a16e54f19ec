// One grain: a windowed, transposed, panned read from a ring of recent sound.
#pragma once

#include <cstdint>

struct Grain
{
    static constexpr uint8_t kLong = 0;
    static constexpr uint8_t kSparkle = 1;

    bool active = false;
    uint8_t kind = kLong;
    int32_t ring = 0;           // which capture ring: 0 full band, 1 low-passed 9 kHz, 2 low-passed 4.2 kHz
    double readPosition = 0.0;  // samples, on the running count of samples written
    float rate = 1.0f;          // read step per output sample; 2 is an octave up
    float gain = 0.0f;
    float startLeft = 0.7f, startRight = 0.7f;
    float endLeft = 0.7f, endRight = 0.7f;
    float age = 0.0f;           // samples played
    float length = 1.0f;        // samples in the grain
    // Only the sample voices' grains filter; everyone else leaves these as constructed.
    float lowPassCoefficient = 1.0f;
    float lowPassState = 0.0f;
};
