#pragma once
// Texts and peak-list ordering of the spectrum window, kept apart from its
// widgets.
#include <cstdint>
#include <string>
#include <vector>

#include "ComTypes.h"
#include "FftResults.h"

namespace freqtext {
constexpr int32_t kSortColumnMask = 0xFFFFFF;
constexpr uint32_t kSortReversed = 0x80000000u;
enum SortColumn : int32_t { kSortPower = 0, kSortFreq = 1, kSortBin = 2 };

// Frequency of bin x: "%0.2f MHz", or "%d MHz" for a whole number.
// E_NOTIMPL while the rate or the size is 0.
HRESULT AxisLabel(uint64_t x, uint32_t fftSize, double rateMHz, std::wstring& out);
// "(Δ %0.2f MHz)" of the span x1 .. x2; E_NOTIMPL while rate or size is 0.
HRESULT SpanLabel(uint64_t x1, uint64_t x2, uint32_t fftSize, double rateMHz, std::wstring& out);
// Why a source's block could not be read: the source's own text when it
// gives one, else the text the plot gives for a source that fails.
std::wstring ReadFailureText(uint32_t srcId, HRESULT hr, const std::wstring& sourceText);
// Why a read from offset failed that starts past the samples per channel
// of a source of channels channels.
std::wstring OffsetPastEndText(uint32_t srcId, uint64_t offset, uint64_t samples, uint32_t channels);
// Why a block gave no figures, from its analysis: no signal, noise or spur
// power, or a noise margin of percent % that left no bin for the noise.
std::wstring NoFiguresText(const FftAnalysis& analysis, double percent);
// Why a block of floating-point samples gave no spectrum: the sample (from
// the start of the source, per channel) whose value is not a finite number.
std::wstring NonFiniteSampleText(uint32_t srcId, uint64_t sample, double value);
// What a tab shows of earlier blocks when the new one gave no figures or
// could not be read.
enum class Kept {
    Nothing,              // no earlier block to show: the reason alone
    Figures,              // of the last good block, beside the new trace
    All,                  // trace, figures and peaks of the last good block
    Trace,                // of the last block read, which gave no figures
    TraceBesideFigures,   // trace and peaks of it, figures of an earlier block
};
// The tab's line: what is kept, then the reason.
std::wstring StaleNote(Kept kept, const std::wstring& reason);
// "%d, %d" for signed samples, "%u, %u" otherwise, each truncated.
std::wstring MinMaxText(double minimum, double maximum, bool signedSamples);
// The sort value after a click on a column header.
int32_t SortAfterClick(int32_t sort, int32_t column);
// Row order (indexes into peaks) for the sort value: descending by the
// column's value, ascending with the reversed bit; rows whose values differ
// by less than 1 compare equal and keep their list order. Empty entries
// have no row.
std::vector<int> SortedPeakRows(const std::vector<FftPeak>& peaks, int32_t sort);
} // namespace freqtext
