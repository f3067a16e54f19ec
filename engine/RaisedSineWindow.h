// The shared sin² window of grains, voices, octave shifters and the glitter feedback.
#pragma once

// x in [0, 1); a 4097-point table with linear interpolation, built once on first use.
float raisedSineWindow (float x) noexcept;
