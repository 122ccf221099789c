#pragma once
// Operation codes of the trace-edit records in the edit history, and the
// writers the edit operations use. Each code has an undo and a redo meaning;
// a direction without a meaning for a code changes nothing.
//
// code  undo                                              redo
//  0    add T1 from P1 on, reinsert the P2 saved ends at P1   DeleteInterval T1..T2
//  1    as 0, then the run end before P1 := T2                -
//  2    RunCount := P2, saved ends written from P1 on         -
//  3    subtract T1 from every run end from P1 on             add T1 from P1 on
//  4    saved ends written from P1 on                         the same
//  5    -                                                     PasteBlock (saved block, mode P1, time T1)
//  6    RunCount := P1                                        the same
//  7    RunCount := P1, last run end := first saved end       SetLevel (P1 level) T1..T2
//  8    insert the saved ends at P1                           -
//  9    DeleteRuns (P1, P2)                                   the same

#include <cstddef>
#include <cstdint>

#include "model/WaveForm.h"

enum TEditOperation : uint8_t {
  eoDelete = 0,
  eoDeleteJoin = 1,
  eoTruncate = 2,
  eoShift = 3,
  eoWrite = 4,
  eoPaste = 5,
  eoCount = 6,
  eoLevel = 7,
  eoInsert = 8,
  eoRemove = 9,
};

// True when Record is set and the trace's list has an edit history.
bool Recording(const TWaveForm& Trace, bool Record);
void WriteUndo(TWaveForm& Trace, TEditOperation Operation, uint32_t P1, uint32_t P2 = 0, int64_t T1 = 0,
               int64_t T2 = 0, const int64_t* Runs = nullptr, size_t Count = 0);
void WriteRedo(TWaveForm& Trace, TEditOperation Operation, uint32_t P1, uint32_t P2 = 0, int64_t T1 = 0,
               int64_t T2 = 0, const int64_t* Runs = nullptr, size_t Count = 0);
