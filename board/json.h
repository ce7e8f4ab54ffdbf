// SPDX-License-Identifier: MIT
// Text for JSON answers: a string quoted and escaped, and the game's names
// (code page 437 bytes) as Unicode.
#pragma once

#include <string>

std::string JsonString(const std::string& utf8);
std::string Cp437Name(const std::string& bytes);
