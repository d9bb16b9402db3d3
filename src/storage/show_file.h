// Show files: a plain 152-byte ShowHeader, readable without unpacking, then the show body
// packed as one block (block_codec.h). The same bytes serve as show files under
// "%c:SHOWS\" and as autosave files.
//
// ShowHeader:
//   0   char[18] "GLEAM  INDUSTRIES" and its zero
//   18  char[12] model "KORVO_ZEL  " and a zero
//   30  char[6]  "V3.30" and a zero; readers take the four characters at 31
//   36  char[20] show title, then the byte after it and the writer's revision (BCD)
//   58  u16 channel count       60 u16 1024 (outputs of the patch)
//   62  u16 fixture count       64 u16 master count
//   66  ShowStatistics (86 bytes, screens/show_info.h)
//
// Body: tagged sections in a fixed order, each {u16 tag, u16 0, data}, then u16 0xFFFF.
// Text fields: n bytes and u16 0, or u16 0 alone for an empty text. Level lists: the
// stored list through its end mark, or a lone 0xFFFF. Shape data: the stored block (a
// ShapeList, or a shape's layer block), or u16 0. Step lists: the stored list through its
// end mark, or a lone 0xFFFF. Sections 0xC20-0xC60 carry a u32 count of the 16-bit words
// that follow it.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kShowHeaderSize = 152;
inline constexpr u32 kShowSignatureField = 0;
inline constexpr u32 kShowModelField = 18;
inline constexpr u32 kShowModelSize = 12;
inline constexpr u32 kShowVersionField = 30;
inline constexpr u32 kShowVersionTextField = 31;  // the four version characters
inline constexpr u32 kShowTitleField = 36;        // 22 bytes: title, its zero, revision
inline constexpr u32 kShowChannelCountField = 58;
inline constexpr u32 kShowOutputCountField = 60;
inline constexpr u32 kShowFixtureCountField = 62;
inline constexpr u32 kShowMasterCountField = 64;
inline constexpr u32 kShowStatisticsField = 66;

inline constexpr const char* kShowSignature = "GLEAM  INDUSTRIES";
inline constexpr const char* kShowModel = "KORVO_ZEL  ";
inline constexpr const char* kShowFormatVersion = "3.30";
inline constexpr const char* kSoftwareVersion = "3.34";
inline constexpr u8 kSoftwareRevision = 0x34;

// The work buffer of both directions, and the largest file the loader accepts.
inline constexpr u32 kShowFileBufferSize = 5'242'880;
inline constexpr u32 kMaxShowFileSize = 1'747'625;
extern u8 ShowFileBuffer[kShowFileBufferSize];

// Section tags in body order.
enum SectionTag : u16 {
  kSectionPos = 0x40,
  kSectionDim = 0x60,
  kSectionCol = 0x80,
  kSectionGob = 0xC0,
  kSectionBeam = 0xD0,
  kSectionXtra = 0xE0,
  kSectionShapes = 0xF0,
  kSectionCues = 0x100,
  kSectionGroups = 0x300,
  kSectionEffects = 0x500,
  kSectionPages = 0x700,
  kSectionMacros = 0x900,
  kSectionPatch = 0xB00,
  kSectionTimeCode = 0xC00,
  kSectionFixtures = 0xC20,
  kSectionDevices = 0xC30,
  kSectionMidi = 0xC40,
  kSectionCurves = 0xC50,
  kSectionSession = 0xC60,
  kSectionSetup = 0xD00,
  kSectionUserPage = 0xE00,
  kSectionBodyEnd = 0xFFFF,
};

// The fixture count of the header: the last patched fixture + 1.
u32 ShowFixtureCount();

// Writes the header and the whole body at `image` (capacity bytes). Returns the image's
// size (header and body), 0 when it does not fit the capacity. Clears the fixture type
// and device modified flags, and stores the writer's revision in the settings.
u32 SerializeShow(u8* image, u32 capacity);
// The whole show file built in ShowFileBuffer: `file` and `size` say where it lies. False
// when the image does not fit the buffer or the file is one the loader would refuse.
bool PackShowFile(const u8*& file, u32& size);

// Serialises, packs and writes the show to a DOS name ("C:SHOWS\NAME.ZN"), replacing an
// existing file only once the new one is complete. 1 on success (the show is then no
// longer modified), 2 on failure (message shown, the old file and the modified mark kept).
// A show whose file would be larger than the loader accepts is not written.
int SaveShowFile(const std::string& dosName);

// The first free "NEW_%03u.ZN" of a DOS folder ("C:SHOWS\"); empty when all 1000 exist.
std::string NewShowFileName(const std::string& dosFolder);

}  // namespace zn
