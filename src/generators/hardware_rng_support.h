#pragma once

namespace generators {

// Whether the vendor of the processor counts when the program decides to use the hardware
// instructions: by default only Intel's processors are trusted with them; a user who knows the
// processor may skip that check.
enum class VendorCheck { required, skipped };

// True when the program uses the hardware random-number instruction on this processor: the vendor
// is Intel and CPUID leaf 1 reports the instruction in ECX bit 30. Keeps no state; safe to call
// from several threads at once.
bool hardwareRngSupported();

// The vendor rule alone, for every hardware instruction the program may use: with the check
// required, true only for Intel's processors; with it skipped, true for every processor, without
// asking CPUID.
bool vendorTrusted(VendorCheck check);

// True when CPUID leaf 1 reports the instruction in ECX bit 30, whatever the vendor.
bool hardwareRngReported();

// Whether the program may use the hardware random-number instruction under `check`: the vendor
// rule, then CPUID leaf 1. With the check required this is hardwareRngSupported.
bool hardwareRngUsable(VendorCheck check);

}  // namespace generators
