// The picture shown from start-up until the first change: a colour 768 × 576
// baseline JPEG built into the program.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> StartupPictureBytes();
