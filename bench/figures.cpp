/*
 * Reduces both sides' samples and their paired ratios to medians and spreads, then judges the
 * ratio's median against the goal.
 */
#include "bench/figures.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace bench {

Summary summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    // Takes the sorted sample at or below the quantile, without interpolating: of 31 samples,
    // indexes 7, 15 and 22.
    const auto at = [&](double q) {
        return samples[static_cast<std::size_t>(q * double(samples.size() - 1))];
    };
    const double median = at(0.5);
    return {median, (at(0.75) - at(0.25)) / median};
}

void print_comparison(const char* what, const char* unit, const std::vector<double>& subject,
                      const std::vector<double>& base, double goal) {
    // Pairs by round, so both vectors need the same order: {2, 4, 9} over {1, 4, 3} gives a median
    // ratio of 2, not 4/3.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < subject.size(); ++i) {
        ratios.push_back(subject[i] / base[i]);
    }
    const Summary s = summarise(subject);
    const Summary b = summarise(base);
    const Summary r = summarise(ratios);
    std::printf(
        "%-*s %8.2f %s (spread %4.1f%%) vs %8.2f %s (spread %4.1f%%)  ratio %.3f (spread %4.1f%%)  "
        "goal <= %.2f  %s\n",
        kNameWidth, what, s.median, unit, s.spread * 100, b.median, unit, b.spread * 100, r.median,
        r.spread * 100, goal, r.median <= goal ? "met" : "NOT MET");
}

}  // namespace bench
