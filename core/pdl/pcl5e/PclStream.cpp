#include "pdl/pcl5e/PclStream.h"

#include <cstring>

namespace {

// Calls the sink when nothing is free; the sink empties the buffer.
void MakeRoom(PclStream* s) {
  // A sink that left the buffer full would make the next store overrun it.
  if (!s->MakeFree(1)) s->Empty();
}

}  // namespace

PclStream* PclStream::Create(int32_t size, GOutputSink* sink, uint32_t userValue, int16_t* reason) {
  return GOutputBuffer::Create<PclStream>(size, sink, userValue, reason);
}

int32_t PclStream::Destroy(PclStream* stream) { return GOutputBuffer::Destroy(stream); }

void PclStream::Flush(PclStream* s) {
  if (s != nullptr) s->FlushToSink();
}

void PclStream::PutByte(PclStream* s, uint8_t byte) {
  if (s == nullptr || s->error != kOk) return;
  MakeRoom(s);
  s->Store(byte);
}

void PclStream::PutBytes(PclStream* s, const uint8_t* data, uint32_t length) {
  if (s == nullptr || data == nullptr) return;
  while (length > 0 && s->error == kOk) {
    MakeRoom(s);
    const uint32_t chunk =
        length < static_cast<uint32_t>(s->free) ? length : static_cast<uint32_t>(s->free);
    std::memcpy(s->cursor, data, chunk);
    s->cursor += chunk;
    s->free -= static_cast<int32_t>(chunk);
    s->total += static_cast<int32_t>(chunk);
    data += chunk;
    length -= chunk;
  }
}
