// Pictures of the screen as PNG files, written with libpng: the headless runner's
// `shot` and the window's screenshot key.
#pragma once
#include <cstdio>
#include <string>

#include "machine/core/render.h"

namespace machine::core {

// Writes `picture` as an 8-bit RGB PNG to `file` (left open); false on any failure.
bool write_png(const Picture& picture, std::FILE* file);
// The same PNG file's bytes.
bool png_bytes(const Picture& picture, std::string& bytes);
// What a player would see now (the pointer included) to `path`, created or replaced.
bool write_screen_png(const std::string& path);

} // namespace machine::core
