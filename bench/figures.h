#pragma once

// How every benchmark line is summarised and printed, so that all of its
// figures read alike: medians, and spread as interquartile range over the
// median.

#include <vector>

namespace bench {

// The width of the figure's name at the start of each line, so that the
// lines' figures stand in columns.
constexpr int kNameWidth = 34;

struct Summary {
    double median;
    double spread;  // interquartile range over the median
};

Summary summarise(std::vector<double> samples);

// Prints one line: the subject's and the base's times in `unit`, and the
// median of the rounds' own ratios against `goal`. Each round times both
// sides back to back, so a slow stretch of the machine cancels out of the
// ratio.
void print_comparison(const char* what, const char* unit, const std::vector<double>& subject,
                      const std::vector<double>& base, double goal);

}  // namespace bench
