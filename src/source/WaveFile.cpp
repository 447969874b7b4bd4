/*
 * Walks the chunks of a RIFF WAVE file to find where its samples lie, accepting only CD audio
 * format. The fmt chunk must pass its checks before a data chunk is taken, and the first data
 * chunk ends the walk. On failure *reason is set and the outputs are left alone.
 */
#include "WaveFile.h"

#include <cstring>

#include "../common/ByteOrder.h"
#include "WaveLayout.h"

namespace source {

bool FindWaveData(const ImageSource &wav, uint64_t *offset, uint64_t *bytes, std::string *reason) {
  Byte head[wave::kHeader];
  if (!wav.ReadExactAt(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    *reason = "not a RIFF WAVE file";
    return false;
  }
  const uint64_t size = wav.Size();
  bool sawFormat = false;
  uint64_t at = wave::kHeader;
  // The subtraction can't wrap: the header was read in full, and each step below is checked
  // against the bytes left, so at never passes size.
  for (unsigned n = 0; n < wave::kMaxChunks && size - at >= wave::kChunkHead; n++) {
    Byte chunk[wave::kChunkHead + wave::kFmtMinimum];
    if (!wav.ReadExactAt(at, chunk, wave::kChunkHead))
      break;
    // Held in 64 bits so that adding the pad byte to a length of 0xFFFFFFFF can't overflow.
    const uint64_t length = GetLe32(chunk + 4);
    const uint64_t payload = at + wave::kChunkHead;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < wave::kFmtMinimum || !wav.ReadExactAt(payload, chunk + wave::kChunkHead, wave::kFmtMinimum)) {
        *reason = "its fmt chunk is too short";
        return false;
      }
      const Byte *f = chunk + wave::kChunkHead;
      if (GetLe16(f + wave::kFmtFormat) != wave::kPcm || GetLe16(f + wave::kFmtChannels) != wave::kCdChannels ||
          GetLe32(f + wave::kFmtRate) != wave::kCdRate || GetLe16(f + wave::kFmtBits) != wave::kCdBits) {
        *reason = "not 16-bit stereo PCM at 44.1 kHz";
        return false;
      }
      sawFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A data length beyond the file's end is cut to the bytes present, so a truncated file still
      // yields its samples.
      if (!sawFormat) {
        *reason = "its data comes before its fmt chunk";
        return false;
      }
      *offset = payload;
      *bytes = std::min(length, size - payload);
      return true;
    }
    // Chunks are padded to an even length; the walk only moves forward.
    if (length + (length & 1) > size - payload)
      break;
    // A 16-byte fmt chunk at 12 has its payload at 20 and the next chunk at 36; a length of 5
    // would advance 6.
    at = payload + length + (length & 1);
  }
  *reason = "no data chunk";
  return false;
}

}  // namespace source
