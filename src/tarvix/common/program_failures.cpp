/*
 * Words the program's fatal errors and ends the process. The specific functions compose a line and
 * hand it to failWith, which cleans up, prints and exits, so control does not come back from them.
 * failUnlessOpened and failIfOutputLost are checks instead: they return when nothing is wrong and
 * otherwise end the program the same way.
 */
#include "tarvix/common/program_failures.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/console.h"
#include "tarvix/common/byte_counts.h"

namespace tarvix {

void failWith(const std::string& line) {
    // Naming the vector type selects the other overload; passing the plain string would make this
    // function call itself.
    failWith(std::vector<std::string>{line});
}

void failWith(const std::vector<std::string>& lines) {
    // std::exit does not run the destructors of local objects in the calling functions, so the
    // removal is requested explicitly, before the exit.
    platform::removeUnusedCreatedFiles();
    for (const std::string& line : lines) {
        platform::printLine(std::cerr, line);
    }
    std::exit(1);
}

std::string megabytes(std::int64_t bytes) {
    // Integer division drops the remainder: 268,435,456 bytes give "256", and anything from 0 to
    // 1,048,575 bytes gives "0".
    return std::to_string(bytes / bytesPerMByte);
}

void failOpening(std::string_view fileName) {
    failWith("FEHLER: Öffnen von " + std::string(fileName) + " fehlgeschlagen.");
}

void failLockedByAnother(std::string_view fileName) {
    failWith("FEHLER: " + std::string(fileName) +
             " wird bereits von einem anderen Prozess geschrieben.");
}

void failWriting(std::string_view fileName) {
    failWith("FEHLER: Schreiben von " + std::string(fileName) + " fehlgeschlagen.");
}

void failUntrustedLink(std::string_view fileName) {
    failWith("FEHLER: " + std::string(fileName) +
             " ist ein symbolischer Link, der weder dem Aufrufer noch dem Besitzer seines "
             "Verzeichnisses gehört; ihm wird nicht gefolgt.");
}

void failSameFile(std::string_view first, std::string_view second) {
    failWith("FEHLER: " + std::string(first) + " und " + std::string(second) +
             " bezeichnen dieselbe Datei.");
}

void failStandardStream(std::string_view file, StandardStream stream) {
    // Each name brings the sentence's full stop with it, and all three are feminine nouns, so the
    // article "die" in the line below fits whichever is chosen.
    const char* name = stream == StandardStream::input    ? "Standardeingabe."
                       : stream == StandardStream::output ? "Standardausgabe."
                                                          : "Standardfehlerausgabe.";
    failWith("FEHLER: " + std::string(file) + " ist dieselbe Datei wie die " + name);
}

void failNameLost(std::string_view fileName) {
    failWith("FEHLER: " + std::string(fileName) +
             " wurde während des Aufrufs entfernt oder durch eine andere Datei ersetzt.");
}

void failBeyondFreeSpace(std::string_view file, std::uint64_t neededBytes,
                         std::uint64_t freeBytes) {
    // With 1,048,577 bytes needed and 1,048,575 free, the line says 2 MByte against 0. Taking the
    // quotient and adding one for a remainder cannot overflow, whereas adding perMByte - 1 before
    // dividing would wrap for a need close to the 64-bit maximum.
    constexpr auto perMByte = static_cast<std::uint64_t>(bytesPerMByte);
    // Rounded so that the figures show the shortfall: the need up, the room down.
    failWith("FEHLER: Die Dateien auf dem Dateisystem von " + std::string(file) + " brauchen " +
             std::to_string(neededBytes / perMByte + (neededBytes % perMByte != 0 ? 1 : 0)) +
             " MByte, frei sind " + std::to_string(freeBytes / perMByte) + " MByte.");
}

void failAllocatingRecords(std::int32_t threadCount) {
    failWith("FEHLER: Speicher für " + std::to_string(threadCount) + " Threads nicht verfügbar.");
}

void failAllocatingBuffer(std::int32_t threadIndex, std::int64_t bufferSize) {
    // The size arrives in bytes here, unlike Settings::bufferSize, which counts MByte; passing the
    // setting unconverted would print 0 for the default of 256.
    failWith("FEHLER: Puffer von " + megabytes(bufferSize) + " MByte für Thread " +
             std::to_string(threadIndex) + " nicht verfügbar.");
}

void failCreatingThread(std::int32_t threadIndex) {
    failWith("FEHLER: Erzeugen von Thread " + std::to_string(threadIndex) + " fehlgeschlagen.");
}

void failUnknownRunName(std::string_view name, std::string_view validNames) {
    failWith("FEHLER: Unbekannter Lauf \"" + std::string(name) + "\" bei --generators. " +
             "Gültige Namen: " + std::string(validNames) + ".");
}

void failNoRunNamed(std::string_view validNames) {
    failWith("FEHLER: --generators nennt keinen Lauf. Gültige Namen: " + std::string(validNames) +
             ".");
}

void failUnlessOpened(platform::OutputFile::OpenResult result, std::string_view fileName) {
    // The cases that call a failure function need no break, because those functions never return.
    // The plain failure leaves the switch and gets the general message below, as would a value
    // that matches no case.
    switch (result) {
        case platform::OutputFile::OpenResult::opened:
            return;
        case platform::OutputFile::OpenResult::lockedByAnother:
            failLockedByAnother(fileName);
        case platform::OutputFile::OpenResult::untrustedLink:
            failUntrustedLink(fileName);
        case platform::OutputFile::OpenResult::failed:
            break;
    }
    failOpening(fileName);
}

void failIfOutputLost() {
    // Has to come before the checks: text still waiting in a buffer has not been written yet, so
    // its loss would not show in the stream's state.
    std::cout.flush();
    // The stream's state shows a failed flush; stdout's own error flag shows a write that the
    // C run time's buffer took and could not pass on.
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // The message goes to standard error, so it does not depend on the output that has just
        // failed.
        failWith("FEHLER: Ausgabe fehlgeschlagen.");
    }
}

}  // namespace tarvix
