# Compares the dynamic symbols that LIB defines with the fifteen calls of the interface.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] [^\n]+" lines "${out}")
set(found "")
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
set(expected KVGetBandEst KVGetFullDirSpectraWithEnergy KVGetFullWaveDirSpectrum
    KVGetMeanBurstCurrent KVGetScaledEnergySpecAllType KVGetWavePar KVGetWaveSpectrum
    KVProcess KVSetFourierCoefficientSpectra KVSetSpectraUsed QV3RTPreProcess
    QV3RTSetInstrumentConfig QV3RTSetProcPar QV3RTSetWaveHeader QV3RTSetWaveSampleProfile)
list(SORT expected)
if(NOT "${found}" STREQUAL "${expected}")
  message(FATAL_ERROR "exported symbols differ:\n found: ${found}\n expected: ${expected}")
endif()
message(STATUS "15 calls exported, nothing else")
