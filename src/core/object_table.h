// Object tables: every stored object family (six palette families, shapes, cues, groups,
// effects, pages, macros) keeps its fixed-size records in one heap block, sorted by number.
//
// The descriptor (10 bytes, at a fixed offset of the show memory):
//   +0 u32 handle of the table block (a BlockHandle slot of the show memory's heap)
//   +4 u16 record size in bytes (even)
//   +6 u16 count of records
//   +8 u16 current number: the record last inserted or made current, the base of the next
//      free number
// The block holds count records in ascending unsigned key order, then the end mark, a u16
// 0xFFFF, and may have room for a few more records after a growth step. Each record begins
// with its u16 key, the object's number in tenths.
//
// The block moves with the heap: a record's arena offset is valid only until the next heap
// call, so code keeps numbers and looks records up again.
#pragma once

#include "core/heap.h"

namespace zn {

inline constexpr u32 kTableHandleWord = 0;
inline constexpr u32 kTableRecordSizeWord = 4;
inline constexpr u32 kTableCountWord = 6;
inline constexpr u32 kTableCurrentWord = 8;

inline constexpr u16 kEndMarkKey = 0xFFFF;

enum FindMode : u8 {
  kFindFirst = 0,      // the first record
  kFindLast = 1,       // the last record
  kFindExact = 2,      // the record with the key, or none
  kFindAtOrAbove = 3,  // the first record with key >= k, or the end mark
  kFindAtOrLast = 4,   // as kFindAtOrAbove, but the last record instead of the end mark
  kFindAboveWrap = 5,  // the first record with key > k, wrapping to the first record
};

// Descriptor fields.
inline BlockHandle TableHandle(u32 table) { return Load32(table + kTableHandleWord); }
inline u16 TableRecordSize(u32 table) { return Load16(table + kTableRecordSizeWord); }
inline u16 TableCount(u32 table) { return Load16(table + kTableCountWord); }
inline u16 TableCurrent(u32 table) { return Load16(table + kTableCurrentWord); }
inline void SetTableCurrent(u32 table, u16 number) { Store16(table + kTableCurrentWord, number); }
// Arena offset of the table block (valid until the next heap call).
inline u32 TableBlock(u32 table) { return BlockAddress(TableHandle(table)); }
// The key of a record (or of the end mark) at its arena offset.
inline u16 RecordKey(u32 record) { return Load16(record); }
inline bool IsEndMark(u32 record) { return RecordKey(record) == kEndMarkKey; }
// The record at an index, 0 to count (count gives the end mark).
inline u32 RecordAt(u32 table, u32 index) {
  return TableBlock(table) + index * TableRecordSize(table);
}

// A new empty table: a block holding only the end mark, count 0, current 0. False when
// memory is exhausted (never right after the heap was reset).
bool CreateObjectTable(u32 table, u16 recordSize);
// Resizes the block to room for n records and the end mark (never below the records it
// holds), before filling a table in one go.
bool ReserveTableRecords(u32 table, u16 n);
// A new zeroed record carrying the key, placed before the first record with a key >= key;
// current = key. There is no duplicate check: families test with their exists operation
// first. None when memory is exhausted (the out-of-memory routine has been called once) or
// for the keys 0 and 0xFFFF, which are never records.
u32 InsertRecord(u32 table, u16 key);
// Removes the records first..last (both must exist, else nothing is removed) and trims the
// block; first 0 empties the table. When current >= first, current = first - 1.
void DeleteRecordRange(u32 table, u16 first, u16 last);
// The record by mode (see FindMode), as an arena offset. Mode kFindExact gives 0 when there
// is no such record; the other modes may give the end mark, which callers test with
// IsEndMark.
u32 FindRecord(u32 table, FindMode mode, u16 key);

// Removes the stored records keyed low..high one at a time, so that only records that exist
// are freed, whatever the range's ends name: `removeOne(record, key)` must take the record
// out of the table (and may move the table's block). A key below the one asked for means the
// table is not sound and ends the walk.
template <typename RemoveOne>
void RemoveStoredRecords(u32 table, u16 low, u16 high, RemoveOne&& removeOne) {
  for (;;) {
    const u32 record = FindRecord(table, kFindAtOrAbove, low);
    if (record == 0 || IsEndMark(record)) break;
    const u16 key = RecordKey(record);
    if (key < low || key > high) break;
    removeOne(record, key);
  }
}

// Checks a table read from a snapshot: it has the family's record size, its handle is a
// live block of the show memory's heap, the block holds count records and the end mark, and
// the keys ascend without 0 or 0xFFFF. Start-up falls back to a fresh start when a table
// fails.
bool ObjectTableValid(u32 table, u16 recordSize);

// Swaps bytes [from, from + size) of two records: their contents change numbers, each key
// stays where it is.
void SwapRecordBytes(u32 a, u32 b, u32 from, u32 size);

}  // namespace zn
