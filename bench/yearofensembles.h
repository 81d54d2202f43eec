// The year of current ensembles that the graph-data benchmarks bin: 52,560
// ensembles ten minutes apart, of 4 beams x 128 cells, one per bin, and the
// bytes of the graph-data arrays that hold them.
#pragma once

#include "documents/graphdata.h"

namespace yearbench {

inline constexpr int kEnsembles = 52560;
inline constexpr int kBeams = 4;
inline constexpr int kCells = 128;
inline constexpr int kInterval = 600;  // s

inline constexpr double kArrayBytes =
    static_cast<double>(kEnsembles) * sizeof(double) +
    static_cast<double>(CGraphData::kCellArrays) * kCells * kEnsembles * sizeof(float) +
    static_cast<double>(CGraphData::kBinArrays) * kEnsembles * sizeof(float);

}  // namespace yearbench
