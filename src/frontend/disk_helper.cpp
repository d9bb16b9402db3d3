/*
 * Passes floppy requests and replies through their byte form and answers them from the floppy
 * image. RunDiskHelper builds a request, encodes and decodes it, has ServeDiskRequest perform it,
 * and sends the reply back through the same two stages before it copies read data to the caller.
 * The two predicates on the command decide everywhere whether sector data follows, so the buffer
 * check, the encoders and the decoders agree on the length. Nothing is kept here between requests.
 */
#include "frontend/disk_helper.h"

#include <cstring>
#include <utility>

#include "platform/floppy.h"

namespace zn {
namespace {

std::size_t DataSize(u8 count) { return static_cast<std::size_t>(count) * kFloppySectorSize; }

}  // namespace

bool DiskRequestCarriesData(u8 command) {
  return command == kDiskWrite || command == kDiskFormatTrack;
}
bool DiskReplyCarriesData(u8 command) { return command == kDiskRead; }

bool PackCylinderSector(u16 cylinder, u8 sector, u16& word) {
  if (cylinder > kDiskMaxCylinder || sector > kDiskMaxSector) return false;
  // The range check above keeps the three parts from overlapping. Cylinder 300 (0x12C) with sector
  // 5 gives 0x2C00, 0x40 and 0x05, together 0x2C45.
  word = static_cast<u16>(((cylinder & 0xFF) << 8) | ((cylinder >> 8) << 6) | sector);
  return true;
}

void UnpackCylinderSector(u16 word, u16& cylinder, u8& sector) {
  // Bits 6 and 7 move up to bits 8 and 9: 0x2C45 gives 0x2C plus 0x100, cylinder 300 again. Each
  // possible word decodes to some pair, so there is no failure to report.
  cylinder = static_cast<u16>((word >> 8) | ((word & 0xC0) << 2));
  sector = static_cast<u8>(word & 0x3F);
}

// Request, little-endian words:
//   0  2            command in the high byte, sector count in the low byte
//   2  2            cylinder/sector word (PackCylinderSector)
//   4  2            head in the high byte, drive in the low byte
//   6  count x 512  commands 3 and 5 only: the sectors to write, or the track's format data
bool EncodeDiskRequest(const DiskRequest& request, std::vector<u8>& out) {
  out.clear();
  u16 cylinderSector = 0;
  if (!PackCylinderSector(request.cylinder, request.sector, cylinderSector)) return false;
  const std::size_t dataSize =
      DiskRequestCarriesData(request.command) ? DataSize(request.count) : 0;
  if (request.data.size() != dataSize) return false;
  out.resize(kDiskRequestHeaderSize + dataSize);
  // A read of 9 sectors becomes the word 0x0209, stored as the bytes 09 02.
  StoreLE16(&out[0], static_cast<u16>((request.command << 8) | request.count));
  StoreLE16(&out[2], cylinderSector);
  StoreLE16(&out[4], static_cast<u16>((request.head << 8) | request.drive));
  if (dataSize != 0) std::memcpy(&out[kDiskRequestHeaderSize], request.data.data(), dataSize);
  return true;
}

bool DecodeDiskRequest(std::span<const u8> bytes, DiskRequest& out) {
  // The output is reset first and filled only from the finished local request, so a failed decode
  // leaves default fields and no half-read ones.
  out = DiskRequest{};
  ByteReader reader(bytes.data(), bytes.size());
  const u16 commandCount = reader.Read16();
  const u16 cylinderSector = reader.Read16();
  const u16 headDrive = reader.Read16();
  if (!reader.Ok()) return false;
  DiskRequest request;
  request.command = static_cast<u8>(commandCount >> 8);
  request.count = static_cast<u8>(commandCount);
  UnpackCylinderSector(cylinderSector, request.cylinder, request.sector);
  request.head = static_cast<u8>(headDrive >> 8);
  request.drive = static_cast<u8>(headDrive);
  const std::size_t dataSize =
      DiskRequestCarriesData(request.command) ? DataSize(request.count) : 0;
  // Demanding the exact length refuses trailing bytes as well as missing ones, and it does so
  // before the data vector is sized.
  if (reader.Remaining() != dataSize) return false;
  request.data.resize(dataSize);
  if (dataSize != 0 && !reader.ReadBytes(request.data.data(), dataSize)) return false;
  out = std::move(request);
  return true;
}

// Reply:
//   0  2            result word: status in the high byte, sectors transferred in the low byte
//   2  count x 512  command 2 only: the sectors read (whatever the status)
bool EncodeDiskReply(const DiskReply& reply, u8 command, u8 count, std::vector<u8>& out) {
  out.clear();
  // The reply names neither command nor count, so both ends must be given those of the request. A
  // different count for a read makes the lengths disagree and the call fail.
  const std::size_t dataSize = DiskReplyCarriesData(command) ? DataSize(count) : 0;
  if (reply.data.size() != dataSize) return false;
  out.resize(kDiskReplyHeaderSize + dataSize);
  StoreLE16(&out[0], static_cast<u16>((reply.status << 8) | reply.transferred));
  if (dataSize != 0) std::memcpy(&out[kDiskReplyHeaderSize], reply.data.data(), dataSize);
  return true;
}

bool DecodeDiskReply(std::span<const u8> bytes, u8 command, u8 count, DiskReply& out) {
  out = DiskReply{};
  ByteReader reader(bytes.data(), bytes.size());
  const u16 result = reader.Read16();
  if (!reader.Ok()) return false;
  const std::size_t dataSize = DiskReplyCarriesData(command) ? DataSize(count) : 0;
  if (reader.Remaining() != dataSize) return false;
  DiskReply reply;
  reply.status = static_cast<u8>(result >> 8);
  reply.transferred = static_cast<u8>(result);
  reply.data.resize(dataSize);
  if (dataSize != 0 && !reader.ReadBytes(reply.data.data(), dataSize)) return false;
  out = std::move(reply);
  return true;
}

// A real drive is retried up to three times on an error; the image gives the same answer
// every time, so one call is the whole answer.
DiskReply ServeDiskRequest(const DiskRequest& request) {
  DiskReply reply;
  // The data is sized before any check because EncodeDiskReply wants the full length whatever the
  // status. Without it, a read on drive 1 would reach the caller as a controller failure instead
  // of not ready.
  if (DiskReplyCarriesData(request.command)) reply.data.assign(DataSize(request.count), 0);
  const bool known = request.command == kDiskReset || request.command == kDiskRead ||
                     request.command == kDiskWrite || request.command == kDiskFormatTrack ||
                     request.command == kDiskSetMediaType;
  // The command is judged before the drive, so an unknown command on another drive is a bad
  // parameter, not a drive that is not ready.
  if (!known) {
    reply.status = kDiskBadParameter;
    return reply;
  }
  if (request.drive != 0) {
    reply.status = kDiskNotReady;
    return reply;
  }
  switch (request.command) {
    case kDiskReset:
      reply.status = FloppyReset();
      break;
    case kDiskRead:
      reply.status =
          FloppyRead(request.head, request.cylinder, request.sector, request.count, reply.data);
      break;
    case kDiskWrite:
      reply.status =
          FloppyWrite(request.head, request.cylinder, request.sector, request.count, request.data);
      break;
    case kDiskFormatTrack:
      reply.status = FloppyFormatTrack(request.head, request.cylinder, request.count, request.data);
      break;
    case kDiskSetMediaType:
      reply.status = FloppySetMediaType(request.cylinder, request.sector);
      break;
  }
  const bool moves = request.command == kDiskRead || request.command == kDiskWrite ||
                     request.command == kDiskFormatTrack;
  // The count is reported whole or not at all: after an error, a reset or a media type request it
  // stays 0.
  if (reply.status == kDiskOk && moves) reply.transferred = request.count;
  return reply;
}

u8 RunDiskHelper(u8 command, u8 drive, u8 head, u16 cylinder, u8 sector, u8 count,
                 std::span<u8> buffer) {
  const bool needsBuffer = DiskRequestCarriesData(command) || DiskReplyCarriesData(command);
  // This must come before the copies to and from the buffer, which rely on its length. A longer
  // buffer is accepted, and only its first count x 512 bytes are used.
  if (needsBuffer && buffer.size() < DataSize(count)) return kDiskBadParameter;

  DiskRequest request;
  request.command = command;
  request.drive = drive;
  request.head = head;
  request.cylinder = cylinder;
  request.sector = sector;
  request.count = count;
  if (DiskRequestCarriesData(command)) {
    request.data.assign(buffer.begin(), buffer.begin() + DataSize(count));
  }
  // The request and reply pass through their byte form, so the drive sees exactly what the
  // words can carry and the caller exactly what a reply holds.
  std::vector<u8> requestBytes;
  // Only the cylinder or the sector can fail here: the other fields are single bytes, and the data
  // was cut to the right length above.
  if (!EncodeDiskRequest(request, requestBytes)) return kDiskBadParameter;
  DiskRequest received;
  if (!DecodeDiskRequest(requestBytes, received)) return kDiskBadParameter;

  std::vector<u8> replyBytes;
  if (!EncodeDiskReply(ServeDiskRequest(received), received.command, received.count, replyBytes)) {
    return kDiskControllerFailure;
  }
  DiskReply reply;
  if (!DecodeDiskReply(replyBytes, command, count, reply)) return kDiskControllerFailure;
  // On an error the caller's buffer keeps its contents, although the reply still carries a full
  // block of data.
  if (DiskReplyCarriesData(command) && reply.status == kDiskOk) {
    std::memcpy(buffer.data(), reply.data.data(), reply.data.size());
  }
  return reply.status;
}

}  // namespace zn
