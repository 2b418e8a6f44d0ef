/*
 * Turns one file's figures into yes-or-no findings: failed blocks first, then the byte figures,
 * then the period. A test that is skipped leaves its defaults in place, and those count as passed.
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
        // For 1,000,000 bytes the factor is 1000, so a coefficient of 0.005 gives 5 deviations and
        // fails, while -0.004 gives -4 and passes.
        if (bytes.serialCorrelation) {
            verdict.correlationDeviations =
                *bytes.serialCorrelation * std::sqrt(static_cast<double>(bytes.bytes));
            verdict.correlated = std::fabs(*verdict.correlationDeviations) > correlationBound;
        }
    }
    verdict.repeats = figures.period.has_value();
    return verdict;
}

}  // namespace verify
