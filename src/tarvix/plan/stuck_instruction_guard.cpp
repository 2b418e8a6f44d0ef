/*
 * Ends the process when the hardware random-number instruction is found stuck. The finding comes
 * from a check set in the program seams or, without one, from the processor's own instruction; no
 * finding lets the caller carry on.
 */
#include "tarvix/plan/stuck_instruction_guard.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/console.h"
#include "platform/processor.h"
#include "tarvix/common/program_seams.h"

namespace tarvix {
namespace {
std::optional<generators::StuckInstruction> findStuckInstruction() {
    if (const auto check = programSeams().stuckInstructionCheck) {
        return check();
    }
    return generators::findStuckInstruction<platform::HardwareRandomInstruction>();
}
}  // namespace

std::string stuckInstructionLine(const generators::StuckInstruction& stuck) {
    // Upper-case hexadecimal with one digit per four bits of the width, as the register held it.
    char value[19];
    // At 64 bits the text takes 2 + 16 characters and the terminator, exactly the 19 bytes of
    // `value`; a 16-bit 0xFF becomes 0x00FF.
    std::snprintf(value, sizeof value, "0x%0*llX", stuck.bits / 4,
                  static_cast<unsigned long long>(stuck.value));
    return "FEHLER: TARVIX liefert immer denselben Wert (" + std::string(value) + " bei " +
           std::to_string(stuck.bits) + " Bit).";
}

void refuseStuckInstruction() {
    if (const auto stuck = findStuckInstruction()) {
        platform::printLine(std::cerr, stuckInstructionLine(*stuck));
        std::exit(1);
    }
}

}  // namespace tarvix
