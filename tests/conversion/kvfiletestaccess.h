// Test access to the working state of a CKvFile that opening a file leaves
// (working beams and cells, velocity scale, vertical distances, family) and
// to the conversion options, so that a builder can be driven by a record
// alone (tests and benchmarks).
#pragma once

#include <string>

#include "conversion/kvfile.h"

struct CKvFileTestAccess {
    static void SetWorking(CKvFile& f, int beams, int cells, double velocityScale) {
        f.m_beams = beams;
        f.m_cells = cells;
        f.m_velocityScale = velocityScale;
    }
    static void SetVertical(CKvFile& f, double blanking, double cellSize) {
        f.m_verticalBlanking = blanking;
        f.m_verticalCellSize = cellSize;
    }
    static void SetFamily(CKvFile& f, int family) { f.m_family = family; }
    static void SetExtraSensorColumns(CKvFile& f, int on) { f.m_extraSensorColumns = on; }
    static void SetAnalogInputOption(CKvFile& f, int on) { f.m_analogInputOption = on; }
    static void SetCsvDelimiter(CKvFile& f, const std::string& d) { f.m_csvDelimiter = d; }
};
