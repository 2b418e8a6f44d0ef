/*
 * Turns a file's figures into separate flags that together decide whether it passed. judge fills
 * them group by group: failed blocks, byte figures, linear complexity and repeats. A group whose
 * sample is too small leaves its flags false, so it cannot fail the file.
 */
#include "tarvix-verify/verdict.h"

#include <cmath>

#include "tarvix-verify/distributions.h"

namespace verify {

StatisticsVerdict judge(const FileFigures& figures) {
    StatisticsVerdict verdict;
    verdict.failedBlocksChance =
        binomialAtLeast(figures.blocks.failedBlocks, figures.blocks.blocks, blockFailureChance);
    verdict.tooManyFailedBlocks = verdict.failedBlocksChance < beyondChance;

    const ByteFigures& bytes = figures.bytes;
    verdict.bytesJudged = bytes.bytes >= fewestBytesJudged;
    if (verdict.bytesJudged) {
        const Tails tails = chiSquareTails(bytes.chiSquare, 255);
        verdict.tooUneven = tails.upper < beyondChance;
        verdict.tooEven = tails.lower < beyondChance;
        if (bytes.serialCorrelation) {
            // A correlation of 0.05 over 10,000 bytes gives 0.05 * 100 = 5 deviations, just beyond
            // the bound.
            verdict.correlationDeviations =
                *bytes.serialCorrelation * std::sqrt(static_cast<double>(bytes.bytes));
            verdict.correlated = std::fabs(*verdict.correlationDeviations) > correlationBound;
        }
        verdict.onesOff = std::fabs(bytes.onesDeviations) > correlationBound;
        verdict.meanOff = std::fabs(bytes.meanDeviations) > correlationBound;
    }
    const LinearComplexity& complexity = figures.complexity;
    verdict.complexityJudged = 4 * complexity.words >= fewestBytesJudged;
    verdict.complexityTooLow =
        verdict.complexityJudged &&
        complexity.ofBit[complexity.lowestBit()] < lowestRandomComplexity(complexity.words);
    verdict.repeats = figures.period.has_value() || !figures.repeats.empty();
    return verdict;
}

std::size_t lowestRandomComplexity(std::size_t words) {
    // For 320 words the bound is 160 - 13 + 1 = 148: 147 fails, 148 passes. Up to 27 words the
    // result is 0, which no complexity falls below; the unsigned subtraction could wrap there.
    return words / 2 > complexityMargin ? words / 2 - complexityMargin + 1 : 0;
}

}  // namespace verify
