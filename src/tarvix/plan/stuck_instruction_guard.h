// With the vendor check skipped, tarvix measures the hardware random-number instruction on
// processors that the default passes over, among them some that deliver one value on every draw.
// The guard looks before anything is printed, allocated or opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "generators/stuck_instruction.h"

namespace tarvix {

// Draws through the instruction at every width; when it is stuck at one, prints one German line
// on standard error and ends the process with exit code 1. Only a processor whose CPUID leaf 1
// reports the instruction may call it.
void refuseStuckInstruction();

// "FEHLER: TARVIX liefert immer denselben Wert (0xFFFF bei 16 Bit)."
std::string stuckInstructionLine(const generators::StuckInstruction& stuck);

}  // namespace tarvix
